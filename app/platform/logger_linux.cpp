// The log on Linux: one line per message on standard error, the sink in force, and the log file.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "io.h"
#include "platform/installed.h"
#include "platform/logger.h"

namespace gareum::platform {
namespace {

// "<subsystem> [<category>] <level>: <message>", with line breaks and other control characters
// escaped so that a message is always one line.
class StandardErrorSink final : public LogSink {
 public:
  void write(std::string_view subsystem,
             std::string_view category,
             LogLevel level,
             std::string_view message) override {
    std::string line;
    line.reserve(subsystem.size() + category.size() + message.size() + 16);
    line.append(subsystem);
    line += " [";
    line.append(category);
    line += "] ";
    line.append(levelName(level));
    line += ": ";
    for (char c : message) {
      auto byte = static_cast<unsigned char>(c);
      if (c == '\n') {
        line += "\\n";
      } else if (c == '\\') {
        line += "\\\\";
      } else if (byte < 0x20 || byte == 0x7f) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        line += escaped;
      } else {
        line += c;
      }
    }
    line += '\n';
    // One write per line, so that lines of two threads never interleave.
    io::write_all(STDERR_FILENO, line);
  }
};

// Never destroyed: objects that go at exit may still log.
LogSink& standardError() {
  static auto* sink = new StandardErrorSink;
  return *sink;
}

Installed<LogSink> current(&standardError);

constexpr std::string_view kLevelNames[] = {"debug", "info", "default", "error", "fault"};

}  // namespace

std::string_view levelName(LogLevel level) {
  return kLevelNames[static_cast<int>(level)];
}

LogSink& logSink() {
  return current.get();
}

LogSink* installLogSink(LogSink* sink) {
  return current.install(sink);
}

std::optional<FileError> appendToLogFile(int target,
                                         const std::filesystem::path& path,
                                         std::uintmax_t limit) {
  AppendFile log = AppendFile::open(path, privateFileMode);
  if (log.error())
    return log.error();
  if (std::optional<std::uintmax_t> size = log.size(); size && *size > limit) {
    // Only once the file proved a regular one; a log that cannot be moved aside goes on growing.
    std::error_code moved;
    std::filesystem::rename(path, path.string() + ".1", moved);
    if (!moved) {
      log = AppendFile::open(path, privateFileMode);
      if (log.error())
        return log.error();
    }
  }
  return log.duplicateOnto(target);
}

}  // namespace gareum::platform
