// How the terminal host draws a line of its document: the part around the caret that fits the
// terminal, with the marked text and the selection styled. It looks only at the part shown, so that a
// key costs as much on a long line as on a short one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text_buffer.h"

namespace gareum::platform {

// Display columns of one Unicode scalar in a terminal: 2 for wide (East Asian) characters, 0 for
// combining ones, 4 for a tab.
int scalarColumns(char32_t scalar);

struct DrawnLine {
  std::string bytes;      // the text with its SGR styles, ending unstyled
  std::int64_t from = 0;  // the index of the first character shown
  int caretColumn = 0;    // the caret's column from the first one shown
};

// The line of `state` that holds `caret`, for `room` columns, scrolled so that the text before the
// caret fits. Marked text is underlined (dotted marked text also faint), the selection in reverse
// video; tabs show as four spaces and other control characters as '?'. Only the part shown is looked
// at, so the line's length costs nothing.
DrawnLine drawCaretLine(const TextBuffer& state, std::int64_t caret, int room);
// The same into `line`, whose bytes keep their room from one drawing to the next.
void drawCaretLine(const TextBuffer& state, std::int64_t caret, int room, DrawnLine& line);
// The line that begins at `start`, from its start, for `room` columns (a line gone up into the
// terminal's history).
DrawnLine drawLineFrom(const TextBuffer& state, std::int64_t start, int room);

// The columns of text[from, to), counted only up to `limit` (more comes back as `limit` + 1).
int columnsBetween(std::u16string_view text, std::int64_t from, std::int64_t to, int limit);

}  // namespace gareum::platform
