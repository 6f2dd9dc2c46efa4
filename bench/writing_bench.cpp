// Cost of the edit diff on a 4,000-character Korean text against a rewrite with a tenth of its words
// changed (goal: under 5 ms), and of the edit session made from it.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "../app/writing/edit_diff.h"
#include "../app/writing/edit_session.h"

namespace {

using namespace gareum::app;

// Everyday words, so that characters and spaces repeat as they do in real text.
const std::vector<std::u16string>& words() {
  static const std::vector<std::u16string> list = {
      u"오늘",     u"회의는",     u"내일",   u"오전",  u"자료를",   u"보내",     u"주세요",   u"확인했습니다",
      u"그리고",   u"다음",       u"주에",   u"다시",  u"이야기",   u"해요",     u"정말",     u"고맙습니다",
      u"일정이",   u"바뀌었어요", u"메일로", u"알려",  u"드릴게요", u"프로젝트", u"진행",     u"상황을",
      u"정리해서", u"공유합니다", u"우리",   u"팀은",  u"이번",     u"달까지",   u"마무리할", u"예정입니다",
      u"문서가",   u"조금",       u"길어서", u"나눠서"};
  return list;
}

struct Texts {
  std::u16string original;
  std::u16string rewrite;
};

// About 4,000 characters of words drawn at random, and the same text with every tenth word replaced
// by another word of the list.
const Texts& texts() {
  static const Texts made = [] {
    const std::vector<std::u16string>& list = words();
    std::mt19937 random(20240611);
    Texts both;
    for (std::size_t index = 0; both.original.size() < 4000; ++index) {
      std::size_t word = random() % list.size();
      std::size_t replaced = index % 10 == 5 ? (word + 1 + random() % (list.size() - 1)) % list.size() : word;
      both.original += list[word] + u" ";
      both.rewrite += list[replaced] + u" ";
    }
    return both;
  }();
  return made;
}

void BM_EditDiffHunks(benchmark::State& state) {
  const Texts& both = texts();
  std::size_t hunks = 0;
  for (auto _ : state) {
    std::vector<EditHunk> made = EditDiff::hunks(both.original, both.rewrite);
    hunks = made.size();
    benchmark::DoNotOptimize(made);
  }
  state.counters["hunks"] = static_cast<double>(hunks);
}
BENCHMARK(BM_EditDiffHunks)->Unit(benchmark::kMillisecond);

// The same with 2,000 protected terms, the most the configuration passes, a few of which occur.
void BM_EditDiffHunksWithTerms(benchmark::State& state) {
  const Texts& both = texts();
  std::vector<std::u16string> terms;
  for (int index = 0; index < 1990; ++index)
    terms.push_back(u"term" + std::u16string(1, static_cast<char16_t>(u'A' + index % 26)) +
                    std::u16string(1, static_cast<char16_t>(u'a' + index / 26 % 26)) +
                    std::u16string(1, static_cast<char16_t>(u'0' + index / 676)));
  for (std::size_t index = 0; index < 10; ++index)
    terms.push_back(words()[index]);
  for (auto _ : state)
    benchmark::DoNotOptimize(EditDiff::hunks(both.original, both.rewrite, terms));
}
BENCHMARK(BM_EditDiffHunksWithTerms)->Unit(benchmark::kMillisecond);

void BM_EditSessionCommit(benchmark::State& state) {
  const Texts& both = texts();
  for (auto _ : state) {
    EditSession session(both.original, both.rewrite);
    session.acceptAll(true);
    benchmark::DoNotOptimize(session.commitAccepted());
  }
}
BENCHMARK(BM_EditSessionCommit)->Unit(benchmark::kMillisecond);

}  // namespace
