// A setting's typed value kept until the store changes: reads on the key path then neither copy stored
// values nor convert them again.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>

#include "settings/settings_store.h"

namespace gareum::app::Settings {

template <class T>
class Cached {
 public:
  // The value `read` makes from the store, made again only after the store changed (or was replaced).
  template <class Read>
  T get(Read&& read) {
    T value;
    with(std::forward<Read>(read), [&](const T& kept) { value = kept; });
    return value;
  }

  // Calls `use` with the value, without copying it; `use` must not read settings.
  template <class Read, class Use>
  void with(Read&& read, Use&& use) {
    const std::uint64_t generation = storeGeneration();
    if (generation == 0) {
      use(static_cast<const T&>(read()));
      return;
    }
    std::lock_guard lock(mutex_);
    if (generation_ != generation) {
      // Read under the number taken before: a change meanwhile gives a new number, and the next read
      // reads again.
      value_ = read();
      generation_ = generation;
    }
    use(static_cast<const T&>(value_));
  }

 private:
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  T value_{};
};

}  // namespace gareum::app::Settings
