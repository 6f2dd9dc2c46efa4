// Typing diagnostics: counters and timings only, never typed text; their files, the day history and
// the English reports made from them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/cli.h"
#include "framework/identity.h"
#include "platform/files.h"
#include "platform/property_list.h"

namespace gareum::app {

class Diagnostics {
 public:
  using Table = std::map<std::string, std::int64_t, std::less<>>;

  // A histogram of microseconds: buckets 0 to 11 up to their bound, bucket 12 above the last one.
  struct Latency {
    static constexpr std::size_t bucketCount = 13;
    static constexpr std::array<std::int64_t, bucketCount - 1> bounds = {
        10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000};

    std::array<std::int64_t, bucketCount> buckets{};
    std::int64_t count = 0;
    std::int64_t maxMicros = 0;

    void record(std::int64_t micros);
    // An upper bound of the fraction's percentile in microseconds; none without samples.
    std::optional<std::int64_t> percentile(double fraction) const;
    bool operator==(const Latency&) const = default;
  };

  // The counters of one client application.
  struct App {
    std::int64_t keys = 0;
    Table passed;
    std::optional<Table> events;
    bool operator==(const App&) const = default;
  };

  struct Snapshot {
    platform::Date since;  // whole seconds
    std::int64_t keys = 0;
    Table passed;
    Table commits;
    Table decisions;
    Table corrections;  // corrections and named events together
    Table sources;
    std::int64_t secureKeys = 0;
    std::int64_t failures = 0;
    Latency latency;
    std::optional<Latency> own;
    std::map<std::string, App, std::less<>> apps;
    std::optional<std::map<std::string, Latency, std::less<>>> completion;

    // Zero counts since now.
    static Snapshot fresh();
    bool operator==(const Snapshot&) const = default;
  };

  // One line of the day history: the cumulative counters at the first save of that day.
  struct Day {
    std::string day;
    std::int64_t keys = 0;
    std::int64_t secureKeys = 0;
    Table corrections;
    Table passed;
    Table apps;
    bool operator==(const Day&) const = default;
  };

  // The sum of two counts, stopping at the largest count rather than wrapping (a file may hold any).
  static std::int64_t plus(std::int64_t count, std::int64_t more) {
    return count > std::numeric_limits<std::int64_t>::max() - more ? std::numeric_limits<std::int64_t>::max()
                                                                   : count + more;
  }

  static constexpr std::size_t historyDays = 120;
  // The day for which this process last looked at the history file.
  static std::optional<std::string> recordedDay;

  Diagnostics() : Diagnostics(Snapshot::fresh()) {}
  explicit Diagnostics(Snapshot snapshot) : snapshot(std::move(snapshot)) {}

  Snapshot snapshot;
  bool dirty = false;

  // Recording; an empty application name counts as "?".
  void key(std::string_view app);
  void passed(std::string_view reason, std::string_view app);
  void commit(std::string_view path);
  void decision(std::string_view label, bool korean);
  void correction(std::string_view kind);
  // Counted with the corrections, and in the application's events.
  void event(std::string_view name, std::string_view app);
  void source(std::int64_t state);
  void secureKey();
  void failure();
  void latency(std::uint64_t nanoseconds, std::uint64_t waiting);
  void completionLatency(std::string_view stage, double seconds);

  void restore(Snapshot snapshot);
  void reset();
  // Writes diagnostics.json, creating its folder; the failure leaves `dirty` set.
  std::optional<platform::FileError> save(const std::filesystem::path& path);
  // The same write of a copy of the counters, callable on any thread.
  static std::optional<platform::FileError> write(const Snapshot& snapshot,
                                                  const std::filesystem::path& path);

  static std::optional<Snapshot> load(const std::filesystem::path& path);
  // diagnostics.json as it is written: pretty-printed, keys sorted.
  static std::optional<std::string> encode(const Snapshot& snapshot);
  static std::optional<Snapshot> decode(std::string_view text);
  // One line of the day history, compact with keys sorted.
  static std::optional<std::string> encodeDay(const Day& day);
  static std::optional<Day> decodeDay(std::string_view line);
  static std::filesystem::path historyPath(const std::filesystem::path& beside);
  // ISO 8601 in UTC with whole seconds: 2024-03-01T09:15:00Z.
  static std::string isoDate(platform::Date date);
  // yyyy-MM-dd in the local time zone.
  static std::string dayString(platform::Date date);
  static std::vector<Day> history(const std::filesystem::path& path);
  // Appends today's line unless the history already has it; true when the file was written.
  static bool recordDay(const Snapshot& snapshot, const std::filesystem::path& path, std::string_view today);
  static bool recordDay(const Snapshot& snapshot, const std::filesystem::path& path);

  // The English reports.
  static std::string report(const Snapshot& snapshot);
  static std::string watch(const Snapshot& snapshot);
  static std::optional<std::string> recent(const Snapshot& snapshot,
                                           const std::vector<Day>& history,
                                           std::string_view today,
                                           int days = 7);
  // The --diagnose payload: "status" is "ok" with a snapshot and "empty" without one.
  static platform::PropertyDictionary cliReport(const std::optional<Snapshot>& snapshot,
                                                const std::filesystem::path& path);
  // The command line's --diagnose [reset]: clears the file or prints the payload; the exit status.
  static std::int32_t command(const std::vector<std::string>& arguments,
                              const OlgaeIdentity& identity,
                              const std::filesystem::path& path,
                              const OlgaeCLI::Output& output = OlgaeCLI::printLine);

  // Read helpers over the snapshot; a missing entry counts 0.
  std::uint64_t commits(std::string_view path) const { return find(snapshot.commits, path); }
  std::uint64_t corrections(std::string_view name) const { return find(snapshot.corrections, name); }
  std::uint64_t events(std::string_view name) const { return find(snapshot.corrections, name); }
  std::uint64_t passes(std::string_view reason) const { return find(snapshot.passed, reason); }
  std::uint64_t sources(std::string_view name) const { return find(snapshot.sources, name); }
  std::uint64_t secureKeys() const { return static_cast<std::uint64_t>(snapshot.secureKeys); }
  std::uint64_t failures() const { return static_cast<std::uint64_t>(snapshot.failures); }

  // The counts of everything together, or of one application (empty for one never counted).
  struct Counts {
    std::uint64_t keys = 0;
    std::map<std::string, std::uint64_t, std::less<>> passed;
    std::map<std::string, std::uint64_t, std::less<>> events;
  };
  Counts total() const;
  Counts app(std::string_view app) const;
  static constexpr std::size_t bucketCount = Latency::bucketCount;
  using Histogram = std::array<std::uint64_t, bucketCount>;
  Histogram latencyHistogram() const;
  Histogram ownTimeHistogram() const;

 private:
  // Calendar days since 1970-01-01 of a day text yyyy-MM-dd, and back.
  static std::optional<std::int64_t> dayNumber(std::string_view day);
  static std::string dayText(std::int64_t number);
  static std::uint64_t find(const Table& table, std::string_view name);
  App& appEntry(std::string_view app);
};

}  // namespace gareum::app
