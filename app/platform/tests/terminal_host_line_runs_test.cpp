// The terminal host's line drawn by runs of one style: styles change where the marked text and the
// selection begin and end, also inside a character's pair of units, and a run that does not fit adds
// no style.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/input_method.h"
#include "platform/terminal_host_line.h"
#include "platform/utf16.h"

namespace gareum::platform {
namespace {

struct Styled {
  std::u16string before, marked, after;  // marked: none when empty
  std::uint64_t underline = underline::single;
  Range selection;  // in the whole text; within the marked text when there is one
  std::int64_t caret;
  int room;
  std::string shown;
  int caretColumn;
};

TextBuffer stateOf(const Styled& c) {
  TextBuffer buffer;
  if (c.marked.empty()) {
    buffer.setText(c.before + c.after, c.selection);
    return buffer;
  }
  const auto at = static_cast<std::int64_t>(c.before.size());
  buffer.setText(c.before + c.after, Range{at, 0});
  buffer.setMarked({c.marked, c.underline}, {c.selection.location - at, c.selection.length},
                   Range{notFound, 0});
  return buffer;
}

TEST(TerminalHostLineRuns, StylesChangeWhereTheMarkedTextAndTheSelectionBeginAndEnd) {
  const Styled cases[] = {
      // A selection inside the marked text: both styles on its first letter, then the mark alone.
      {u"ab", u"cd", u"ef", underline::single, {2, 1}, 6, 40, "ab\x1b[4;7mc\x1b[0m\x1b[4md\x1b[0mef", 6},
      {u"ab",
       u"cd",
       u"",
       underline::single | underline::patternDot,
       {3, 1},
       4,
       40,
       "ab\x1b[4;2mc\x1b[0m\x1b[4;2;7md\x1b[0m",
       4},
      // The selected run does not fit after the caret: no style is begun for it.
      {u"abcdef", u"", u"", underline::single, {3, 3}, 2, 3, "abc", 2},
      // A selection that begins inside the pair of an emoji: the emoji, begun before it, stays plain.
      {u"a😀b", u"", u"", underline::single, {2, 2}, 4, 40, "a😀\x1b[7mb\x1b[0m", 4},
      // Cut before the caret: the line is shown from as far back as fits, its mark still styled.
      {u"abc", u"가", u"", underline::single, {4, 0}, 4, 4, "bc\x1b[4m가\x1b[0m", 4},
  };
  for (const Styled& c : cases) {
    const TextBuffer state = stateOf(c);
    DrawnLine drawn = drawCaretLine(state, c.caret, c.room);
    EXPECT_EQ(drawn.bytes, c.shown) << toUTF8(c.before + c.marked + c.after);
    EXPECT_EQ(drawn.caretColumn, c.caretColumn) << toUTF8(c.before + c.marked + c.after);
  }
}

}  // namespace
}  // namespace gareum::platform
