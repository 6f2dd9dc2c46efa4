// The fatal-error report for tests.
#include "platform/fatal_error_fake.h"

namespace gareum::platform {

// Saves the report that was in force, so fakes nest and must be destroyed in the reverse order of
// their construction.
FakeFatalErrorReport::FakeFatalErrorReport() : replaced_(installFatalErrorReport(this)) {}

FakeFatalErrorReport::~FakeFatalErrorReport() {
  installFatalErrorReport(replaced_);
}

void FakeFatalErrorReport::stop(std::string_view message, const std::source_location& place) {
  {
    std::lock_guard lock(mutex_);
    reports_.push_back(Report{std::string(message), place.file_name(), place.line(), place.function_name()});
  }
  // Leaving by a throw keeps the [[noreturn]] promise, and the report is already stored when a
  // test catches this.
  throw FatalErrorStopped{std::string(message)};
}

std::vector<FakeFatalErrorReport::Report> FakeFatalErrorReport::reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

}  // namespace gareum::platform
