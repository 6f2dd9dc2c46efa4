// The sync run: dating local changes, merging the other devices' snapshots, publishing this device's own.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "io.h"
#include "store.h"
#include "store_file.h"
#include "sync.h"
#include "sync_value.h"

namespace gareum::sync {
namespace {

constexpr std::uint64_t kSecondsPerDay = 86400;
constexpr int kMaxMerges = 3;        // re-merges when a word is learned during the run
constexpr int kMaxBusyTries = 1000;  // yields while another thread holds the preferences

// The working sets of one run, built in memory from what was read. The word stamps are not kept up
// as the merge goes: they are those of the merged words, derived once at the end.
struct Merge {
  State state;
  std::unordered_map<std::string, SyncWord> words;  // by word key
  std::unordered_map<std::string, std::uint64_t> removals;
  std::map<std::string, SyncSetting> settings;
  std::vector<std::string> keep;
  std::vector<std::string> convert;
  std::uint64_t imported_words = 0;
  std::uint64_t removed_words = 0;
  std::uint64_t imported_settings = 0;
  bool words_changed = false;
};

void newest_first(std::vector<Tombstone>& removed) {
  std::stable_sort(removed.begin(), removed.end(),
                   [](const Tombstone& a, const Tombstone& b) { return a.updated > b.updated; });
  if (removed.size() > kMaxRemovals)
    removed.resize(kMaxRemovals);
}

using WordEntry = std::unordered_map<std::string, SyncWord>::value_type;

// Oldest first, ties by raw text, then by word key; the order of the published words and of the
// restored ones.
std::vector<const WordEntry*> by_time(const std::unordered_map<std::string, SyncWord>& words) {
  std::vector<const WordEntry*> order;
  order.reserve(words.size());
  for (const WordEntry& entry : words)
    order.push_back(&entry);
  std::sort(order.begin(), order.end(), [](const WordEntry* a, const WordEntry* b) {
    if (a->second.updated != b->second.updated)
      return a->second.updated < b->second.updated;
    if (int raw = a->second.raw.compare(b->second.raw); raw != 0)
      return raw < 0;
    return a->first < b->first;
  });
  return order;
}

// Whether the local restore keeps the word exactly as given; one it would refuse or rename must not
// enter the merge, or the next run would publish its removal.
bool storable(const SyncWord& word) {
  if (!prefs::valid_context(word.context) || !(word.korean_weight >= 0.0) || !(word.english_weight >= 0.0))
    return false;
  // The common case, letters only, is kept as it is.
  auto letters = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
  };
  if (word.raw.size() == word.keys.size() && !word.raw.empty() && word.raw.size() <= prefs::kMaxWordUnits &&
      letters(word.raw) && letters(word.keys))
    return true;
  auto normalized = prefs::normalize(word.raw, word.keys);
  return normalized && normalized->raw == word.raw && normalized->keys == word.keys;
}

void append_new(std::vector<std::string>& list, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    if (std::find(list.begin(), list.end(), entry) == list.end())
      list.push_back(entry);
  }
}

void date_local_words(Merge& merge,
                      const State& loaded,
                      const std::vector<prefs::LearnedWord>& exported,
                      std::uint64_t now) {
  merge.words.reserve(exported.size() * 2);
  for (const prefs::LearnedWord& word : exported) {
    std::string key = word_key(word.raw, word.keys, word.context);
    auto stamp = loaded.words.find(key);
    std::uint64_t time = stamp != loaded.words.end() &&
                                 stamp->second.fingerprint ==
                                     word_fingerprint(word.korean, word.korean_weight, word.english_weight)
                             ? stamp->second.updated
                             : now;
    merge.words.insert_or_assign(std::move(key), SyncWord{word.raw, word.keys, word.korean, word.context,
                                                          word.korean_weight, word.english_weight, time});
  }

  // A stamped word no longer held was removed here since the last run.
  std::vector<std::string_view> gone;
  for (const auto& [key, stamp] : loaded.words) {
    if (!merge.words.contains(key))
      gone.push_back(key);
  }
  merge.state.removed = loaded.removed;
  if (!gone.empty()) {
    std::unordered_set<std::string_view> gone_keys(gone.begin(), gone.end());
    std::erase_if(merge.state.removed, [&](const Tombstone& t) { return gone_keys.contains(t.key); });
    for (std::string_view key : gone)
      merge.state.removed.push_back(Tombstone{std::string(key), now});
  }
  if (merge.state.removed.size() > 1)
    newest_first(merge.state.removed);
  for (const Tombstone& tombstone : merge.state.removed) {
    auto [at, added] = merge.removals.emplace(tombstone.key, tombstone.updated);
    if (!added)
      at->second = std::max(at->second, tombstone.updated);
  }
}

void date_local_settings(Merge& merge, const std::optional<json::Value>& settings, std::uint64_t now) {
  if (!settings || !settings->is_object())
    return;
  for (const auto& [name, value] : settings->items()) {
    std::string fingerprint = compact(value);
    auto stamp = merge.state.settings.find(name);
    std::uint64_t time = stamp != merge.state.settings.end() && stamp->second.fingerprint == fingerprint
                             ? stamp->second.updated
                             : now;
    merge.state.settings.insert_or_assign(name, Stamp{std::move(fingerprint), time});
    merge.settings.insert_or_assign(name, SyncSetting{value, time});
  }
}

void merge_peer_words(Merge& merge, const Snapshot& peer) {
  for (const SyncWord& word : peer.words) {
    std::string key = word_key(word.raw, word.keys, word.context);
    if (auto removal = merge.removals.find(key);
        removal != merge.removals.end() && removal->second >= word.updated)
      continue;
    if (auto held = merge.words.find(key); held != merge.words.end() && held->second.updated >= word.updated)
      continue;
    if (!storable(word))
      continue;
    merge.words.insert_or_assign(std::move(key), word);
    ++merge.imported_words;
    merge.words_changed = true;
  }
  for (const Tombstone& removal : peer.removed) {
    if (auto held = merge.words.find(removal.key);
        held != merge.words.end() && held->second.updated < removal.updated) {
      merge.words.erase(held);
      ++merge.removed_words;
      merge.words_changed = true;
    }
    auto [at, added] = merge.removals.emplace(removal.key, removal.updated);
    if (!added && at->second < removal.updated)
      at->second = removal.updated;
  }
}

void merge_peer_settings(Merge& merge, const Snapshot& peer) {
  for (const auto& [name, setting] : peer.settings) {
    auto held = merge.settings.find(name);
    if (held != merge.settings.end() && held->second.updated >= setting.updated)
      continue;
    std::string fingerprint = compact(setting.value);
    // Equal JSON: same type and content, so 1 and 1.0 differ, as their texts do.
    bool same = held != merge.settings.end() && compact(held->second.value) == fingerprint;
    merge.state.settings.insert_or_assign(name, Stamp{std::move(fingerprint), setting.updated});
    merge.settings.insert_or_assign(name, setting);
    if (!same)
      ++merge.imported_settings;
  }
}

Merge merge_all(const State& loaded,
                const std::vector<prefs::LearnedWord>& exported,
                const std::optional<json::Value>& settings,
                const std::vector<Snapshot>& peers,
                const Local& local,
                std::uint64_t now) {
  Merge merge;
  merge.state.settings = loaded.settings;
  merge.state.last_written = loaded.last_written;
  date_local_words(merge, loaded, exported, now);
  date_local_settings(merge, settings, now);
  merge.keep = local.keep;
  merge.convert = local.convert;
  for (const Snapshot& peer : peers) {
    merge_peer_words(merge, peer);
    append_new(merge.keep, peer.keep);
    append_new(merge.convert, peer.convert);
    merge_peer_settings(merge, peer);
  }

  merge.state.removed.clear();
  merge.state.removed.reserve(merge.removals.size());
  for (const auto& [key, updated] : merge.removals)
    merge.state.removed.push_back(Tombstone{key, updated});
  std::sort(merge.state.removed.begin(), merge.state.removed.end(),
            [](const Tombstone& a, const Tombstone& b) { return a.key < b.key; });
  newest_first(merge.state.removed);
  return merge;
}

// The newest 1024 merged words as learned entries, oldest first.
std::vector<prefs::LearnedWord> restorable(const Merge& merge) {
  std::vector<const WordEntry*> order = by_time(merge.words);
  if (order.size() > prefs::kMaxWords)
    order.erase(order.begin(), order.end() - static_cast<std::ptrdiff_t>(prefs::kMaxWords));
  std::vector<prefs::LearnedWord> words;
  words.reserve(order.size());
  std::int64_t sequence = 0;
  for (const WordEntry* entry : order) {
    const SyncWord& word = entry->second;
    words.push_back(prefs::LearnedWord{word.raw, word.keys, word.korean, ++sequence, word.context,
                                       word.korean_weight, word.english_weight});
  }
  return words;
}

// Makes the merge hold what the preferences will hold: words cut by the limit leave the stamps and
// the published snapshot without a removal, and weights the restore bounded keep their time.
void reconcile(Merge& merge, const prefs::WordMap& held) {
  for (auto it = merge.words.begin(); it != merge.words.end();) {
    SyncWord& word = it->second;
    auto entry = held.find(prefs::entry_key(word.raw, word.keys, word.context));
    if (entry == held.end()) {
      it = merge.words.erase(it);
      continue;
    }
    const prefs::LearnedWord& stored = entry->second;
    word.korean = stored.korean;
    word.korean_weight = stored.korean_weight;
    word.english_weight = stored.english_weight;
    ++it;
  }
}

// What this device now knows of each word: the merged words as they are published.
void stamp_words(Merge& merge) {
  for (const auto& [key, word] : merge.words)
    merge.state.words.emplace(
        key, Stamp{word_fingerprint(word.korean, word.korean_weight, word.english_weight), word.updated});
}

// Swaps the merged words in unless the preferences changed since `version`; false asks for a
// fresh merge.
bool install(prefs::WordPreferences& preferences,
             std::uint32_t version,
             prefs::PreparedLearning& prepared,
             const std::vector<prefs::LearnedWord>& words,
             bool last_try) {
  for (int tries = 0; tries < kMaxBusyTries; ++tries) {
    switch (preferences.try_install_snapshot(version, prepared)) {
      case prefs::InstallStatus::Installed:
        return true;
      case prefs::InstallStatus::Busy:
        std::this_thread::yield();
        continue;
      case prefs::InstallStatus::Rejected:
        if (preferences.version() != version && !last_try)
          return false;
        // Queued deferred choices, or learning that never lets up: the merge wins as it stands.
        preferences.restore(words);
        return true;
    }
  }
  preferences.restore(words);
  return true;
}

std::string settings_text(const std::map<std::string, SyncSetting>& settings) {
  std::string out("{");
  bool first = true;
  for (const auto& [name, setting] : settings) {
    if (!first)
      out.push_back(',');
    first = false;
    store::json::append_string(out, name);
    out.push_back(':');
    append_value(out, setting.value);
  }
  out.push_back('}');
  return out;
}

// Absorbs the peers' adaptations into the engine's and returns the result as JSON, holding the
// adaptation's lock only for that.
json::Value absorb(const Local& local, const std::vector<Snapshot>& peers, std::uint64_t today) {
  if (!local.adaptation)
    return json::Value(nullptr);
  std::vector<adaptive::Adaptation> others;
  for (const Snapshot& peer : peers) {
    if (!peer.adaptive.is_object())
      continue;
    auto decoded = adaptive::Adaptation::decode(compact(peer.adaptive));
    if (auto* other = std::get_if<adaptive::Adaptation>(&decoded))
      others.push_back(std::move(*other));
  }
  std::string encoded;
  {
    std::unique_lock<std::mutex> lock;
    if (local.adaptation_lock)
      lock = std::unique_lock<std::mutex>(*local.adaptation_lock);
    for (const adaptive::Adaptation& other : others)
      local.adaptation->absorb(other, today);
    encoded = local.adaptation->encode();
  }
  return parse_value(encoded).value_or(json::Value(nullptr));
}

// Refuses a run over preferences that lack the learning file's words, publishing nothing. The words
// stamped so far are forgotten, so that a learning file replaced later never makes them look removed;
// the next run takes them back from the peers instead.
std::string refuse_unloaded(const std::filesystem::path& state_path, std::string_view error) {
  std::string refusal = "learning file not loaded: " + std::string(error);
  std::error_code ignored;
  if (!std::filesystem::exists(state_path, ignored))
    return refusal;
  auto lock = store::lock(state_path);
  if (auto* failure = std::get_if<std::string>(&lock))
    return refusal + "; lock: " + *failure;
  State state = load_state(state_path);
  if (state.words.empty())
    return refusal;
  state.words.clear();
  if (auto failure = store_state(state_path, state))
    return refusal + "; " + *failure;
  return refusal;
}

// The chosen cloud folder that holds `folder`, its "Gareum/sync".
std::filesystem::path cloud_folder(const std::filesystem::path& folder) {
  std::filesystem::path cloud = folder;
  const std::filesystem::path subfolder(kSubfolder);
  for (auto part = subfolder.begin(); part != subfolder.end(); ++part)
    cloud = cloud.parent_path();
  return cloud;
}

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes "Gareum/sync" inside the cloud folder, one level at a time, so that a cloud folder that is
// gone is never made again.
std::optional<std::string> make_sync_folder(const std::filesystem::path& cloud) {
  std::filesystem::path current = cloud;
  for (const std::filesystem::path& part : std::filesystem::path(kSubfolder)) {
    current /= part;
    if (::mkdir(current.c_str(), 0777) != 0 && errno != EEXIST)
      return "dir: " + store::file::describe(errno);
  }
  return std::nullopt;
}

}  // namespace

std::variant<Report, std::string> run(const std::filesystem::path& folder,
                                      const std::filesystem::path& state_path,
                                      const Local& local,
                                      std::uint64_t now) {
  if (local.device.empty())
    return std::string("device id missing");
  // The id names a file in the shared folder.
  if (!valid_device_id(local.device))
    return std::string("device id invalid");
  // An unmounted drive or a cloud client signed out: nothing is read, nothing is published.
  const std::filesystem::path cloud = cloud_folder(folder);
  if (!is_folder(cloud))
    return std::string("cloud folder missing");
  if (!local.learning_error.empty())
    return refuse_unloaded(state_path, local.learning_error);

  auto lock = store::lock(state_path);
  if (auto* error = std::get_if<std::string>(&lock))
    return "lock: " + *error;
  // What runs of this device cut short left behind. The lock keeps its other runs out; the age spares
  // a write under way elsewhere with the same id.
  const std::filesystem::path own_path = folder / (local.device + ".json");
  const auto stale = static_cast<std::int64_t>(now) - io::kStaleSeconds;
  io::remove_stale_temporaries(own_path, stale);
  io::remove_stale_temporaries(state_path, stale);

  const State loaded = load_state(state_path);
  const std::optional<json::Value> settings = parse_value(local.settings);
  Peers peers = read_peers(folder, local.device);

  Merge merge;
  for (int attempt = 1;; ++attempt) {
    prefs::Export exported = local.preferences.export_();
    merge = merge_all(loaded, exported.words, settings, peers.snapshots, local, now);
    if (!merge.words_changed)
      break;
    std::vector<prefs::LearnedWord> words = restorable(merge);
    prefs::PreparedLearning prepared = prefs::PreparedLearning::new_(words);
    reconcile(merge, prepared.words);  // before the install swaps the old content into `prepared`
    if (install(local.preferences, exported.version, prepared, words, attempt == kMaxMerges))
      break;
  }

  Snapshot own;
  own.device = local.device;
  own.label = local.label;
  own.platform = local.platform;
  own.written = now;
  stamp_words(merge);
  own.words.reserve(merge.words.size());
  for (const WordEntry* entry : by_time(merge.words))
    own.words.push_back(entry->second);
  own.removed = merge.state.removed;
  own.keep = merge.keep;
  own.convert = merge.convert;
  own.adaptive = absorb(local, peers.snapshots, now / kSecondsPerDay);
  own.settings = merge.settings;

  Report report;
  const std::string content = digest(own);
  std::error_code ignored;
  if (content != merge.state.last_written || !std::filesystem::exists(own_path, ignored)) {
    if (auto error = make_sync_folder(cloud))
      return std::move(*error);
    if (auto failed = io::replace(own_path, serialize(own)))
      return "write: " + failed->describe();
    merge.state.last_written = content;
    report.exported = true;
  }
  if (auto error = store_state(state_path, merge.state))
    return std::move(*error);

  for (const Snapshot& peer : peers.snapshots)
    report.peers.push_back(Peer{peer.device, peer.label, peer.platform, peer.written});
  report.settings = settings_text(merge.settings);
  report.imported_words = merge.imported_words;
  report.removed_words = merge.removed_words;
  report.imported_keep = merge.keep.size() - local.keep.size();
  report.imported_convert = merge.convert.size() - local.convert.size();
  report.imported_settings = merge.imported_settings;
  report.skipped_files = peers.skipped;
  return report;
}

Lists merged_lists(const std::filesystem::path& folder,
                   std::string_view device,
                   const std::vector<std::string>& keep,
                   const std::vector<std::string>& convert) {
  Lists lists{keep, convert};
  for (const Snapshot& peer : read_peers(folder, device).snapshots) {
    append_new(lists.keep, peer.keep);
    append_new(lists.convert, peer.convert);
  }
  return lists;
}

}  // namespace gareum::sync
