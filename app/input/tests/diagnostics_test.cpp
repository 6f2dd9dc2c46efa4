// The diagnostics counters, their histogram and percentiles, diagnostics.json and the day history.
#include "input/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/main_queue_fake.h"
#include "test_support.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using gareum::test::mode_of;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;

// The last recorded day is static state shared by the whole process. It is cleared before and
// after each test, as a day left over from one test could make recordDay skip its write in the
// next.
class DiagnosticsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Diagnostics::recordedDay.reset();
    // Several tests write the history or the snapshot file directly, without a save first, so the
    // folder has to exist.
    fs::create_directories(history_.parent_path());
  }
  void TearDown() override { Diagnostics::recordedDay.reset(); }

  // The fraction of a second is deliberate: the saved start time has whole seconds, and the
  // comparisons after reading back hold because it is already cut when the counters are created.
  platform::FakeMainQueue queue_{{.uptime = 10, .now = 1'709'284'500.4}};  // 2024-03-01T09:15:00.4Z
  TempFolder home_{"gareum-diagnostics"};
  fs::path path_ = home_ / "Gareum" / "diagnostics.json";
  fs::path history_ = home_ / "Gareum" / "diagnostics-history.jsonl";
};

TEST(Diagnostics, RecordingCountsByName) {
  // Has to exist before the Diagnostics object, which reads the clock when it is built.
  platform::FakeMainQueue queue({.now = 1'709'284'500.9});
  Diagnostics diagnostics;
  EXPECT_EQ(diagnostics.snapshot.since.secondsSince1970, 1'709'284'500);
  EXPECT_FALSE(diagnostics.dirty);

  // An empty app name is counted under "?", so the key still shows up in the app table.
  diagnostics.key("");
  diagnostics.key("com.example.a");
  diagnostics.passed("secure", "com.example.a");
  // An empty level is counted as "fixed", and the flag picks the language: true gives "ko", false
  // gives "en".
  diagnostics.decision("", true);
  diagnostics.decision("low", false);
  diagnostics.event("lookback", "com.example.b");
  diagnostics.correction("lookback");
  diagnostics.source(-1);
  diagnostics.commit("space");
  diagnostics.secureKey();
  diagnostics.failure();
  EXPECT_TRUE(diagnostics.dirty);

  const Diagnostics::Snapshot& s = diagnostics.snapshot;
  // Two calls of key() and no more: passed, decisions, events and secure keys each have their own
  // counter and do not add to this one.
  EXPECT_EQ(s.keys, 2);
  EXPECT_EQ(s.apps.at("?").keys, 1);
  EXPECT_EQ(s.apps.at("com.example.a").passed, (Diagnostics::Table{{"secure", 1}}));
  // The events table of an app is created by its first event, so an app with keys and passed
  // entries alone has none.
  EXPECT_FALSE(s.apps.at("com.example.a").events.has_value());
  EXPECT_EQ(s.passed, (Diagnostics::Table{{"secure", 1}}));
  EXPECT_EQ(s.decisions, (Diagnostics::Table{{"fixed ko", 1}, {"low en", 1}}));
  // An event counts in the corrections table exactly as a correction of that name does.
  EXPECT_EQ(s.corrections, (Diagnostics::Table{{"lookback", 2}}));
  // An event creates the app's entry if need be, here with 0 keys.
  EXPECT_EQ(s.apps.at("com.example.b"), (Diagnostics::App{0, {}, Diagnostics::Table{{"lookback", 1}}}));
  EXPECT_EQ(s.sources, (Diagnostics::Table{{"state -1", 1}}));
  EXPECT_EQ(s.commits, (Diagnostics::Table{{"space", 1}}));
  EXPECT_EQ(s.secureKeys, 1);
  EXPECT_EQ(s.failures, 1);

  // Restored counters are what the file already holds, so they need no save. A reset does the
  // opposite and marks them dirty, since the zeros still have to reach the file.
  diagnostics.restore(Diagnostics::Snapshot());
  EXPECT_FALSE(diagnostics.dirty);
  queue.setNow(1'800'000'000.5);
  diagnostics.reset();
  EXPECT_TRUE(diagnostics.dirty);
  EXPECT_EQ(diagnostics.snapshot.keys, 0);
  EXPECT_EQ(diagnostics.snapshot.since.secondsSince1970, 1'800'000'000);
}

TEST(Diagnostics, LatencyTakesTotalAndOwnTime) {
  platform::FakeMainQueue queue;
  Diagnostics diagnostics;
  // Both arguments are nanoseconds, the total and the part spent waiting. 5000 is 5 µs, and as the
  // waiting is longer than the total, the own time stops at 0 instead of turning negative.
  diagnostics.latency(5000, 9000);
  // 60 ms in total less 1 ms of waiting leaves 59'000 µs of own time.
  diagnostics.latency(60'000'000, 1'000'000);
  EXPECT_EQ(diagnostics.snapshot.latency.buckets[0], 1);
  EXPECT_EQ(diagnostics.snapshot.latency.buckets[12], 1);
  EXPECT_EQ(diagnostics.snapshot.latency.maxMicros, 60'000);
  ASSERT_TRUE(diagnostics.snapshot.own.has_value());
  EXPECT_EQ(diagnostics.snapshot.own->buckets[0], 1);  // 0 µs without the waiting
  EXPECT_EQ(diagnostics.snapshot.own->maxMicros, 59'000);

  // These times are in seconds. A negative one lands in the first bucket, and 11.9 µs is cut to
  // 11, which is just past that bucket's bound of 10.
  diagnostics.completionLatency("accept", -0.2);
  diagnostics.completionLatency("accept", 0.0000119);
  // Far more microseconds than a 64-bit integer holds; the value has to be limited before the
  // conversion and ends in the last bucket.
  diagnostics.completionLatency("show", 1e300);
  const Diagnostics::Latency& accept = diagnostics.snapshot.completion->at("accept");
  EXPECT_EQ(accept.buckets[0], 1);
  EXPECT_EQ(accept.buckets[1], 1);
  EXPECT_EQ(accept.maxMicros, 11);
  EXPECT_EQ(diagnostics.snapshot.completion->at("show").buckets[12], 1);
}

TEST(Diagnostics, BucketsAndPercentiles) {
  // Upper bounds belong to their bucket: 10 is still in bucket 0 and 11 in bucket 1. Bucket 12
  // takes whatever is above 50'000 and has no bound of its own.
  const std::pair<std::int64_t, std::size_t> samples[] = {
      {-5, 0}, {10, 0}, {11, 1}, {50'000, 11}, {50'001, 12}};
  for (const auto& [micros, bucket] : samples) {
    Diagnostics::Latency latency;
    latency.record(micros);
    EXPECT_EQ(latency.buckets[bucket], 1) << micros;
    EXPECT_EQ(latency.count, 1);
  }

  Diagnostics::Latency none;
  EXPECT_EQ(none.percentile(0.5), std::nullopt);

  Diagnostics::Latency one;
  one.record(15);
  // A percentile is the bound of the bucket it falls in, but not more than the largest sample, so
  // a single sample of 15 reads back as 15.
  EXPECT_EQ(one.percentile(0.5), 15);
  EXPECT_EQ(one.percentile(0.99), 15);

  // Of 100 samples the 50th is in bucket 3, whose bound is 100. The 99th is past the first 98 and
  // falls in the last bucket, where the maximum is the answer.
  Diagnostics::Latency spread;
  spread.buckets[3] = 98;
  spread.buckets[12] = 2;
  spread.count = 100;
  spread.maxMicros = 80'000;
  EXPECT_EQ(spread.percentile(0.5), 100);
  EXPECT_EQ(spread.percentile(0.99), 80'000);

  // A histogram whose buckets hold fewer samples than its count says.
  Diagnostics::Latency inconsistent;
  inconsistent.buckets[0] = 1;
  inconsistent.count = 10;
  inconsistent.maxMicros = 7;
  // The search runs past the last bucket without reaching the rank it wants, and then falls back
  // to the maximum.
  EXPECT_EQ(inconsistent.percentile(0.99), 7);
}

TEST_F(DiagnosticsFiles, SavedFileIsByteExactAndReadsBack) {
  Diagnostics diagnostics;
  diagnostics.key("com.example.a");
  diagnostics.event("inlineLost", "com.example.a");
  // 15'000 ns without waiting, so the total and the own histogram both get one sample of 15 µs in
  // bucket 1.
  diagnostics.latency(15'000, 0);
  ASSERT_FALSE(diagnostics.save(path_).has_value());
  EXPECT_FALSE(diagnostics.dirty);
  // The keys are sorted, the indent is two spaces and no line break ends the file. An event shows
  // up twice, under its app and in the corrections.
  EXPECT_EQ(read_file(path_), R"({
  "apps": {
    "com.example.a": {
      "events": {
        "inlineLost": 1
      },
      "keys": 1,
      "passed": {}
    }
  },
  "commits": {},
  "corrections": {
    "inlineLost": 1
  },
  "decisions": {},
  "failures": 0,
  "keys": 1,
  "latency": {
    "buckets": [
      0,
      1,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0
    ],
    "count": 1,
    "maxMicros": 15
  },
  "own": {
    "buckets": [
      0,
      1,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0
    ],
    "count": 1,
    "maxMicros": 15
  },
  "passed": {},
  "secureKeys": 0,
  "since": "2024-03-01T09:15:00Z",
  "sources": {}
})");
  EXPECT_EQ(Diagnostics::load(path_), diagnostics.snapshot);

  // Without own time and completion timings, neither key is written, and both read back absent.
  Diagnostics plain;
  ASSERT_FALSE(plain.save(path_).has_value());
  const std::string text = read_file(path_);
  EXPECT_EQ(text.find("\"own\""), std::string::npos);
  EXPECT_EQ(text.find("\"completion\""), std::string::npos);
  std::optional<Diagnostics::Snapshot> read = Diagnostics::load(path_);
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(read->own.has_value());
  EXPECT_FALSE(read->completion.has_value());
  // Absent must stay absent: if the optional tables came back empty instead, the snapshots would
  // no longer be equal.
  EXPECT_EQ(*read, plain.snapshot);
}

TEST_F(DiagnosticsFiles, ReadingIsStrictAboutRequiredKeys) {
  Diagnostics diagnostics;
  // Gives the sample a completion table, so that the optional part goes through encoding and
  // decoding as well.
  diagnostics.completionLatency("lookup", 0.001);
  const std::string good = *Diagnostics::encode(diagnostics.snapshot);
  ASSERT_TRUE(Diagnostics::decode(good).has_value());
  EXPECT_EQ(Diagnostics::decode(good)->completion->at("lookup").count, 1);

  // Returns the good text with one top-level key taken out, parsed anew so that the cases do not
  // add up.
  auto without = [&](const std::string& key) {
    nlohmann::json value = nlohmann::json::parse(good);
    value.erase(key);
    return value.dump();
  };
  for (const char* key : {"apps", "sources", "since", "latency", "keys", "failures"})
    EXPECT_FALSE(Diagnostics::decode(without(key)).has_value()) << key;

  nlohmann::json extra = nlohmann::json::parse(good);
  extra["future"] = 1;
  // A key that is not known is ignored, so a file with additional fields can still be read.
  EXPECT_TRUE(Diagnostics::decode(extra.dump()).has_value());

  // A wrong value rejects the whole snapshot: a date without its T, a day that does not exist, a
  // year 0, a count that is text, fractional or negative, or 2 buckets where 13 are needed. The
  // own table may be missing, but if it is there it has to be well formed.
  const std::pair<const char*, nlohmann::json> broken[] = {
      {"since", "2024-03-01 09:15:00"},
      {"since", "2024-02-30T09:15:00Z"},
      {"keys", "3"},
      {"keys", 1.5},
      {"keys", -1},
      {"since", "0000-12-31T23:59:59Z"},
      {"latency", {{"buckets", {1, 2}}, {"count", 3}, {"maxMicros", 4}}},
      {"own", 3},
  };
  for (const auto& [key, value] : broken) {
    nlohmann::json changed = nlohmann::json::parse(good);
    changed[key] = value;
    EXPECT_FALSE(Diagnostics::decode(changed.dump()).has_value()) << key << " " << value.dump();
  }
  nlohmann::json offset = nlohmann::json::parse(good);
  offset["since"] = "2024-03-01T18:15:00+09:00";
  // An offset is accepted and converted: 18:15 at +09:00 is 09:15 UTC, the instant of the other
  // tests.
  EXPECT_EQ(Diagnostics::decode(offset.dump())->since.secondsSince1970, 1'709'284'500);

  // The largest count reads, and counting on stops there.
  nlohmann::json largest = nlohmann::json::parse(good);
  largest["keys"] = INT64_MAX;
  Diagnostics restored;
  restored.restore(*Diagnostics::decode(largest.dump()));
  restored.key("a");
  EXPECT_EQ(restored.snapshot.keys, INT64_MAX);

  // A missing file and an unreadable one give the same empty result, without an exception.
  EXPECT_FALSE(Diagnostics::load(home_ / "missing.json").has_value());
  write_file(path_, "not json");
  EXPECT_FALSE(Diagnostics::load(path_).has_value());
}

TEST_F(DiagnosticsFiles, SaveFailureKeepsDirty) {
  write_file(home_ / "blocked", "a file where the folder should be");
  Diagnostics diagnostics;
  diagnostics.key("a");
  // The parent of the path is a file, so the folder cannot be made and save returns an error. The
  // counters stay dirty, which leaves them due for a later save.
  EXPECT_TRUE(diagnostics.save(home_ / "blocked" / "diagnostics.json").has_value());
  EXPECT_TRUE(diagnostics.dirty);
}

TEST_F(DiagnosticsFiles, DayHistoryGetsOneOwnerOnlyLinePerDay) {
  Diagnostics diagnostics;
  diagnostics.key("com.example.a");
  diagnostics.passed("paused", "com.example.a");
  diagnostics.correction("flip");
  diagnostics.secureKey();

  // True means that a line was written; the day is passed in, so the test does not depend on the
  // clock.
  EXPECT_TRUE(Diagnostics::recordDay(diagnostics.snapshot, history_, "2024-03-01"));
  const std::string line =
      R"({"apps":{"com.example.a":1},"corrections":{"flip":1},"day":"2024-03-01","keys":1,)"
      R"("passed":{"paused":1},"secureKeys":1})"
      "\n";
  EXPECT_EQ(read_file(history_), line);
  EXPECT_EQ(mode_of(history_), 0600u);

  // The day's second save leaves the file alone, also for a new process that reads it again.
  diagnostics.key("com.example.a");
  EXPECT_FALSE(Diagnostics::recordDay(diagnostics.snapshot, history_, "2024-03-01"));
  // Forgetting the remembered day imitates a new process. The second refusal then has to come from
  // the line found in the file.
  Diagnostics::recordedDay.reset();
  EXPECT_FALSE(Diagnostics::recordDay(diagnostics.snapshot, history_, "2024-03-01"));
  EXPECT_EQ(read_file(history_), line);

  // A file that disappeared is written again the same day.
  fs::remove(history_);
  // The day is still remembered here, so the memory alone does not decide: the file has to exist
  // too.
  EXPECT_TRUE(Diagnostics::recordDay(diagnostics.snapshot, history_, "2024-03-01"));

  // A bad line is skipped when read and dropped when rewritten.
  write_file(history_, line + "{\"day\":\"2024-03-02\"}\n\n");
  // The second line has a day but none of the counters, and the third is empty; neither counts as
  // a day.
  EXPECT_EQ(Diagnostics::history(history_).size(), 1u);
  EXPECT_TRUE(Diagnostics::recordDay(diagnostics.snapshot, history_, "2024-03-03"));
  std::vector<Diagnostics::Day> days = Diagnostics::history(history_);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].day, "2024-03-01");
  EXPECT_EQ(days[1].day, "2024-03-03");
  // The running total, 2 keys since the counters began, and not the keys typed on that day.
  EXPECT_EQ(days[1].keys, 2);
  EXPECT_EQ(days[1].apps, (Diagnostics::Table{{"com.example.a", 2}}));
}

TEST_F(DiagnosticsFiles, HistoryKeepsTheLast120Days) {
  std::string text;
  // The day strings, "2023-1000" and up, are no real dates but are kept as they are; the key
  // counts 0 to 129 serve to tell the lines apart.
  for (int index = 0; index < 130; ++index)
    text += R"({"apps":{},"corrections":{},"day":"2023-)" + std::to_string(1000 + index) + R"(","keys":)" +
            std::to_string(index) + R"(,"passed":{},"secureKeys":0})" + "\n";
  write_file(history_, text);
  Diagnostics diagnostics;
  ASSERT_TRUE(Diagnostics::recordDay(diagnostics.snapshot, history_, "2024-03-01"));
  std::vector<Diagnostics::Day> days = Diagnostics::history(history_);
  // 130 old lines and the new one make 131, so the oldest 11 go: the first one left has 11 keys,
  // the last old one 129, and the new day stands at the end.
  ASSERT_EQ(days.size(), 120u);
  EXPECT_EQ(days.front().keys, 11);
  EXPECT_EQ(days[118].keys, 129);
  EXPECT_EQ(days.back().day, "2024-03-01");
  EXPECT_EQ(Diagnostics::historyPath(path_), history_);
}

TEST(Diagnostics, DayStringUsesTheLocalTimeZone) {
  const char* saved = std::getenv("TZ");
  // Copied at once, because the text getenv points to may change with the setenv calls below;
  // afterwards the pointer serves just to tell unset from empty.
  const std::string previous = saved != nullptr ? saved : "";
  // In this notation the sign is reversed, so KST-9 is nine hours ahead of UTC, and 15:30 UTC is
  // 00:30 on the next day. tzset has to follow each change for the local time functions to take it
  // up.
  setenv("TZ", "KST-9", 1);
  tzset();
  EXPECT_EQ(Diagnostics::dayString(platform::Date{1'709'307'000}), "2024-03-02");  // 15:30 UTC
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(Diagnostics::dayString(platform::Date{1'709'307'000}), "2024-03-01");
  // Puts the zone back for the tests that follow in this process; a variable that was not set is
  // removed, not left empty.
  if (saved != nullptr)
    setenv("TZ", previous.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace gareum::app
