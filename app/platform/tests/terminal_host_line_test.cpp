// The terminal host's drawing of a line: the part before the caret that fits, wide and combining
// characters at the cut, the line from its start without a caret, the styles of marked text and of
// the selection, and the line an index is on through edits.
#include "platform/terminal_host_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/input_method.h"
#include "platform/utf16.h"

namespace gareum::platform {
namespace {

TextBuffer line(std::u16string text, std::optional<Range> selection = std::nullopt) {
  TextBuffer buffer;
  buffer.setText(std::move(text), selection);
  return buffer;
}

TEST(TerminalHostLine, TheTextBeforeTheCaretIsShownAsFarAsItFits) {
  struct Case {
    std::u16string text;
    int room;
    std::string shown;
    int caretColumn;
  };
  const Case cases[] = {
      {std::u16string(2000, u'x'), 79, std::string(79, 'x'), 79},
      {u"가나다라", 5, "다라", 4},
      // A mark that would lose its letter is left out with it.
      {u"abe\u0301cd", 2, "cd", 2},
      {u"abe\u0301cd", 3, "e\u0301cd", 3},
      {u"short", 20, "short", 5},
      // Characters of every UTF-8 length; a lone surrogate shows as U+FFFD.
      {u"é가😀", 10, "é가😀", 5},
      {u"a\xD800" u"b", 10, "a\uFFFDb", 3},
  };
  for (const Case& c : cases) {
    TextBuffer state = line(c.text);
    const auto end = static_cast<std::int64_t>(c.text.size());
    DrawnLine drawn = drawCaretLine(state, end, c.room);
    EXPECT_EQ(drawn.bytes, c.shown) << toUTF8(c.text);
    EXPECT_EQ(drawn.caretColumn, c.caretColumn) << toUTF8(c.text);
    EXPECT_EQ(drawn.from, end - static_cast<std::int64_t>(toUTF16(c.shown).size())) << toUTF8(c.text);
  }
  // The caret inside: the line goes on after it as far as there is room, and no further than its end.
  TextBuffer state = line(u"first\n0123456789\nlast", Range{9, 0});
  DrawnLine drawn = drawCaretLine(state, 9, 6);
  EXPECT_EQ(drawn.bytes, "012345");
  EXPECT_EQ(drawn.caretColumn, 3);
  EXPECT_EQ(drawn.from, 6);
  EXPECT_EQ(drawCaretLine(state, 9, 40).bytes, "0123456789");
  // From a line's start: tabs as spaces and control characters as '?'.
  EXPECT_EQ(drawLineFrom(line(u"a\tb\x01" + std::u16string(50, u'y')), 0, 10).bytes, "a    b?yyy");
  EXPECT_EQ(drawLineFrom(state, 0, 40).bytes, "first");
}

TEST(TerminalHostLine, MarkedTextIsUnderlinedAndTheSelectionReversed) {
  TextBuffer marked = line(u"ab");
  marked.setMarked({u"cd", underline::single}, {2, 0}, Range{notFound, 0});
  EXPECT_EQ(drawCaretLine(marked, 4, 40).bytes, "ab\x1b[4mcd\x1b[0m");
  marked.setMarked({u"cd", underline::single | underline::patternDot}, {2, 0}, Range{notFound, 0});
  EXPECT_EQ(drawCaretLine(marked, 4, 40).bytes, "ab\x1b[4;2mcd\x1b[0m");
  TextBuffer selected = line(u"abcdef", Range{2, 3});
  EXPECT_EQ(drawCaretLine(selected, 5, 40).bytes, "ab\x1b[7mcde\x1b[0mf");
}

TEST(TerminalHostLine, TheLineOfAnIndexStaysRightThroughEdits) {
  TextBuffer buffer = line(u"one\ntwo\nthree");
  auto expectLines = [&](const char* after) {
    const std::u16string& text = buffer.text();
    for (std::int64_t index = static_cast<std::int64_t>(text.size()); index >= 0; index -= 3)
      EXPECT_EQ(buffer.lineOf(index), std::count(text.begin(), text.begin() + index, u'\n'))
          << after << " at " << index;
  };
  expectLines("the text set");
  // Edits before, at and after the index counted last.
  EXPECT_EQ(buffer.lineOf(13), 2);
  buffer.insert(u"\n\n", Range{0, 0});
  expectLines("line breaks put in front");
  EXPECT_EQ(buffer.lineOf(9), 3);
  buffer.insert(u"", Range{2, 6});
  expectLines("line breaks taken out across the index counted");
  buffer.setMarked({u"x\ny", underline::single}, {3, 0},
                   Range{static_cast<std::int64_t>(buffer.text().size()), 0});
  expectLines("marked text with a line break at the end");
  buffer.setText(u"a\nb");
  EXPECT_EQ(buffer.lineOf(3), 1);
  EXPECT_EQ(buffer.lineOf(100), 1);
}

}  // namespace
}  // namespace gareum::platform
