// Cost of reading one document of the largest admitted size for words (1 MiB of mixed notes), and
// of a weekly learning run over 2,000 documents against the run's budget (300 s, 512 MiB).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "clock.h"
#include "eval.h"
#include "ops.h"
#include "split.h"
#include "state.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;

std::string document() {
  const std::string lines[] = {
      "오늘 회의에서 새로운 계획을 논의했습니다 meeting notes follow\n",
      "- 다음 주까지 자료를 확인하고 review the draft carefully\n",
      "`inline code` stays out, “quoted words”, and (parenthesised) ones count\n",
      "# heading lines are skipped\n",
      "    indented code is skipped too\n",
  };
  std::string text;
  // The loop stops at the first length of 1,048,376 bytes or more. Each line is shorter than 200
  // bytes, so the text ends just below 1 MiB.
  for (std::size_t i = 0; text.size() < 1'048'576 - 200; ++i)
    text += lines[i % 5];
  return text;
}

void BM_WordsOfOneMebibyte(benchmark::State& state) {
  // Built before the loop, so that the time covers the word reading and not the making of the
  // text.
  const std::string text = document();
  for (auto _ : state)
    benchmark::DoNotOptimize(gareum_learn::text::words(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WordsOfOneMebibyte)->Unit(benchmark::kMillisecond);

void BM_TranscriptProbe(benchmark::State& state) {
  const std::string text = document();
  for (auto _ : state)
    benchmark::DoNotOptimize(gareum_learn::text::is_transcript(text));
}
BENCHMARK(BM_TranscriptProbe)->Unit(benchmark::kMicrosecond);

// A fixed present: file times, label days and the learner's clock all derive from it, so the notes
// have the same age on whatever day the benchmark runs.
constexpr std::int64_t kNow = 1'700'000'000;
constexpr std::int64_t kDay = 86'400;
constexpr int kDocuments = 2000;
// These two only scale the reported shares. The limits the run is given stand in weekly_run as 300
// and 536,870,912 bytes (512 × 1,048,576), and must be changed together with these.
constexpr double kBudgetSeconds = 300;
constexpr double kBudgetMib = 512;

// A home of 2,000 notes over 30 days, words drawn from the guard lists and from made-up words the
// engine types as Hangul, with answered labels enough to judge; removed with everything in it.
class NotesHome {
 public:
  NotesHome() {
    std::string pattern = (fs::temp_directory_path() / "gareum-learn-bench-XXXXXX").string();
    // A throw here leaves the object unconstructed, so the destructor does not run, and there is
    // no folder yet to remove.
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    paths_.home = root_ / "home";
    paths_.app_data = paths_.home / "Library/Application Support/Gareum";
    paths_.temp = root_ / "tmp";
    paths_.state = paths_.app_data / "Learning";
    fs::create_directories(paths_.temp);
    // The notes are written once and lie beside the home, outside the state folder, so fresh_state
    // can wipe the state without writing 2,000 files again.
    write_notes();
  }
  ~NotesHome() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // A copy would remove the same folder in its destructor while the other object still used it.
  NotesHome(const NotesHome&) = delete;
  NotesHome& operator=(const NotesHome&) = delete;

  // A state folder that has seen nothing yet, with the notes registered and the labels answered.
  void fresh_state() {
    std::error_code ignored;
    fs::remove_all(paths_.state, ignored);
    // The empty name stands for the state folder itself and comes first, so the parent exists
    // before its subfolders are made.
    for (const char* sub : {"", "observations", "assets", "eval", "reports"})
      (void)gareum_learn::fsx::private_dir(paths_.state / sub);
    gareum_learn::state::State state = gareum_learn::state::new_state();
    state.sources = {{"s-00000000000000aa", (root_ / "notes").string(), "dir", 0}};
    (void)gareum_learn::state::Store(paths_.state).save_state(state);
    gareum_learn::eval::Labels labels;
    std::int64_t today = gareum_learn::clock::local_day(kNow);
    // Labels 0–59 expect "ko", 60–119 "en" and the remaining 120 "keep". The remainders spread
    // them over 12 "s" names and nine days: label 130 has the keys "gksrmf", "s10" and the day
    // four days before today.
    for (int i = 0; i < 240; ++i) {
      const char* keys = i < 60 ? "dkssud" : i < 120 ? "hello" : "gksrmf";
      const char* expected = i < 60 ? "ko" : i < 120 ? "en" : "keep";
      labels.labels.push_back({"g-" + std::to_string(i + 1), keys, "c" + std::to_string(i), expected,
                               "s" + std::to_string(i % 12), today - i % 9, kNow, "none"});
    }
    (void)gareum_learn::eval::Area(paths_.state / "eval").save_labels(labels);
  }

  const gareum_learn::Paths& paths() const { return paths_; }

 private:
  void write_notes() {
    const gareum_learn::split::Guards& guards = gareum_learn::split::guards();
    std::vector<std::string> vocabulary;
    for (const auto* side : {&guards.development, &guards.sealed}) {
      for (const gareum_learn::split::GuardWord& guard : *side)
        vocabulary.push_back(guard.word);
    }
    // Ten letters times two give 20 made-up words, from "zkqkk" to "zkzlk".
    for (char a = 'q'; a <= 'z'; ++a) {
      for (char b = 'k'; b <= 'l'; ++b)
        vocabulary.push_back(std::string("zk") + a + b + "k");
    }
    // A fixed seed makes every run write the same notes. It must not be zero, because shifts and
    // exclusive-ors would then yield zero for ever.
    std::uint64_t seed = 88172645463325252ull;
    auto next = [&seed] {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      return seed;
    };
    fs::create_directories(root_ / "notes");
    for (int d = 0; d < kDocuments; ++d) {
      std::string text;
      for (int line = 0; line < 12; ++line) {
        for (int word = 0; word < 25; ++word)
          text += vocabulary[next() % vocabulary.size()] + (word == 24 ? "\n" : " ");
      }
      fs::path file = root_ / "notes" / ("note-" + std::to_string(d) + ".md");
      std::ofstream(file, std::ios::binary) << text;
      // Goes back d % 30 days and another d seconds: note 31 is one day and 31 seconds old. As d
      // stays below the seconds of a day, no two notes share a time and none lies after kNow.
      std::int64_t when = kNow - (d % 30) * kDay - d;
      timespec times[2] = {{when, 0}, {when, 0}};
      ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    }
  }

  fs::path root_;
  gareum_learn::Paths paths_;
};

// One weekly run; `again` leaves the documents observed by an earlier run, so only the learning is
// timed. Reports the run's own elapsed time and the process's peak resident size, each also as a
// share of its budget.
void weekly_run(benchmark::State& state, bool again) {
  NotesHome home;
  gareum_learn::clock::Meter& meter = gareum_learn::clock::system_meter();
  auto run = [&] {
    gareum_learn::ops::Learner learner(home.paths(), kNow, meter);
    // The budget starts at the clock's reading at this call, so each run gets its full 300 seconds
    // however long the earlier ones took.
    gareum_learn::ops::Budget budget{meter.monotonic_ns(), 300, 536'870'912, &meter};
    return learner.run("weekly", false, budget);
  };
  home.fresh_state();
  // This first run happens before the timing loop and its result is dropped; it only fills the
  // state folder that the timed runs then find.
  if (again)
    run();
  gareum_learn::ops::Value report;
  for (auto _ : state) {
    // Resetting the state is kept out of the measured time. With `again` nothing is reset, so each
    // iteration also finds what the iterations before it left.
    state.PauseTiming();
    if (!again)
      home.fresh_state();
    state.ResumeTiming();
    auto result = run();
    // Returning here also keeps the code after the loop from reading fields of an empty report.
    if (!result) {
      state.SkipWithError(std::string(result.code().text).c_str());
      return;
    }
    // Overwritten each time, so the counters and the label describe the last iteration, not an
    // average of them.
    report = *result;
  }
  // For example, 150,000 ms become 150 s, a time share of 0.5.
  double seconds = report["elapsed_ms"].get<double>() / 1000;
  double mib = report["peak_rss_mib"].get<double>();
  state.counters["run_s"] = seconds;
  state.counters["budget_time_share"] = seconds / kBudgetSeconds;
  state.counters["peak_rss_mib"] = mib;
  state.counters["budget_memory_share"] = mib / kBudgetMib;
  state.counters["generated"] = report["candidates"]["generated"].get<double>();
  state.counters["documents"] = report["files"]["seen"].get<double>();
  // The status has to be in the report, while a missing promotion just leaves the label's second
  // part empty.
  state.SetLabel(report["status"].get<std::string>() + " " + report.value("promotion", std::string()));
}

void BM_WeeklyRunOf2000Documents(benchmark::State& state) {
  weekly_run(state, false);
}
BENCHMARK(BM_WeeklyRunOf2000Documents)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WeeklyRunOf2000ObservedDocuments(benchmark::State& state) {
  weekly_run(state, true);
}
BENCHMARK(BM_WeeklyRunOf2000ObservedDocuments)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
