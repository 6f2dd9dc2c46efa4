// A log sink for tests: keeps every message.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/logger.h"

namespace gareum::platform {

// Installed for its lifetime; puts back the sink it replaced when it goes.
class FakeLogSink final : public LogSink {
 public:
  struct Line {
    std::string subsystem;
    std::string category;
    LogLevel level;
    std::string message;
    bool operator==(const Line&) const = default;
  };

  FakeLogSink();
  ~FakeLogSink() override;
  FakeLogSink(const FakeLogSink&) = delete;
  FakeLogSink& operator=(const FakeLogSink&) = delete;

  void write(std::string_view subsystem,
             std::string_view category,
             LogLevel level,
             std::string_view message) override;

  std::vector<Line> lines() const;
  // The messages logged at `level`, in order.
  std::vector<std::string> messages(LogLevel level) const;
  void clear();

 private:
  LogSink* replaced_;
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace gareum::platform
