// The log sink for tests.
#include "platform/logger_fake.h"

#include "platform/fake_log.h"

namespace gareum::platform {

// Collects log messages in memory by making itself the sink in force, so that code under test logs
// as usual and a test reads the lines back, from whichever thread they came.
FakeLogSink::FakeLogSink() : replaced_(installLogSink(this)) {}

FakeLogSink::~FakeLogSink() {
  installLogSink(replaced_);
}

void FakeLogSink::write(std::string_view subsystem,
                        std::string_view category,
                        LogLevel level,
                        std::string_view message) {
  std::lock_guard lock(mutex_);
  // The views need not outlive the call, so their text is copied.
  record(lines_, Line{std::string(subsystem), std::string(category), level, std::string(message)});
}

std::vector<FakeLogSink::Line> FakeLogSink::lines() const {
  std::lock_guard lock(mutex_);
  // A copy, so the caller reads it without the lock.
  return lines_;
}

std::vector<std::string> FakeLogSink::messages(LogLevel level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> found;
  for (const Line& line : lines_)
    if (line.level == level)
      found.push_back(line.message);
  return found;
}

void FakeLogSink::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace gareum::platform
