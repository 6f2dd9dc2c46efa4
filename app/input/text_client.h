// The focused document as the key handling sees it: the text-client protocol, the wrapper of the
// platform's client that times every host call, and the view that hides every document read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/input_method.h"
#include "platform/text_range.h"

namespace gareum::app {

using platform::Range;
using platform::ScreenRect;

// Identifies a document connection; two wrappers of the same connection share it.
using ClientIdentity = const void*;

// Moves the host's selection to a range; true when it did.
using SelectionWriter = std::function<bool(Range)>;

// Every read and edit of the focused document goes through this protocol. Clients are always held by
// shared pointers. Texts are the document's UTF-16; ranges are UTF-16 units.
class TextClient : public std::enable_shared_from_this<TextClient> {
 public:
  virtual ~TextClient() = default;

  // The host application's bundle identifier; "" when it reports none. The text stays with the client
  // object; a later read may change it in place.
  virtual const std::string& bundleIdentifier() = 0;
  // The document connection; by default the client itself.
  virtual ClientIdentity identity() const { return this; }
  // The object whose identity `identity` is, held weakly to tell whether an identity is still alive.
  virtual std::shared_ptr<const void> identityOwner() const { return shared_from_this(); }

  // Commits text over `range`, or over the host's marked text or selection when none.
  virtual void insert(const std::u16string& text, std::optional<Range> range) = 0;
  // Shows text as marked text; empty text clears it.
  virtual void setMarked(const std::u16string& text, bool uncertain) = 0;
  virtual std::optional<Range> selectedRange() = 0;
  virtual std::optional<std::u16string> text(Range range) = 0;
  // The screen rectangle of the caret's line.
  virtual std::optional<ScreenRect> caretRect() = 0;
  // Asks the host to make `modeID` the active input mode; true when asked.
  virtual bool selectMode(const std::string& modeID) = 0;
  virtual std::optional<Range> markedRange() { return std::nullopt; }
  virtual SelectionWriter selectionWriter() { return nullptr; }
  // A view that answers nothing to reads.
  virtual bool isRestricted() const { return false; }
};

// The platform's client of one input session. Made afresh for every event and call; it keeps no state
// of its own, and all wrappers of one sender share the sender's identity.
class IMKClient final : public TextClient {
 public:
  // None unless the sender is a text-input client.
  static std::shared_ptr<IMKClient> make(const std::shared_ptr<platform::Sender>& sender);
  explicit IMKClient(std::shared_ptr<platform::TextInputClient> input);

  const std::shared_ptr<platform::TextInputClient>& base() const { return input_; }

  const std::string& bundleIdentifier() override;
  ClientIdentity identity() const override { return input_.get(); }
  std::shared_ptr<const void> identityOwner() const override { return input_; }
  void insert(const std::u16string& text, std::optional<Range> range) override;
  void setMarked(const std::u16string& text, bool uncertain) override;
  std::optional<Range> selectedRange() override;
  std::optional<std::u16string> text(Range range) override;
  std::optional<ScreenRect> caretRect() override;
  bool selectMode(const std::string& modeID) override;
  std::optional<Range> markedRange() override;
  SelectionWriter selectionWriter() override;

  // Nanoseconds spent inside host calls since the key path last reset it.
  static std::uint64_t waited;
  // The last bundle identifier read and the sender it came from; cleared by every activation.
  static std::optional<std::pair<ClientIdentity, std::string>> lastBundle;
  // Counts the reads that set lastBundle.
  static std::uint64_t bundleReads;

 private:
  std::shared_ptr<platform::TextInputClient> input_;
  // The last identifier this object gave, as lastBundle held it after read number `bundleRead_`.
  std::string bundle_;
  std::uint64_t bundleRead_ = 0;
};

// A client seen without its document: it types, marks, reports the caret and selects modes through
// its base, and answers nothing to every read.
class RestrictedInput final : public TextClient {
 public:
  explicit RestrictedInput(std::shared_ptr<TextClient> base) : base_(std::move(base)) {}

  const std::shared_ptr<TextClient>& base() const { return base_; }

  const std::string& bundleIdentifier() override { return base_->bundleIdentifier(); }
  ClientIdentity identity() const override { return base_->identity(); }
  std::shared_ptr<const void> identityOwner() const override { return base_->identityOwner(); }
  void insert(const std::u16string& text, std::optional<Range> range) override { base_->insert(text, range); }
  void setMarked(const std::u16string& text, bool uncertain) override { base_->setMarked(text, uncertain); }
  std::optional<Range> selectedRange() override { return std::nullopt; }
  std::optional<std::u16string> text(Range) override { return std::nullopt; }
  std::optional<ScreenRect> caretRect() override { return base_->caretRect(); }
  bool selectMode(const std::string& modeID) override { return base_->selectMode(modeID); }
  bool isRestricted() const override { return true; }

 private:
  std::shared_ptr<TextClient> base_;
};

// Monotonic uptime in nanoseconds, from the main queue's clock.
std::uint64_t uptimeNanoseconds();

}  // namespace gareum::app
