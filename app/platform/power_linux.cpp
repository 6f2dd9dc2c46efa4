// Power on Linux: assertions and activities only get numbers (nothing here sleeps the machine), the idle
// times come from the key events the host feeds, and synthetic input cannot be posted here.
#include <atomic>
#include <map>
#include <mutex>

#include "platform/installed.h"
#include "platform/key_path.h"
#include "platform/main_queue.h"
#include "platform/power.h"
#include "platform/workspace.h"

namespace gareum::platform {

namespace {

std::mutex mutex;
std::map<std::uint32_t, double> lastEvents;  // uptime of the last event of each type

class RecordedPower final : public Power {
 public:
  std::int32_t createAssertion(std::string_view,
                               std::uint32_t,
                               std::string_view,
                               std::uint32_t& identifier) override {
    identifier = next_++;
    return power_status::success;
  }
  void releaseAssertion(std::uint32_t) override {}
  std::uint64_t beginActivity(std::string_view) override { return next_++; }
  void endActivity(std::uint64_t) override {}
  double secondsSinceLastEvent(std::uint32_t eventType) override {
    const double now = uptime();
    std::lock_guard lock(mutex);
    auto found = lastEvents.find(eventType);
    // Nothing typed since the host started: as long as the machine has been up.
    return found == lastEvents.end() ? now : now - found->second;
  }
  bool postEventAccess() override { return false; }
  bool requestPostEventAccess() override { return false; }
  ScreenPoint pointerLocation() override { return workspace().mouseLocation(); }
  void postMouseMoved(ScreenPoint) override {}

 private:
  std::atomic<std::uint32_t> next_{1};
};

RecordedPower recorded;
Power& machinePower() {
  return recorded;
}
Installed<Power> slot(&machinePower);

}  // namespace

Power& power() {
  return slot.get();
}

Power* installPower(Power* power) {
  return slot.install(power);
}

GAREUM_KEY_PATH void noteHIDEvent(std::uint32_t eventType) {
  const double now = uptime();
  std::lock_guard lock(mutex);
  lastEvents[eventType] = now;
}

}  // namespace gareum::platform
