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
    if (Service* service = installed_.load(std::memory_order_acquire))
      return *service;
    // The fallback is asked once: what it gives stays.
    Service* fallback = fallback_given_.load(std::memory_order_acquire);
    if (fallback == nullptr) {
      fallback = &fallback_();
      fallback_given_.store(fallback, std::memory_order_release);
    }
    return *fallback;
  }

  // Installs `service` (nullptr: the fallback again) and returns the one it replaces.
  Service* install(Service* service) {
    Service* previous = installed_.exchange(service, std::memory_order_acq_rel);
    return previous != nullptr ? previous : &fallback_();
  }

 private:
  Service& (*fallback_)();
  std::atomic<Service*> installed_{nullptr};
  mutable std::atomic<Service*> fallback_given_{nullptr};
};

}  // namespace gareum::platform
