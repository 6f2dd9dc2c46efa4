// Cost of 2-set composition per key, and of key forms and flip per character.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "hangul.h"
#include "unicode.h"

namespace {

using namespace gareum;

// A long run of random syllables separated by spaces, as typed text.
std::string korean_text(std::size_t syllables) {
  // The fixed seed makes the sample repeatable from run to run with the same standard library, so
  // timings can be compared.
  std::mt19937 random(42);
  std::uniform_int_distribution<char32_t> syllable(hangul::kSyllableFirst, hangul::kSyllableLast);
  std::uniform_int_distribution<int> word(1, 5);
  std::string text;
  // Only the inner loop advances n, and it also stops at the limit, so the text holds exactly the
  // requested number of syllables and its last word may be cut short. The spaces come on top of
  // that number.
  for (std::size_t n = 0; n < syllables;) {
    for (int i = word(random); i > 0 && n < syllables; --i, ++n)
      unicode::append(text, syllable(random));
    text.push_back(' ');
  }
  return text;
}

const std::string& text() {
  // Built on the first call and then shared. The benchmarks call this before their timed loops, so
  // generating the text is not measured.
  static const std::string sample = korean_text(20000);
  return sample;
}

void BM_Compose(benchmark::State& state) {
  const std::string keys = hangul::to_keys(text());
  for (auto _ : state)
    benchmark::DoNotOptimize(hangul::compose(keys));
  state.SetItemsProcessed(state.iterations() * keys.size());
  // The rate flag multiplies the key count by the iterations and divides by the time; the invert
  // flag turns that into seconds per key. For example, 40,000 keys composed in 400 µs give 1e-8,
  // which the console shows with a nano prefix as 10n.
  state.counters["ns_per_key"] =
      benchmark::Counter(static_cast<double>(keys.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Compose)->Unit(benchmark::kMicrosecond);

// The engine composes one short word at a time: the cost per call, reported per key.
void BM_ComposeWord(benchmark::State& state) {
  // Twelve keys for five syllables, so any fixed cost of a call is spread over only twelve keys,
  // unlike in the long run above.
  const std::string keys = "dkssudgktpdy";  // 안녕하세요
  for (auto _ : state)
    benchmark::DoNotOptimize(hangul::compose(keys));
  state.SetItemsProcessed(state.iterations() * keys.size());
  state.counters["ns_per_key"] =
      benchmark::Counter(static_cast<double>(keys.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ComposeWord);

void BM_ComposeSebeol(benchmark::State& state) {
  // Four characters repeated 20,000 times make 80,000 keys; the space counts as a key in the
  // result.
  std::string typed;
  for (int i = 0; i < 20000; ++i)
    typed += "kfs ";  // 간 간 …
  for (auto _ : state)
    benchmark::DoNotOptimize(hangul::compose_layout(KeyboardKind::sebeolsik390, typed));
  state.SetItemsProcessed(state.iterations() * typed.size());
  state.counters["ns_per_key"] =
      benchmark::Counter(static_cast<double>(typed.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ComposeSebeol)->Unit(benchmark::kMicrosecond);

void per_character(benchmark::State& state, std::string (*operation)(std::string_view)) {
  const std::string& sample = text();
  // Counts code points, since a Hangul syllable takes three bytes in UTF-8 and the byte length
  // would make the cost per character look far too small. Spaces are counted too.
  const std::size_t characters = unicode::to_utf32(sample).size();
  for (auto _ : state)
    benchmark::DoNotOptimize(operation(sample));
  state.SetItemsProcessed(state.iterations() * characters);
  state.counters["ns_per_char"] =
      benchmark::Counter(static_cast<double>(characters),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ToKeys(benchmark::State& state) {
  per_character(state, hangul::to_keys);
}
BENCHMARK(BM_ToKeys)->Unit(benchmark::kMicrosecond);

// Runs on the same sample as the key-form benchmark, so the two ns_per_char values can be compared
// directly.
void BM_Flip(benchmark::State& state) {
  per_character(state, hangul::flip);
}
BENCHMARK(BM_Flip)->Unit(benchmark::kMicrosecond);

}  // namespace
