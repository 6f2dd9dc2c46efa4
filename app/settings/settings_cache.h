// A setting's typed value kept until the store changes: reads on the key path then neither copy stored
// values nor convert them again.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>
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
    if constexpr (kPacked) {
      if (generation <= kLargestPacked) {
        const std::uint64_t word = packed_.load(std::memory_order_acquire);
        if (word >> 32 == generation) {
          use(static_cast<const T&>(unpacked(word)));
          return;
        }
        // Read under the number taken before, as below; a racing store of an older pair only misses.
        const T value = read();
        packed_.store(generation << 32 | packedValue(value), std::memory_order_release);
        use(value);
        return;
      }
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
  // A small plain value is kept with its store number in one word, read without the lock.
  static constexpr bool kPacked = std::is_scalar_v<T> && sizeof(T) <= 4;
  static constexpr std::uint64_t kLargestPacked = 0xffffffffu;

  static std::uint64_t packedValue(const T& value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
  }
  static T unpacked(std::uint64_t word) {
    const auto bits = static_cast<std::uint32_t>(word);
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
  }

  // 0 in the upper half: nothing kept (no store gives number 0 here).
  std::atomic<std::uint64_t> packed_{0};
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  T value_{};
};

}  // namespace gareum::app::Settings
