// The log: messages by subsystem and category, at five levels, to the sink in force.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace gareum::platform {

enum class LogLevel { debug, info, default_, error, fault };

// The name of a level as it is written: "debug", "info", "default", "error", "fault".
std::string_view levelName(LogLevel level);

// Where messages go. The Linux sink writes one line per message to standard error.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(std::string_view subsystem,
                     std::string_view category,
                     LogLevel level,
                     std::string_view message) = 0;
};

// The sink in force: the Linux sink unless another was installed.
LogSink& logSink();
// Installs `sink`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// Linux sink back.
LogSink* installLogSink(LogSink* sink);

// Makes the open descriptor `target` (standard error, where the Linux sink writes) append to the log
// file at `path`: a regular file, never opened through a link, of privateFileMode. A file that has
// grown past `limit` bytes is first kept aside once as "<path>.1", in place of an older one, so that
// the log stays within about twice the limit.
std::optional<FileError> appendToLogFile(int target, const std::filesystem::path& path, std::uintmax_t limit);

// A logger for one subsystem (the bundle identifier) and category ("shell").
//
// Messages are text the caller has already formatted, and every value in them is public: callers
// never pass a secret (a key, a password, the user's typed text) to a logger.
class Logger {
 public:
  Logger(std::string subsystem, std::string category)
      : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

  void log(LogLevel level, std::string_view message) const {
    logSink().write(subsystem_, category_, level, message);
  }
  void debug(std::string_view message) const { log(LogLevel::debug, message); }
  void info(std::string_view message) const { log(LogLevel::info, message); }
  // The level named "default".
  void notice(std::string_view message) const { log(LogLevel::default_, message); }
  void error(std::string_view message) const { log(LogLevel::error, message); }
  void fault(std::string_view message) const { log(LogLevel::fault, message); }

 private:
  std::string subsystem_;
  std::string category_;
};

}  // namespace gareum::platform
