// The terminal's pastes and clipboard through the program itself: a paste the terminal marks lands on
// the line as it is, a copy in the personal-expressions panel reaches the terminal's clipboard, and
// every terminal program, however it ends, leaves the terminal's mode and its paste marking as they
// were.
#include <termios.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gareum_session.h"

namespace gareum::app {
namespace {

using namespace testing;

constexpr std::string_view kMarkPastes = "\x1b[?2004h";
constexpr std::string_view kStopMarkingPastes = "\x1b[?2004l";

// Typed, the line below would go through the input method ("그 -rf build && ls qwerty 러그인 한글");
// pasted, it is the text itself, after the word in progress.
TEST(GareumTerminalPaste, AMarkedPasteLandsOnTheLineAsItIs) {
  gareum::test::TempFolder home("gareum-paste");
  skipFirstRun(home.path());
  Session session = start(home.path().string());
  ASSERT_GT(session.pid, 0);
  ASSERT_TRUE(readUntil(session, std::string(kMarkPastes))) << session.screen;
  ASSERT_TRUE(readUntil(session, "가름>")) << session.screen;
  type(session, "gksrmf");
  ASSERT_TRUE(readUntil(session, "한글")) << unseen(session);
  type(session, "\x1b[200~rm -rf build && ls qwerty fjrmdls gksrmf\x1b[201~");
  EXPECT_TRUE(readUntil(session, "가름> 한글rm -rf build && ls qwerty fjrmdls gksrmf")) << unseen(session);
  // Keys typed after it are keys again.
  type(session, " dkssud ");
  EXPECT_TRUE(readUntil(session, "gksrmf 안녕 ")) << unseen(session);
  type(session, "\x03");
  int status = finish(session);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(GareumTerminalPaste, ACopyOfAnExpressionReachesTheTerminalsClipboard) {
  gareum::test::TempFolder home("gareum-paste");
  skipFirstRun(home.path());
  Session session = start(home.path().string(), {"--personal-expressions"});
  ASSERT_TRUE(readUntil(session, "찾기:")) << session.screen;
  type(session, "hello");
  ASSERT_TRUE(readUntil(session, "찾기: hello")) << unseen(session);
  type(session, "\x01");  // Ctrl+A: the search text becomes an expression
  ASSERT_TRUE(readUntil(session, "▸ hello")) << unseen(session);
  type(session, "\r");
  EXPECT_TRUE(readUntil(session, "\x1b]52;c;aGVsbG8=\a")) << unseen(session);
  type(session, "\x1b");
  int status = finish(session);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

bool sameMode(const termios& one, const termios& other) {
  return one.c_iflag == other.c_iflag && one.c_oflag == other.c_oflag && one.c_cflag == other.c_cflag &&
         one.c_lflag == other.c_lflag && std::memcmp(one.c_cc, other.c_cc, sizeof one.c_cc) == 0;
}

TEST(GareumTerminalPaste, EveryWayOutLeavesTheModeAndThePasteMarkingAsTheyWere) {
  struct Program {
    std::vector<std::string> arguments;
    std::string ready;  // drawn once it reads keys
  };
  const Program programs[] = {
      {{}, "가름>"},
      {{"--personal-expressions"}, "찾기:"},
      {{"--proofreading-demo"}, "Ctrl+Q 종료"},
  };
  // Every new pseudo-terminal starts in the same mode: the one the program's had before it ran.
  termios before{};
  ASSERT_TRUE(newTerminalMode(before));
  enum class Way { ctrlC, term, hangUp };
  for (const Program& program : programs)
    for (Way way : {Way::ctrlC, Way::term, Way::hangUp}) {
      const std::string name = (program.arguments.empty() ? "serving" : program.arguments[0]) + " way " +
                               std::to_string(static_cast<int>(way));
      gareum::test::TempFolder home("gareum-paste");
      skipFirstRun(home.path());
      Session session = start(home.path().string(), program.arguments);
      ASSERT_GT(session.pid, 0) << name;
      ASSERT_TRUE(readUntil(session, program.ready)) << name << session.screen;
      switch (way) {
        case Way::ctrlC:
          type(session, "\x03");
          break;
        case Way::term:
          ASSERT_EQ(kill(session.pid, SIGTERM), 0);
          break;
        case Way::hangUp:
          ASSERT_EQ(kill(session.pid, SIGHUP), 0);
          break;
      }
      int status = awaitEnd(session);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " status " << status;
      termios after{};
      EXPECT_EQ(tcgetattr(session.program, &after), 0);
      EXPECT_TRUE(sameMode(after, before)) << name;
      // Asked to mark pastes while it ran, the terminal no longer does, as before the program.
      const std::size_t asked = session.screen.rfind(kMarkPastes);
      const std::size_t stopped = session.screen.rfind(kStopMarkingPastes);
      ASSERT_NE(asked, std::string::npos) << name;
      EXPECT_TRUE(stopped != std::string::npos && stopped > asked) << name;
    }
}

}  // namespace
}  // namespace gareum::app
