// Cost of engine calls through the front end's engine class and the engine boundary, against direct calls
// of the engine object; the difference is the boundary's overhead per call (goal: under 2 µs).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../app/engine/engine.h"
#include "../ffi/src/engine.h"
#include "hangul.h"

namespace {

using namespace gareum;

// Sentences as typed on the 2-set layout: Korean words by their keys, English words as they are.
const std::string& typing_stream() {
  static const std::string stream = [] {
    const char* korean[] = {"안녕하세요 오늘은 날씨가 정말 좋네요 ", "회의 자료는 내일까지 보내 주세요 "};
    const char* english[] = {"please review the pull request ", "the build is green again "};
    std::string keys;
    for (int i = 0; i < 2; ++i)
      keys += hangul::to_keys(korean[i]) + english[i];
    return keys;
  }();
  return stream;
}

class Folder {
 public:
  Folder() {
    char name[] = "/tmp/gareum-boundary-bench-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::string home() const { return path_.string(); }
  std::string store_path() const { return (path_ / "Gareum" / "words.json").string(); }

 private:
  std::filesystem::path path_;
};

// One key of the stream per iteration, through `press(kind, key)`.
template <class Press>
void type_stream(benchmark::State& state, Press&& press) {
  const std::string& stream = typing_stream();
  std::size_t next = 0;
  for (auto _ : state) {
    char c = stream[next];
    next = (next + 1) % stream.size();
    std::string key(1, c);
    benchmark::DoNotOptimize(press(c == ' ' ? KeyKind::space : KeyKind::text, key));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_KeyDirect(benchmark::State& state) {
  Folder folder;
  auto engine = engine::Engine::new_(folder.home(), folder.store_path());
  type_stream(state, [&](KeyKind kind, const std::string& key) { return engine->handle(kind, key, key); });
}
BENCHMARK(BM_KeyDirect);

void BM_KeyThroughEngineClass(benchmark::State& state) {
  Folder folder;
  auto engine = std::make_shared<app::Engine>(folder.home(), folder.store_path());
  type_stream(state, [&](KeyKind kind, const std::string& key) {
    return engine->handle(kind == KeyKind::space ? app::KeyKind::space : app::KeyKind::text, key, key);
  });
}
BENCHMARK(BM_KeyThroughEngineClass);

// The key operation on a paused engine, which passes every key through: three buffers in and one record
// out with almost no engine work, so that the boundary is most of the cost.
void BM_PausedKeyDirect(benchmark::State& state) {
  Folder folder;
  auto engine = engine::Engine::new_(folder.home(), folder.store_path());
  engine->set_paused(true);
  type_stream(state, [&](KeyKind kind, const std::string& key) { return engine->handle(kind, key, key); });
}
BENCHMARK(BM_PausedKeyDirect);

void BM_PausedKeyThroughEngineClass(benchmark::State& state) {
  Folder folder;
  auto engine = std::make_shared<app::Engine>(folder.home(), folder.store_path());
  engine->setPaused(true);
  type_stream(state, [&](KeyKind kind, const std::string& key) {
    return engine->handle(kind == KeyKind::space ? app::KeyKind::space : app::KeyKind::text, key, key);
  });
}
BENCHMARK(BM_PausedKeyThroughEngineClass);

// The smallest call, where the boundary is nearly all of the cost.
void BM_ReadDirect(benchmark::State& state) {
  Folder folder;
  auto engine = engine::Engine::new_(folder.home(), folder.store_path());
  for (auto _ : state)
    benchmark::DoNotOptimize(engine->is_composing());
}
BENCHMARK(BM_ReadDirect);

void BM_ReadThroughEngineClass(benchmark::State& state) {
  Folder folder;
  auto engine = std::make_shared<app::Engine>(folder.home(), folder.store_path());
  for (auto _ : state)
    benchmark::DoNotOptimize(engine->isComposing());
}
BENCHMARK(BM_ReadThroughEngineClass);

}  // namespace
