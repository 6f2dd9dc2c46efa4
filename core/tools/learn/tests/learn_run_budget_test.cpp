// Learning runs over a source of a few thousand notes under a time budget of a few seconds: every
// run ends soon after its budget whatever stage it is in, and the runs that follow learn from all
// the evidence read, also when a run stopped right after reading it.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fsx.h"
#include "learn_fixture.h"
#include "ops.h"
#include "paths.h"
#include "replay.h"
#include "split.h"
#include "state.h"
#include "test_support.h"

namespace gareum_learn::ops::learn_run_budget_test {
namespace {

namespace fs = std::filesystem;
using gareum::test::write_file;

constexpr std::int64_t kNow = 1'700'000'000;
constexpr std::int64_t kDay = 86'400;
constexpr int kNotes = 2000;
constexpr std::int64_t kGraceMs = 500;
const std::string kSource = "s-00000000000000aa";

#if defined(__SANITIZE_ADDRESS__)
#define GAREUM_LEARN_SLOW_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAREUM_LEARN_SLOW_BUILD 1
#endif
#endif
#ifdef GAREUM_LEARN_SLOW_BUILD
// Under the sanitizers every step takes several times as long, so the budgets are longer.
constexpr std::uint64_t kBudgetSeconds = 10;
constexpr std::uint64_t kShortBudgetSeconds = 4;
#else
constexpr std::uint64_t kBudgetSeconds = 3;
constexpr std::uint64_t kShortBudgetSeconds = 1;
#endif

// The tool's own clock, where every look costs some milliseconds more, as if each document read
// and each stretch of generation took that much longer: the budget runs out in every stage on any
// machine, and what a run does after its last look still counts at its real cost.
class SlowMeter final : public clock::Meter {
 public:
  explicit SlowMeter(std::int64_t look_ns) : look_ns_(look_ns) {}
  std::int64_t monotonic_ns() override { return clock::system_meter().monotonic_ns() + look_ns_ * ++looks_; }
  void sleep_ns(std::int64_t duration) override { clock::system_meter().sleep_ns(duration); }
  // The test process's peak size is that of all its runs together, not one run's.
  std::optional<std::int64_t> peak_rss_bytes() override { return std::nullopt; }

 private:
  std::int64_t look_ns_;
  std::int64_t looks_ = 0;
};

// Notes of 24 words each, drawn from the guard words and repeated to about 2 KB, modified over four
// weeks.
void write_notes(const fs::path& folder, int first, int count) {
  std::vector<std::string> vocabulary;
  for (const auto* side : {&split::guards().development, &split::guards().sealed}) {
    for (std::size_t i = 0; i < side->size() && i < 200; ++i)
      vocabulary.push_back((*side)[i].word);
  }
  for (int n = first; n < first + count; ++n) {
    std::string line;
    for (int word = 0; word < 24; ++word)
      line += vocabulary[(n * 31 + word * 17) % vocabulary.size()] + " ";
    line += "\n";
    std::string text;
    while (text.size() < 2000)
      text += line;
    fs::path file = folder / ("n" + std::to_string(n % 20)) / ("note-" + std::to_string(n) + ".md");
    write_file(file, text);
    timespec times[2] = {{kNow - (n % 28) * kDay - n, 0}, {kNow - (n % 28) * kDay - n, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  }
}

// A home in memory where the system has a memory folder: the runs' timing is the tool's, not that
// of a disk shared with other work. Removed with everything in it.
class MemoryHome {
 public:
  MemoryHome() {
    std::error_code error;
    fs::path base = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
                        ? fs::path("/dev/shm")
                        : fs::temp_directory_path();
    std::string pattern = (base / "gareum-learn-budget-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    paths_.home = root_ / "home";
    paths_.app_data = paths_.home / "Library/Application Support/Gareum";
    paths_.state = paths_.app_data / "Learning";
    paths_.temp = root_ / "tmp";
    fs::create_directories(paths_.temp);
    for (const char* sub : {"", "observations", "assets", "eval", "reports"})
      EXPECT_TRUE(fsx::private_dir(paths_.state / sub).ok());
  }
  ~MemoryHome() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  MemoryHome(const MemoryHome&) = delete;
  MemoryHome& operator=(const MemoryHome&) = delete;

  const Paths& paths() const { return paths_; }
  fs::path operator/(std::string_view name) const { return root_ / name; }

 private:
  fs::path root_;
  Paths paths_;
};

class RunBudget : public ::testing::Test {
 protected:
  void SetUp() override {
    state::State state = state::new_state();
    state.sources = {{kSource, (home / "notes").string(), "dir", 0}};
    ASSERT_TRUE(state::Store(home.paths().state).save_state(state).ok());
  }

  Value run(std::uint64_t seconds, std::int64_t look_ns = 2'000'000) {
    SlowMeter meter(look_ns);
    Learner learner(home.paths(), kNow, meter);
    auto report = learner.run("daily", false, {meter.monotonic_ns(), seconds, 536'870'912, &meter});
    EXPECT_TRUE(report.ok()) << report.code().text;
    return report.ok() ? *report : Value();
  }

  // Runs until one ends otherwise than stopped by its budget, each going on from where the one
  // before stopped; each ends within the budget and grace.
  Value runs_until_done(int& stopped) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      Value report = run(kBudgetSeconds);
      EXPECT_LE(report["elapsed_ms"].get<std::int64_t>(), kBudgetSeconds * 1000 + kGraceMs) << report;
      if (report["status"] != "incomplete")
        return report;
      EXPECT_EQ(report["reason"], "time_budget") << report;
      ++stopped;
    }
    ADD_FAILURE() << "the runs never finished";
    return Value();
  }

  MemoryHome home;
};

TEST_F(RunBudget, RunsStopInTimeAndTheNextOnesLearnFromEverythingRead) {
  // Learned from a few notes first (this run also builds the language models of the process).
  write_notes(home / "notes", 0, 20);
  ASSERT_EQ(run(120)["status"], "completed");

  write_notes(home / "notes", 20, kNotes - 20);
  int stopped = 0;
  Value done = runs_until_done(stopped);
  EXPECT_GE(stopped, 1);
  ASSERT_EQ(done["status"], "completed") << done;
  EXPECT_EQ(done["split"]["train_docs"].get<int>() + done["split"]["validation_docs"].get<int>(), kNotes);

  // Generation and validation stop in time too, with the split and the audit of what they saw.
  write_notes(home / "notes", kNotes, 1);
  Value learning = run(kShortBudgetSeconds, 5'000'000);
  EXPECT_EQ(learning["status"], "incomplete");
  EXPECT_EQ(learning["reason"], "time_budget");
  EXPECT_EQ(learning["files"]["read"], 1);
  EXPECT_TRUE(learning.contains("split") && learning.contains("audit")) << learning;
  EXPECT_LE(learning["elapsed_ms"].get<std::int64_t>(), kShortBudgetSeconds * 1000 + kGraceMs) << learning;

  // A run stopped right after reading a new note leaves it to the next run to learn from.
  write_notes(home / "notes", kNotes + 1, 1);
  Value cut = run(0);
  EXPECT_EQ(cut["status"], "incomplete");
  EXPECT_EQ(cut["reason"], "time_budget");
  EXPECT_EQ(cut["files"]["read"], 1);
  Value next = runs_until_done(stopped);
  ASSERT_EQ(next["status"], "completed") << next;
  EXPECT_EQ(next["files"]["read"], 0);
  EXPECT_EQ(next["split"]["train_docs"].get<int>() + next["split"]["validation_docs"].get<int>(), kNotes + 2);
  // The decisions that stopped runs left for the next ones are gone once a run completes.
  for (const auto& entry : fs::directory_iterator(home.paths().state))
    EXPECT_FALSE(entry.path().filename().string().starts_with("decided.")) << entry.path();
}

TEST(RunResume, DecisionsLeftByAStoppedRunServeOnlyAnEngineOfTheSameMemory) {
  testing::Home home;
  auto memory = replay::Memory::read(home.paths.app_data);
  ASSERT_TRUE(memory.ok());
  auto first = replay::Engine::new_(*memory, std::nullopt);
  ASSERT_TRUE(first.ok());
  ASSERT_FALSE(first->identity().empty());
  const std::vector<std::string> words = {"dkssud", "zkfrk", "hello"};
  std::vector<eval::Reading> readings;
  for (const std::string& keys : words)
    readings.push_back(first->decide(keys));
  std::vector<const replay::Engine*> engines = {&*first};
  ASSERT_TRUE(keep_decisions(home.paths.state, engines).ok());
  EXPECT_TRUE(fs::exists(home.paths.state / "decided.1.json"));

  auto second = replay::Engine::new_(*memory, std::nullopt);
  recall_decisions(home.paths.state, *second);
  for (std::size_t i = 0; i < words.size(); ++i) {
    eval::Reading recalled = second->decide(words[i]);
    EXPECT_EQ(recalled.text, readings[i].text) << words[i];
    EXPECT_EQ(recalled.korean, readings[i].korean) << words[i];
  }
  EXPECT_TRUE(second->worked_out().empty());

  // Another memory decides for itself.
  write_file(home.paths.app_data / "keep.txt", "zkfrk\n");
  auto changed = replay::Engine::new_(*replay::Memory::read(home.paths.app_data), std::nullopt);
  EXPECT_NE(changed->identity(), first->identity());
  recall_decisions(home.paths.state, *changed);
  EXPECT_EQ(changed->decide("zkfrk").text, "zkfrk");
  EXPECT_EQ(changed->worked_out().size(), 1u);

  ASSERT_TRUE(forget_decisions(home.paths.state).ok());
  EXPECT_FALSE(fs::exists(home.paths.state / "decided.1.json"));

  // Kept within a number of bytes: the first decisions that fit, the others worked out again.
  ASSERT_TRUE(keep_decisions(home.paths.state, engines).ok());
  std::uint64_t whole = fs::file_size(home.paths.state / "decided.1.json");
  ASSERT_TRUE(forget_decisions(home.paths.state).ok());
  ASSERT_TRUE(keep_decisions(home.paths.state, engines, whole - 1).ok());
  EXPECT_LT(fs::file_size(home.paths.state / "decided.1.json"), whole);
  auto partly = replay::Engine::new_(*memory, std::nullopt);
  recall_decisions(home.paths.state, *partly);
  for (const std::string& keys : words)
    EXPECT_EQ(partly->decide(keys).text, first->decide(keys).text) << keys;
  ASSERT_EQ(partly->worked_out().size(), 1u);
  EXPECT_EQ(partly->worked_out()[0].first, words.back());
  ASSERT_TRUE(forget_decisions(home.paths.state).ok());
  ASSERT_TRUE(keep_decisions(home.paths.state, engines, 20).ok());
  EXPECT_FALSE(fs::exists(home.paths.state / "decided.1.json"));
}

}  // namespace
}  // namespace gareum_learn::ops::learn_run_budget_test
