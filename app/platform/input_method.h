// The input-method server and what it connects: the client document as the input method sees it, the
// controller the application supplies for each client, and the server that creates controllers and
// delivers the client's events and requests to them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "platform/key_path.h"
#include "platform/property_list.h"
#include "platform/text_range.h"

namespace gareum::platform {

// Any object the server passes as the sender of a call. Most senders are text-input clients; a sender
// that is not one is passed on all the same and the controller decides what to do with it.
class Sender {
 public:
  virtual ~Sender() = default;
};

// Underline styles of marked text, with the platform's values: a single line, and the dotted pattern
// bit that can be added to it.
namespace underline {
inline constexpr std::int64_t none = 0;
inline constexpr std::int64_t single = 0x1;
inline constexpr std::int64_t patternDot = 0x100;
}  // namespace underline

// Text with the attributes the input method uses: an underline style over the whole text (marked
// text), none for plain text.
struct AttributedString {
  std::u16string string;
  std::optional<std::int64_t> underlineStyle;
  bool operator==(const AttributedString&) const = default;
};

// The client document: the focused text of the host application, as the input method reads and edits
// it. All positions are UTF-16 units; an unknown range has the location notFound. Every call goes to
// the host application and is answered there; the host decides what it reports.
class TextInputClient : public Sender {
 public:
  // The host application's bundle identifier; none when the host reports none.
  virtual std::optional<std::string> bundleIdentifier() = 0;

  // Commits `text`, replacing `replacementRange`, or the marked text or selection when the range is
  // Range::none(). Marked text ends with the insertion.
  virtual void insertText(const std::u16string& text, Range replacementRange) = 0;
  // Shows `text` as marked (composing) text in place of the current marked text, or of
  // `replacementRange` when given, with the caret at `selectionRange` inside it. Empty text removes the
  // marked text.
  virtual void setMarkedText(const AttributedString& text, Range selectionRange, Range replacementRange) = 0;

  // The selection; notFound when the host does not tell.
  virtual Range selectedRange() = 0;
  // The marked text's range; notFound when there is none or the host does not tell.
  virtual Range markedRange() = 0;
  // The document's text in `range`; none when the host gives none.
  virtual std::optional<AttributedString> attributedSubstring(Range range) = 0;
  // The document's length; 0 when the host does not tell.
  virtual std::int64_t length() = 0;

  // The attributes at `characterIndex` of the marked text (or the caret) and, in
  // `lineHeightRectangle`, the screen rectangle of that character's line; all zeros when unknown.
  virtual PropertyDictionary attributes(std::int64_t characterIndex, ScreenRect* lineHeightRectangle) = 0;
  // The screen rectangle of the first line of `range`; `actualRange`, when given, gets the part of the
  // range the rectangle covers. All zeros when unknown.
  virtual ScreenRect firstRect(Range range, Range* actualRange) = 0;

  // Asks the host to make `modeID` the active input mode of this input method.
  virtual void selectInputMode(const std::string& modeID) = 0;
};

class InputMethodServer;
class Menu;

// The application's controller for one client, created by the server through the application's
// factory. Everything is called on the main queue. The defaults do nothing and handle nothing.
class InputController {
 public:
  InputController(InputMethodServer& server, std::shared_ptr<Sender> client)
      : server_(server), client_(std::move(client)) {}
  virtual ~InputController() = default;
  InputController(const InputController&) = delete;
  InputController& operator=(const InputController&) = delete;

  InputMethodServer& server() const { return server_; }
  // The client the controller was made for.
  const std::shared_ptr<Sender>& client() const { return client_; }

  // The event types the controller wants, as a mask of eventMask(); key down only by default.
  virtual std::uint64_t recognizedEvents(const std::shared_ptr<Sender>& sender);
  // One event of a recognized type (none: the platform had no event); true when consumed, and the host
  // then does nothing with it.
  virtual bool handle(const Event* event, const std::shared_ptr<Sender>& sender);
  // The client gained or lost the input focus.
  virtual void activateServer(const std::shared_ptr<Sender>& sender);
  virtual void deactivateServer(const std::shared_ptr<Sender>& sender);
  // The host asks that the composition in progress be committed now.
  virtual void commitComposition(const std::shared_ptr<Sender>& sender);
  // A value for a tag; the system's input menu sends the chosen input mode with modeTag.
  virtual void setValue(const PropertyValue& value, std::uint32_t tag, const std::shared_ptr<Sender>& sender);
  // The input menu the system shows under the input method's icon, built when it is opened; none by
  // default.
  virtual std::shared_ptr<Menu> menu();

  // The tag of the input-mode property ("imim").
  static constexpr std::uint32_t modeTag = 0x696D696D;

 private:
  InputMethodServer& server_;
  std::shared_ptr<Sender> client_;
};

using ControllerFactory = std::function<std::unique_ptr<InputController>(InputMethodServer& server,
                                                                         std::shared_ptr<Sender> client)>;

// The input-method server: one controller per client, made by the factory on the client's first call,
// and the delivery of the client's focus changes, events, commit requests and mode choices to it.
// Hosts (the terminal host, the simulated documents of tests) call it on the main queue, one call at a
// time as the platform delivers them; a call made while another runs (a host that answers a client
// call by sending more) is delivered inside it, as on the platform.
class InputMethodServer {
 public:
  InputMethodServer(std::string connectionName, std::string bundleIdentifier, ControllerFactory factory);
  ~InputMethodServer();
  InputMethodServer(const InputMethodServer&) = delete;
  InputMethodServer& operator=(const InputMethodServer&) = delete;

  const std::string& connectionName() const { return connection_name_; }
  const std::string& bundleIdentifier() const { return bundle_identifier_; }

  // The controller of `client`, made now when it has none.
  InputController& controller(const std::shared_ptr<Sender>& client);
  // Whether `client` has a controller.
  bool connected(const Sender* client) const;
  // The client that has the focus; none before the first focus and after blur().
  std::shared_ptr<Sender> focusedClient() const { return focused_; }

  // `client` takes the focus: the client that had it is deactivated, then `client` activated. A client
  // that already has the focus is activated again, as the platform does when its window comes back.
  void focus(const std::shared_ptr<Sender>& client);
  // The focused client loses the focus (its window closed or went to the back).
  void blur();
  // A host event for `client`: handed to its controller when the controller recognizes its type;
  // true when the controller consumed it (the host then does nothing with it).
  bool deliver(const Event& event, const std::shared_ptr<Sender>& client);
  // The host wants the composition committed (before it saves, closes or moves the caret itself).
  void commitComposition(const std::shared_ptr<Sender>& client);
  // The user chose `modeID` of this input method in the system's input menu for `client`.
  void selectMode(const std::string& modeID, const std::shared_ptr<Sender>& client);
  // The user clicked the input method's icon while `client` has the focus: its controller's input menu.
  std::shared_ptr<Menu> menu(const std::shared_ptr<Sender>& client);
  // The client's connection ended: its controller goes (a focused client is blurred first).
  void disconnect(const std::shared_ptr<Sender>& client);

 private:
  std::string connection_name_;
  std::string bundle_identifier_;
  ControllerFactory factory_;
  std::map<const Sender*, std::unique_ptr<InputController>> controllers_;
  std::shared_ptr<Sender> focused_;
};

}  // namespace gareum::platform
