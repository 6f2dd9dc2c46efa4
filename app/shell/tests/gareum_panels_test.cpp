// The terminal panels and the line, through the program itself: SIGTERM and SIGHUP end them as Ctrl+C
// does, with the terminal put back in the mode it had, and Backspace takes away one whole character
// however many code points it is made of.
#include <termios.h>

#include <gtest/gtest.h>

#include <string>

#include "gareum_session.h"

namespace gareum::app {
namespace {

using namespace testing;

struct Program {
  std::vector<std::string> arguments;
  std::string ready;  // drawn once it reads keys
};

const Program kPrograms[] = {
    {{"--personal-expressions"}, "찾기:"},
    {{"--proofreading-demo"}, "Ctrl+Q 종료"},
    {{}, "가름>"},
};

TEST(GareumPanels, SignalsEndThePanelsAsCtrlCDoesAndPutTheTerminalBack) {
  for (int signal : {SIGTERM, SIGHUP})
    for (const Program& program : kPrograms) {
      const std::string name =
          (program.arguments.empty() ? "serving" : program.arguments[0]) + " " + std::to_string(signal);
      gareum::test::TempFolder home("gareum-panels");
      skipFirstRun(home.path());
      termios before{};
      ASSERT_TRUE(newTerminalMode(before));
      Session session = start(home.path().string(), program.arguments);
      ASSERT_GT(session.pid, 0) << name;
      ASSERT_TRUE(readUntil(session, program.ready)) << name << session.screen;
      termios raw{};
      ASSERT_EQ(tcgetattr(session.program, &raw), 0);
      EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u) << name;

      ASSERT_EQ(kill(session.pid, signal), 0);
      int status = awaitEnd(session);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " status " << status;
      termios after{};
      EXPECT_EQ(tcgetattr(session.program, &after), 0);
      EXPECT_EQ(after.c_lflag & (ECHO | ICANON | ISIG), before.c_lflag & (ECHO | ICANON | ISIG)) << name;
      EXPECT_EQ(after.c_iflag, before.c_iflag) << name;
    }
}

TEST(GareumPanels, BackspaceTakesAwayOneWholeCharacter) {
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;  // what comes before the text typed
  };
  const Case cases[] = {
      {{"--personal-expressions"}, "찾기: "},
      {{}, "가름> "},
  };
  for (const Case& c : cases) {
    gareum::test::TempFolder home("gareum-panels");
    skipFirstRun(home.path());
    Session session = start(home.path().string(), c.arguments);
    ASSERT_TRUE(readUntil(session, c.shown)) << session.screen;
    // A thumb with its skin tone, a flag and a heart with its emoji presentation, pasted.
    type(session, "a👍🏽🇰🇷❤️");
    ASSERT_TRUE(readUntil(session, c.shown + "a👍🏽🇰🇷❤️")) << unseen(session);
    for (const std::string left : {"a👍🏽🇰🇷", "a👍🏽", "a"}) {
      type(session, "\x7f");
      ASSERT_TRUE(readUntil(session, c.shown + left + "\r")) << c.shown << left << unseen(session);
    }
    type(session, "\x03");
    int status = finish(session);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

}  // namespace
}  // namespace gareum::app
