// Accessibility on this machine: trusted as the privacy checks say, and the one application with
// elements is a host that offered its own (the terminal host's document).
#include <map>

#include "platform/accessibility.h"
#include "platform/installed.h"
#include "platform/logger.h"
#include "platform/permissions.h"
#include "platform/workspace.h"

namespace gareum::platform {
namespace {

// Answers accessibility queries from a pid-to-element map that setHost fills and
// applicationElement and answersAtOnce read, with one mutex around each access. The system-wide
// element stores no focus of its own: each query asks the workspace for the front application and
// passes the question on to the element registered for its pid. Callers reach the object in force
// through the slot, but setHostApplicationElement writes straight to the machine's object, so
// registered hosts stay there even while another Accessibility is installed.
class MachineAccessibility final : public Accessibility {
 public:
  MachineAccessibility() : system_wide_(std::make_shared<HostElement>()) {
    // The handler captures this, so it may run only while the object exists; the one instance, in
    // machine(), is static.
    system_wide_->define(std::string(ax_attribute::focusedElement), [this]() -> std::optional<AXValue> {
      std::optional<RunningApplication> front = workspace().frontmostApplication();
      if (!front)
        return std::nullopt;
      AXValue focused;
      // applicationElement releases the mutex before it returns, so the host's own handler runs
      // unlocked and may look up elements again without deadlock.
      if (applicationElement(front->processIdentifier)
              ->copyAttributeValue(ax_attribute::focusedElement, focused) != ax_error::success)
        return std::nullopt;
      return focused;
    });
  }

  bool isProcessTrusted() override { return privacyChecks().accessibilityTrusted(); }

  AXElementRef applicationElement(std::int32_t pid) override {
    std::lock_guard lock(mutex_);
    auto found = hosts_.find(pid);
    return found == hosts_.end() ? deadElement() : found->second;
  }

  AXElementRef systemWideElement() override { return system_wide_; }

  // The only applications with elements are hosts of this process.
  bool answersAtOnce(std::int32_t pid) override {
    std::lock_guard lock(mutex_);
    return hosts_.count(pid) > 0;
  }

  void announce(const std::string& text, int priority) override {
    Logger("org.gareum.platform", "accessibility")
        .info("announcement (priority " + std::to_string(priority) + "): " + text);
  }

  void setHost(std::int32_t pid, AXElementRef application) {
    std::lock_guard lock(mutex_);
    // A null element withdraws the host; erasing a pid that was never registered changes nothing.
    if (application)
      hosts_[pid] = std::move(application);
    else
      hosts_.erase(pid);
  }

 private:
  std::mutex mutex_;
  std::map<std::int32_t, AXElementRef> hosts_;
  std::shared_ptr<HostElement> system_wide_;
};

MachineAccessibility& machine() {
  static MachineAccessibility accessibility;
  return accessibility;
}
Accessibility& machineAccessibility() {
  return machine();
}
Installed<Accessibility> slot(&machineAccessibility);

}  // namespace

Accessibility& accessibility() {
  return slot.get();
}

Accessibility* installAccessibility(Accessibility* accessibility) {
  return slot.install(accessibility);
}

void setHostApplicationElement(std::int32_t pid, AXElementRef application) {
  machine().setHost(pid, std::move(application));
}

}  // namespace gareum::platform
