// Cost of one sync run: 1,024 learned words here, 8 peers of 1,024 words each (goal: under 50 ms).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "adaptive.h"
#include "digest.h"
#include "prefs.h"
#include "sync.h"

namespace {

using namespace gareum;

constexpr int kWords = 1024;
constexpr int kPeers = 8;

// A word of 6 to 13 letters for each n, with a lead letter per owner.
std::string word_for(char lead, int n) {
  std::string raw(6 + n % 8, 'a');
  raw[0] = lead;
  for (std::size_t i = 1; i < raw.size() && n > 0; ++i, n /= 26)
    raw[i] = static_cast<char>('a' + n % 26);
  return raw;
}

const std::string& context() {
  static const std::string key = digest::sha256_hex("앞말");
  return key;
}

// Half of the entries are bound to a preceding word, as remembering a choice in context makes them.
std::vector<prefs::LearnedWord> local_words() {
  std::vector<prefs::LearnedWord> words;
  for (int n = 0; n < kWords; ++n) {
    std::string raw = word_for('l', n);
    words.push_back(
        prefs::LearnedWord{raw, raw, n % 2 == 0, n + 1, n % 2 ? context() : "", 1.5725 + n * 0.001, 0.85});
  }
  return words;
}

// With `own_words`, half of a peer's words are its own and half newer versions of the local ones;
// without, all are the local ones as this device already holds them.
sync::Snapshot peer(int index, bool own_words) {
  sync::Snapshot snapshot;
  snapshot.device = std::string(15, 'a') + static_cast<char>('0' + index);
  snapshot.label = "Peer";
  snapshot.platform = "macOS";
  snapshot.written = 5000;
  const std::vector<prefs::LearnedWord> local = local_words();
  for (int n = 0; n < kWords; ++n) {
    const prefs::LearnedWord& word = local[n];
    if (!own_words) {
      snapshot.words.push_back(sync::SyncWord{word.raw, word.keys, word.korean, word.context,
                                              word.korean_weight, word.english_weight, 1000});
      continue;
    }
    std::string raw = n % 2 ? word.raw : word_for(static_cast<char>('p' + index), n);
    snapshot.words.push_back(sync::SyncWord{raw, raw, n % 3 == 0, n % 2 ? context() : "", 2.0 + index, 0.5,
                                            static_cast<std::uint64_t>(3000 + index * 10 + n % 7)});
  }
  for (int n = 0; n < 64; ++n)
    snapshot.removed.push_back(sync::Tombstone{sync::word_key(word_for('r', n), word_for('r', n), ""), 2500});
  snapshot.keep = {"iPhone", "macOS", "Gareum"};
  snapshot.settings["mode"] = sync::SyncSetting{json::Value("auto"), 2000};
  snapshot.settings["size"] = sync::SyncSetting{json::Value(14), static_cast<std::uint64_t>(2000 + index)};
  return snapshot;
}

class Folder {
 public:
  explicit Folder(bool own_words) {
    // A memory-backed folder where there is one: the flush to the device is not what is measured.
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string name = base + "/gareum-sync-bench-XXXXXX";
    path_ = ::mkdtemp(name.data());
    std::filesystem::create_directories(sync_folder());
    for (int index = 0; index < kPeers; ++index) {
      sync::Snapshot snapshot = peer(index, own_words);
      std::string text = sync::serialize(snapshot);
      std::FILE* file = std::fopen((sync_folder() / (snapshot.device + ".json")).c_str(), "wb");
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    }
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::filesystem::path sync_folder() const { return path_ / "Gareum" / "sync"; }
  std::filesystem::path state() const { return path_ / "support" / "sync-state.json"; }

 private:
  std::filesystem::path path_;
};

// A run that imports: the state is gone, so every local word is dated anew and every newer peer word
// is merged, the dictionary restored and both files written.
void BM_SyncMerge(benchmark::State& state) {
  Folder folder(true);
  const std::vector<prefs::LearnedWord> words = local_words();
  prefs::WordPreferences preferences;
  adaptive::Adaptation adaptation;
  std::mutex lock;
  for (auto _ : state) {
    state.PauseTiming();
    preferences.restore(words);
    std::filesystem::remove(folder.state());
    state.ResumeTiming();
    sync::Local local{preferences, "0123456789abcdef",   "Mac",       "macOS", {"keep"},
                      {},          R"({"mode":"auto"})", &adaptation, &lock,   ""};
    auto result = sync::run(folder.sync_folder(), folder.state(), local, 1000);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SyncMerge)->Unit(benchmark::kMillisecond);

// A run with nothing new: every peer word ties with the one held, nothing is restored or published.
void BM_SyncIdle(benchmark::State& state) {
  Folder folder(false);
  prefs::WordPreferences preferences;
  preferences.restore(local_words());
  adaptive::Adaptation adaptation;
  std::mutex lock;
  sync::Local local{preferences, "0123456789abcdef",   "Mac",       "macOS", {"keep"},
                    {},          R"({"mode":"auto"})", &adaptation, &lock,   ""};
  sync::run(folder.sync_folder(), folder.state(), local, 1000);
  for (auto _ : state) {
    auto result = sync::run(folder.sync_folder(), folder.state(), local, 2000);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SyncIdle)->Unit(benchmark::kMillisecond);

}  // namespace
