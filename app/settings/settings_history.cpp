// The settings history file and snapshot file.
#include "settings/settings_history.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/files.h"
#include "platform/process_info.h"
#include "settings/portable_settings.h"
#include "settings/setting_values.h"
#include "settings/settings.h"
#include "unicode.h"

namespace gareum::app {

namespace {

// Far more than 400 lines of settings ever take; a larger file is not read.
constexpr std::size_t kReadLimit = std::size_t{64} << 20;

// Shared by the functions below, which compare the tracked settings with the last snapshot, append
// a JSON line for each difference to the history and save the new snapshot. The mutex guards both
// fields and must be held only briefly: file() and snapshotFile() lock it through folder(), so
// reading or writing either file while holding it would deadlock.
struct State {
  std::mutex mutex;
  std::optional<std::filesystem::path> folder;
  // The settings as last noted by this process; none until the first note or after reset(), when
  // the snapshot file is consulted instead.
  std::optional<SettingsHistory::Snapshot> last;
};

State& state() {
  static State shared;
  return shared;
}

// The whole file as UTF-8 text; none when it cannot be read or is not UTF-8.
std::optional<std::string> readText(const std::filesystem::path& path) {
  platform::FileContents contents = platform::readFile(path, kReadLimit);
  if (contents.status != platform::ReadStatus::ok || !unicode::valid_utf8(contents.bytes))
    return std::nullopt;
  // The move is needed because a member is not moved implicitly on return; without it the whole
  // file text would be copied.
  return std::move(contents.bytes);
}

// The pieces of `text` between line feeds, empty ones dropped.
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> pieces;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    if (end > start)
      pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// Failures to create the folder or write the file lose that write silently.
void replaceFile(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  platform::replaceFile(path, bytes);
}

// All or nothing: one member that is not a text discards the whole snapshot, and noteOf() then
// starts again from a new baseline.
std::optional<SettingsHistory::Snapshot> loadSnapshot() {
  std::optional<std::string> text = readText(SettingsHistory::snapshotFile());
  std::optional<nlohmann::json> value = text ? values::parseJson(*text) : std::nullopt;
  if (!value || !value->is_object())
    return std::nullopt;
  SettingsHistory::Snapshot snapshot;
  for (const auto& [key, fingerprint] : value->items()) {
    if (!fingerprint.is_string())
      return std::nullopt;
    snapshot.emplace(key, fingerprint.get<std::string>());
  }
  return snapshot;
}

void saveSnapshot(const SettingsHistory::Snapshot& snapshot) {
  // Made an object explicitly, as a default JSON value is null: an empty snapshot must be written
  // as {} for loadSnapshot() to accept it.
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, fingerprint] : snapshot)
    object[key] = fingerprint;
  replaceFile(SettingsHistory::snapshotFile(), values::compactJson(object));
}

// Rewrites the whole file, with the new lines last and the oldest dropped beyond the limit. An
// absent file counts as empty.
void append(const std::vector<std::string>& added) {
  std::vector<std::string> kept = lines(readText(SettingsHistory::file()).value_or(""));
  kept.insert(kept.end(), added.begin(), added.end());
  // With a limit of 400, 399 old lines and 3 new ones make 402, so writing starts at index 2. The
  // test keeps the unsigned subtraction from wrapping below zero.
  std::size_t first = kept.size() > SettingsHistory::limit ? kept.size() - SettingsHistory::limit : 0;
  std::string text;
  for (std::size_t index = first; index < kept.size(); ++index)
    text.append(kept[index]).push_back('\n');
  replaceFile(SettingsHistory::file(), text);
}

// 2025-01-31T08:05:09Z.
std::string timeText(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  // Rounds down, so fractions are dropped and the time within the day stays non-negative even
  // before 1970.
  const sys_seconds seconds = floor<std::chrono::seconds>(now);
  const sys_days day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss<std::chrono::seconds> time(seconds - day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// Null marks a key without a fingerprint; fingerprints are texts, so the two never compare equal.
nlohmann::json fingerprintOrNull(const SettingsHistory::Snapshot& snapshot, const std::string& key) {
  auto found = snapshot.find(key);
  return found == snapshot.end() ? nlohmann::json(nullptr) : nlohmann::json(found->second);
}

}  // namespace

std::filesystem::path SettingsHistory::folder() {
  State& shared = state();
  std::lock_guard lock(shared.mutex);
  if (!shared.folder)
    shared.folder =
        std::filesystem::path(platform::processInfo().homeFolder()) / "Library/Application Support/Gareum";
  return *shared.folder;
}

// Leaves the remembered snapshot in place; call reset() as well if the next note is to start from
// the new folder's snapshot.
void SettingsHistory::setFolder(std::filesystem::path folder) {
  State& shared = state();
  std::lock_guard lock(shared.mutex);
  shared.folder = std::move(folder);
}

std::filesystem::path SettingsHistory::file() {
  return folder() / "settings-history.jsonl";
}

std::filesystem::path SettingsHistory::snapshotFile() {
  return folder() / "settings-snapshot.json";
}

// Built once. Its order is also the order of the lines that one note adds.
const std::vector<std::string>& SettingsHistory::keys() {
  static const std::vector<std::string> tracked = [] {
    std::vector<std::string> names = Settings::portable();
    names.emplace_back("profiles");
    return names;
  }();
  return tracked;
}

SettingsHistory::Snapshot SettingsHistory::current() {
  Snapshot snapshot;
  // A key without a fingerprint is left out, which later shows as null in a history line.
  for (const std::string& key : keys())
    if (std::optional<std::string> fingerprint = Settings::fingerprint(Settings::storedValue(key)))
      snapshot.emplace(key, std::move(*fingerprint));
  return snapshot;
}

namespace {

// A note of every tracked key, or of those among `only`.
int noteOf(std::string_view source,
           std::chrono::system_clock::time_point now,
           const std::set<std::string, std::less<>>* only) {
  using Snapshot = SettingsHistory::Snapshot;
  Snapshot present = SettingsHistory::current();
  State& shared = state();
  std::optional<Snapshot> previous;
  {
    std::lock_guard lock(shared.mutex);
    previous = shared.last;
  }
  if (!previous)
    previous = loadSnapshot();
  // The keys left out stay as they were last noted.
  if (previous && only)
    for (const std::string& key : SettingsHistory::keys()) {
      if (only->contains(key))
        continue;
      // Keeps a change outside `only` pending: if capsLock went from A to B but only mode is
      // noted, A is put back here, and a later full note still reports A to B. A key that had no
      // earlier fingerprint is taken out for the same reason.
      if (auto was = previous->find(key); was != previous->end())
        present.insert_or_assign(key, was->second);
      else
        present.erase(key);
    }
  {
    std::lock_guard lock(shared.mutex);
    shared.last = present;
  }
  // With nothing to compare against, the present settings become the baseline and no line is
  // written. `only` has no effect in this case.
  if (!previous) {
    saveSnapshot(present);
    return 0;
  }

  std::vector<std::string> added;
  std::string time;
  for (const std::string& key : SettingsHistory::keys()) {
    nlohmann::json from = fingerprintOrNull(*previous, key);
    nlohmann::json to = fingerprintOrNull(present, key);
    if (from == to)
      continue;
    // Formatted at the first difference and shared by all lines of this note.
    if (time.empty())
      time = timeText(now);
    nlohmann::json line = {
        {"from", std::move(from)}, {"key", key}, {"source", source}, {"time", time}, {"to", std::move(to)}};
    added.push_back(values::compactJson(line));
  }
  // Without differences neither file is touched.
  if (added.empty())
    return 0;
  // The history goes first: if the process stops between the two writes, the next start finds the
  // older snapshot and notes the changes again rather than losing them.
  append(added);
  saveSnapshot(present);
  return static_cast<int>(added.size());
}

}  // namespace

int SettingsHistory::note(std::string_view source, std::chrono::system_clock::time_point now) {
  return noteOf(source, now, nullptr);
}

int SettingsHistory::note(std::string_view source,
                          std::chrono::system_clock::time_point now,
                          const std::set<std::string, std::less<>>& only) {
  // An empty set is not the same as none: it holds every key back, so nothing is added once a
  // snapshot exists.
  return noteOf(source, now, &only);
}

int SettingsHistory::note(std::string_view source) {
  return note(source, std::chrono::system_clock::now());
}

std::vector<nlohmann::json> SettingsHistory::entries() {
  std::optional<std::string> text = readText(file());
  return text ? entries(*text) : std::vector<nlohmann::json>();
}

// Skips a line that does not parse or is not an object, so one damaged line does not cost the
// others. The order of the text is kept, oldest first as append() writes it.
std::vector<nlohmann::json> SettingsHistory::entries(std::string_view text) {
  std::vector<nlohmann::json> objects;
  for (const std::string& line : lines(text)) {
    std::optional<nlohmann::json> value = values::parseJson(line);
    if (value && value->is_object())
      objects.push_back(std::move(*value));
  }
  return objects;
}

// Forgets only what is in memory; both files stay, and the next note compares with the snapshot
// file.
void SettingsHistory::reset() {
  State& shared = state();
  std::lock_guard lock(shared.mutex);
  shared.last.reset();
}

}  // namespace gareum::app
