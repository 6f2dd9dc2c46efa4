// The platform's fatal-error report: says what went wrong and where, then stops the process.
#pragma once

#include <source_location>
#include <string_view>

namespace gareum::platform {

class FatalErrorReport {
 public:
  virtual ~FatalErrorReport() = default;
  // Reports `message` with the place of the call and stops the process; never returns.
  [[noreturn]] virtual void stop(std::string_view message, const std::source_location& place) = 0;
};

// The report in force: the Linux report unless another was installed.
FatalErrorReport& fatalErrorReport();
// Installs `report`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// Linux report back.
FatalErrorReport* installFatalErrorReport(FatalErrorReport* report);

// Stops the process through the report in force.
[[noreturn]] void fatalError(std::string_view message,
                             const std::source_location& place = std::source_location::current());

}  // namespace gareum::platform
