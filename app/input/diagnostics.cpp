// The typing counters in memory, and the key-latency batches.
#include "input/diagnostics.h"

#include <algorithm>
#include <cstdio>

#include "platform/logger.h"

namespace gareum::app {

namespace {

constexpr std::uint64_t kBounds[Diagnostics::bucketCount - 1] = {10,   20,   50,   100,   200,   500,
                                                                 1000, 2000, 5000, 10000, 20000, 50000};

std::string_view appKey(std::string_view app) {
  return app.empty() ? std::string_view("?") : app;
}

}  // namespace

std::size_t Diagnostics::bucket(std::uint64_t microseconds) {
  for (std::size_t index = 0; index < bucketCount - 1; ++index)
    if (microseconds <= kBounds[index])
      return index;
  return bucketCount - 1;
}

void Diagnostics::add(Table& table, std::string_view name) {
  auto found = table.find(name);
  if (found == table.end())
    table.emplace(std::string(name), 1);
  else
    ++found->second;
  changed_ = true;
}

std::uint64_t Diagnostics::find(const Table& table, std::string_view name) {
  auto found = table.find(name);
  return found == table.end() ? 0 : found->second;
}

Diagnostics::Counts& Diagnostics::counts(std::string_view app) {
  std::string_view key = appKey(app);
  auto found = apps_.find(key);
  if (found == apps_.end())
    found = apps_.emplace(std::string(key), Counts()).first;
  return found->second;
}

const Diagnostics::Counts& Diagnostics::app(std::string_view app) const {
  static const Counts none;
  auto found = apps_.find(appKey(app));
  return found == apps_.end() ? none : found->second;
}

void Diagnostics::key(std::string_view app) {
  ++total_.keys;
  ++counts(app).keys;
  changed_ = true;
}

void Diagnostics::passed(std::string_view reason, std::string_view app) {
  add(total_.passed, reason);
  add(counts(app).passed, reason);
}

void Diagnostics::decision(std::string_view confidence, bool korean) {
  add(decisions_, std::string(confidence) + (korean ? ":korean" : ":english"));
}

void Diagnostics::event(std::string_view name, std::string_view app) {
  add(total_.events, name);
  add(counts(app).events, name);
}

void Diagnostics::source(std::int64_t state) {
  add(sources_, "state " + std::to_string(state));
}

void Diagnostics::latency(std::uint64_t nanoseconds, std::uint64_t waiting) {
  ++latency_[bucket(nanoseconds / 1000)];
  ++own_time_[bucket((nanoseconds - std::min(nanoseconds, waiting)) / 1000)];
  changed_ = true;
}

void LatencyMeter::record(std::uint64_t nanoseconds) {
  samples_.push_back(nanoseconds);
  if (samples_.size() < batch)
    return;
  std::sort(samples_.begin(), samples_.end());
  auto milliseconds = [&](std::size_t index) { return static_cast<double>(samples_[index]) / 1e6; };
  std::size_t count = samples_.size();
  char line[160];
  std::snprintf(line, sizeof line, "key latency ms over %zu: p50 %f p99 %f max %f", count,
                milliseconds(count / 2), milliseconds(count * 99 / 100), milliseconds(count - 1));
  platform::Logger(GAREUM_BUNDLE_ID, "shell").info(line);
  samples_.clear();
}

}  // namespace gareum::app
