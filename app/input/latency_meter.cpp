// The key-latency batches.
#include "input/latency_meter.h"

#include <algorithm>
#include <cstdio>

#include "platform/key_path.h"
#include "platform/logger.h"

namespace gareum::app {

// Gathers one duration per call; the call that fills the batch sorts the samples in place, logs
// their figures and empties the buffer for the next batch.
GAREUM_KEY_PATH void LatencyMeter::record(std::uint64_t nanoseconds) {
  samples_.push_back(nanoseconds);
  if (samples_.size() < batch)
    return;
  std::sort(samples_.begin(), samples_.end());
  auto milliseconds = [&](std::size_t index) { return static_cast<double>(samples_[index]) / 1e6; };
  std::size_t count = samples_.size();
  char line[160];
  // With 1000 samples, the sorted indexes read are 500, 990 and 999.
  std::snprintf(line, sizeof line, "key latency ms over %zu: p50 %f p99 %f max %f", count,
                milliseconds(count / 2), milliseconds(count * 99 / 100), milliseconds(count - 1));
  platform::Logger(GAREUM_BUNDLE_ID, "shell").info(line);
  samples_.clear();
}

}  // namespace gareum::app
