// The login-item service on Linux: there is none that knows the application, and it says so.
#include "platform/installed.h"
#include "platform/login_items.h"

namespace gareum::platform {

namespace {

class LinuxLoginItems final : public LoginItems {
 public:
  long status() const override { return notFound; }
  std::optional<LoginItemError> registerApplication() override { return unavailable(); }
  std::optional<LoginItemError> unregisterApplication() override { return unavailable(); }
  void openSystemSettings() override {}

 private:
  static LoginItemError unavailable() {
    return {notFound, "The login-item service is not available on this system."};
  }
};

LinuxLoginItems linux_items;
LoginItems& machineLoginItems() {
  return linux_items;
}
Installed<LoginItems> slot(&machineLoginItems);

}  // namespace

LoginItems& loginItems() {
  return slot.get();
}

LoginItems* installLoginItems(LoginItems* items) {
  return slot.install(items);
}

}  // namespace gareum::platform
