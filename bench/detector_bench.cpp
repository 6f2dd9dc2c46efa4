// Speed of the detector on realistic typing: the streaming decision per key, the whole word at its end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "detector.h"
#include "hangul.h"
#include "prefs.h"

namespace {

using namespace gareum;
using Clock = std::chrono::steady_clock;

// Korean sentences (typed as 2-set keys), English prose, identifiers, paths and numbers with units.
const char* kKorean[] = {
    "안녕하세요. 오늘 오후 세 시에 회의실에서 프로젝트 진행 상황을 공유하겠습니다.",
    "어제 보내주신 자료는 잘 받았습니다. 검토한 뒤에 다시 연락드릴게요!",
    "이번 주말에는 가족들과 함께 부산에 다녀올 계획이에요. 날씨가 좋았으면 좋겠네요.",
    "데이터베이스 설정을 변경하면 서버를 다시 시작해야 합니다. 확인 부탁드립니다.",
    "ㅋㅋㅋ 그거 진짜 웃기다 ㅠㅠ 내일 점심 같이 먹을래?",
    "오빠가 사준 책을 읽었는데 생각보다 훨씬 재미있었어요.",
};
const char* kOther[] = {
    "The quick brown fox jumps over the lazy dog while the keyboard layout stays the same.",
    "Please review the pull request before Friday, and let me know if the tests still fail.",
    "getHTTPResponse parseJsonConfig user_id max_retries handleKeyDown isEnabled",
    "/usr/local/bin/cmake ~/Documents/report.txt C:\\Users\\guest\\notes.md https://example.com/a?b=c",
    "10kg 3.5GB 25% 120ms 1,200원 3rodnjf 2024(dnjf) 50%dms 7tl 100px",
    "git에 push했고 json파일을 열어보니 README.md는 비어 있었다 Report.TXTdms",
};

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos)
      end = text.size();
    if (end > start)
      out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Every word as the keys that type it.
const std::vector<std::string>& corpus() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (const char* line : kKorean)
      for (std::string& word : words(hangul::to_keys(line)))
        out.push_back(std::move(word));
    for (const char* line : kOther)
      for (std::string& word : words(hangul::to_keys(line)))
        out.push_back(std::move(word));
    return out;
  }();
  return all;
}

const detector::Detector& shared_detector() {
  static const detector::Detector d = [] {
    detector::Detector built = detector::Detector::new_("/Users/guest");
    // Build every lazy table before timing.
    built.key_model();
    built.decide_streaming("gksrmf", "gksrmf", "", detector::Hint::none, {}, detector::Hint::none);
    return built;
  }();
  return d;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty())
    return 0.0;
  std::size_t at =
      std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

double micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Types the corpus key by key as the composition would: the streaming decision at every key, with
// the last reading as hysteresis, then the whole-word decision at the boundary. Every round types the
// same keys, so each key's median over the rounds leaves out most of what a busy machine adds to a
// single key: `key_median_p99_us` is the p99 of those medians.
void BM_TypeCorpus(benchmark::State& state) {
  const detector::Detector& d = shared_detector();
  std::vector<double> keys, boundaries, word_totals;
  std::vector<std::vector<double>> by_key;
  std::string worst_word;
  double worst_total = 0.0;
  for (auto _ : state) {
    detector::Hint hint = detector::Hint::none;
    std::string context;
    std::size_t typed = 0;
    for (const std::string& word : corpus()) {
      detector::LineRecord line{.after_text = false, .language = hint};
      detector::Hint last = detector::Hint::none;
      double total = 0.0;
      for (std::size_t k = 1; k <= word.size(); ++k) {
        std::string_view prefix(word.data(), k);
        auto start = Clock::now();
        detector::Decision shown = d.decide_streaming(prefix, prefix, context, hint, line, last);
        double spent = micros(Clock::now() - start);
        keys.push_back(spent);
        if (by_key.size() <= typed)
          by_key.emplace_back();
        by_key[typed++].push_back(spent);
        total += spent;
        last = shown.korean ? detector::Hint::korean : detector::Hint::english;
        benchmark::DoNotOptimize(shown);
      }
      auto start = Clock::now();
      detector::Decision final_decision = d.decide_with(word, word, context, hint);
      double spent = micros(Clock::now() - start);
      boundaries.push_back(spent);
      total += spent;
      word_totals.push_back(total);
      if (total > worst_total) {
        worst_total = total;
        worst_word = word;
      }
      hint = detector::hint_of(detector::language_of(final_decision.text));
      context = prefs::context_key(final_decision.text);
    }
  }
  std::vector<double> medians;
  for (const std::vector<double>& times : by_key)
    medians.push_back(percentile(times, 0.50));
  state.counters["key_p50_us"] = percentile(keys, 0.50);
  state.counters["key_p99_us"] = percentile(keys, 0.99);
  state.counters["key_max_us"] = percentile(keys, 1.0);
  state.counters["key_median_p99_us"] = percentile(medians, 0.99);
  state.counters["word_end_p50_us"] = percentile(boundaries, 0.50);
  state.counters["word_end_max_us"] = percentile(boundaries, 1.0);
  state.counters["word_all_keys_max_us"] = worst_total;
  state.SetLabel("worst word: " + worst_word);
}
BENCHMARK(BM_TypeCorpus)->Unit(benchmark::kMillisecond)->Iterations(20);

// Words of 40 to 60 keys typed key by key: identifiers, paths and addresses, long English and Korean
// compounds. The streaming decision at every key, as the composition asks for it.
const std::vector<std::string>& long_words() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out = {
        "getHTTPResponseFromServerWithRetryAndTimeout",
        "max_connection_retries_before_giving_up_now",
        "https://github.com/example/repository/pull/12345",
        "/usr/local/share/applications/gareum-settings.desktop",
        "internationalizationcharacterizationsupercalifragilistic",
        "GitHubdpPushgkrhREADME.mdfmfdjqepdlxmgoTtmqslek",
        hangul::to_keys("국민건강보험공단서울지역본부에서는"),
        hangul::to_keys("대한민국임시정부수립기념관건립추진위원회"),
        hangul::to_keys("안녕하세요오늘도정말좋은하루보내세요"),
    };
    for (const std::string& word : out)
      if (word.size() < 40 || word.size() > 60)
        throw std::logic_error("long word of " + std::to_string(word.size()) + " keys: " + word);
    return out;
  }();
  return all;
}

// The processor time of the calling thread, which a busy machine's preemptions leave out.
double thread_micros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void BM_TypeLongWords(benchmark::State& state) {
  const detector::Detector& d = shared_detector();
  std::vector<double> keys, processor;
  for (auto _ : state) {
    for (const std::string& word : long_words()) {
      detector::LineRecord line{.language = detector::Hint::korean};
      detector::Hint last = detector::Hint::none;
      for (std::size_t k = 1; k <= word.size(); ++k) {
        std::string_view prefix(word.data(), k);
        double cpu = thread_micros();
        auto start = Clock::now();
        detector::Decision shown = d.decide_streaming(prefix, prefix, "", detector::Hint::korean, line, last);
        keys.push_back(micros(Clock::now() - start));
        processor.push_back(thread_micros() - cpu);
        last = shown.korean ? detector::Hint::korean : detector::Hint::english;
        benchmark::DoNotOptimize(shown);
      }
    }
  }
  state.counters["key_p50_us"] = percentile(keys, 0.50);
  state.counters["key_p99_us"] = percentile(keys, 0.99);
  state.counters["key_max_us"] = percentile(keys, 1.0);
  state.counters["key_cpu_p99_us"] = percentile(processor, 0.99);
  state.counters["key_cpu_max_us"] = percentile(processor, 1.0);
}
BENCHMARK(BM_TypeLongWords)->Unit(benchmark::kMillisecond)->Iterations(20);

// The longest words the composition allows: 128 keys of Korean, of English and of mixed case.
void BM_LongWord(benchmark::State& state) {
  const detector::Detector& d = shared_detector();
  static const std::string kinds[] = {
      hangul::to_keys("가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다라마바사아자차카타파하가"
                      "나다라마바사아자"
                      "차카타파하가나다라마바사아자차카타파하"),
      std::string(128, 'a'),
      [] {
        std::string mixed;
        while (mixed.size() < 128)
          mixed += "GitHubdpPush";
        return mixed.substr(0, 128);
      }(),
  };
  const std::string& word = kinds[state.range(0)];
  std::string keys = word.substr(0, std::min<std::size_t>(word.size(), 128));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        d.decide_streaming(keys, keys, "", detector::Hint::none, {}, detector::Hint::korean));
    benchmark::DoNotOptimize(d.decide_with(keys, keys, "", detector::Hint::none));
  }
}
BENCHMARK(BM_LongWord)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A mixed word of 64 keys, the longest that the cost-based split accepts.
void BM_MixedWordSplit(benchmark::State& state) {
  const detector::Detector& d = shared_detector();
  std::u16string word;
  while (word.size() < 64)
    word += u"reportdmfgksrmfhelloTkrhk";
  word.resize(64);
  for (auto _ : state)
    benchmark::DoNotOptimize(d.mixed_word(word, word));
}
BENCHMARK(BM_MixedWordSplit)->Unit(benchmark::kMicrosecond);

}  // namespace
