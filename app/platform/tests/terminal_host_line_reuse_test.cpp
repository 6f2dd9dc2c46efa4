// The terminal host's caret line drawn again into the line of the drawing before: nothing of the
// earlier drawing is left in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_method.h"
#include "platform/terminal_host_line.h"
#include "platform/utf16.h"

namespace gareum::platform {
namespace {

struct Drawing {
  std::u16string text;
  std::int64_t caret;
  int room;
  std::optional<Range> marked;  // marked over this range of `text`, dotted
};

TextBuffer stateOf(const Drawing& drawing) {
  TextBuffer buffer;
  buffer.setText(drawing.text, Range{drawing.caret, 0});
  if (drawing.marked) {
    const std::u16string part = drawing.text.substr(static_cast<std::size_t>(drawing.marked->location),
                                                    static_cast<std::size_t>(drawing.marked->length));
    buffer.setText(drawing.text.substr(0, static_cast<std::size_t>(drawing.marked->location)) +
                       drawing.text.substr(static_cast<std::size_t>(drawing.marked->end())),
                   Range{drawing.marked->location, 0});
    buffer.setMarked({part, underline::single | underline::patternDot}, {drawing.marked->length, 0},
                     Range{notFound, 0});
  }
  return buffer;
}

TEST(TerminalHostLineReuse, ADrawingIntoTheLastLineIsTheSameAsAFreshOne) {
  // Long then short, styled then plain, a caret in the middle then at the start, and a line whose
  // zero-width marks write far more bytes than it has columns.
  const std::vector<Drawing> drawings = {
      {std::u16string(300, u'가'), 300, 79, std::nullopt},
      {u"ab", 2, 79, std::nullopt},
      {u"한글 입력기", 6, 40, Range{3, 2}},
      {u"first\n0123456789", 9, 6, std::nullopt},
      {u"", 0, 40, std::nullopt},
      {u"e" + std::u16string(400, u'\u0301') + u"x", 402, 5, std::nullopt},
      {u"a\tb\x01😀\xD800", 0, 40, std::nullopt},
      {u"z", 0, 40, std::nullopt},
  };
  DrawnLine reused;
  for (const Drawing& drawing : drawings) {
    const TextBuffer state = stateOf(drawing);
    const std::int64_t caret = std::min<std::int64_t>(drawing.caret, state.text().size());
    const DrawnLine fresh = drawCaretLine(state, caret, drawing.room);
    drawCaretLine(state, caret, drawing.room, reused);
    EXPECT_EQ(reused.bytes, fresh.bytes) << toUTF8(drawing.text);
    EXPECT_EQ(reused.from, fresh.from) << toUTF8(drawing.text);
    EXPECT_EQ(reused.caretColumn, fresh.caretColumn) << toUTF8(drawing.text);
  }
  // The zero-width marks all come through after their letter.
  const Drawing marks = drawings[5];
  EXPECT_EQ(drawCaretLine(stateOf(marks), 402, 5).bytes, toUTF8(marks.text));
}

}  // namespace
}  // namespace gareum::platform
