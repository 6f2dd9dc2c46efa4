// Cost of the correction services on one committed text of 256 characters.
#include <benchmark/benchmark.h>

#include <string>

#include "autocorrect.h"
#include "spacing.h"
#include "unicode.h"
#include "usage.h"

namespace {

using namespace gareum;

// Everyday Korean with a few errors of each kind and some English, cut to 256 characters.
std::string text_of_256() {
  const std::string piece =
      "오늘은 몇일이야? 그건 정말 안되. 할수있다고 말했지만 teh plan was 됬어. 저희 나라에서는 "
      "케익을 먹을것같다. 가던지 말던지 마음대로 해. 비률이 과반수 이상이 찬성했다. 손가락으로 달을 "
      "가르켰다. 좋은 하루 되세요. ";
  std::u32string chars;
  while (chars.size() < 256)
    chars += unicode::to_utf32(piece);
  chars.resize(256);
  return unicode::from_utf32(chars);
}

void BM_AutocorrectTableCorrect(benchmark::State& state) {
  const auto& table = *autocorrect::builtin();
  std::string text = text_of_256();
  autocorrect::Groups groups;
  for (auto _ : state)
    benchmark::DoNotOptimize(table.correct(text, groups));
}
BENCHMARK(BM_AutocorrectTableCorrect);

void BM_SpacingCorrect(benchmark::State& state) {
  std::string text = text_of_256();
  for (auto _ : state)
    benchmark::DoNotOptimize(spacing::correct(text));
}
BENCHMARK(BM_SpacingCorrect);

void BM_UsageCheck(benchmark::State& state) {
  usage::rules();
  std::string text = text_of_256();
  for (auto _ : state)
    benchmark::DoNotOptimize(usage::check(text));
}
BENCHMARK(BM_UsageCheck);

}  // namespace
