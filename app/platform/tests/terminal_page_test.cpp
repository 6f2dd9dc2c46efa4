// A page of the terminal host's overlays fitted to the terminal: lines cut between words with their
// styles, and the part in view around the text in reverse video or the lines asked for.
#include "platform/terminal_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gareum::platform {
namespace {

TEST(TerminalPage, LinesAreCutBetweenWordsWithTheirStylesBegunAgain) {
  struct Case {
    std::string line;
    int columns, indent;
    std::vector<std::string> lines;
  } cases[] = {
      {"abc def ghi", 7, 0, {"abc def", "ghi"}},
      {"abcdefghij", 4, 0, {"abcd", "efgh", "ij"}},
      {"한글 한글", 5, 0, {"한글", "한글"}},
      {"\x1b[2mab cd\x1b[0m", 4, 2, {"\x1b[2mab\x1b[0m", "\x1b[2m  cd\x1b[0m"}},
      {"ab \x1b[7mcd\x1b[0m", 3, 0, {"ab", "\x1b[7mcd\x1b[0m"}},
      {"ab   ", 2, 0, {"ab"}},
      {"", 5, 0, {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrapStyled(c.line, c.columns, c.indent), c.lines) << c.line;
  EXPECT_EQ(styledColumns("\x1b[7m한a\x1b[0m"), 3);
  EXPECT_EQ(terminalSafe("a\x1b[2J\tb\x7f\u009b\n"), "a?[2J    b??\n");
}

TEST(TerminalPage, TheFocusStaysInViewAndTheViewMovesOnlyAsFarAsItMust) {
  std::vector<std::string> page;
  for (int line = 0; line < 10; ++line)
    page.push_back("줄 " + std::to_string(line));
  page[6] = "\x1b[7maaaaaaaaa bbbbbbbbb ccccccccc ddddddddd\x1b[0m";  // four lines of ten columns
  int first = 0;
  // Six rows leave four for the page: the focus fills them.
  EXPECT_EQ(
      pageScreen("제목", page, "키", 11, 6, first),
      "제목\n\x1b[7maaaaaaaaa\x1b[0m\n\x1b[7mbbbbbbbbb\x1b[0m\n\x1b[7mccccccccc\x1b[0m\n\x1b[7mddddddddd"
      "\x1b[0m\n키");
  EXPECT_EQ(first, 6);
  // Five rows: the focus shows from its first line.
  EXPECT_TRUE(pageScreen("제목", page, "키", 11, 5, first).starts_with("제목\n\x1b[7maaaaaaaaa\x1b[0m\n"));
  // Back up: the view moves only as far as the focus needs.
  page[6] = "줄 6";
  page[4] = "\x1b[7m줄 4\x1b[0m";
  EXPECT_EQ(pageScreen("제목", page, "키", 11, 5, first), "제목\n\x1b[7m줄 4\x1b[0m\n줄 5\n줄 6\n키");
  // Too few rows leave out the keys.
  EXPECT_EQ(pageScreen("제목", page, "키", 11, 2, first), "제목\n\x1b[7m줄 4\x1b[0m");
}

TEST(TerminalPage, LinesAskedForStayInViewInPlaceOfTheFocusAndWithItWhereBothFit) {
  std::vector<std::string> page;
  for (int line = 0; line < 12; ++line)
    page.push_back("줄 " + std::to_string(line));
  page[1] = "\x1b[7m줄 1\x1b[0m";
  page[9] = "aaaaaaaaa bbbbbbbbb";  // two lines of ten columns
  int first = 0;
  // Six rows leave four for the page: the asked lines come in at the bottom, the focus goes out.
  EXPECT_EQ(pageScreen("제목", page, "키", 11, 6, first, 0, PageLines{9, 10}),
            "제목\n줄 7\n줄 8\naaaaaaaaa\nbbbbbbbbb\n키");
  // Drawn again, they stay; without them the view moves back only as far as the focus needs.
  EXPECT_EQ(pageScreen("제목", page, "키", 11, 6, first, 0, PageLines{9, 10}),
            "제목\n줄 7\n줄 8\naaaaaaaaa\nbbbbbbbbb\n키");
  EXPECT_EQ(pageScreen("제목", page, "키", 11, 6, first), "제목\n\x1b[7m줄 1\x1b[0m\n줄 2\n줄 3\n줄 4\n키");
  // Where the focus fits beside them, both show.
  EXPECT_EQ(pageScreen("제목", page, "키", 11, 6, first, 0, PageLines{4, 5}),
            "제목\n\x1b[7m줄 1\x1b[0m\n줄 2\n줄 3\n줄 4\n키");
  first = 8;
  EXPECT_EQ(pageScreen("제목", page, "키", 11, 6, first, 0, PageLines{3, 4}),
            "제목\n\x1b[7m줄 1\x1b[0m\n줄 2\n줄 3\n줄 4\n키");
  // Taller than the room, they show from their first line.
  EXPECT_EQ(pageScreen("제목", page, "키", 11, 4, first, 0, PageLines{9, 11}),
            "제목\naaaaaaaaa\nbbbbbbbbb\n키");
}

}  // namespace
}  // namespace gareum::platform
