// The log: the Linux sink's one line per message, and the fake that tests install.
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/logger.h"
#include "platform/logger_fake.h"
#include "unique_fd.h"

namespace gareum::platform {
namespace {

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

}  // namespace
}  // namespace gareum::platform
