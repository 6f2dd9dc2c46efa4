// Cost of reading one document of the largest admitted size for words (1 MiB of mixed notes).
#include <benchmark/benchmark.h>

#include <string>

#include "text.h"

namespace {

std::string document() {
  const std::string lines[] = {
      "오늘 회의에서 새로운 계획을 논의했습니다 meeting notes follow\n",
      "- 다음 주까지 자료를 확인하고 review the draft carefully\n",
      "`inline code` stays out, “quoted words”, and (parenthesised) ones count\n",
      "# heading lines are skipped\n",
      "    indented code is skipped too\n",
  };
  std::string text;
  for (std::size_t i = 0; text.size() < 1'048'576 - 200; ++i)
    text += lines[i % 5];
  return text;
}

void BM_WordsOfOneMebibyte(benchmark::State& state) {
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

}  // namespace
