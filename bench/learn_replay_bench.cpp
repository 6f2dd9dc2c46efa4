// Cost per word of the learning tool's replay (a word's keys typed into a fresh typing session and
// ended with Space) over the 2,000 built-in guard words, with an empty memory and with a memory of
// 2,000 dictionary words and 400 list entries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "replay.h"
#include "split.h"

namespace {

std::vector<std::string> guard_keys() {
  const gareum_learn::split::Guards& guards = gareum_learn::split::guards();
  std::vector<std::string> keys;
  for (const auto* side : {&guards.development, &guards.sealed}) {
    for (const gareum_learn::split::GuardWord& guard : *side)
      keys.push_back(guard.keys);
  }
  return keys;
}

// A dictionary and lists of made-up words, as a user who has kept a good many would have.
gareum_learn::replay::Memory large_memory() {
  gareum_learn::replay::Memory memory;
  for (int i = 0; i < 1000; ++i) {
    std::string word = "zq" + std::to_string(i);
    memory.dictionary += "keep\t" + word + "x\nconvert\t" + word + "y\n";
    if (i < 200) {
      memory.keep += word + "k\n";
      memory.convert += word + "c\n";
    }
  }
  return memory;
}

// Each iteration builds an engine and decides every guard word once, as a run decides the distinct
// words of its documents, in the order of the list or, as generation and validation go through
// their words, in byte order; the counter is the time per word.
void decide(benchmark::State& state, const gareum_learn::replay::Memory& memory, bool sorted) {
  std::vector<std::string> keys = guard_keys();
  if (sorted)
    std::sort(keys.begin(), keys.end());
  for (auto _ : state) {
    auto engine = gareum_learn::replay::Engine::new_(memory, std::nullopt);
    if (!engine) {
      state.SkipWithError("no engine");
      return;
    }
    for (const std::string& word : keys)
      benchmark::DoNotOptimize(engine->decide(word));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
  state.counters["per_word_us"] =
      benchmark::Counter(static_cast<double>(state.iterations() * keys.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReplayDecisionEmptyMemory(benchmark::State& state) {
  decide(state, gareum_learn::replay::Memory(), false);
}
BENCHMARK(BM_ReplayDecisionEmptyMemory)->Unit(benchmark::kMillisecond);

void BM_ReplayDecisionEmptyMemorySorted(benchmark::State& state) {
  decide(state, gareum_learn::replay::Memory(), true);
}
BENCHMARK(BM_ReplayDecisionEmptyMemorySorted)->Unit(benchmark::kMillisecond);

void BM_ReplayDecisionLargeMemory(benchmark::State& state) {
  decide(state, large_memory(), false);
}
BENCHMARK(BM_ReplayDecisionLargeMemory)->Unit(benchmark::kMillisecond);

}  // namespace
