// The settings history: a log of every change of a tracked setting, with a snapshot of the values
// last seen, in the product folder of the user's Application Support folder.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace gareum::app {

class SettingsHistory {
 public:
  SettingsHistory() = delete;

  // Tracked key to the fingerprint of its stored value; keys without a value are absent.
  using Snapshot = std::map<std::string, std::string, std::less<>>;

  // Library/Application Support/Gareum in the home folder, unless set otherwise.
  static std::filesystem::path folder();
  static void setFolder(std::filesystem::path folder);
  // "settings-history.jsonl" and "settings-snapshot.json" in the folder.
  static std::filesystem::path file();
  static std::filesystem::path snapshotFile();
  // The most lines the history file keeps.
  static constexpr std::size_t limit = 400;
  // The portable keys followed by "profiles".
  static const std::vector<std::string>& keys();

  static Snapshot current();
  // Logs every tracked key whose value changed since the last note (or, before the first note of the
  // process, since the snapshot file), with `source` and `now`; returns the number of lines added.
  // The first note ever only saves the snapshot.
  static int note(std::string_view source, std::chrono::system_clock::time_point now);
  static int note(std::string_view source);
  // The same for the tracked keys among `only`: the others keep their last noted values, so that a later
  // note logs their changes under its own source.
  static int note(std::string_view source,
                  std::chrono::system_clock::time_point now,
                  const std::set<std::string, std::less<>>& only);
  // The lines of the history file that are JSON objects, in file order.
  static std::vector<nlohmann::json> entries();
  // The lines of a history file's text that are JSON objects, in order.
  static std::vector<nlohmann::json> entries(std::string_view text);
  // Forgets the snapshot held in memory; the next note reads the snapshot file again.
  static void reset();
};

}  // namespace gareum::app
