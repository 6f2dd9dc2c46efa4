// The fatal-error report on Linux, and the report in force.
#include "platform/fatal_error_linux.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace gareum::platform {
namespace {

LinuxFatalErrorReport linuxReport;
std::atomic<FatalErrorReport*> installed{nullptr};

void writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void LinuxFatalErrorReport::stop(std::string_view message, const std::source_location& place) {
  std::string line = "Fatal error: ";
  line.append(message);
  line += " (";
  line += place.file_name();
  line += ':';
  line += std::to_string(place.line());
  line += ", ";
  line += place.function_name();
  line += ")\n";
  // One write, so that the line is never interleaved with another thread's output.
  writeAll(STDERR_FILENO, line);
  std::abort();
}

FatalErrorReport& fatalErrorReport() {
  FatalErrorReport* report = installed.load(std::memory_order_acquire);
  return report != nullptr ? *report : linuxReport;
}

FatalErrorReport* installFatalErrorReport(FatalErrorReport* report) {
  FatalErrorReport* previous = installed.exchange(report, std::memory_order_acq_rel);
  return previous != nullptr ? previous : &linuxReport;
}

void fatalError(std::string_view message, const std::source_location& place) {
  fatalErrorReport().stop(message, place);
  std::abort();  // a report that returned still stops the process
}

}  // namespace gareum::platform
