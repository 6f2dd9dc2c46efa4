// The terminal host's document: the line editor the input method types into, with the host's own
// editing of the keys the input method passes on and the caret's place on the terminal's screen.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/events.h"
#include "platform/input_method.h"
#include "platform/text_buffer.h"

namespace gareum::platform {

// A cell of the terminal in points, for the screen and caret rectangles.
inline constexpr double kTerminalCellWidth = 8;
inline constexpr double kTerminalCellHeight = 16;

struct TerminalSize {
  int columns = 80;
  int rows = 24;
};

// Reads may come from Accessibility on other threads, so the buffer is guarded; everything else runs
// on the main queue.
class TerminalDocument final : public TextInputClient {
 public:
  // `changed` is told of every change, on the thread that made it.
  TerminalDocument(std::string bundleIdentifier, std::function<void()> changed)
      : bundle_identifier_(std::move(bundleIdentifier)), changed_(std::move(changed)) {}

  std::optional<std::string> bundleIdentifier() override { return bundle_identifier_; }
  void insertText(const std::u16string& text, Range replacementRange) override;
  void setMarkedText(const AttributedString& text, Range selectionRange, Range replacementRange) override;
  Range selectedRange() override;
  Range markedRange() override;
  std::optional<AttributedString> attributedSubstring(Range range) override;
  std::int64_t length() override;
  PropertyDictionary attributes(std::int64_t characterIndex, ScreenRect* lineHeightRectangle) override;
  ScreenRect firstRect(Range range, Range* actualRange) override;
  void selectInputMode(const std::string& modeID) override;

  // The editing of a key the input method passed on: Shift+←→ select from where the selection began,
  // ←→ and Backspace move and delete by characters, the rest as a text view does.
  bool hostKey(const Event& event);
  void select(Range range);

  // The host is gone: changes no longer tell it.
  void detach();

  // Runs `reading` over the buffer while no one changes it.
  template <class Reading>
  std::invoke_result_t<Reading, const TextBuffer&> read(Reading reading) const {
    std::lock_guard lock(mutex_);
    return reading(static_cast<const TextBuffer&>(buffer_));
  }
  std::optional<std::u16string> substring(Range range) const;
  // Runs `drawing` over the buffer and the caret (where the selection was begun by Shift+←→, its other
  // end moves) while no one changes them; it gives the first index its drawing of the caret's line shows.
  template <class Drawing>
  void drawCaretLine(Drawing drawing) {
    std::lock_guard lock(mutex_);
    shown_from_ = drawing(static_cast<const TextBuffer&>(buffer_), activeEndLocked());
  }

  // Where the editing row sits: the last but one row of the terminal, as the line editor draws at the
  // bottom once the terminal has scrolled.
  void setGeometry(TerminalSize size, int promptColumns);

 private:
  template <class Change>
  void edit(Change change) {
    bool attached;
    {
      std::lock_guard lock(mutex_);
      change(buffer_);
      attached = attached_;
    }
    if (attached)
      changed_();
  }

  bool editKey(TextBuffer& buffer, const Event& event);
  std::int64_t neighbour(const TextBuffer& buffer, std::int64_t index, int step) const;
  // The selection's moving end; called with the lock held.
  std::int64_t activeEndLocked() const;
  // Called with the lock held.
  ScreenRect caretRect(std::int64_t index) const;

  const std::string bundle_identifier_;
  // Never replaced, so that a change calls it without a copy; detach() only stops the telling.
  const std::function<void()> changed_;
  mutable std::mutex mutex_;
  bool attached_ = true;
  TextBuffer buffer_;
  std::int64_t anchor_ = 0;
  std::string mode_;
  TerminalSize size_;
  int prompt_columns_ = 0;
  std::int64_t shown_from_ = 0;
};

}  // namespace gareum::platform
