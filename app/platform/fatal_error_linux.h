// The fatal-error report on Linux: one line on standard error, then abort.
#pragma once

#include "platform/fatal_error.h"

namespace gareum::platform {

class LinuxFatalErrorReport final : public FatalErrorReport {
 public:
  // Writes "Fatal error: <message>" and the place of the call as one line on standard error, then
  // raises SIGABRT.
  [[noreturn]] void stop(std::string_view message, const std::source_location& place) override;
};

}  // namespace gareum::platform
