// Multi-device sync: per-device snapshot files in a shared folder, the local state, the run that merges them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "adaptive.h"
#include "json.h"
#include "prefs.h"

namespace gareum::sync {

constexpr std::string_view kSubfolder = "Gareum/sync";
constexpr std::string_view kStateFile = "sync-state.json";
constexpr std::string_view kKind = "gareum-sync";
constexpr std::uint32_t kFormat = 1;
constexpr std::size_t kMaxFileBytes = 4194304;
constexpr std::size_t kMaxRemovals = 2048;
constexpr std::size_t kDeviceIdDigits = 16;

// One learned word as the snapshots carry it; the local recency counter stays home.
struct SyncWord {
  std::string raw;
  std::string keys;
  bool korean = false;
  std::string context;
  double korean_weight = 0.0;
  double english_weight = 0.0;
  std::uint64_t updated = 0;

  bool operator==(const SyncWord&) const = default;
};

// A removed word: its word key and when it went.
struct Tombstone {
  std::string key;
  std::uint64_t updated = 0;

  bool operator==(const Tombstone&) const = default;
};

// One portable setting, its value opaque.
struct SyncSetting {
  json::Value value;
  std::uint64_t updated = 0;

  bool operator==(const SyncSetting&) const = default;
};

// Everything one device publishes for the others.
struct Snapshot {
  std::uint32_t format = kFormat;
  std::string kind{kKind};
  std::string device;
  std::string label;
  std::string platform;
  std::uint64_t written = 0;
  std::vector<SyncWord> words;
  std::vector<Tombstone> removed;
  std::vector<std::string> keep;
  std::vector<std::string> convert;
  json::Value adaptive;  // null when the writer has none
  std::map<std::string, SyncSetting> settings;
};

// What this device last saw of one word or setting.
struct Stamp {
  std::string fingerprint;
  std::uint64_t updated = 0;

  bool operator==(const Stamp&) const = default;
};

// This device's memory of its last run; never leaves the machine.
struct State {
  std::map<std::string, Stamp> words;  // by word key
  std::vector<Tombstone> removed;
  std::map<std::string, Stamp> settings;
  std::string last_written;  // digest of the last snapshot written

  bool operator==(const State&) const = default;
};

// raw U+0001 keys U+0001 context.
std::string word_key(std::string_view raw, std::string_view keys, std::string_view context);
// "k" or "e", then both weights with four decimals: "k|1.5000|0.0000".
std::string word_fingerprint(bool korean, double korean_weight, double english_weight);
// Whether the text is 16 lowercase hexadecimal digits.
bool valid_device_id(std::string_view device);

// The compact texts, byte for byte as the files hold them. They never fail.
std::string serialize(const Snapshot& snapshot);
std::string serialize(const State& state);
// Lowercase hex SHA-256 of the snapshot written with "written" set to 0.
std::string digest(const Snapshot& snapshot);

// The snapshot in a text (leading U+FEFF skipped) or a file; nothing when it is not a usable one.
std::optional<Snapshot> parse_snapshot(std::string_view text);
std::optional<Snapshot> read_snapshot(const std::filesystem::path& path);

struct Peers {
  std::vector<Snapshot> snapshots;  // in path order
  std::size_t skipped = 0;          // ".json" files that are not usable snapshots
};
// The other devices' snapshots in the sync folder; this device's own file and any snapshot naming
// `device` are left out.
Peers read_peers(const std::filesystem::path& folder, std::string_view device);

// The state in a text or a file; the empty state when it is not a usable one.
std::optional<State> parse_state(std::string_view text);
State load_state(const std::filesystem::path& path);
std::optional<std::string> store_state(const std::filesystem::path& path, const State& state);

// Creates the missing folders ("dir: …" on failure) and replaces the file through a temporary file of
// its own unique name, flushed to the device ("write: …" on failure, the temporary file removed).
std::optional<std::string> write_atomic(const std::filesystem::path& path, std::string_view bytes);

// The inputs of one run, borrowed from the caller.
struct Local {
  prefs::WordPreferences& preferences;
  std::string device;
  std::string label;
  std::string platform;
  std::vector<std::string> keep;  // the user's own lists, not the dictionary's
  std::vector<std::string> convert;
  std::string settings;  // the portable settings as one JSON object
  // The engine's adaptation and the lock that guards it, taken only while peers' counts are absorbed
  // and the result encoded, never across file work. No adaptation: "adaptive" is published as null.
  adaptive::Adaptation* adaptation = nullptr;
  std::mutex* adaptation_lock = nullptr;
  // Why the learning file could not be loaded into the preferences. While set the run refuses and
  // publishes nothing, since the missing words would otherwise become removals on every device; it
  // also forgets which words it had seen, so they are taken back from the peers once it runs again.
  std::string learning_error;
};

struct Peer {
  std::string device;
  std::string label;
  std::string platform;
  std::uint64_t written = 0;

  bool operator==(const Peer&) const = default;
};

// What a run that did not fail did.
struct Report {
  std::vector<Peer> peers;
  std::string settings;  // the merged settings, name to value
  std::uint64_t imported_words = 0;
  std::uint64_t removed_words = 0;
  std::uint64_t imported_keep = 0;
  std::uint64_t imported_convert = 0;
  std::uint64_t imported_settings = 0;
  std::uint64_t skipped_files = 0;
  bool exported = false;
};

// One sync run in `folder` (the cloud folder's "Gareum/sync") with the state file at `state_path`,
// dated `now`. Runs sharing a state file, in this process or another, take turns through the lock
// file beside it. A cloud folder that does not exist fails the run with "cloud folder missing"; only
// "Gareum/sync" is ever made inside it. Temporary files a minute old (by `now`) that this
// device's writes left in the sync folder and beside the state file are removed. Fails with one
// message; what it did before failing stays done.
std::variant<Report, std::string> run(const std::filesystem::path& folder,
                                      const std::filesystem::path& state_path,
                                      const Local& local,
                                      std::uint64_t now);

struct Lists {
  std::vector<std::string> keep;
  std::vector<std::string> convert;
};
// The given lists with every entry of the other devices' lists appended once, peers in path order.
Lists merged_lists(const std::filesystem::path& folder,
                   std::string_view device,
                   const std::vector<std::string>& keep,
                   const std::vector<std::string>& convert);

// A cloud folder offered as the place of the sync folder.
struct Candidate {
  std::string label;
  std::filesystem::path path;

  bool operator==(const Candidate&) const = default;
};
using Lookup = std::function<std::optional<std::filesystem::path>(std::string_view name)>;

// The cloud-storage folders that exist under `home` or that the OneDrive variables name, in order of
// preference, each path once.
std::vector<Candidate> candidate_folders(const std::filesystem::path& home, const Lookup& lookup);
// A variable of the process environment; nothing when unset or not valid UTF-8.
std::optional<std::filesystem::path> environment(std::string_view name);

// A fresh installation id: 16 lowercase hex digits from the seed, the process id and the time.
std::string new_device_id(std::string_view seed);
// Whole seconds since 1970-01-01 UTC; 0 before 1970.
std::uint64_t now();

}  // namespace gareum::sync
