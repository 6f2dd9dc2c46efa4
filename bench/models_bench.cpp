// Speed and memory of the language models: cold build of every table in a fresh process, score and margin per
// word.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>

#include "context.h"
#include "detector.h"
#include "detector_lexicon.h"
#include "resources.h"
#include "scorer.h"

GAREUM_EMBEDDED(ko_syllable_lm_txt_gz)
GAREUM_EMBEDDED(en_letter_bigrams_txt)
GAREUM_EMBEDDED(context_keys_tsv_gz)

namespace {

using namespace gareum;

double status_mb(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field))
      return std::stod(line.substr(field.size())) / 1024.0;
  return 0.0;
}

// Builds the scorer models, the context key model and the lexicon from their embedded bytes in a
// fresh child process each time, so that every iteration is a cold build; the child reports its
// build time, the resident memory the built tables hold and how much its peak grew while building.
void BM_ColdBuildAllTables(benchmark::State& state) {
  struct Report {
    double seconds;
    double resident_mb;
    double peak_mb;
  };
  double resident = 0.0, peak = 0.0;
  for (auto _ : state) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    pid_t child = fork();
    if (child == 0) {
      close(pipe_ends[0]);
      double before = status_mb("VmRSS:"), peak_before = status_mb("VmHWM:");
      auto start = std::chrono::steady_clock::now();
      auto model = scorer::LanguageModel::parse(resources::gunzip(embedded_ko_syllable_lm_txt_gz()),
                                                embedded_en_letter_bigrams_txt());
      auto keys = context::KeyboardModel::parse(resources::gunzip(embedded_context_keys_tsv_gz()));
      auto lexicon = detector::Shared::build();
      benchmark::DoNotOptimize(model);
      benchmark::DoNotOptimize(keys);
      benchmark::DoNotOptimize(lexicon);
      Report report{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    status_mb("VmRSS:") - before, status_mb("VmHWM:") - peak_before};
      ssize_t written = write(pipe_ends[1], &report, sizeof report);
      _exit(written == sizeof report ? 0 : 1);
    }
    close(pipe_ends[1]);
    Report report{};
    ssize_t got = read(pipe_ends[0], &report, sizeof report);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (child < 0 || got != sizeof report || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the building child failed");
      return;
    }
    state.SetIterationTime(report.seconds);
    resident = std::max(resident, report.resident_mb);
    peak = std::max(peak, report.peak_mb);
  }
  state.counters["resident_MB"] = resident;
  state.counters["peak_growth_MB"] = peak;
}
BENCHMARK(BM_ColdBuildAllTables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The scorer as the detector uses it, with the core English check installed.
const scorer::LanguageScorer& detector_scorer() {
  static const detector::Detector detector = detector::Detector::new_("/Users/guest");
  return detector.scorer();
}

// Five-syllable words as 2-set keys: 안녕하세요, 프로젝트의, 감사합니다, 회의실에서, 데이터베이스,
// 대한민국의, 컴퓨터에서, 사랑합니다, 이번주말에. More words than the scorer remembers per thread, so
// that every score is computed, as for a word met the first time.
const char* kFiveSyllables[] = {"dkssudgktpdy",  "vmfhwprxmdml", "rkatkgkqslek",
                                "ghldmltlfdptj", "epdlxjqpdltm", "eogksalsrnrdml",
                                "zjavbxjdptj",   "tkfkdgkqslek", "dlqjswnakfdp"};

// Scores the words in turn with the detector's scorer.
template <std::size_t N>
void score_words(benchmark::State& state, const char* const (&words)[N]) {
  const scorer::LanguageScorer& scorer = detector_scorer();
  std::size_t i = 0;
  for (auto _ : state) {
    const char* word = words[i++ % N];
    benchmark::DoNotOptimize(scorer.score(word, word, 2));
  }
}

void BM_ScoreFiveSyllableWord(benchmark::State& state) {
  score_words(state, kFiveSyllables);
}
BENCHMARK(BM_ScoreFiveSyllableWord);

// English words, where the English check finds the word first.
const char* kEnglishWords[] = {"settings", "keyboard", "report",   "window",  "meeting",
                               "message",  "schedule", "database", "computer"};

void BM_ScoreEnglishWord(benchmark::State& state) {
  score_words(state, kEnglishWords);
}
BENCHMARK(BM_ScoreEnglishWord);

const char* kWords[] = {"dkssudgktpdy", "settings", "gksrmf", "window",
                        "rkatkgkqslek", "keyboard", "ghldml", "report"};

void BM_MarginPerWord(benchmark::State& state) {
  const context::KeyboardModel& model = context::KeyboardModel::shared();
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(model.margin(kWords[i++ % 8], true));
}
BENCHMARK(BM_MarginPerWord);

}  // namespace
