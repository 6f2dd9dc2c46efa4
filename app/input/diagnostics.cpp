// The diagnostics counters in memory: recording, the latency histogram and its percentiles.
#include "input/diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/input_method.h"
#include "platform/main_queue.h"

namespace gareum::app {

namespace {

// Keeps the typing counters in one in-memory snapshot. Each recording call raises named table
// entries, plain counts or histogram buckets through plus(), which stops at the largest value, and
// then sets dirty. The read functions copy the signed counts into unsigned results and leave the
// snapshot unchanged. Writers and readers both map an empty application name to "?", so they meet
// at the same entry.
std::string_view appKey(std::string_view app) {
  return app.empty() ? std::string_view("?") : app;
}

// The tables compare string views directly, so a std::string is built only the first time a name
// is seen.
GAREUM_KEY_PATH void add(Diagnostics::Table& table, std::string_view name) {
  auto found = table.find(name);
  if (found == table.end())
    table.emplace(std::string(name), 1);
  else
    found->second = Diagnostics::plus(found->second, 1);
}

// No latency gives all zeros. A negative count is raised to 0, since the cast would turn it into a
// huge number.
Diagnostics::Histogram unsignedBuckets(const Diagnostics::Latency* latency) {
  Diagnostics::Histogram histogram{};
  if (latency != nullptr)
    for (std::size_t index = 0; index < histogram.size(); ++index)
      histogram[index] = static_cast<std::uint64_t>(std::max<std::int64_t>(latency->buckets[index], 0));
  return histogram;
}

}  // namespace

std::optional<std::string> Diagnostics::recordedDay;

GAREUM_KEY_PATH void Diagnostics::Latency::record(std::int64_t micros) {
  std::size_t index = 0;
  // Bounds are inclusive: 50 falls into bucket 2 and 51 into bucket 3. Above 50000 the loop ends
  // at 12, the open bucket.
  while (index < bounds.size() && bounds[index] < micros)
    ++index;
  buckets[index] = plus(buckets[index], 1);
  count = plus(count, 1);
  maxMicros = std::max(maxMicros, micros);
}

std::optional<std::int64_t> Diagnostics::Latency::percentile(double fraction) const {
  if (count < 1)
    return std::nullopt;
  // The rank of the wanted sample. With 8 samples of 5 and 2 of 150, fraction 0.95 gives rank 10;
  // the running sum reaches it in bucket 4, and the result is 150, the smaller of the maximum and
  // the bound 200.
  const double wanted = std::ceil(fraction * static_cast<double>(count));
  // Converting a double beyond the int64 range is undefined, so the limit sits just under 2^63.
  const std::int64_t target =
      wanted >= 9.2e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(wanted);
  std::int64_t sum = 0;
  for (std::size_t index = 0; index < buckets.size(); ++index) {
    sum = plus(sum, buckets[index]);
    if (sum >= target)
      return index < bounds.size() ? std::min(maxMicros, bounds[index]) : maxMicros;
  }
  // Reached when the buckets add up to less than the rank.
  return maxMicros;
}

Diagnostics::Snapshot Diagnostics::Snapshot::fresh() {
  Snapshot snapshot;
  snapshot.since.secondsSince1970 = std::floor(platform::now());
  return snapshot;
}

// Creates the entry on first use. The reference survives later insertions into the map, but not
// restore() or reset(), which replace the snapshot.
GAREUM_KEY_PATH Diagnostics::App& Diagnostics::appEntry(std::string_view app) {
  std::string_view key = appKey(app);
  auto found = snapshot.apps.find(key);
  if (found == snapshot.apps.end())
    found = snapshot.apps.emplace(std::string(key), App()).first;
  return found->second;
}

GAREUM_KEY_PATH void Diagnostics::key(std::string_view app) {
  snapshot.keys = plus(snapshot.keys, 1);
  App& entry = appEntry(app);
  entry.keys = plus(entry.keys, 1);
  dirty = true;
}

void Diagnostics::passed(std::string_view reason, std::string_view app) {
  add(snapshot.passed, reason);
  add(appEntry(app).passed, reason);
  dirty = true;
}

void Diagnostics::commit(std::string_view path) {
  add(snapshot.commits, path);
  dirty = true;
}

void Diagnostics::decision(std::string_view label, bool korean) {
  // The language is part of the name: an empty label with korean set counts as "fixed ko".
  std::string key(label.empty() ? std::string_view("fixed") : label);
  key += korean ? " ko" : " en";
  add(snapshot.decisions, key);
  dirty = true;
}

void Diagnostics::correction(std::string_view kind) {
  add(snapshot.corrections, kind);
  dirty = true;
}

void Diagnostics::event(std::string_view name, std::string_view app) {
  // An event and a correction of the same name share this one count; only the application's own
  // table keeps events apart.
  add(snapshot.corrections, name);
  App& entry = appEntry(app);
  if (!entry.events)
    entry.events.emplace();
  add(*entry.events, name);
  dirty = true;
}

GAREUM_KEY_PATH void Diagnostics::source(std::int64_t state) {
  // Counted at every key: the name is made on the stack.
  char name[32] = "state ";
  // The prefix takes 6 characters and an int64 at most 20 with its sign, so 32 always suffice.
  // State 3 becomes "state 3".
  auto [end, error] = std::to_chars(name + 6, std::end(name), state);
  add(snapshot.sources, std::string_view(name, static_cast<std::size_t>(end - name)));
  dirty = true;
}

void Diagnostics::secureKey() {
  snapshot.secureKeys = plus(snapshot.secureKeys, 1);
  dirty = true;
}

void Diagnostics::failure() {
  snapshot.failures = plus(snapshot.failures, 1);
  dirty = true;
}

GAREUM_KEY_PATH void Diagnostics::latency(std::uint64_t nanoseconds, std::uint64_t waiting) {
  snapshot.latency.record(static_cast<std::int64_t>(nanoseconds / 1000));
  if (!snapshot.own)
    snapshot.own.emplace();
  // Capping the waiting time keeps the unsigned subtraction from wrapping. 250000 ns with 180000
  // waiting records 250 overall and 70 here; a wait longer than the total records 0.
  snapshot.own->record(static_cast<std::int64_t>((nanoseconds - std::min(waiting, nanoseconds)) / 1000));
  dirty = true;
}

void Diagnostics::completionLatency(std::string_view stage, double seconds) {
  const double scaled = std::trunc(seconds * 1'000'000.0);
  std::int64_t micros = 0;
  // The limit becomes 2^63 as a double, so whatever the cast could not hold stops here. Negative,
  // NaN and values under one microsecond stay 0, while 0.25 seconds gives 250000.
  if (scaled >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
    micros = std::numeric_limits<std::int64_t>::max();
  else if (scaled >= 1)  // also false for NaN
    micros = static_cast<std::int64_t>(scaled);
  if (!snapshot.completion)
    snapshot.completion.emplace();
  auto found = snapshot.completion->find(stage);
  if (found == snapshot.completion->end())
    found = snapshot.completion->emplace(std::string(stage), Latency()).first;
  found->second.record(micros);
  dirty = true;
}

void Diagnostics::restore(Snapshot restored) {
  snapshot = std::move(restored);
  // The restored counters become the new baseline, with no changes of their own to save.
  dirty = false;
}

void Diagnostics::reset() {
  snapshot = Snapshot::fresh();
  // Marked as changed so that the zeroed counters count as unsaved.
  dirty = true;
}

GAREUM_KEY_PATH std::uint64_t Diagnostics::find(const Table& table, std::string_view name) {
  auto found = table.find(name);
  return found == table.end() ? 0 : static_cast<std::uint64_t>(std::max<std::int64_t>(found->second, 0));
}

Diagnostics::Counts Diagnostics::total() const {
  Counts counts;
  counts.keys = static_cast<std::uint64_t>(snapshot.keys);
  for (const auto& [reason, count] : snapshot.passed)
    counts.passed.emplace(reason, static_cast<std::uint64_t>(count));
  // Includes plain corrections, because both kinds share this table; app() returns named events
  // only.
  for (const auto& [name, count] : snapshot.corrections)
    counts.events.emplace(name, static_cast<std::uint64_t>(count));
  return counts;
}

Diagnostics::Counts Diagnostics::app(std::string_view app) const {
  Counts counts;
  // A plain lookup, not appEntry(), so asking about an unknown application adds no entry.
  auto found = snapshot.apps.find(appKey(app));
  if (found == snapshot.apps.end())
    return counts;
  counts.keys = static_cast<std::uint64_t>(found->second.keys);
  for (const auto& [reason, count] : found->second.passed)
    counts.passed.emplace(reason, static_cast<std::uint64_t>(count));
  if (found->second.events)
    for (const auto& [name, count] : *found->second.events)
      counts.events.emplace(name, static_cast<std::uint64_t>(count));
  return counts;
}

Diagnostics::Histogram Diagnostics::latencyHistogram() const {
  return unsignedBuckets(&snapshot.latency);
}

Diagnostics::Histogram Diagnostics::ownTimeHistogram() const {
  // Before the first latency() call own may be absent, and the histogram is then all zeros.
  return unsignedBuckets(snapshot.own ? &*snapshot.own : nullptr);
}

}  // namespace gareum::app
