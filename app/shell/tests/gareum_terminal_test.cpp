// The program Gareum started without options, as a user starts it in a terminal: typed keys go through
// the input controller to the engine and become Korean and English text on the line, Ctrl+C saves and
// ends it with status 0, and only the serving copy counts as running.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "gareum_session.h"

namespace gareum::app::gareum_terminal_test {
namespace {

using testing::finish;
using testing::kProgram;
using testing::readUntil;
using testing::runCopy;
using testing::Session;
using testing::start;
using testing::type;

TEST(GareumTerminal, TypedKeysBecomeKoreanAndEnglishAndCtrlCSavesAndEndsCleanly) {
  test::TempFolder home("gareum-terminal");
  const std::filesystem::path data = home / "Library/Application Support/Gareum";
  std::filesystem::create_directories(data);
  testing::skipFirstRun(home.path());
  // A word learned in an earlier session.
  std::ofstream(data / "words.json")
      << R"({"Format":2,"Entries":[{"Raw":"qwerty","Keys":"qwerty","Korean":false,"Sequence":1,"Context":"",)"
      << R"("KoreanWeight":0,"EnglishWeight":1}]})";
  Session session = start(home.path().string());
  ASSERT_GT(session.pid, 0);
  ASSERT_TRUE(readUntil(session, "가름>")) << session.screen;

  type(session, "dkssudgktpdy gksrmf hello ");
  EXPECT_TRUE(readUntil(session, "안녕하세요 한글 hello ")) << session.screen;

  type(session, "\x03");
  int status = finish(session);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Log lines went to the log file, not over the line being typed.
  EXPECT_EQ(session.screen.find("[shell]"), std::string::npos) << session.screen;
  EXPECT_TRUE(std::filesystem::exists(home / "Library/Logs/Gareum.log"));
  std::string words = test::read_file(data / "words.json");
  EXPECT_NE(words.find(R"("Raw":"qwerty")"), std::string::npos) << words;
  EXPECT_TRUE(std::filesystem::exists(data / "settings-snapshot.json"));
}

TEST(GareumTerminal, OnlyTheServingCopyCountsAsRunning) {
  test::TempFolder home("gareum-terminal");
  testing::skipFirstRun(home.path());
  Session session = start(home.path().string());
  ASSERT_GT(session.pid, 0);
  ASSERT_TRUE(readUntil(session, "가름>")) << session.screen;

  test::Result history = runCopy(home.path().string(), {"--settings-history"});
  EXPECT_EQ(history.status, 0);
  test::Result second = runCopy(home.path().string(), {});
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, "Gareum is already running; this copy exits without serving input.\n");
  EXPECT_EQ(second.status, 0);

  // The serving copy still serves, and a copy started after it ended serves again.
  type(session, "gksrmf ");
  EXPECT_TRUE(readUntil(session, "한글 ")) << session.screen;
  type(session, "\x03");
  int status = finish(session);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  Session again = start(home.path().string());
  EXPECT_TRUE(readUntil(again, "가름>")) << again.screen;
  type(again, "\x03");
  EXPECT_EQ(finish(again), 0);
}

}  // namespace
}  // namespace gareum::app::gareum_terminal_test
