// Typing counters the key handling keeps (counts only, never typed text): keys, passes, commits,
// decisions, corrections, named events per application, failures, event sources and latency.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::app {

class Diagnostics {
 public:
  // Microsecond buckets of a latency histogram: upper bounds, the last one open.
  static constexpr std::size_t bucketCount = 13;
  using Histogram = std::array<std::uint64_t, bucketCount>;

  // Counters of one application, or of everything together.
  struct Counts {
    std::uint64_t keys = 0;
    std::map<std::string, std::uint64_t, std::less<>> passed;
    std::map<std::string, std::uint64_t, std::less<>> events;
  };

  // An empty application identifier counts under "?".
  void key(std::string_view app);
  void passed(std::string_view reason, std::string_view app);
  void secureKey() {
    ++secure_keys_;
    changed_ = true;
  }
  void commit(std::string_view kind) { add(commits_, kind); }
  void decision(std::string_view confidence, bool korean);
  void correction(std::string_view name) { add(corrections_, name); }
  void event(std::string_view name, std::string_view app);
  void failure() {
    ++failures_;
    changed_ = true;
  }
  void source(std::int64_t state);
  void latency(std::uint64_t nanoseconds, std::uint64_t waiting);

  const Counts& total() const { return total_; }
  // The counts of one application; empty ones for an application never counted.
  const Counts& app(std::string_view app) const;
  std::uint64_t secureKeys() const { return secure_keys_; }
  std::uint64_t failures() const { return failures_; }
  std::uint64_t commits(std::string_view kind) const { return find(commits_, kind); }
  std::uint64_t corrections(std::string_view name) const { return find(corrections_, name); }
  // Decisions by "<confidence>:korean" or "<confidence>:english".
  std::uint64_t decisions(std::string_view key) const { return find(decisions_, key); }
  std::uint64_t sources(std::string_view name) const { return find(sources_, name); }
  std::uint64_t events(std::string_view name) const { return find(total_.events, name); }
  std::uint64_t passes(std::string_view reason) const { return find(total_.passed, reason); }
  const Histogram& latencyHistogram() const { return latency_; }
  const Histogram& ownTimeHistogram() const { return own_time_; }
  // Whether anything was counted since the flag was last cleared.
  bool changed() const { return changed_; }
  void clearChanged() { changed_ = false; }

  // The bucket a time in microseconds falls in.
  static std::size_t bucket(std::uint64_t microseconds);

 private:
  using Table = std::map<std::string, std::uint64_t, std::less<>>;
  void add(Table& table, std::string_view name);
  static std::uint64_t find(const Table& table, std::string_view name);
  Counts& counts(std::string_view app);

  Counts total_;
  std::map<std::string, Counts, std::less<>> apps_;
  Table commits_, decisions_, corrections_, sources_;
  std::uint64_t secure_keys_ = 0, failures_ = 0;
  Histogram latency_{}, own_time_{};
  bool changed_ = false;
};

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
