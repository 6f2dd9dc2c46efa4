// The terminal host's line drawing: scrolling by walking back from the caret, styles by runs.
#include "platform/terminal_host_line.h"

#include <algorithm>
#include <utility>

#include "platform/events.h"
#include "platform/input_method.h"

namespace gareum::platform {
namespace {

bool isHigh(char16_t unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}
bool isLow(char16_t unit) {
  return unit >= 0xDC00 && unit < 0xE000;
}

char32_t scalarAt(std::u16string_view text, std::size_t& index) {
  char32_t unit = text[index++];
  if (isHigh(static_cast<char16_t>(unit)) && index < text.size() && isLow(text[index]))
    return 0x10000 + ((unit - 0xD800) << 10) + (text[index++] - 0xDC00);
  return unit;
}

char32_t scalarBefore(std::u16string_view text, std::size_t& index) {
  char32_t unit = text[--index];
  if (isLow(static_cast<char16_t>(unit)) && index > 0 && isHigh(text[index - 1])) {
    --index;
    return 0x10000 + ((text[index] - 0xD800) << 10) + (unit - 0xDC00);
  }
  return unit;
}

// Writes a line's bytes straight into its string through a cursor, the string kept ahead of it.
// `finish` cuts the string to what was written. Making room is out of line, as the room given at the
// start nearly always does.
class LineWriter {
 public:
  LineWriter(std::string& out, std::size_t expected) : out_(out), used_(out.size()) { grow(expected); }

  // What the terminal shows for `scalar`: a lone surrogate as U+FFFD.
  void shown(char32_t scalar) {
    if (out_.size() - used_ < 4) [[unlikely]]
      grow(out_.size());
    char* at = out_.data() + used_;
    if (scalar < 0x80) {
      if (scalar == u'\t') {
        at[0] = at[1] = at[2] = at[3] = ' ';
        used_ += 4;
        return;
      }
      *at = scalar < 0x20 || scalar == 0x7F ? '?' : static_cast<char>(scalar);
      used_ += 1;
      return;
    }
    if (scalar >= 0xD800 && scalar < 0xE000)
      scalar = 0xFFFD;
    if (scalar < 0x800) {
      at[0] = static_cast<char>(0xC0 | (scalar >> 6));
      at[1] = static_cast<char>(0x80 | (scalar & 0x3F));
      used_ += 2;
    } else if (scalar < 0x10000) {
      at[0] = static_cast<char>(0xE0 | (scalar >> 12));
      at[1] = static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
      at[2] = static_cast<char>(0x80 | (scalar & 0x3F));
      used_ += 3;
    } else {
      at[0] = static_cast<char>(0xF0 | (scalar >> 18));
      at[1] = static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
      at[2] = static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
      at[3] = static_cast<char>(0x80 | (scalar & 0x3F));
      used_ += 4;
    }
  }

  // A few bytes as they are (an SGR sequence).
  void raw(std::string_view bytes) {
    if (out_.size() - used_ < bytes.size()) [[unlikely]]
      grow(std::max(out_.size(), bytes.size()));
    std::copy(bytes.begin(), bytes.end(), out_.data() + used_);
    used_ += bytes.size();
  }

  void finish() { out_.resize(used_); }

 private:
  [[gnu::noinline]] void grow(std::size_t more) { out_.resize(used_ + std::max<std::size_t>(more, 16)); }

  std::string& out_;
  std::size_t used_;
};

// scalarColumns with the common cases, Latin letters and Hangul syllables, decided at once.
int columnsOf(char32_t scalar) {
  if (scalar < 0x0300)
    return scalar == u'\t' ? 4 : 1;
  if (scalar >= 0xAC00 && scalar <= 0xD7A3)
    return 2;
  return scalarColumns(scalar);
}

enum Style : unsigned { plain = 0, underlined = 1, faint = 2, reversed = 4 };

// What turns each combination of styles on, its codes in the order underlined, faint, reversed.
constexpr std::string_view kStyleOn[8] = {
    "", "\x1b[4m", "\x1b[2m", "\x1b[4;2m", "\x1b[7m", "\x1b[4;7m", "\x1b[2;7m", "\x1b[4;2;7m",
};
constexpr std::string_view kStyleOff = "\x1b[0m";

// From one style to the next: a reset when something was on, then what the next one turns on.
void appendStyle(LineWriter& out, unsigned from, unsigned to) {
  if (from != plain)
    out.raw(kStyleOff);
  out.raw(kStyleOn[to]);
}

}  // namespace

int scalarColumns(char32_t c) {
  if (c == u'\t')
    return 4;
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1160 && c <= 0x11FF) || c == 0x200B ||
      (c >= 0xFE00 && c <= 0xFE0F))
    return 0;
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD))
    return 2;
  return 1;
}

GAREUM_KEY_PATH int columnsBetween(std::u16string_view text, std::int64_t from, std::int64_t to, int limit) {
  int columns = 0;
  auto index = static_cast<std::size_t>(std::max<std::int64_t>(from, 0));
  const auto end =
      static_cast<std::size_t>(std::clamp<std::int64_t>(to, 0, static_cast<std::int64_t>(text.size())));
  while (index < end && columns <= limit)
    columns += columnsOf(scalarAt(text, index));
  return std::min(columns, limit + 1);
}

namespace {

// The line from `from` until its end or as far as `room` columns go, into `line`; where it stopped.
GAREUM_KEY_PATH std::size_t drawFrom(const TextBuffer& state,
                                     std::size_t from,
                                     std::optional<std::int64_t> caret,
                                     int room,
                                     DrawnLine& line) {
  std::u16string_view text(state.text());
  line.bytes.clear();
  line.from = static_cast<std::int64_t>(from);
  line.caretColumn = 0;
  LineWriter out(line.bytes, static_cast<std::size_t>(room) * 2 + 32);  // Hangul: 3 bytes in 2 columns
  const std::optional<Range> marked = state.marked();
  const bool dotted = state.markedUnderline() && (*state.markedUnderline() & underline::patternDot) != 0;
  const unsigned markedStyle = dotted ? underlined | faint : underlined;
  const Range selection = state.selection();
  // The style and the caret change only where the marked text or the selection begins or ends, and at
  // the caret: the line goes by the runs between those places.
  std::int64_t places[5];
  std::size_t placeCount = 0;
  if (marked) {
    places[placeCount++] = marked->location;
    places[placeCount++] = marked->end();
  }
  if (selection.length > 0) {
    places[placeCount++] = selection.location;
    places[placeCount++] = selection.end();
  }
  if (caret)
    places[placeCount++] = *caret;
  auto nextPlace = [&](std::int64_t position) {
    auto next = static_cast<std::int64_t>(text.size());
    for (std::size_t place = 0; place < placeCount; ++place)
      if (places[place] > position && places[place] < next)
        next = places[place];
    return static_cast<std::size_t>(next);
  };
  unsigned current = plain;
  int columns = 0;
  std::size_t index = from;
  bool ended = false;
  while (!ended && index < text.size()) {
    const auto position = static_cast<std::int64_t>(index);
    if (caret && position == *caret)
      line.caretColumn = columns;
    unsigned style = plain;
    if (marked && position >= marked->location && position < marked->end())
      style |= markedStyle;
    if (selection.length > 0 && position >= selection.location && position < selection.end())
      style |= reversed;
    const std::size_t runEnd = nextPlace(position);
    while (index < runEnd) {
      const char16_t unit = text[index];
      if (unit == u'\n') {
        ended = true;
        break;
      }
      std::size_t at = index;
      const char32_t scalar = unit < 0xD800 || unit >= 0xE000 ? (++index, unit) : scalarAt(text, index);
      int width = columnsOf(scalar);
      if (columns + width > room) {
        index = at;
        ended = true;
        break;
      }
      if (style != current) {
        appendStyle(out, current, style);
        current = style;
      }
      out.shown(scalar);
      columns += width;
    }
  }
  if (current != plain)
    out.raw(kStyleOff);
  out.finish();
  if (caret && *caret >= static_cast<std::int64_t>(index))
    line.caretColumn = columns;
  return index;
}

}  // namespace

GAREUM_KEY_PATH void drawCaretLine(const TextBuffer& state, std::int64_t caret, int room, DrawnLine& line) {
  std::u16string_view text(state.text());
  room = std::max(room, 1);
  const auto at =
      static_cast<std::size_t>(std::clamp<std::int64_t>(caret, 0, static_cast<std::int64_t>(text.size())));
  // Most lines fit whole: one drawn from its start, when that lies within `room` units of the caret,
  // is the drawing when it reaches the caret.
  std::size_t start = at;
  const std::size_t reach = at - std::min(at, static_cast<std::size_t>(room));
  while (start > reach && text[start - 1] != u'\n')
    --start;
  if ((start == 0 || text[start - 1] == u'\n') &&
      drawFrom(state, start, static_cast<std::int64_t>(at), room, line) >= at)
    return;
  // Back from the caret while the text fits, to the line's start at most; a mark cut from its letter
  // is left out with it.
  std::size_t back = at;
  int columns = 0;
  bool cut = false;
  while (back > 0 && text[back - 1] != u'\n') {
    std::size_t before = back;
    int width = columnsOf(scalarBefore(text, before));
    if (columns + width > room) {
      cut = true;
      break;
    }
    columns += width;
    back = before;
  }
  if (cut)
    for (std::size_t index = back; index < at && columnsOf(scalarAt(text, index)) == 0;)
      back = index;
  drawFrom(state, back, static_cast<std::int64_t>(at), room, line);
}

DrawnLine drawCaretLine(const TextBuffer& state, std::int64_t caret, int room) {
  DrawnLine line;
  drawCaretLine(state, caret, room, line);
  return line;
}

DrawnLine drawLineFrom(const TextBuffer& state, std::int64_t start, int room) {
  const auto from = static_cast<std::size_t>(
      std::clamp<std::int64_t>(start, 0, static_cast<std::int64_t>(state.text().size())));
  DrawnLine line;
  drawFrom(state, from, std::nullopt, std::max(room, 1), line);
  return line;
}

}  // namespace gareum::platform
