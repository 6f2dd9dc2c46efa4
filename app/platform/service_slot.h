// The instance of a platform service in force: the machine's own, or one that a test installed.
#pragma once

#include <atomic>

namespace gareum::platform {

template <class Service>
class ServiceSlot {
 public:
  explicit constexpr ServiceSlot(Service& machine) : machine_(machine) {}

  Service& current() const {
    Service* chosen = installed_.load();
    return chosen ? *chosen : machine_;
  }
  // Installs `service` (nullptr: the machine's own again) and returns the one it replaces.
  Service* install(Service* service) {
    Service* replaced = installed_.exchange(service);
    return replaced ? replaced : &machine_;
  }

 private:
  Service& machine_;
  std::atomic<Service*> installed_{nullptr};
};

}  // namespace gareum::platform
