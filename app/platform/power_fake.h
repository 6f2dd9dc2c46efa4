// Power for tests: assertions and activities observable, creation that can fail, idle times from
// events the test notes on virtual time, and post-event access set by the test.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/power.h"

namespace gareum::platform {

class FakePower final : public Power {
 public:
  FakePower();
  ~FakePower() override;
  FakePower(const FakePower&) = delete;
  FakePower& operator=(const FakePower&) = delete;

  std::int32_t createAssertion(std::string_view type,
                               std::uint32_t level,
                               std::string_view name,
                               std::uint32_t& identifier) override;
  void releaseAssertion(std::uint32_t identifier) override;
  std::uint64_t beginActivity(std::string_view reason) override;
  void endActivity(std::uint64_t token) override;
  double secondsSinceLastEvent(std::uint32_t eventType) override;
  bool postEventAccess() override;
  bool requestPostEventAccess() override;
  ScreenPoint pointerLocation() override;
  void postMouseMoved(ScreenPoint at) override;

  struct Assertion {
    std::string type;
    std::uint32_t level = 0;
    std::string name;
    bool operator==(const Assertion&) const = default;
  };
  // The assertions held now, by identifier.
  std::map<std::uint32_t, Assertion> assertions() const;
  // The reasons of the activities held now.
  std::vector<std::string> activities() const;
  // A status other than success makes createAssertion() fail with it.
  void setAssertionStatus(std::int32_t status);
  // An event of this type typed now, on the main queue's uptime clock.
  void noteEvent(std::uint32_t eventType);
  void setPostEventAccess(bool allowed);
  int accessRequests() const;
  void setPointerLocation(ScreenPoint at);
  std::vector<ScreenPoint> posted() const;

 private:
  Power* replaced_;
  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, Assertion> assertions_;
  std::map<std::uint64_t, std::string> activities_;
  std::int32_t status_ = power_status::success;
  std::map<std::uint32_t, double> events_;
  bool access_ = false;
  int requests_ = 0;
  ScreenPoint pointer_{720, 450};
  std::vector<ScreenPoint> posted_;
};

}  // namespace gareum::platform
