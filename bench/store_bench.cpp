// Cost of saving and opening the learning file with 1,024 learned entries of long words.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "digest.h"
#include "prefs.h"
#include "store.h"

namespace {

using namespace gareum;

// 1,024 entries of 32-letter words, every other one in a context, with fractional weights.
std::vector<prefs::LearnedWord> full_store() {
  std::vector<prefs::LearnedWord> words;
  const std::string context = digest::sha256_hex("앞말");
  for (int n = 0; n < 1024; ++n) {
    std::string raw(32, 'a');
    for (int i = 0, v = n; i < 32 && v > 0; ++i, v /= 26)
      raw[i] = static_cast<char>('a' + v % 26);
    words.push_back(
        prefs::LearnedWord{raw, raw, n % 2 == 0, n + 1, n % 2 ? context : "", 1.5725 + n * 0.001, 0.85});
  }
  return words;
}

class Folder {
 public:
  Folder() {
    char name[] = "/tmp/gareum-store-bench-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::filesystem::path file() const { return path_ / "words.json"; }

 private:
  std::filesystem::path path_;
};

// A whole save: export, serialise, lock, write, flush to the device, rename.
void BM_Save1024(benchmark::State& state) {
  Folder folder;
  prefs::WordPreferences preferences;
  preferences.restore(full_store());
  store::Store file = store::Store::open(folder.file(), preferences);
  bool enabled = true;
  for (auto _ : state) {
    enabled = !enabled;
    preferences.set_enabled(enabled);  // moves the version, so every flush writes
    if (file.flush(preferences).status != store::Saved::Status::written)
      state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder.file()));
}
BENCHMARK(BM_Save1024)->Unit(benchmark::kMillisecond);

// The part of a save that runs before any I/O: export and serialise.
void BM_Serialize1024(benchmark::State& state) {
  prefs::WordPreferences preferences;
  preferences.restore(full_store());
  for (auto _ : state)
    benchmark::DoNotOptimize(store::serialize(preferences.export_().words));
}
BENCHMARK(BM_Serialize1024)->Unit(benchmark::kMicrosecond);

// Locking, reading, parsing and restoring the same file.
void BM_Open1024(benchmark::State& state) {
  Folder folder;
  {
    prefs::WordPreferences preferences;
    preferences.restore(full_store());
    store::Store file = store::Store::open(folder.file(), preferences);
    preferences.set_enabled(true);
    preferences.set_enabled(false);
    file.flush(preferences);
  }
  for (auto _ : state) {
    prefs::WordPreferences preferences;
    store::Store file = store::Store::open(folder.file(), preferences);
    if (preferences.count() != 1024)
      state.SkipWithError("open failed");
  }
}
BENCHMARK(BM_Open1024)->Unit(benchmark::kMicrosecond);

}  // namespace
