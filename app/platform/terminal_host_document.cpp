// The terminal host's line editor: the input method's calls, the host's key editing by characters, and
// the caret's rectangle on the terminal.
#include "platform/terminal_host_document.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/characters.h"
#include "platform/key_codes.h"
#include "platform/key_path.h"
#include "platform/terminal_host_line.h"

namespace gareum::platform {
namespace {

// How far around the caret characters are looked for on a long line, in UTF-16 units.
constexpr std::int64_t kCharacterReach = 256;

}  // namespace

// Like every change here, this goes through edit(), which alters the buffer under the lock and
// calls `changed_` only after releasing it. The callback may therefore read the document; with the
// lock still held, that read would deadlock, as the mutex is not recursive.
GAREUM_KEY_PATH void TerminalDocument::insertText(const std::u16string& text, Range replacementRange) {
  edit([&](TextBuffer& buffer) { buffer.insert(text, replacementRange); });
}

GAREUM_KEY_PATH void TerminalDocument::setMarkedText(const AttributedString& text,
                                                     Range selectionRange,
                                                     Range replacementRange) {
  edit([&](TextBuffer& buffer) { buffer.setMarked(text, selectionRange, replacementRange); });
}

GAREUM_KEY_PATH Range TerminalDocument::selectedRange() {
  return read([](const TextBuffer& state) { return state.selection(); });
}

// With nothing marked the answer is {notFound, 0}, which a caller can tell from an empty range at
// a real index.
GAREUM_KEY_PATH Range TerminalDocument::markedRange() {
  return read([](const TextBuffer& state) { return state.marked().value_or(Range{notFound, 0}); });
}

GAREUM_KEY_PATH std::optional<AttributedString> TerminalDocument::attributedSubstring(Range range) {
  std::optional<std::u16string> part = substring(range);
  if (!part)
    return std::nullopt;
  return AttributedString{*part, std::nullopt};
}

std::int64_t TerminalDocument::length() {
  return read([](const TextBuffer& state) { return static_cast<std::int64_t>(state.text().size()); });
}

// `characterIndex` counts from the start of the marked text, or of the selection when nothing is
// marked: with text marked at 3, index 2 asks for the caret at 5. The dictionary returned is
// always empty; only the rectangle carries an answer.
PropertyDictionary TerminalDocument::attributes(std::int64_t characterIndex,
                                                ScreenRect* lineHeightRectangle) {
  if (lineHeightRectangle != nullptr) {
    std::lock_guard lock(mutex_);
    std::int64_t start = buffer_.marked() ? buffer_.marked()->location : buffer_.selection().location;
    *lineHeightRectangle = caretRect(start + std::max<std::int64_t>(characterIndex, 0));
  }
  return {};
}

ScreenRect TerminalDocument::firstRect(Range range, Range* actualRange) {
  std::lock_guard lock(mutex_);
  Range clamped = buffer_.clamp(range);
  // The range reported stops at the end of its first line: {2,10} on a line ending at 6 becomes
  // {2,4}. The rectangle is still a single cell, at the range's start.
  if (actualRange != nullptr)
    *actualRange = {clamped.location,
                    std::min(clamped.length, buffer_.lineEnd(clamped.location) - clamped.location)};
  return caretRect(clamped.location);
}

void TerminalDocument::selectInputMode(const std::string& modeID) {
  std::lock_guard lock(mutex_);
  mode_ = modeID;
}

bool TerminalDocument::hostKey(const Event& event) {
  bool changed = false;
  // The listener is told even when the key did nothing; only the return value shows the
  // difference.
  edit([&](TextBuffer& buffer) { changed = editKey(buffer, event); });
  return changed;
}

void TerminalDocument::select(Range range) {
  edit([&](TextBuffer& buffer) {
    buffer.setSelection(range);
    // Read back from the buffer, so the anchor matches the selection really set. Being its start,
    // it makes the next Shift+arrow move the end.
    anchor_ = buffer.selection().location;
  });
}

void TerminalDocument::detach() {
  std::lock_guard lock(mutex_);
  attached_ = false;
}

std::optional<std::u16string> TerminalDocument::substring(Range range) const {
  return read([&](const TextBuffer& state) { return state.substring(range); });
}

void TerminalDocument::setGeometry(TerminalSize size, int promptColumns) {
  std::lock_guard lock(mutex_);
  size_ = size;
  prompt_columns_ = promptColumns;
}

bool TerminalDocument::editKey(TextBuffer& buffer, const Event& event) {
  const std::uint64_t flags = event.modifierFlags;
  if (event.type != EventType::keyDown ||
      (flags & (modifier::command | modifier::control | modifier::option)))
    return buffer.applyKey(event);
  const bool shift = (flags & modifier::shift) != 0;
  const Range selection = buffer.selection();
  const bool left = event.keyCode == key::leftArrow;
  if (left || event.keyCode == key::rightArrow) {
    buffer.unmark();
    const int step = left ? -1 : 1;
    // The anchor stays and the other end moves. From a caret at 5 between single-unit characters,
    // Shift+← sets the anchor to 5 and selects {4,1}; Shift+→ then finds the anchor at the end,
    // moves 4 to 5 and leaves {5,0}. An anchor at neither end is left over from an earlier
    // selection, so it starts anew at the selection's start.
    if (shift) {
      if (selection.length == 0 || (anchor_ != selection.location && anchor_ != selection.end()))
        anchor_ = selection.location;
      std::int64_t active = anchor_ == selection.location ? selection.end() : selection.location;
      active = neighbour(buffer, active, step);
      buffer.setSelection({std::min(anchor_, active), std::abs(active - anchor_)});
    } else if (selection.length > 0) {
      // A plain arrow only collapses the selection to the side it points to.
      buffer.setSelection({left ? selection.location : selection.end(), 0});
    } else {
      buffer.setSelection({neighbour(buffer, selection.location, step), 0});
    }
    return true;
  }
  if (event.keyCode == key::delete_ && !shift && selection.length == 0 && selection.location > 0) {
    buffer.unmark();
    std::int64_t start = neighbour(buffer, selection.location, -1);
    // Replacing the range with nothing removes a whole character: after a surrogate pair at 0, the
    // caret at 2 gives {0,2}, so no half is left behind.
    buffer.insert(u"", {start, selection.location - start});
    return true;
  }
  return buffer.applyKey(event);
}

// The character boundary next to `index`, `step` (−1 or 1) characters away. On a long line only the
// text around the index is looked at.
std::int64_t TerminalDocument::neighbour(const TextBuffer& buffer, std::int64_t index, int step) const {
  std::u16string_view text(buffer.text());
  const auto size = static_cast<std::int64_t>(text.size());
  if ((step < 0 && index <= 0) || (step > 0 && index >= size))
    return index;
  // The window never crosses a line break, which is why an index at either edge of its line is
  // handled apart, by one unit.
  std::int64_t from = std::max(buffer.lineStart(index), index - kCharacterReach);
  std::int64_t to = std::min(buffer.lineEnd(index), index + kCharacterReach);
  if (step < 0 && from == index)
    return index - 1;  // a line break before the index
  if (step > 0 && to == index)
    return index + 1;
  std::vector<std::size_t> bounds = characters::boundaries(
      text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
  const auto offset = static_cast<std::size_t>(index - from);
  if (step < 0) {
    // The first boundary at or after the offset has the wanted one just before it, even when the
    // index lies inside a character. With bounds 0, 2, 3, offset 3 goes to 2 and offset 2 to 0.
    auto before = std::lower_bound(bounds.begin(), bounds.end(), offset);
    return before == bounds.begin() ? index - 1 : from + static_cast<std::int64_t>(*std::prev(before));
  }
  // Strictly after the offset, or a caret already on a boundary would not move.
  auto after = std::upper_bound(bounds.begin(), bounds.end(), offset);
  return after == bounds.end() ? index + 1 : from + static_cast<std::int64_t>(*after);
}

GAREUM_KEY_PATH std::int64_t TerminalDocument::activeEndLocked() const {
  Range selection = buffer_.selection();
  return selection.length > 0 && anchor_ == selection.location ? selection.end() : selection.location;
}

ScreenRect TerminalDocument::caretRect(std::int64_t index) const {
  index = buffer_.clamp({index, 0}).location;
  // Columns from where the line is shown (its start when it is shown whole).
  std::u16string_view text(buffer_.text());
  // Stops at the line break or at the first index drawn, so the column is right on a line scrolled
  // sideways too.
  std::int64_t start = index;
  while (start > shown_from_ && start > 0 && text[static_cast<std::size_t>(start - 1)] != u'\n')
    --start;
  int column = prompt_columns_ + columnsBetween(text, start, index, size_.columns);
  column = std::min(column, size_.columns - 1);
  double height = size_.rows * kTerminalCellHeight;
  // The rectangle's y grows upwards from the bottom of the screen: with 24 rows the height is 384
  // and the row 22, so y is 384 − 23 × 16 = 16, one row above the bottom.
  int row = std::max(size_.rows - 2, 0);
  return {column * kTerminalCellWidth, height - (row + 1) * kTerminalCellHeight, kTerminalCellWidth,
          kTerminalCellHeight};
}

}  // namespace gareum::platform
