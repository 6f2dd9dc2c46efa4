// The program Gareum started without options, as a user starts it in a terminal: typed keys go through
// the input controller to the engine and become Korean and English text on the line, Ctrl+C saves and
// ends it with status 0, and only the serving copy counts as running.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "child_process.h"
#include "test_support.h"

namespace gareum::app {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kProgram = std::string(GAREUM_BUNDLE_DIR) + "/Contents/MacOS/Gareum";

struct Session {
  pid_t pid = -1;
  int terminal = -1;
  std::string screen;
};

// Starts the program on a new pseudo-terminal with HOME at `home`.
Session start(const std::string& home) {
  Session session;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 100;
  session.pid = forkpty(&session.terminal, nullptr, nullptr, &size);
  if (session.pid == 0) {
    setenv("HOME", home.c_str(), 1);
    execl(kProgram.c_str(), "Gareum", static_cast<char*>(nullptr));
    _exit(127);
  }
  return session;
}

// Reads what the program draws until `wanted` appears on the screen or the generous limit passes.
bool readUntil(Session& session,
               const std::string& wanted,
               std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = Clock::now() + limit;
  while (session.screen.find(wanted) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return false;
    pollfd ready{session.terminal, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) <= 0)
      continue;
    char bytes[4096];
    ssize_t count = read(session.terminal, bytes, sizeof bytes);
    if (count <= 0)
      return session.screen.find(wanted) != std::string::npos;
    session.screen.append(bytes, static_cast<std::size_t>(count));
  }
  return true;
}

void type(Session& session, const std::string& keys) {
  ASSERT_EQ(write(session.terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

int finish(Session& session) {
  int status = 0;
  waitpid(session.pid, &status, 0);
  close(session.terminal);
  return status;
}

// One run of the program with its standard input closed, as a second copy is started.
test::Result runCopy(const std::string& home, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kProgram);
  test::ChildOptions options;
  options.environment = {"HOME=" + home};
  options.close_stdin = true;
  return test::run(arguments, {}, options);
}

TEST(GareumTerminal, TypedKeysBecomeKoreanAndEnglishAndCtrlCSavesAndEndsCleanly) {
  test::TempFolder home("gareum-terminal");
  const std::filesystem::path data = home / "Library/Application Support/Gareum";
  std::filesystem::create_directories(data);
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
}  // namespace gareum::app
