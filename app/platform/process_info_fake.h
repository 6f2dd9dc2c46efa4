// A process info for tests: every answer set by the test; installed for the fake's lifetime.
#pragma once

#include <map>

#include "platform/process_info.h"

namespace gareum::platform {

// Answers the queries straight from public fields, which a test may change between calls; only the
// UUIDs are computed, from a counter. The constructor installs the object and the destructor puts
// back what it replaced. Nothing here is locked, so the fields must not change while another
// thread asks.
class FakeProcessInfo final : public ProcessInfo {
 public:
  FakeProcessInfo();
  ~FakeProcessInfo() override;
  FakeProcessInfo(const FakeProcessInfo&) = delete;
  FakeProcessInfo& operator=(const FakeProcessInfo&) = delete;

  std::vector<std::string> arguments() const override { return arguments_; }
  std::optional<std::string> environment(std::string_view name) const override;
  std::string homeFolder() const override { return home_; }
  std::optional<std::string> computerName() const override { return computer_name_; }
  std::string systemName() const override { return system_name_; }
  std::string systemVersion() const override { return system_version_; }
  int processIdentifier() const override { return process_identifier_; }
  // "00000000-0000-4000-8000-000000000001", then …02, and so on.
  std::string randomUUID() const override;

  std::vector<std::string> arguments_;
  // The transparent comparison lets environment() look up a string_view without building a string.
  std::map<std::string, std::string, std::less<>> environment_;
  std::string home_ = "/home/user";
  std::optional<std::string> computer_name_ = std::string("Test Mac");
  std::string system_name_ = "macOS";
  std::string system_version_ = "14.5.0";
  int process_identifier_ = 4242;

 private:
  ProcessInfo* replaced_;
  // Mutable because randomUUID() is const yet must advance it.
  mutable unsigned uuids_ = 0;
};

}  // namespace gareum::platform
