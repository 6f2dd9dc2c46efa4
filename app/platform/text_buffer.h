// The editable text of a document as a text view keeps it: UTF-16 text, the selection, marked text
// with its underline, the input method's insertions and marked text, and the editing keys of the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/events.h"
#include "platform/input_method.h"

namespace gareum::platform {

class TextBuffer {
 public:
  const std::u16string& text() const { return text_; }
  Range selection() const { return selection_; }
  // The marked text's range; none when no text is marked.
  std::optional<Range> marked() const { return marked_; }
  std::optional<std::int64_t> markedUnderline() const { return marked_underline_; }
  std::u16string markedText() const;

  // Commits `text` over `replacement` (when found), else over the marked text or the selection; the
  // caret follows it and marked text ends. With `deleteCharacters`, each U+007F deletes the character
  // before the caret instead, as a terminal takes it.
  void insert(const std::u16string& text, Range replacement, bool deleteCharacters = false);
  // Marks `text` over `replacement` (when found), else over the marked text or the selection, with the
  // caret at `selection` inside it (its end when not found); empty text removes the marked text.
  void setMarked(const AttributedString& text, Range selection, Range replacement);
  // The editing a text view does for a key the input method passed on: the characters it types,
  // Delete and Forward Delete, the arrows, Home and End (line start and end), Return and Tab. Marked
  // text still shown stays as ordinary text. Keys with Command or Control, Option with a character,
  // Escape and function keys do nothing. True when the text or the caret changed.
  bool applyKey(const Event& event);

  // Sets the text with the caret (or selection) at `selection`, its end by default; no marked text.
  void setText(std::u16string text, std::optional<Range> selection = std::nullopt);
  void setSelection(Range selection);
  void unmark();

  // `range` moved inside the text.
  Range clamp(Range range) const;
  // The text of `range`; none when it starts outside the text or is not found. A range that runs past
  // the end gives the text up to the end.
  std::optional<std::u16string> substring(Range range) const;
  std::int64_t lineStart(std::int64_t index) const;
  std::int64_t lineEnd(std::int64_t index) const;
  // The line (from 0) and the column of `index`.
  std::int64_t lineOf(std::int64_t index) const;

  bool operator==(const TextBuffer& other) const {
    return text_ == other.text_ && selection_ == other.selection_ && marked_ == other.marked_ &&
           marked_underline_ == other.marked_underline_;
  }

 private:
  void replace(Range range, const std::u16string& text);
  void deleteBackward();

  std::u16string text_;
  Range selection_{0, 0};
  std::optional<Range> marked_;
  std::optional<std::int64_t> marked_underline_;
  // How many line breaks come before counted_index_: where lineOf counted to last. Kept by reads, so
  // a buffer is read from one thread at a time (its document's lock).
  mutable std::int64_t counted_index_ = 0;
  mutable std::int64_t counted_lines_ = 0;
};

}  // namespace gareum::platform
