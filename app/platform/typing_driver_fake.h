// Types into a simulated document through an input-method server, as a user at a US keyboard would:
// key-down events with their characters, Shift pressed and released around shifted characters, keys the
// controller does not consume handled by the document's host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_method.h"
#include "platform/sim_document_fake.h"

namespace gareum::platform {

class FakeMainQueue;

class TypingDriver {
 public:
  // With a queue, every event is followed by running it until idle, and keyInterval moves its clock.
  TypingDriver(InputMethodServer& server,
               std::shared_ptr<SimDocument> document,
               FakeMainQueue* queue = nullptr);

  SimDocument& document() const { return *document_; }
  const std::shared_ptr<SimDocument>& client() const { return document_; }

  // The document takes the input focus.
  void focus();
  // The document loses it.
  void blur();

  // One key press with the modifiers now held (and Caps Lock when on) plus `flags`; a key the
  // controller does not consume goes to the document's host. True when the controller consumed it.
  bool press(std::uint16_t keyCode, std::uint64_t flags = 0, bool isRepeat = false);
  // Delivers `event` as it is (an injected key, say); unconsumed key-downs go to the host.
  bool send(const Event& event);
  // Types `text` (UTF-8) one key per character on the US layout: Shift is pressed and released around a
  // character that needs it; "\n" is Return, "\t" Tab, "\b" Delete. Returns how many keys the
  // controller consumed. A character that no key types is a programming error (fatal).
  int type(std::string_view text);

  // Text that software posts as one key event (key code 0, the text as its characters, a source state
  // of software), as text expanders and remote-control tools do.
  bool inject(std::string_view text);

  // A modifier key goes down or up (a flags-changed event): shift, rightShift, command, rightCommand,
  // option, rightOption, control, rightControl, function.
  bool modifierDown(std::uint16_t keyCode);
  bool modifierUp(std::uint16_t keyCode);
  // Caps Lock pressed: its lock turns on or off (a flags-changed event).
  bool toggleCapsLock();
  std::uint64_t heldFlags() const { return held_; }

  // A mouse-down in the document.
  bool click(EventType type = EventType::leftMouseDown);
  // The host asks for the composition to be committed.
  void commitComposition();
  // The user chooses `modeID` in the system's input menu.
  void selectMode(const std::string& modeID);

  // Seconds the clock moves before each event (needs the queue); 0 by default.
  void setKeyInterval(double seconds) { key_interval_ = seconds; }

  struct Delivered {
    Event event;
    bool consumed;
  };
  // Every event delivered so far, oldest first.
  const std::vector<Delivered>& delivered() const { return delivered_; }

 private:
  double tick();
  void settle();
  bool changeFlags(std::uint16_t keyCode, std::uint64_t flags);

  InputMethodServer& server_;
  std::shared_ptr<SimDocument> document_;
  FakeMainQueue* queue_;
  std::uint64_t held_ = 0;
  double key_interval_ = 0;
  std::vector<Delivered> delivered_;
};

}  // namespace gareum::platform
