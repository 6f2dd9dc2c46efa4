// Typing with Gareum on a terminal as a person does, through the program itself: the Caps Lock
// stand-in switches every time because the lock the input method turns off is the one the terminal
// uses, the hanja choice draws its highlighted item and Return picks that one, and the status line
// tells how to switch until the first switch.
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <string>

#include "gareum_session.h"

namespace gareum::app::gareum_typing_test {
namespace {

using namespace testing;

// A serving run on a home whose first-run guide was seen.
Session serve(const gareum::test::TempFolder& home) {
  skipFirstRun(home.path());
  Session session = start(home.path().string());
  EXPECT_GT(session.pid, 0);
  EXPECT_TRUE(readUntil(session, "가름>")) << session.screen;
  return session;
}

void quit(Session& session) {
  type(session, "\x03");
  int status = finish(session);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(GareumTyping, TheCapsLockStandInSwitchesEachTimeWithoutLeavingCapitalsOn) {
  gareum::test::TempFolder home("gareum-typing");
  Session session = serve(home);
  type(session, "rksk ");
  ASSERT_TRUE(readUntil(session, "가름> 가나 ")) << session.screen;
  // Ctrl+] presses Caps Lock: the next word is English, and the lock the input method turned off
  // again gives small letters.
  type(session, "\x1d");
  ASSERT_TRUE(readUntil(session, "다음 단어 영문")) << unseen(session);
  type(session, "dkssud rksk ");
  ASSERT_TRUE(readUntil(session, "가름> 가나 dkssud 가나 ")) << unseen(session);
  // The lock is off, so the next press turns it on and switches again.
  type(session, "\x1d");
  ASSERT_TRUE(readUntil(session, "다음 단어 영문")) << unseen(session);
  type(session, "dkssud ");
  EXPECT_TRUE(readUntil(session, "가름> 가나 dkssud 가나 dkssud ")) << unseen(session);
  quit(session);
}

TEST(GareumTyping, TheHanjaChoiceHighlightsItsItemAndReturnPicksTheOneShown) {
  gareum::test::TempFolder home("gareum-typing");
  Session session = serve(home);
  type(session, "gks");
  ASSERT_TRUE(readUntil(session, "가름> ")) << session.screen;
  type(session, "\x1b\r");  // Alt+Return: Option+Return opens the choice
  ASSERT_TRUE(readUntil(session, "한 → 한자")) << unseen(session);
  type(session, "\x1b[C");  // → to the second item
  const std::string highlight = "\x1b[0;7m 2 ";
  ASSERT_TRUE(readUntil(session, highlight)) << unseen(session);
  ASSERT_TRUE(readUntil(session, "\x1b[0;2m")) << unseen(session);
  // The highlighted run is the number, the item and a space.
  const std::size_t end = session.seen - std::string("\x1b[0;2m").size();
  const std::size_t begin = session.screen.rfind(highlight, end) + highlight.size();
  const std::string item = session.screen.substr(begin, end - begin - 1);
  ASSERT_FALSE(item.empty());
  type(session, "\r");
  EXPECT_TRUE(readUntil(session, "가름> " + item + "\r")) << unseen(session);
  quit(session);
}

TEST(GareumTyping, TheStatusLineNamesTheSwitchKeyUntilTheFirstSwitch) {
  gareum::test::TempFolder home("gareum-typing");
  Session session = serve(home);
  ASSERT_TRUE(readUntil(session, "\x1b[2m한/영 전환: Ctrl+Space / Alt+Space / Ctrl+] · 입력 메뉴: Ctrl+G"))
      << session.screen;
  type(session, "rksk ");
  ASSERT_TRUE(readUntil(session, "가름> 가나 ")) << unseen(session);
  ASSERT_TRUE(readUntil(session, "\x1b[A\r")) << unseen(session);  // the end of that drawing
  // The status row is written only when it changes: so far it has shown nothing else.
  const std::string afterSwitch = "\x1b[2m입력 메뉴: Ctrl+G · 끝내기: Ctrl+C";
  ASSERT_EQ(session.screen.find(afterSwitch), std::string::npos) << session.screen;
  // Ctrl+Space is the Right Command tap; once it switched, the line names only the menu and the end.
  type(session, std::string(1, '\0'));
  ASSERT_TRUE(readUntil(session, "다음 단어 영문")) << unseen(session);
  type(session, "dkssud ");
  ASSERT_TRUE(readUntil(session, "가름> 가나 dkssud ")) << unseen(session);
  EXPECT_TRUE(readUntil(session, "\x1b[J" + afterSwitch)) << unseen(session);
  quit(session);
}

// On a narrower terminal the status line names fewer switch keys, and then none, rather than cutting
// off the key that quits: at 80 columns all three no longer fit beside it.
TEST(GareumTyping, ANarrowStatusLineKeepsTheKeyThatQuits) {
  gareum::test::TempFolder home("gareum-typing");
  Session session = serve(home);
  ASSERT_TRUE(readUntil(session, "\x1b[2m한/영 전환: Ctrl+Space / Alt+Space / Ctrl+] · 입력 메뉴: Ctrl+G · "
                                 "끝내기: Ctrl+C\x1b[0m"))
      << session.screen;
  const struct {
    unsigned short columns;
    std::string status;
  } widths[] = {
      {80, "\x1b[2m한/영 전환: Ctrl+Space · 입력 메뉴: Ctrl+G · 끝내기: Ctrl+C\x1b[0m"},
      {40, "\x1b[2m입력 메뉴: Ctrl+G · 끝내기: Ctrl+C\x1b[0m"},
  };
  for (const auto& width : widths) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = width.columns;
    ASSERT_EQ(ioctl(session.terminal, TIOCSWINSZ, &size), 0);
    type(session, "r");  // the next drawing fits the new width
    EXPECT_TRUE(readUntil(session, width.status)) << width.columns << " columns: " << unseen(session);
  }
  quit(session);
}

// Keys that reach the program in one read (typed ahead, or pasted) are taken one at a time, each
// after what the key before left to run: the usage fix of the word a Space ended ("안 되." becomes
// "안 돼.") comes before the next word's first key, and is not dropped for it.
TEST(GareumTyping, KeysReadTogetherEachComeAfterTheFixTheKeyBeforeLeft) {
  gareum::test::TempFolder home("gareum-typing");
  Session session = serve(home);
  type(session, "rhwlqgkaus dks ehl. gksrmf ");
  EXPECT_TRUE(readUntil(session, "가름> 고집하면 안 돼. 한글 ")) << unseen(session);
  quit(session);
}

}  // namespace
}  // namespace gareum::app::gareum_typing_test
