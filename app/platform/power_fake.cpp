// Power for tests.
#include "platform/power_fake.h"

#include "platform/main_queue.h"

namespace gareum::platform {

// Records what the code under test asks of the power interface and answers from values the test
// sets. Constructing the fake puts it in force and destroying it puts the replaced one back, so
// nested fakes must end in reverse order of creation. The other methods share one mutex, so the
// test can set and check values while other threads call in, and the getters return copies.
FakePower::FakePower() : replaced_(installPower(this)) {}

FakePower::~FakePower() {
  installPower(replaced_);
}

std::int32_t FakePower::createAssertion(std::string_view type,
                                        std::uint32_t level,
                                        std::string_view name,
                                        std::uint32_t& identifier) {
  std::lock_guard lock(mutex_);
  // A failure leaves `identifier` untouched and uses up no number.
  if (status_ != power_status::success)
    return status_;
  identifier = next_++;
  assertions_.emplace(identifier, Assertion{std::string(type), level, std::string(name)});
  return power_status::success;
}

void FakePower::releaseAssertion(std::uint32_t identifier) {
  std::lock_guard lock(mutex_);
  assertions_.erase(identifier);
}

std::uint64_t FakePower::beginActivity(std::string_view reason) {
  std::lock_guard lock(mutex_);
  // Activities draw from the same counter as assertions: after an assertion numbered 1, the next
  // activity gets token 2.
  activities_.emplace(next_, std::string(reason));
  return next_++;
}

void FakePower::endActivity(std::uint64_t token) {
  std::lock_guard lock(mutex_);
  activities_.erase(token);
}

double FakePower::secondsSinceLastEvent(std::uint32_t eventType) {
  const double now = uptime();
  std::lock_guard lock(mutex_);
  auto found = events_.find(eventType);
  // At uptime 100, an event noted at 40 gives 60; with none of this type noted, the result is 100.
  return found == events_.end() ? now : now - found->second;
}

bool FakePower::postEventAccess() {
  std::lock_guard lock(mutex_);
  return access_;
}

bool FakePower::requestPostEventAccess() {
  std::lock_guard lock(mutex_);
  // Counts the request whatever the answer; asking never changes the access.
  ++requests_;
  return access_;
}

ScreenPoint FakePower::pointerLocation() {
  std::lock_guard lock(mutex_);
  return pointer_;
}

void FakePower::postMouseMoved(ScreenPoint at) {
  std::lock_guard lock(mutex_);
  posted_.push_back(at);
}

std::map<std::uint32_t, FakePower::Assertion> FakePower::assertions() const {
  std::lock_guard lock(mutex_);
  return assertions_;
}

std::vector<std::string> FakePower::activities() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> reasons;
  for (const auto& [token, reason] : activities_)
    reasons.push_back(reason);
  return reasons;
}

void FakePower::setAssertionStatus(std::int32_t status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void FakePower::noteEvent(std::uint32_t eventType) {
  const double now = uptime();
  std::lock_guard lock(mutex_);
  events_[eventType] = now;
}

void FakePower::setPostEventAccess(bool allowed) {
  std::lock_guard lock(mutex_);
  access_ = allowed;
}

int FakePower::accessRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakePower::setPointerLocation(ScreenPoint at) {
  std::lock_guard lock(mutex_);
  pointer_ = at;
}

std::vector<ScreenPoint> FakePower::posted() const {
  std::lock_guard lock(mutex_);
  return posted_;
}

}  // namespace gareum::platform
