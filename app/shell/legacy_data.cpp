// Migration from the earlier input method.
#include "shell/legacy_data.h"

#include <algorithm>
#include <system_error>

#include "clients/dictionary_storage.h"
#include "digest.h"
#include "platform/files.h"
#include "platform/process_info.h"
#include "settings/settings_store.h"
#include "unicode.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostDigestBytes = 1u << 30;
constexpr std::string_view kLearningFile = "words.json";
constexpr std::string_view kDictionaryFile = "dictionary.txt";

// The digest of a regular file (never through a link); none when it cannot be read.
std::optional<std::string> digestOf(const fs::path& path) {
  platform::FileContents contents = platform::readFile(path, kMostDigestBytes);
  if (contents.status != platform::ReadStatus::ok)
    return std::nullopt;
  return digest::sha256_hex(contents.bytes);
}

bool isRegular(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

bool present(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// Runs `copy` while holding the lock its file's writers take: the engine's lock beside the learning
// file, the dictionary lock for the user dictionary, none for the rest. False when the lock is busy.
bool underWritersLock(std::string_view name, const fs::path& current, const std::function<void()>& copy) {
  if (name == kLearningFile) {
    platform::FileLock lock = platform::FileLock::acquire(current / (std::string(kLearningFile) + ".lock"),
                                                          platform::FileLock::Kind::exclusive,
                                                          platform::FileLock::Wait::fail, 0600);
    if (!lock.locked())
      return false;
    copy();
    return true;
  }
  if (name == kDictionaryFile) {
    return !DictionaryStorage::withDictionaryLock(current, [&]() -> std::optional<DictionaryStorage::Error> {
      copy();
      return std::nullopt;
    });
  }
  copy();
  return true;
}

// Every regular file of a copied item gets the mode of the application's files.
void makePrivate(const fs::path& item) {
  std::error_code error;
  const auto restrict = [](const fs::path& file) {
    std::error_code ignored;
    fs::permissions(file, fs::perms(platform::privateFileMode), ignored);
  };
  if (fs::symlink_status(item, error).type() == fs::file_type::regular)
    restrict(item);
  if (!fs::is_directory(fs::symlink_status(item, error)))
    return;
  for (fs::recursive_directory_iterator entry(item, error), end; !error && entry != end;
       entry.increment(error))
    if (entry->symlink_status(error).type() == fs::file_type::regular)
      restrict(entry->path());
}

fs::path supportFolder() {
  return fs::path(platform::processInfo().homeFolder()) / "Library/Application Support";
}

std::vector<std::string> migrateLogged(const fs::path& support,
                                       const std::optional<platform::PropertyDictionary>& oldSettings,
                                       const platform::Logger& log) {
  std::vector<std::string> copied = LegacyData::migrate(support, *Settings::defaults(), oldSettings);
  if (!copied.empty()) {
    std::string names;
    for (const std::string& name : copied)
      names += (names.empty() ? "" : ", ") + name;
    log.notice("Gareum: copied " + std::to_string(copied.size()) +
               " items and settings from Dorudez: " + names);
  }
  return copied;
}

}  // namespace

std::vector<std::string> LegacyData::migrateAtLaunch(const platform::Logger& log) {
  return migrateLogged(supportFolder(), platform::persistentDomain(oldBundleID), log);
}

std::vector<std::string> LegacyData::migrateUnlessServed(const fs::path& servingLock,
                                                         const platform::Logger& log) {
  const fs::path support = supportFolder();
  std::optional<platform::PropertyDictionary> oldSettings = platform::persistentDomain(oldBundleID);
  std::error_code error;
  if (!oldSettings && !fs::is_directory(support / oldName, error) && !present(support / "Gareum" / marker))
    return {};
  std::error_code ignored;
  fs::create_directories(servingLock.parent_path(), ignored);
  platform::FileLock lock = platform::FileLock::acquire(servingLock, platform::FileLock::Kind::exclusive,
                                                        platform::FileLock::Wait::fail);
  if (!lock.locked())
    return {};
  return migrateLogged(support, oldSettings, log);
}

bool LegacyData::replace(const fs::path& target, const fs::path& source) {
  const fs::path staging = target.parent_path() / (".migrating-" + platform::processInfo().randomUUID());
  std::error_code error;
  fs::copy(source, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (!error) {
    makePrivate(staging);
    fs::rename(staging, target, error);  // one step, over an existing file too
  }
  if (error) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return false;
  }
  return true;
}

void LegacyData::write(const Digests& digests, const fs::path& markerFile) {
  platform::replaceFile(markerFile, markerText(digests));
}

std::vector<std::string> LegacyData::migrate(const fs::path& support,
                                             platform::Defaults& defaults,
                                             const std::optional<platform::PropertyDictionary>& oldSettings) {
  const fs::path current = support / "Gareum";
  const fs::path old = support / oldName;
  const fs::path markerFile = current / marker;
  if (present(markerFile))
    return follow(old, current, markerFile);

  Digests digests;
  std::vector<std::string> copied;
  std::error_code error;
  const bool oldFolder = fs::is_directory(old, error);
  if (oldFolder) {
    std::vector<std::string> names;
    for (fs::directory_iterator entry(old, error), end; !error && entry != end; entry.increment(error))
      names.push_back(entry->path().filename().string());
    if (error)
      names.clear();
    std::error_code ignored;
    fs::create_directories(current, ignored);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (unicode::ascii_lower(name) == "backups" || name == marker || present(current / name))
        continue;
      if (!replace(current / name, old / name))
        continue;
      copied.push_back(name);
      if (isRegular(current / name))
        if (std::optional<std::string> digest = digestOf(current / name))
          digests[name] = *digest;
    }
  }

  if (oldSettings) {
    for (const auto& [key, value] : *oldSettings) {
      if (defaults.object(key))
        continue;
      defaults.set(key, value);
      copied.push_back("defaults." + key);
    }
  }

  if (oldFolder || oldSettings) {
    std::error_code ignored;
    fs::create_directories(current, ignored);
    write(digests, markerFile);
  }
  return copied;
}

std::vector<std::string> LegacyData::follow(const fs::path& old,
                                            const fs::path& current,
                                            const fs::path& markerFile) {
  platform::FileContents contents = platform::readFile(markerFile, kMostDigestBytes);
  if (contents.status != platform::ReadStatus::ok || !unicode::valid_utf8(contents.bytes))
    return {};
  Digests digests = markerDigests(contents.bytes);
  std::vector<std::string> copied;
  for (auto& [name, recorded] : digests) {
    const fs::path currentItem = current / name;
    const fs::path oldItem = old / name;
    underWritersLock(name, current, [&] {
      if (!isRegular(currentItem) || digestOf(currentItem) != recorded)
        return;  // the user changed the copy
      std::optional<std::string> changed = isRegular(oldItem) ? digestOf(oldItem) : std::nullopt;
      if (!changed || *changed == recorded)
        return;
      if (!replace(currentItem, oldItem))
        return;
      recorded = *changed;
      copied.push_back(name);
    });
  }
  if (!copied.empty())
    write(digests, markerFile);
  return copied;
}

}  // namespace gareum::app
