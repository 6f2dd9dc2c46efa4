// Completion latency of the personal-expressions tool against a full store of 512 phrases.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "complete.h"
#include "library.h"
#include "protocol.h"
#include "text.h"

namespace {

using namespace gareum_assist;

constexpr std::uint64_t kToday = 20000;

// 512 phrases, half Korean and half English, 3 to 8 words each, some used recently.
std::vector<Entry> full_store() {
  static const char* const kKorean[] = {"감사",   "합니다", "안녕", "하세요",   "오늘", "회의",
                                        "자료",   "확인",   "부탁", "드립니다", "좋은", "하루",
                                        "되세요", "메일",   "보내", "주세요"};
  static const char* const kEnglish[] = {"thank", "you",      "for",  "the",     "meeting", "please",
                                         "find",  "attached", "best", "regards", "see",     "soon",
                                         "let",   "me",       "know", "today"};
  std::vector<Entry> entries;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  while (entries.size() < kMaxEntries) {
    bool korean = entries.size() % 2 == 0;
    std::string text;
    for (std::uint32_t words = 3 + next() % 6; words > 0; --words) {
      if (!text.empty())
        text += ' ';
      text += korean ? kKorean[next() % 16] : kEnglish[next() % 16];
    }
    text += " " + std::to_string(entries.size());  // keeps every phrase distinct
    auto phrase = normalize(text);
    std::uint32_t copies = next() % 4 == 0 ? next() % 50 : 0;
    entries.push_back(Entry{phrase_id(*phrase), *phrase, copies, copies ? kToday - next() % 90 : 0});
  }
  return entries;
}

std::string typed_before(std::string_view ending) {
  std::string text;
  while (text.size() < 600)
    text += "오늘 회의 자료를 확인했고 다음 일정도 정리해 두었습니다. ";
  return text + std::string(ending);
}

void measure(benchmark::State& state, const std::vector<Entry>& entries, const std::string& typed) {
  for (auto _ : state) {
    Completions found = complete(entries, typed, kToday);
    benchmark::DoNotOptimize(found);
  }
}

void run(benchmark::State& state, std::string_view ending) {
  measure(state, full_store(), typed_before(ending));
}

// The end of the text starts several phrases.
void BM_CompleteMatching(benchmark::State& state) {
  run(state, " 감사 합");
}
BENCHMARK(BM_CompleteMatching)->Unit(benchmark::kMicrosecond);

void BM_CompleteEnglishMatching(benchmark::State& state) {
  run(state, " thank y");
}
BENCHMARK(BM_CompleteEnglishMatching)->Unit(benchmark::kMicrosecond);

// Nothing matches: every phrase also goes through the case-folded comparison.
void BM_CompleteNothing(benchmark::State& state) {
  run(state, " zq");
}
BENCHMARK(BM_CompleteNothing)->Unit(benchmark::kMicrosecond);

// The worst case: 512 phrases of 256 characters that all repeat the character the typed text ends
// with, so that every cut of every phrase matches the typed bytes and only the word rule refuses it.
void run_repeated(benchmark::State& state, const std::string& character) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < kMaxEntries; ++i) {
    std::string text;
    for (std::size_t n = 0; n < kMaxPhraseChars - 4; ++n)
      text += character;
    std::string number = std::to_string(1000 + i);
    text += number;  // four digits keep every phrase distinct
    entries.push_back(Entry{phrase_id(text), text, 0, 0});
  }
  std::string typed;
  for (std::size_t n = 0; n < 300; ++n)
    typed += character;
  measure(state, entries, typed);
}

void BM_CompleteLongRepeatedPhrases(benchmark::State& state) {
  run_repeated(state, "a");
}
BENCHMARK(BM_CompleteLongRepeatedPhrases)->Unit(benchmark::kMicrosecond);

void BM_CompleteLongRepeatedHangulPhrases(benchmark::State& state) {
  run_repeated(state, "가");
}
BENCHMARK(BM_CompleteLongRepeatedHangulPhrases)->Unit(benchmark::kMicrosecond);

// One whole request line: decoding, matching and the reply line.
void BM_CompleteRequestLine(benchmark::State& state) {
  std::vector<Entry> entries = full_store();
  std::string line = R"({"schema_version":1,"request_id":"17","command":"complete","text":")" +
                     typed_before(" see so") + "\"}\n";
  for (auto _ : state) {
    auto request = parse_request(line);
    Completions found = complete(entries, *request->text, kToday);
    AssistReply reply;
    reply.request_id = request->request_id;
    reply.ok = true;
    reply.completions = std::move(found.completions);
    reply.normalized_only = found.normalized_only;
    benchmark::DoNotOptimize(write_reply(reply));
  }
}
BENCHMARK(BM_CompleteRequestLine)->Unit(benchmark::kMicrosecond);

}  // namespace
