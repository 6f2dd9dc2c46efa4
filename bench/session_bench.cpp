// Per-key latency of the typing session over long mixed Korean and English key streams.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "detector.h"
#include "hangul.h"
#include "session.h"
#include "unicode.h"

namespace {

using namespace gareum;
using Kind = session::Key::Kind;

// Sentences as a user types them: Korean, English, mixed, with digits and punctuation.
constexpr const char* kText[] = {
    "안녕하세요 오늘 회의는 3시에 시작합니다.",
    "The quick brown fox jumps over the lazy dog.",
    "이번 release 에서는 login 화면의 버그를 고쳤습니다!",
    "내일 아침 9시까지 보고서를 보내 주세요.",
    "Please send the report to the team before Friday.",
    "git commit 하기 전에 test 를 꼭 돌려 보세요.",
    "점심은 김치찌개와 된장국 중에서 고르면 돼요.",
    "I think we should meet at the cafe near the station.",
    "그 영화 정말 재미있었어요 ㅋㅋ 다음에 또 봐요",
    "서울에서 부산까지 KTX 로 2시간 반 정도 걸립니다.",
};

// Words of 40 to 60 keys: identifiers, paths and addresses, long English and Korean compounds.
constexpr const char* kLongWords[] = {
    "getHTTPResponseFromServerWithRetryAndTimeout 을 호출합니다",
    "max_connection_retries_before_giving_up_now 값을 바꿨어요",
    "https://github.com/example/repository/pull/12345 를 보세요",
    "/usr/local/share/applications/gareum-settings.desktop 파일",
    "internationalizationcharacterizationsupercalifragilistic word",
    "국민건강보험공단서울지역본부에서는 오늘 쉽니다",
    "대한민국임시정부수립기념관건립추진위원회 회의",
};

// The keys of one text; a wrong letter and its Backspace now and then, an Enter after each sentence.
std::vector<session::Key> keys_of(std::string_view text, int& typo) {
  // A Hangul syllable can give several keys, so the result may hold more entries than the text has
  // characters. An empty text still yields the final Enter.
  std::vector<session::Key> keys;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The call below moves pos past one whole character, so start must be kept to cut out that
    // character's bytes, which may be more than one.
    std::size_t start = pos;
    char32_t c = unicode::next(text, pos);
    if (c == ' ') {
      keys.push_back(session::Key::named(Kind::space));
      continue;
    }
    // ASCII passes through as its single byte; anything else is turned into the keys that type it.
    std::string typed = c < 0x80 ? std::string(text.substr(start, pos - start))
                                 : hangul::to_keys(text.substr(start, pos - start));
    for (char key : typed) {
      // Counts letter keys only, not spaces or Enter, and the increment comes first, so keys 23,
      // 46 and so on are preceded by an x and its Backspace.
      if (++typo % 23 == 0) {
        keys.push_back(session::Key::of('x'));
        keys.push_back(session::Key::named(Kind::backspace));
      }
      keys.push_back(session::Key::of(key));
    }
  }
  keys.push_back(session::Key::named(Kind::enter));
  return keys;
}

template <std::size_t N>
std::vector<session::Key> stream(int repeats, const char* const (&texts)[N]) {
  std::vector<session::Key> keys;
  // Kept outside both loops so that the count runs on from text to text, and a repeated sentence
  // can get its typos in other places.
  int typo = 0;
  for (int r = 0; r < repeats; ++r)
    for (const char* text : texts) {
      std::vector<session::Key> sentence = keys_of(text, typo);
      keys.insert(keys.end(), sentence.begin(), sentence.end());
    }
  return keys;
}

double percentile(std::vector<double>& values, double p) {
  std::size_t index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
  return values[index];
}

// The processor time of the calling thread, which a busy machine's preemptions leave out.
double thread_micros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void run(benchmark::State& state, bool lookback, const std::vector<session::Key>& keys) {
  auto detector = std::make_shared<detector::Detector>(detector::Detector::new_("/Users/user"));
  // One session serves all passes, so what it keeps from earlier keys carries over into later
  // ones.
  session::Session session(detector);
  session.set_lookback(lookback);
  std::vector<double> micros, processor;
  // Room for four passes; beyond that the vectors regrow, but outside the intervals sampled per
  // key.
  micros.reserve(keys.size() * 4);
  processor.reserve(keys.size() * 4);
  for (auto _ : state) {
    for (const session::Key& key : keys) {
      // Read before the wall clock starts and again after it stops, so the processor figure also
      // covers those two clock reads.
      double cpu = thread_micros();
      auto start = std::chrono::steady_clock::now();
      // The cast to unsigned char keeps the second argument from going negative where char is
      // signed.
      session::Response response = session.handle(key, static_cast<unsigned char>(key.character));
      auto end = std::chrono::steady_clock::now();
      processor.push_back(thread_micros() - cpu);
      benchmark::DoNotOptimize(response);
      micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
  }
  // The key count is for one pass, while the figures below pool the samples of all passes.
  state.counters["keys"] = static_cast<double>(keys.size());
  state.counters["p50_us"] = percentile(micros, 0.50);
  state.counters["p99_us"] = percentile(micros, 0.99);
  state.counters["max_us"] = *std::max_element(micros.begin(), micros.end());
  state.counters["cpu_p99_us"] = percentile(processor, 0.99);
  state.counters["cpu_max_us"] = *std::max_element(processor.begin(), processor.end());
}

void BM_SessionKeys(benchmark::State& state) {
  // The stream is built before run starts, so generating keys is not timed.
  run(state, false, stream(20, kText));
}
BENCHMARK(BM_SessionKeys)->Unit(benchmark::kMillisecond);

// Plays the same keys as the benchmark above, so the two differ only in the look-back setting.
void BM_SessionKeysWithLookBack(benchmark::State& state) {
  run(state, true, stream(20, kText));
}
BENCHMARK(BM_SessionKeysWithLookBack)->Unit(benchmark::kMillisecond);

void BM_SessionLongWords(benchmark::State& state) {
  // Five rounds of seven texts give 35 Enters, against 200 in the sentence benchmarks.
  run(state, true, stream(5, kLongWords));
}
BENCHMARK(BM_SessionLongWords)->Unit(benchmark::kMillisecond);

}  // namespace
