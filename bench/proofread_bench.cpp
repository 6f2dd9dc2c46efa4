// Proofreading on the shipped dictionary: the first check of a process and checks of a
// 1,000-character Korean text with 0, 5 and 20 unknown words.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checker.h"
#include "hunspell_lexicon.h"
#include "text.h"

namespace {

using gareum_proofread::Checker;
using gareum_proofread::ProofreadingRequest;
using gareum_proofread::native::HunspellLexicon;

// text_with goes round this list until its text is long enough; the words with a full stop end the
// sentences.
const char* const kWords[] = {"오늘은",          "날씨가",   "맑고",        "따뜻해서",
                              "친구와",          "함께",     "공원에",      "산책을",
                              "갔습니다.",       "우리는",   "나무",        "아래에서",
                              "이야기를",        "나누었고", "아이들은",    "잔디밭에서",
                              "뛰어놀았습니다.", "저녁에는", "집으로",      "돌아와",
                              "맛있는",          "음식을",   "먹었습니다.", "내일은",
                              "도서관에서",      "책을",     "읽을",        "계획입니다.",
                              "학교에",          "가는",     "길은",        "언제나",
                              "즐겁습니다."};

// text_with takes the first `unknown` entries without a bounds check, so its argument must not
// exceed the 20 words here.
const char* const kUnknown[] = {"학꾜에", "갑벼운",     "컴퓨타",   "사랑햬요", "먹었습니닼",
                                "도서곽", "공웜에",     "친꾸와",   "이야기룰", "음싣을",
                                "나무앋", "즐겁씁니다", "아이듵은", "저녀게는", "돌아왓",
                                "맛잇는", "산책욜",     "날씨까",   "따뜻햬서", "계회깁니다"};

// Ends the process when the dictionary can't be loaded, so callers get a usable lexicon and need
// no check of their own.
std::unique_ptr<HunspellLexicon> load() {
  auto lexicon = HunspellLexicon::load_pinned(GAREUM_PROOFREAD_DICTIONARY);
  if (!lexicon) {
    std::fprintf(stderr, "dictionary: %s\n", lexicon.error().code.c_str());
    std::abort();
  }
  return std::move(lexicon.value());
}

// About 1,000 characters of ordinary sentences; `unknown` of the first 120 words are replaced by
// misspellings, all within the words the checker looks up.
std::string text_with(int unknown) {
  std::vector<std::string> words;
  std::size_t characters = 0;
  // Counts one more character per word for the space after it. The joined text has no space at its
  // end and so comes out one shorter than the count.
  for (std::size_t i = 0; characters < 1000; ++i) {
    words.emplace_back(kWords[i % std::size(kWords)]);
    characters += gareum_proofread::text::characters(words.back()) + 1;
  }
  // Spreads the misspellings evenly: 5 of them land on words 1, 25, 49, 73 and 97, and 20 on every
  // sixth word from 1 to 115. With 0 the body does not run, so nothing is divided by zero.
  for (int i = 0; i < unknown; ++i)
    words[static_cast<std::size_t>(i) * 120 / static_cast<std::size_t>(unknown) + 1] = kUnknown[i];
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : " ") + word;
  return text;
}

ProofreadingRequest request(std::string text) {
  return {"bench", "doc", "1", std::move(text), {}};
}

void BM_FirstCheck(benchmark::State& state) {
  for (auto _ : state) {
    // Building the checker, dictionary included, is part of the measured time, so no iteration
    // reuses the checker of the one before.
    Checker checker(load(), true);
    auto report = checker.check(request("안녕하세요. 오늘은 날씨가 맑고 학꾜에 갑니다."));
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_FirstCheck)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

Checker& shared_checker() {
  // Built on the first call and then shared by all argument sets of BM_Check, which fetches it
  // before its loop, so loading the dictionary is not timed there.
  static Checker checker(load(), true);
  return checker;
}

// Arguments: unknown words; suggestion budget in milliseconds (0: none, as in one-shot mode).
void BM_Check(benchmark::State& state) {
  Checker& checker = shared_checker();
  ProofreadingRequest req = request(text_with(static_cast<int>(state.range(0))));
  std::size_t diagnostics = 0;
  std::size_t withheld = 0;
  for (auto _ : state) {
    // The deadline is a point in time, so it is set anew in each iteration; one set before the
    // loop would leave later checks less time or none. A budget of 0 leaves it empty.
    std::optional<Checker::Clock::time_point> deadline;
    if (state.range(1) > 0)
      deadline = Checker::Clock::now() + std::chrono::milliseconds(state.range(1));
    auto report = checker.check(req, deadline);
    diagnostics = report.value().diagnostics.size();
    // Starts again from zero, so that the counter gives the withheld suggestions of one check and
    // not the sum over the iterations.
    withheld = 0;
    for (const auto& skip : report.value().skipped)
      withheld += skip.reason == "suggestion_limit" ? 1 : 0;
  }
  state.counters["characters"] = static_cast<double>(gareum_proofread::text::characters(req.text));
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
  state.counters["without_suggestions"] = static_cast<double>(withheld);
}
// Each pair is the number of unknown words and the budget: the last two differ only in the 1,500
// ms limit, which shows its effect on the same text.
BENCHMARK(BM_Check)
    ->Args({0, 0})
    ->Args({5, 0})
    ->Args({20, 0})
    ->Args({20, 1500})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
