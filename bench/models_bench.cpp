// Speed and memory of the language models: cold build of every table, score and margin per word.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "context.h"
#include "detector_lexicon.h"
#include "resources.h"
#include "scorer.h"

GAREUM_EMBEDDED(ko_syllable_lm_txt_gz)
GAREUM_EMBEDDED(en_letter_bigrams_txt)
GAREUM_EMBEDDED(context_keys_tsv_gz)

namespace {

using namespace gareum;

double resident_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:"))
      return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

// Builds the scorer models, the context key model and the lexicon from their embedded bytes.
void BM_ColdBuildAllTables(benchmark::State& state) {
  double grown = 0.0;
  for (auto _ : state) {
    double before = resident_mb();
    auto model = scorer::LanguageModel::parse(resources::gunzip(embedded_ko_syllable_lm_txt_gz()),
                                              embedded_en_letter_bigrams_txt());
    auto keys = context::KeyboardModel::parse(resources::gunzip(embedded_context_keys_tsv_gz()));
    auto lexicon = detector::Shared::build();
    grown = std::max(grown, resident_mb() - before);
    benchmark::DoNotOptimize(model);
    benchmark::DoNotOptimize(keys);
    benchmark::DoNotOptimize(lexicon);
  }
  state.counters["resident_MB"] = grown;
}
BENCHMARK(BM_ColdBuildAllTables)->Unit(benchmark::kMillisecond)->Iterations(5);

// Five-syllable words as 2-set keys: 안녕하세요, 프로젝트의, 감사합니다, 회의실에서, 데이터베이스.
const char* kFiveSyllables[] = {"dkssudgktpdy", "vmfhwprxmdml", "rkatkgkqslek", "ghldmltlfdptj",
                                "epdlxjqpdltm"};

void BM_ScoreFiveSyllableWord(benchmark::State& state) {
  scorer::LanguageScorer scorer;
  std::size_t i = 0;
  for (auto _ : state) {
    const char* keys = kFiveSyllables[i++ % 5];
    benchmark::DoNotOptimize(scorer.score(keys, keys, 2));
  }
}
BENCHMARK(BM_ScoreFiveSyllableWord);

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
