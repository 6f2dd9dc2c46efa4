// A fatal-error report for tests: keeps each report and unwinds instead of stopping the process.
#pragma once

#include <mutex>
#include <source_location>
#include <string>
#include <vector>

#include "platform/fatal_error.h"

namespace gareum::platform {

// What the fake throws where the process would have stopped. Not a std::exception, so that no
// handler for those swallows it.
struct FatalErrorStopped {
  std::string message;
};

// Installed for its lifetime; puts back the report it replaced when it goes.
class FakeFatalErrorReport final : public FatalErrorReport {
 public:
  struct Report {
    std::string message;
    std::string file;
    unsigned line = 0;
    std::string function;
  };

  FakeFatalErrorReport();
  ~FakeFatalErrorReport() override;
  FakeFatalErrorReport(const FakeFatalErrorReport&) = delete;
  FakeFatalErrorReport& operator=(const FakeFatalErrorReport&) = delete;

  [[noreturn]] void stop(std::string_view message, const std::source_location& place) override;

  std::vector<Report> reports() const;

 private:
  FatalErrorReport* replaced_;
  mutable std::mutex mutex_;
  std::vector<Report> reports_;
};

}  // namespace gareum::platform
