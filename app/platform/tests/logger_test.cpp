// The log: the Linux sink's one line per message, and the fake that tests install.
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/logger.h"
#include "platform/logger_fake.h"
#include "test_support.h"
#include "unique_fd.h"

namespace gareum::platform {
namespace {

using test::mode_of;
using test::read_file;
using ::testing::ElementsAre;

// What the Linux sink writes for `message` while standard error is a pipe.
std::string standardErrorOf(LogLevel level, std::string_view message) {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  UniqueFd read(ends[0]), write(ends[1]);
  UniqueFd saved(::dup(STDERR_FILENO));
  ::dup2(write.get(), STDERR_FILENO);
  Logger("org.gareum.inputmethod.Gareum", "shell").log(level, message);
  ::dup2(saved.get(), STDERR_FILENO);
  write.reset();
  std::string out;
  char buffer[256];
  ssize_t count;
  while ((count = ::read(read.get(), buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<std::size_t>(count));
  return out;
}

TEST(Logger, LinuxWritesOneLinePerMessage) {
  struct Case {
    LogLevel level;
    std::string_view message;
    std::string_view line;
  };
  const Case cases[] = {
      {LogLevel::error, "learning file not saved: 디스크 가득",
       "org.gareum.inputmethod.Gareum [shell] error: learning file not saved: 디스크 가득\n"},
      {LogLevel::default_, "settings changed by another process: 2",
       "org.gareum.inputmethod.Gareum [shell] default: settings changed by another process: 2\n"},
      {LogLevel::debug, "two\nlines\\ and a\ttab",
       "org.gareum.inputmethod.Gareum [shell] debug: two\\nlines\\\\ and a\\x09tab\n"},
      {LogLevel::info, "", "org.gareum.inputmethod.Gareum [shell] info: \n"},
      {LogLevel::fault, "x", "org.gareum.inputmethod.Gareum [shell] fault: x\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(standardErrorOf(c.level, c.message), c.line);
}

TEST(Logger, FakeKeepsLinesAndPutsBackTheSinkItReplaced) {
  LogSink* before = &logSink();
  {
    FakeLogSink sink;
    Logger log("org.gareum.inputmethod.Gareum", "shell");
    log.error("sync failed: offline");
    log.notice("input source locked");
    log.error("diagnostics not saved: denied");
    EXPECT_THAT(sink.messages(LogLevel::error),
                ElementsAre("sync failed: offline", "diagnostics not saved: denied"));
    ASSERT_EQ(sink.lines().size(), 3u);
    EXPECT_EQ(sink.lines()[1], (FakeLogSink::Line{"org.gareum.inputmethod.Gareum", "shell",
                                                  LogLevel::default_, "input source locked"}));
    sink.clear();
    EXPECT_TRUE(sink.lines().empty());
    EXPECT_EQ(&logSink(), &sink);
  }
  EXPECT_EQ(&logSink(), before);
}

TEST(Logger, TheLogFileIsKeptAsideOnceItPassesItsLimitAndStaysPrivate) {
  test::TempFolder folder("gareum-log");
  const std::filesystem::path log = folder / "Gareum.log";
  const std::filesystem::path aside = folder / "Gareum.log.1";
  test::write_file(log, "0123456789", std::filesystem::perms(0644));
  // Each start: the descriptor given then writes what the test says.
  auto start = [&](std::string_view written) {
    UniqueFd target(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    EXPECT_FALSE(appendToLogFile(target.get(), log, 10));
    EXPECT_EQ(::write(target.get(), written.data(), written.size()), static_cast<ssize_t>(written.size()));
  };
  start("one\n");  // 10 bytes are within the limit: appended to
  EXPECT_EQ(read_file(log), "0123456789one\n");
  EXPECT_FALSE(std::filesystem::exists(aside));
  EXPECT_EQ(mode_of(log), 0600u);

  start("two\n");  // past it: kept aside, and a new file begun
  EXPECT_EQ(read_file(aside), "0123456789one\n");
  EXPECT_EQ(read_file(log), "two\n");
  start("three, a longer line\n");
  start("four\n");  // the file kept aside before is replaced, so two files at most
  EXPECT_EQ(read_file(aside), "two\nthree, a longer line\n");
  EXPECT_EQ(read_file(log), "four\n");
  EXPECT_EQ(mode_of(log), 0600u);
  EXPECT_EQ(mode_of(aside), 0600u);
}

}  // namespace
}  // namespace gareum::platform
