// The key-handling times in batches, each full batch logged.
#pragma once

#include <cstdint>
#include <vector>

namespace gareum::app {

// Key-handling times in batches of 1000: each full batch is logged as its median, 99th percentile and
// maximum in milliseconds.
class LatencyMeter {
 public:
  static constexpr std::size_t batch = 1000;
  void record(std::uint64_t nanoseconds);
  std::size_t held() const { return samples_.size(); }

 private:
  std::vector<std::uint64_t> samples_;
};

}  // namespace gareum::app
