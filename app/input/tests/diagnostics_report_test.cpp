// The diagnostics reports: the report's lines, the watch and recent lines, and --diagnose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/diagnostics.h"
#include "platform/bundle_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/process_info_fake.h"
#include "test_support.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using gareum::test::TempFolder;
using gareum::test::write_file;
using platform::PropertyArray;

// Pins the start time, because a report's first line prints it; the counters stay at zero for the
// test to fill in.
Diagnostics::Snapshot snapshotSince2024() {
  Diagnostics::Snapshot snapshot;
  snapshot.since.secondsSince1970 = 1'709'284'500;  // 2024-03-01T09:15:00Z
  return snapshot;
}

// Builds a history line from the parts that the recent line is worked out from, and leaves the
// other fields zero or empty.
Diagnostics::Day day(std::string text, std::int64_t keys = 0, Diagnostics::Table corrections = {}) {
  return Diagnostics::Day{std::move(text), keys, 0, std::move(corrections), {}, {}};
}

// Plain counters print 0, while empty tables, percentiles without samples and the rates print a
// dash. The app list is the exception: its heading stands alone, with no dash and no line break
// after it.
TEST(DiagnosticsReport, FreshSnapshotPrintsDashes) {
  EXPECT_EQ(Diagnostics::report(snapshotSince2024()),
            "Gareum diagnostics since 2024-03-01T09:15:00Z — counts only, no typed text\n"
            "keys 0 · passed: - · secure-field keys 0 · engine failures 0\n"
            "latency (0 keys): p50 ≤ - · p99 ≤ - · max -\n"
            "  without waiting for the app: p50 ≤ - · p99 ≤ - · max -\n"
            "commits: -\n"
            "tab completion: -\n"
            "decisions: -\n"
            "corrections: -\n"
            "watch: -\n"
            "event sources: -\n"
            "apps:");
}

TEST(DiagnosticsReport, FullReport) {
  Diagnostics::Snapshot s = snapshotSince2024();
  s.keys = 2000;
  s.passed = {{"secure", 2}, {"paused", 5}};
  s.commits = {{"space", 3}};
  s.decisions = {{"fixed ko", 1}, {"high en", 1}};
  // Listed in neither count nor name order on purpose: the report sorts by falling count and
  // settles ties by name, so lookbackFailed comes before staleClientCallback at 3 each.
  s.corrections = {{"staleClientCallback", 3}, {"staleFieldReply", 1}, {"lookback", 37},
                   {"lookbackFailed", 3},      {"inlineLost", 2},      {"appBackspace", 2},
                   {"source-restored", 1}};
  s.sources = {{"state 1", 2000}};
  s.secureKeys = 2;
  s.failures = 1;
  // In microseconds, printed as milliseconds: 50 becomes 0.05ms.
  s.latency.record(50);
  s.own.emplace();
  s.own->record(10);
  s.completion.emplace();
  // Eleven samples of 4'000 and one of 14'200. The median prints 5.00ms, the upper bound of its
  // bucket and not a measured time; p99 falls on the slowest sample, where the largest value seen
  // replaces the higher bucket bound.
  for (int index = 0; index < 12; ++index)
    s.completion->operator[]("accept").record(index == 0 ? 14'200 : 4'000);
  s.completion->operator[]("lookup").record(900);
  s.apps["com.example.quiet"] = {10, {}, std::nullopt};
  s.apps["com.example.busy"] = {1990, {{"secure", 2}}, Diagnostics::Table{{"inlineLost", 2}}};
  // An events table that is present but empty prints nothing, the same as no table. Apps are
  // listed by falling key count, so this one comes last.
  s.apps["com.example.empty"] = {0, {}, Diagnostics::Table{}};

  // The watch rates are per 1000 keys: 3 staleClientCallback and 1 staleFieldReply over 2000 keys
  // give 2.0, and one source-restored gives 0.5. The lookback figure is failures out of attempts,
  // 3 of 37 + 3, and a kind with no attempts prints a dash.
  EXPECT_EQ(
      Diagnostics::report(s),
      "Gareum diagnostics since 2024-03-01T09:15:00Z — counts only, no typed text\n"
      "keys 2000 · passed: paused 5 · secure 2 · secure-field keys 2 · engine failures 1\n"
      "latency (1 keys): p50 ≤ 0.05ms · p99 ≤ 0.05ms · max 0.05ms\n"
      "  without waiting for the app: p50 ≤ 0.01ms · p99 ≤ 0.01ms · max 0.01ms\n"
      "commits: space 3\n"
      "tab completion: accept 12× p50 ≤ 5.00ms p99 ≤ 14.20ms max 14.20ms · lookup 1× p50 ≤ 0.90ms "
      "p99 ≤ 0.90ms max 0.90ms\n"
      "decisions: fixed ko 1 · high en 1\n"
      "corrections: lookback 37 · lookbackFailed 3 · staleClientCallback 3 · appBackspace 2 · "
      "inlineLost 2 · source-restored 1 · staleFieldReply 1\n"
      "watch: stale callbacks 2.0/1k keys · inline word events 2.0/1k keys · source restored 0.5/1k keys"
      " · lookback failed 3/40 · space-undo failed -\n"
      "event sources: state 1 2000\n"
      "apps:\n"
      "  com.example.busy: keys 1990 · passed: secure 2 · events: inlineLost 2\n"
      "  com.example.quiet: keys 10\n"
      "  com.example.empty: keys 0");
}

TEST(DiagnosticsReport, WatchNeedsKeys) {
  Diagnostics::Snapshot s = snapshotSince2024();
  s.corrections = {{"staleClientCallback", 3}};
  // With no keys there is nothing to divide by, so the whole line is a dash even though a
  // correction was counted. From the first key on the rates appear: 3 over 3 keys is 1000.0.
  EXPECT_EQ(Diagnostics::watch(s), "-");
  s.keys = 3;
  EXPECT_EQ(Diagnostics::watch(s),
            "stale callbacks 1000.0/1k keys · inline word events 0.0/1k keys · source restored 0.0/1k keys"
            " · lookback failed - · space-undo failed -");
}

// History lines hold running totals, so the recent line is today's counters less those of a base
// day. That is the day a week back, here 2024-03-03 with 300 keys, 3 secure-held and 1 shiftEarly.
TEST(DiagnosticsReport, RecentComparesWithTheDayAWeekBack) {
  std::vector<Diagnostics::Day> history;
  for (int date = 1; date <= 10; ++date)
    history.push_back(day("2024-03-" + std::string(date < 10 ? "0" : "") + std::to_string(date), date * 100,
                          {{"secure-held", date}, {"shiftEarly", 1}}));
  Diagnostics::Snapshot s = snapshotSince2024();
  // 1000 - 300 gives the 700 keys of the result.
  s.keys = 1000;
  // 5 secure-held less the base day's 3 gives 2 waits. The names after a colon split a counter
  // further: the pw app is listed with its 4, the app at 0 is left out, and the two secure-away
  // entries add up to 3. The inline word events are inlineLost and staleInlineWriteDropped, 1 + 1;
  // the 9 appBackspace are not among them.
  s.corrections = {{"secure-held", 5},
                   {"secure-held:com.example.pw", 4},
                   {"secure-held:com.example.old", 0},
                   {"secure-away:com.example.pw:com.example.b", 2},
                   {"secure-away:x:y", 1},
                   {"staleClientCallback:key-seen", 2},
                   {"staleClientCallback:key-returned", 1},
                   {"staleClientCallback:key-new", 1},
                   {"source-restored", 6},
                   {"inlineLost", 1},
                   {"staleInlineWriteDropped", 1},
                   {"appBackspace", 9},
                   {"shiftEarly", 3},
                   {"shiftLate", 1}};
  EXPECT_EQ(Diagnostics::recent(s, history, "2024-03-10"),
            "since 2024-03-03: keys 700 · stale keys left to the app 2 · activated by a key 2 · secure input "
            "waits 2 (com.example.pw 4) · told away 3 · source restored 6 · inline word events 2 · shift "
            "recovered early 2 late 1");

  // Counters below the base line (after a reset) print 0.
  Diagnostics::Snapshot reset = snapshotSince2024();
  // The base day still says 300 keys while the counters are at 0, and the difference stops at 0
  // instead of printing -300.
  EXPECT_EQ(
      Diagnostics::recent(reset, history, "2024-03-10"),
      "since 2024-03-03: keys 0 · stale keys left to the app 0 · activated by a key 0 · secure input "
      "waits 0 · told away 0 · source restored 0 · inline word events 0 · shift recovered early 0 late 0");

  // A short history takes its oldest earlier day; a history of today alone, or a bad day, gives none.
  EXPECT_EQ(Diagnostics::recent(reset, {day("2024-03-09")}, "2024-03-10")->substr(0, 16), "since 2024-03-09");
  // Today's own line cannot be the base, as there would be no earlier state to compare with.
  EXPECT_EQ(Diagnostics::recent(reset, {day("2024-03-10")}, "2024-03-10"), std::nullopt);
  EXPECT_EQ(Diagnostics::recent(reset, history, "2024-13-01"), std::nullopt);
  // The cutoff crosses a month and a leap day.
  EXPECT_EQ(
      Diagnostics::recent(reset, {day("2024-02-27"), day("2024-02-28"), day("2024-03-01")}, "2024-03-06")
          ->substr(0, 16),
      "since 2024-02-28");
}

class Diagnose : public ::testing::Test {
 protected:
  // Makes the temporary folder the home folder, which is why the payload can shorten the path to
  // one that starts with a tilde.
  Diagnose() { info_.home_ = home_.path().string(); }

  // Hands the exit status back through a reference, so that the printed texts can be the return
  // value and be compared in one expression.
  std::vector<std::string> run(const std::vector<std::string>& arguments, std::int32_t& status) {
    std::vector<std::string> printed;
    status = Diagnostics::command(arguments, identity_, path_,
                                  [&](const std::string& text) { printed.push_back(text); });
    return printed;
  }
  // --diagnose prints one JSON text with this status and exits 0.
  void expectDiagnose(const std::string& expected) {
    // Starts at a value that success never has, so a command that left the status unset would fail
    // the next check.
    std::int32_t status = -1;
    std::vector<std::string> printed = run({"--diagnose"}, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(printed.size(), 1u);
    // Matches the text of the JSON, including the space after the colon, so it depends on the
    // printed layout as well as on the value.
    EXPECT_NE(printed[0].find("\"status\": \"" + expected + "\""), std::string::npos) << printed[0];
  }

  platform::FakeMainQueue queue_{{.now = 1'709'284'500}};
  TempFolder home_{"gareum-diagnose"};
  platform::FakeProcessInfo info_;
  platform::FakeBundle bundle_;
  OlgaeIdentity identity_;
  // Built from home_, so it has to stay declared after it.
  fs::path path_ = home_ / "Library/Application Support/Gareum/diagnostics.json";
};

TEST_F(Diagnose, PayloadWithoutASnapshotIsAWorkingRun) {
  // A missing snapshot is an ordinary state, not a failure: the payload keeps its shape with an
  // empty report list, and the command still exits with 0.
  platform::PropertyDictionary payload = Diagnostics::cliReport(std::nullopt, path_);
  EXPECT_EQ(payload,
            (platform::PropertyDictionary{{"path", "~/Library/Application Support/Gareum/diagnostics.json"},
                                          {"note", "no diagnostics yet (saved once a minute while typing)"},
                                          {"report", PropertyArray()},
                                          {"status", "empty"}}));
  expectDiagnose("empty");
}

TEST_F(Diagnose, PayloadCarriesTheCountersTheReportAndTheRecentLine) {
  Diagnostics diagnostics(snapshotSince2024());
  diagnostics.key("com.example.a");
  // save returns an error when it fails, so an empty result is the success.
  ASSERT_FALSE(diagnostics.save(path_).has_value());
  // The single history day lies before the cutoff of 2024-02-23, a week before the queue's date,
  // and so becomes the base. Its zero counters make each difference equal today's count: 1 - 0 = 1
  // key.
  write_file(Diagnostics::historyPath(path_), R"({"apps":{},"corrections":{},"day":"2024-02-20","keys":0,)"
                                              R"("passed":{},"secureKeys":0})"
                                              "\n");

  platform::PropertyDictionary payload = Diagnostics::cliReport(Diagnostics::load(path_), path_);
  EXPECT_EQ(*payload.at("status").get<std::string>(), "ok");
  EXPECT_EQ(*payload.at("since").get<std::string>(), "2024-03-01T09:15:00Z");
  EXPECT_EQ(*payload.at("keys").get<std::int64_t>(), 1);
  EXPECT_TRUE(payload.at("apps").is<platform::PropertyDictionary>());
  // No latency was recorded, so the payload leaves the key out instead of carrying an empty
  // histogram.
  EXPECT_EQ(payload.count("own"), 0u);
  const std::string recent =
      "since 2024-02-20: keys 1 · stale keys left to the app 0 · activated by a key 0 · "
      "secure input waits 0 · told away 0 · source restored 0 · inline word events 0 · "
      "shift recovered early 0 late 0";
  EXPECT_EQ(*payload.at("recent").get<std::string>(), recent);
  const auto& lines = *payload.at("report").get<PropertyArray>();
  // Eleven fixed lines, one app line and the recent line, which is put in at index 2 and moves the
  // latency lines down by one.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(*lines[1].get<std::string>(), "keys 1 · passed: - · secure-field keys 0 · engine failures 0");
  EXPECT_EQ(*lines[2].get<std::string>(), "recent: " + recent);
  EXPECT_EQ(lines[3].get<std::string>()->rfind("latency (", 0), 0u);
  EXPECT_EQ(*lines[12].get<std::string>(), "  com.example.a: keys 1");

  expectDiagnose("ok");
}

TEST_F(Diagnose, ResetAnywhereWritesZeroCounters) {
  Diagnostics diagnostics(snapshotSince2024());
  diagnostics.key("com.example.a");
  ASSERT_FALSE(diagnostics.save(path_).has_value());
  // Moves the clock on, so the check at the end can tell a new start time from the old one kept.
  queue_.setNow(1'800'000'000);
  std::int32_t status = -1;
  // reset wins over --diagnose in the same call: a plain sentence is printed and no JSON.
  EXPECT_EQ(
      run({"reset", "--diagnose"}, status),
      std::vector<std::string>{"diagnostics cleared (restart the input method or log out for it to start "
                               "from zero)"});
  EXPECT_EQ(status, 0);
  std::optional<Diagnostics::Snapshot> cleared = Diagnostics::load(path_);
  ASSERT_TRUE(cleared.has_value());
  EXPECT_EQ(cleared->keys, 0);
  EXPECT_EQ(cleared->since.secondsSince1970, 1'800'000'000);
}

}  // namespace
}  // namespace gareum::app
