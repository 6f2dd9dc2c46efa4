// The text view's editing model.
#include "platform/text_buffer.h"

#include <algorithm>

#include "platform/key_codes.h"
#include "platform/key_path.h"

namespace gareum::platform {
namespace {

// Indexes in this buffer count UTF-16 units, and a character beyond U+FFFF takes two: U+1F600 is
// D83D followed by DE00. The two tests here let deletions and caret moves take such a pair whole,
// since half of one is not valid text.
bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit < 0xE000;
}

// Characters a key types: printable, and not the platform's function-key characters.
std::u16string typed(const std::u16string& characters) {
  // Surrogates lie below 0xF700 and pass through, so a typed emoji survives. An empty result tells
  // applyKey that the key types nothing.
  std::u16string out;
  for (char16_t unit : characters)
    if (unit >= 0x20 && unit != 0x7F && !(unit >= 0xF700 && unit <= 0xF8FF))
      out.push_back(unit);
  return out;
}

}  // namespace

std::u16string TextBuffer::markedText() const {
  // The marked range is used unclamped, and substr throws when it starts past the end. It must
  // therefore describe the current text: whoever edits through replace has to unmark or set the
  // range anew.
  if (!marked_)
    return {};
  return text_.substr(static_cast<std::size_t>(marked_->location), static_cast<std::size_t>(marked_->length));
}

void TextBuffer::insert(const std::u16string& text, Range replacement, bool deleteCharacters) {
  // An explicit replacement range comes first, then the marked text, then the selection, so a
  // commit without a range takes the place of the composition.
  Range target = replacement.found() ? clamp(replacement) : marked_ ? *marked_ : selection_;
  if (deleteCharacters) {
    // The target is emptied first, then the units act one by one at the caret, where 0x7F may also
    // delete text that stood before the target. With "ab" and the caret at 2, inserting 0x7F and
    // "c" gives "ac".
    replace(target, u"");
    for (char16_t unit : text) {
      if (unit == 0x7F)
        deleteBackward();
      else
        replace(selection_, std::u16string(1, unit));
    }
  } else {
    replace(target, text);
  }
  unmark();
}

// The replacement counts from the start of the document, but the selection counts from the start
// of the new marked text.
void TextBuffer::setMarked(const AttributedString& text, Range selection, Range replacement) {
  Range target = replacement.found() ? clamp(replacement) : marked_ ? *marked_ : selection_;
  replace(target, text.string);
  auto size = static_cast<std::int64_t>(text.string.size());
  // Empty text ends the composition; replace has already removed the old text and left the caret
  // there.
  if (size == 0) {
    unmark();
    return;
  }
  marked_ = Range{target.location, size};
  marked_underline_ = text.underlineStyle;
  // A selection that is not found puts the caret after the marked text. With three units marked at
  // 5, a selection of {1, 5} is cut to {1, 2} and becomes {6, 2} in the document.
  std::int64_t caret = selection.found() ? std::clamp<std::int64_t>(selection.location, 0, size) : size;
  std::int64_t span = selection.found() ? std::clamp<std::int64_t>(selection.length, 0, size - caret) : 0;
  selection_ = {target.location + caret, span};
}

// True means the key was used. False leaves the text as it was, though a delete key with nothing
// to delete has by then ended the marking.
bool TextBuffer::applyKey(const Event& event) {
  if (event.type != EventType::keyDown ||
      (event.modifierFlags & (modifier::command | modifier::control)) != 0)
    return false;
  auto size = static_cast<std::int64_t>(text_.size());
  std::int64_t caret = selection_.location;
  switch (event.keyCode) {
    case key::delete_:
      unmark();
      if (selection_.length > 0)
        replace(selection_, u"");
      else if (caret > 0)
        deleteBackward();
      else
        return false;
      return true;
    case key::forwardDelete: {
      unmark();
      if (selection_.length == 0 && caret >= size)
        return false;
      std::int64_t span = selection_.length;
      if (span == 0)
        span = caret + 1 < size && isHighSurrogate(text_[caret]) && isLowSurrogate(text_[caret + 1]) ? 2 : 1;
      replace({caret, span}, u"");
      return true;
    }
    case key::leftArrow:
      unmark();
      // With a selection, the left arrow only collapses it to its start, and the right arrow to
      // its end; without one they step over a character.
      if (selection_.length == 0 && caret > 0)
        caret -= caret > 1 && isLowSurrogate(text_[caret - 1]) && isHighSurrogate(text_[caret - 2]) ? 2 : 1;
      selection_ = {caret, 0};
      return true;
    case key::rightArrow:
      unmark();
      caret = selection_.end();
      if (selection_.length == 0 && caret < size)
        caret += caret + 1 < size && isHighSurrogate(text_[caret]) ? 2 : 1;
      selection_ = {caret, 0};
      return true;
    case key::upArrow:
    case key::downArrow: {
      unmark();
      // The column is counted in UTF-16 units and taken afresh from the caret at each press, so
      // passing through a short line shortens it for the next.
      std::int64_t column = caret - lineStart(caret);
      std::int64_t target;
      if (event.keyCode == key::upArrow) {
        std::int64_t start = lineStart(caret);
        // start - 1 is the newline ending the line above, which caps the column. In "ab\ncdef"
        // with the caret at 7, the column is 4 and the target min(0 + 4, 2) = 2. On the first line
        // the caret goes to 0.
        target = start == 0 ? 0 : std::min(lineStart(start - 1) + column, start - 1);
      } else {
        std::int64_t end = lineEnd(caret);
        // The same cap below: in "abcd\nef" from 4, min(5 + 4, 7) gives 7. On the last line the
        // caret goes to the end of the text.
        target = end >= size ? size : std::min(end + 1 + column, lineEnd(end + 1));
      }
      selection_ = {target, 0};
      return true;
    }
    case key::home:
      unmark();
      selection_ = {lineStart(caret), 0};
      return true;
    case key::end:
      unmark();
      selection_ = {lineEnd(selection_.end()), 0};
      return true;
    case key::return_:
    case key::keypadEnter:
      unmark();
      replace(selection_, u"\n");
      return true;
    case key::tab:
      unmark();
      replace(selection_, u"\t");
      return true;
    default: {
      std::u16string characters = typed(event.characters);
      if (characters.empty() || (event.modifierFlags & modifier::option) != 0)
        return false;
      unmark();
      replace(selection_, characters);
      return true;
    }
  }
}

void TextBuffer::setText(std::u16string text, std::optional<Range> selection) {
  text_ = std::move(text);
  // The cached line count belongs to the old text; zero newlines before index 0 holds for any
  // text.
  counted_index_ = 0;
  counted_lines_ = 0;
  unmark();
  selection_ = selection ? clamp(*selection) : Range{static_cast<std::int64_t>(text_.size()), 0};
}

void TextBuffer::setSelection(Range selection) {
  unmark();
  selection_ = clamp(selection);
}

void TextBuffer::unmark() {
  marked_.reset();
  marked_underline_.reset();
}

GAREUM_KEY_PATH Range TextBuffer::clamp(Range range) const {
  auto size = static_cast<std::int64_t>(text_.size());
  // A range not found becomes an empty one at the end of the text. In five units, {3, 10} becomes
  // {3, 2}.
  std::int64_t location = range.found() ? std::clamp<std::int64_t>(range.location, 0, size) : size;
  std::int64_t length = std::clamp<std::int64_t>(range.length, 0, size - location);
  return {location, length};
}

std::optional<std::u16string> TextBuffer::substring(Range range) const {
  auto size = static_cast<std::int64_t>(text_.size());
  // Unlike clamp, a bad start gives no value here; only a length that runs too far is cut. A start
  // exactly at the end gives an empty string.
  if (!range.found() || range.location < 0 || range.length < 0 || range.location > size)
    return std::nullopt;
  return text_.substr(static_cast<std::size_t>(range.location),
                      static_cast<std::size_t>(std::min(range.length, size - range.location)));
}

// A newline belongs to the line it ends, so an index on the newline still gives the start of that
// line.
std::int64_t TextBuffer::lineStart(std::int64_t index) const {
  index = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(text_.size()));
  while (index > 0 && text_[static_cast<std::size_t>(index - 1)] != u'\n')
    --index;
  return index;
}

std::int64_t TextBuffer::lineEnd(std::int64_t index) const {
  auto size = static_cast<std::int64_t>(text_.size());
  index = std::clamp<std::int64_t>(index, 0, size);
  while (index < size && text_[static_cast<std::size_t>(index)] != u'\n')
    ++index;
  return index;
}

// Lines count from zero. counted_lines_ is the number of newlines before counted_index_, and the
// two must change together. In "a\nb\nc", index 4 gives 2; asking for 2 next subtracts the one
// newline between them and gives 1.
GAREUM_KEY_PATH std::int64_t TextBuffer::lineOf(std::int64_t index) const {
  index = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(text_.size()));
  // From the last index counted, so that a key near it costs as much in a long document as in a short one.
  if (index >= counted_index_)
    counted_lines_ += std::count(text_.begin() + counted_index_, text_.begin() + index, u'\n');
  else
    counted_lines_ -= std::count(text_.begin() + index, text_.begin() + counted_index_, u'\n');
  counted_index_ = index;
  return counted_lines_;
}

GAREUM_KEY_PATH void TextBuffer::replace(Range range, const std::u16string& text) {
  range = clamp(range);
  // This has to come before the edit, because it counts newlines in the old text. A change at or
  // after counted_index_ leaves the count valid.
  if (range.location < counted_index_) {
    // The lines counted before the change stay counted.
    counted_lines_ -= std::count(text_.begin() + range.location, text_.begin() + counted_index_, u'\n');
    counted_index_ = range.location;
  }
  text_.replace(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length), text);
  // Each edit collapses the selection to a caret after the new text, so callers wanting another
  // selection set it afterwards.
  selection_ = {range.location + static_cast<std::int64_t>(text.size()), 0};
}

// Looks only at the start of the selection, so callers empty the selection first.
void TextBuffer::deleteBackward() {
  std::int64_t caret = selection_.location;
  if (caret <= 0)
    return;
  std::int64_t span =
      caret > 1 && isLowSurrogate(text_[caret - 1]) && isHighSurrogate(text_[caret - 2]) ? 2 : 1;
  replace({caret - span, span}, u"");
}

}  // namespace gareum::platform
