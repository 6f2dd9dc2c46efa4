// Cost of the engine's key operation per key over mixed Korean and English typing, and of save.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "detector.h"
#include "engine.h"
#include "hangul.h"
#include "prefs.h"
#include "session.h"
#include "store.h"

namespace {

using namespace gareum;

// Sentences as typed on the 2-set layout: Korean words by their keys, English words as they are.
std::string typing_stream() {
  // Each sentence ends in a space, so when they are joined the last word of one never runs into
  // the first word of the next.
  const char* korean[] = {"안녕하세요 오늘은 날씨가 정말 좋네요 ", "회의 자료는 내일까지 보내 주세요 ",
                          "저는 한국어와 영어를 같이 씁니다 ", "점심은 김치찌개를 먹었어요 "};
  const char* english[] = {"please review the pull request ", "the build is green again ",
                           "meeting at three with the design team ", "I will send the notes tomorrow "};
  std::string stream;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 4; ++i) {
      stream += hangul::to_keys(korean[i]);
      // Shifting the index by the round gives each Korean sentence a different English successor
      // in each of the four rounds: with i = 3 the successor is english[3] in round 0, then
      // english[0] in round 1. The stream thus holds all 16 pairs once, and a change of language
      // at both ends of every sentence.
      stream += english[(i + round) % 4];
    }
  }
  return stream;
}

class Folder {
 public:
  Folder() {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char name[] = "/tmp/gareum-engine-bench-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path store_path() const { return path_ / "words.json"; }

 private:
  std::filesystem::path path_;
};

// Runs `key` once per character of the stream and reports the per-key percentiles in microseconds.
template <class Key>
void time_keys(benchmark::State& state, const std::string& stream, Key&& key) {
  std::vector<double> samples;
  // Room for 64 passes over the stream. The append happens after the second clock reading, so
  // growth of the vector stays out of the samples, though not out of the benchmark's own time.
  samples.reserve(stream.size() * 64);
  for (auto _ : state) {
    for (char c : stream) {
      // A sample covers the whole callback, including the one-character string it builds. The
      // engine or session behind it is not reset between passes, so later passes run on the state
      // left by earlier ones.
      auto start = std::chrono::steady_clock::now();
      key(c);
      auto end = std::chrono::steady_clock::now();
      samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
  }
  std::sort(samples.begin(), samples.end());
  auto at = [&samples](double quantile) {
    // Reads the sorted samples by rank without interpolating: with 1,000 samples the 0.99 quantile
    // takes index 990. The upper bound keeps a quantile of 1.0 on the last sample.
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(quantile * samples.size()))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = samples.back();
  state.SetItemsProcessed(static_cast<std::int64_t>(samples.size()));
}

void BM_EngineKey(benchmark::State& state) {
  // Declared before the engine so that it is destroyed after it: the directory must outlive the
  // object that was given paths inside it.
  Folder folder;
  auto engine = engine::Engine::new_(folder.path().string(), folder.store_path().string());
  engine->set_active_app("com.example.editor");
  std::string stream = typing_stream();
  time_keys(state, stream, [&engine](char c) {
    std::string key(1, c);
    benchmark::DoNotOptimize(c == ' ' ? engine->handle(KeyKind::space, key, key)
                                      : engine->handle(KeyKind::text, key, key));
  });
}
BENCHMARK(BM_EngineKey)->Unit(benchmark::kMillisecond);

// The same stream straight into a session: the difference is the engine's own work.
void BM_SessionKey(benchmark::State& state) {
  Folder folder;
  auto preferences = std::make_shared<prefs::WordPreferences>();
  session::Session session(std::make_shared<detector::Detector>(
      detector::Detector::with_preferences(folder.path().string(), preferences)));
  std::string stream = typing_stream();
  time_keys(state, stream, [&session](char c) {
    std::string key(1, c);
    // The translation from key kind to session key runs inside the timed callback, so it is part
    // of the reported cost along with the session's handling.
    auto [session_key, key_char] = session::translate(c == ' ' ? KeyKind::space : KeyKind::text, key, key);
    benchmark::DoNotOptimize(session.handle(session_key, key_char));
  });
}
BENCHMARK(BM_SessionKey)->Unit(benchmark::kMillisecond);

// 1,024 learned entries, every other one in a context.
std::string learning_file() {
  std::vector<prefs::LearnedWord> words;
  const std::string context = prefs::context_key("앞말");
  for (int n = 0; n < 1024; ++n) {
    std::string raw(12, 'a');
    // Writes n in base 26, lowest digit first, over twelve 'a's, which makes the 1,024 words
    // distinct: n = 27 gives "bbaaaaaaaaaa" and n = 1023 gives "jnbaaaaaaaaa".
    for (int i = 0, v = n; i < 12 && v > 0; ++i, v /= 26)
      raw[i] = static_cast<char>('a' + v % 26);
    words.push_back(prefs::LearnedWord{raw, raw, n % 2 == 0, n + 1, n % 2 ? context : "", 1.0, 0.5});
  }
  return store::serialize(words);
}

void BM_Save1024(benchmark::State& state) {
  Folder folder;
  {
    // The inner scope closes the stream, and so flushes the file, before the engine is created on
    // that path.
    std::ofstream out(folder.store_path());
    out << learning_file();
  }
  auto engine = engine::Engine::new_(folder.path().string(), folder.store_path().string());
  // A wrong count would mean timing saves of a smaller store. Reporting the error here, ahead of
  // the loop, makes the loop run no iterations.
  if (engine->learned_count() != 1024)
    state.SkipWithError("learning file not read");
  bool enabled = true;
  for (auto _ : state) {
    // Flipping the value guarantees that the setter receives a different one on every pass; a
    // constant would leave nothing new to save after the first.
    enabled = !enabled;
    engine->set_learning_enabled(enabled);  // moves the version, so every save writes
    if (!engine->save().empty())
      state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_Save1024)->Unit(benchmark::kMillisecond);

// A save with nothing changed: two comparisons, no file touched.
void BM_SaveUnchanged(benchmark::State& state) {
  Folder folder;
  auto engine = engine::Engine::new_(folder.path().string(), folder.store_path().string());
  for (auto _ : state)
    benchmark::DoNotOptimize(engine->save());
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
