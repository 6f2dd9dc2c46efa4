// The service in force: the platform's own one, until a test installs another in its place.
#pragma once

#include <atomic>

namespace gareum::platform {

template <class Service>
class Installed {
 public:
  // `fallback` gives the service used while none is installed.
  explicit constexpr Installed(Service& (*fallback)()) : fallback_(fallback) {}

  Service& get() const {
    Service* service = installed_.load(std::memory_order_acquire);
    return service != nullptr ? *service : fallback_();
  }

  // Installs `service` (nullptr: the fallback again) and returns the one it replaces.
  Service* install(Service* service) {
    Service* previous = installed_.exchange(service, std::memory_order_acq_rel);
    return previous != nullptr ? previous : &fallback_();
  }

 private:
  Service& (*fallback_)();
  std::atomic<Service*> installed_{nullptr};
};

}  // namespace gareum::platform
