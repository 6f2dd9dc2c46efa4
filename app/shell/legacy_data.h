// The one-time migration from the earlier input method Dorudez: its data folder and settings copied
// once without overwriting anything, then followed while the user leaves the copies alone.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/defaults.h"
#include "platform/logger.h"

namespace gareum::app {

class LegacyData {
 public:
  LegacyData() = delete;

  using Digests = std::map<std::string, std::string, std::less<>>;

  static constexpr std::string_view oldName = "Dorudez";
  static constexpr std::string_view oldBundleID = "com.dorudez.inputmethod.Dorudez";
  static constexpr std::string_view marker = ".migrated-from-dorudez";

  // Migrates from the user's application-support folder into Settings::defaults(), and logs what it
  // copied. The caller holds the serving lock: the engine of a running copy must not be saving meanwhile.
  static std::vector<std::string> migrateAtLaunch(const platform::Logger& log);
  // The same for a start that does not serve input: it takes the serving lock at `servingLock` without
  // waiting and migrates while it holds it, then releases it. While another copy holds it, that copy
  // took the data over when it started and its engine may be saving the files: nothing is touched.
  // With nothing to take over (no old folder, no old settings, no marker) nothing is written at all.
  static std::vector<std::string> migrateUnlessServed(const std::filesystem::path& servingLock,
                                                      const platform::Logger& log);
  // The first run copies what is missing and writes the marker; once the marker exists, follow mode.
  // Answers the names copied, then "defaults.<key>" for each setting copied.
  static std::vector<std::string> migrate(const std::filesystem::path& support,
                                          platform::Defaults& defaults,
                                          const std::optional<platform::PropertyDictionary>& oldSettings);
  // Copies again each file of the marker that the earlier input method changed and the user did not.
  // The learning file and the dictionary are copied under their locks; a busy one waits for a later launch.
  static std::vector<std::string> follow(const std::filesystem::path& old,
                                         const std::filesystem::path& current,
                                         const std::filesystem::path& markerFile);
  // Puts a copy of `source` at `target` through a ".migrating-<UUID>" item beside it; the files copied
  // are private, whatever their mode was.
  static bool replace(const std::filesystem::path& target, const std::filesystem::path& source);
  // Writes the marker's text.
  static void write(const Digests& digests, const std::filesystem::path& markerFile);
  // The marker's text: "<name>\t<sha-256>" lines by name, joined by line feeds.
  static std::string markerText(const Digests& digests);
  // The digests of a marker's text: each line's text before its first tab names the file, the rest is
  // its digest; lines without a tab are passed over and a repeated name keeps its last digest.
  static Digests markerDigests(std::string_view text);
};

}  // namespace gareum::app
