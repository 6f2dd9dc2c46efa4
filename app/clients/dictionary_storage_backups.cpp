// Dictionary storage: snapshots of the five files, backups, reset and restore with rollback.
#include <time.h>

#include <cmath>
#include <cstdio>
#include <system_error>

#include <nlohmann/json.hpp>

#include "clients/dictionary_storage.h"
#include "platform/main_queue.h"
#include "platform/process_info.h"
#include "unicode.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Error = DictionaryStorage::Error;
using Failure = DictionaryStorage::Failure;

// Copies the dictionary files into one timestamped backup and puts a backup, or a reduced set of
// files, back in their place. A snapshot maps file names to bytes, and a name that is absent from
// it means the file is to be removed. Both reset and restore run under the dictionary lock, take a
// backup first and then hand a snapshot to install. There it is checked, the live files are
// captured for rollback, and the new ones are written. Live files thus change only after the
// check, the backup and the rollback copy have succeeded.
constexpr std::size_t kMostFileBytes = 2'097'152;
// Base64 grows three bytes into four, so five files at the per-file limit of 2,097,152 bytes need
// about 13.98 million characters, which still fits here with room for the JSON around them.
constexpr std::size_t kMostBackupBytes = 16'777'216;
// Limit for reading the live files, far above the per-file limit in check. Rollback data goes
// straight to write, so it is not held to the smaller one.
constexpr std::size_t kMostCapturedBytes = 256u << 20;
bool isName(std::string_view name) {
  for (std::string_view known : DictionaryStorage::names)
    if (known == name)
      return true;
  return false;
}

// "2024-03-05T14-07-09Z": the time in UTC to the second, with "-" for ":".
std::string backupStamp(double secondsSince1970) {
  // The floor matters before 1970: -0.5 becomes -1 and stamps 23:59:59 of the previous day, where
  // a bare cast would cut it to 0.
  time_t seconds = static_cast<time_t>(std::floor(secondsSince1970));
  struct tm parts {};
  gmtime_r(&seconds, &parts);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 2024 and 03.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d-%02d-%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

// The outline of a learning file: an object with "Format" 1 or 2 and "Entries" an array of objects.
std::optional<Error> checkLearningFile(std::string_view bytes) {
  json document;
  try {
    document = json::parse(bytes);
  } catch (const json::exception& error) {
    return Error(std::string("words.json: ") + error.what());
  }
  if (!document.is_object())
    return Failure::invalidBackup;
  auto format = document.find("Format");
  auto entries = document.find("Entries");
  // The order of the tests matters: the iterator must not be read at the end. The comparison is by
  // numeric value, so 1.0 passes as well as 1.
  if (format == document.end() || !format->is_number() || (*format != 1 && *format != 2))
    return Failure::invalidBackup;
  if (entries == document.end() || !entries->is_array())
    return Failure::invalidBackup;
  // An empty array passes; the fields inside an entry are not looked at here.
  for (const json& entry : *entries)
    if (!entry.is_object())
      return Failure::invalidBackup;
  return std::nullopt;
}

// Runs before anything is written, so a bad snapshot leaves the live files as they were. A missing
// file is no error, since a snapshot may hold any subset of the known names.
std::optional<Error> check(const DictionaryStorage::Snapshot& snapshot) {
  if (snapshot.format != 1)
    return Failure::invalidBackup;
  // One unknown name or oversized file refuses the whole snapshot. Without this test an unknown
  // name would be dropped silently, because write walks the known names and not the keys of the
  // map.
  for (const auto& [name, bytes] : snapshot.files)
    if (!isName(name) || bytes.size() > kMostFileBytes)
      return Failure::invalidBackup;
  if (auto learning = snapshot.files.find("words.json"); learning != snapshot.files.end())
    if (auto error = checkLearningFile(learning->second))
      return error;
  if (auto usage = snapshot.files.find("dictionary-usage.json"); usage != snapshot.files.end())
    if (!DictionaryStorage::decodeUsage(usage->second))
      return Error("dictionary-usage.json: not a table of usage counts");
  for (std::string_view name : {"keep.txt", "convert.txt", "dictionary.txt"})
    if (auto text = snapshot.files.find(name); text != snapshot.files.end())
      if (!unicode::valid_utf8(text->second))
        return Failure::invalidBackup;
  return std::nullopt;
}

// Turns a failed read into a message that starts with the file's name or role. Callers deal with
// ok first, and capture also with missing; restore passes a missing backup on to the default case.
Error readError(std::string_view what, const platform::FileContents& contents) {
  switch (contents.status) {
    case platform::ReadStatus::symbolicLink:
      return Error(std::string(what) + ": a symbolic link is not read");
    case platform::ReadStatus::notRegular:
      return Error(std::string(what) + ": not a regular file");
    case platform::ReadStatus::tooLarge:
      return Error(std::string(what) + ": file too large");
    default:
      return Error(
          platform::FileError{std::string("read ") + std::string(what), contents.number}.description());
  }
}

}  // namespace

fs::path DictionaryStorage::backups() const {
  return folder_ / "Dictionary Backups";
}

// Leaves out missing files, but fails on any other read problem. If an unreadable file were
// skipped too, it would look absent, and a later write of this snapshot would remove it.
DictionaryStorage::Outcome<DictionaryStorage::Snapshot> DictionaryStorage::capture() const {
  Snapshot snapshot;
  snapshot.created = platform::Date{platform::now()};
  for (std::string_view name : names) {
    platform::FileContents contents = platform::readFile(folder_ / name, kMostCapturedBytes);
    if (contents.status == platform::ReadStatus::missing)
      continue;
    if (contents.status != platform::ReadStatus::ok)
      return readError(name, contents);
    snapshot.files[std::string(name)] = std::move(contents.bytes);
  }
  return snapshot;
}

// Takes no lock itself; reset and restore call it while they hold one. It returns the path of the
// new backup.
DictionaryStorage::Outcome<fs::path> DictionaryStorage::backup() {
  // Comes before capture, so that what saveUsage writes is part of the snapshot.
  if (auto error = saveUsage())
    return *error;
  Outcome<Snapshot> snapshot = capture();
  if (auto* error = std::get_if<Error>(&snapshot))
    return *error;
  if (auto error = platform::makeFolder(backups(), 0700))
    return Error(error->description());
  const std::string uuid = platform::processInfo().randomUUID();
  // Two backups in the same second share the stamp, and the eight characters of the UUID keep
  // their names apart.
  const fs::path file =
      backups() / ("dictionary-" + backupStamp(platform::now()) + "-" + uuid.substr(0, 8) + ".json");
  if (auto error = writer_(file, encodeSnapshot(std::get<Snapshot>(snapshot)), 0600))
    return Error(error->description());
  return file;
}

// Makes the folder match the snapshot: present names are written, absent ones removed. It stops at
// the first failure with the earlier files already changed, so install has to undo the rest.
std::optional<Error> DictionaryStorage::write(const Snapshot& snapshot) {
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error)
    return Error("create folder: " + error.message());
  for (std::string_view name : names) {
    const fs::path path = folder_ / name;
    // The removal branch asks for the status of the entry itself and not of a link's target, so a
    // dangling link is found and removed too.
    if (auto found = snapshot.files.find(name); found != snapshot.files.end()) {
      if (auto failed = writer_(path, found->second, std::nullopt))
        return Error(failed->description());
    } else if (fs::symlink_status(path, error).type() != fs::file_type::not_found) {
      // A false result without an error code means the file was already gone, which is the wanted
      // state.
      if (!fs::remove(path, error) && error)
        return Error("remove " + std::string(name) + ": " + error.message());
    }
  }
  return std::nullopt;
}

// Checks, captures the current files, writes, and on failure writes the captured files back.
std::optional<Error> DictionaryStorage::install(const Snapshot& snapshot) {
  if (auto error = check(snapshot))
    return error;
  Outcome<Snapshot> rollback = capture();
  if (auto* error = std::get_if<Error>(&rollback))
    return *error;
  if (auto error = write(snapshot)) {
    // The caller sees the first write error when the rollback worked, and rollbackFailed when it
    // did not, as the folder may then hold a mix of old and new files.
    if (write(std::get<Snapshot>(rollback)))
      return Failure::rollbackFailed;
    return error;
  }
  // The usage file on disk may just have been replaced or removed, so the counts are read again
  // after a complete write.
  reloadUsage();
  return std::nullopt;
}

DictionaryStorage::Outcome<fs::path> DictionaryStorage::reset(
    const std::set<std::string, std::less<>>& chosen) {
  // Refused before the lock and the backup, so a wrong name has no side effects.
  for (const std::string& name : chosen)
    if (!isName(name))
      return Failure::invalidBackup;
  fs::path taken;
  std::optional<Error> error = withDictionaryLock(folder_, [&]() -> std::optional<Error> {
    Outcome<fs::path> backedUp = backup();
    if (auto* failed = std::get_if<Error>(&backedUp))
      return *failed;
    taken = std::get<fs::path>(backedUp);
    Outcome<Snapshot> current = capture();
    if (auto* failed = std::get_if<Error>(&current))
      return *failed;
    Snapshot kept = std::get<Snapshot>(std::move(current));
    // Dropping "keep.txt" from the snapshot makes write delete that file, while the others are
    // written back with the bytes just captured. A chosen file that does not exist is simply not
    // found here.
    for (const std::string& name : chosen)
      kept.files.erase(name);
    return install(kept);
  });
  if (error)
    return *error;
  return taken;
}

DictionaryStorage::Outcome<fs::path> DictionaryStorage::restore(const fs::path& file) {
  fs::path safety;
  std::optional<Error> error = withDictionaryLock(folder_, [&]() -> std::optional<Error> {
    // The chosen file may be reached through a link; the dictionary's own files never are.
    std::error_code ignored;
    fs::path chosen = fs::weakly_canonical(file, ignored);
    // When the path cannot be resolved the result is empty, and the path as given is tried
    // instead.
    platform::FileContents contents = platform::readFile(chosen.empty() ? file : chosen, kMostBackupBytes);
    if (contents.status == platform::ReadStatus::tooLarge)
      return Failure::invalidBackup;
    if (contents.status != platform::ReadStatus::ok)
      return readError("backup", contents);
    Outcome<Snapshot> decoded = decodeSnapshot(contents.bytes);
    if (auto* failed = std::get_if<Error>(&decoded))
      return *failed;
    Snapshot snapshot = std::get<Snapshot>(std::move(decoded));

    auto restored = snapshot.files.find("dictionary.txt");
    // Text that is not valid UTF-8 skips the merge unchanged, and check in install then refuses
    // it.
    if (restored == snapshot.files.end() || unicode::valid_utf8(restored->second)) {
      platform::FileContents current = platform::readFile(folder_ / "dictionary.txt", kMostCapturedBytes);
      // Stays empty when the live file is missing, unreadable or not UTF-8. Otherwise it points
      // into current.bytes, so current has to outlive the call below.
      std::optional<std::string_view> live;
      if (current.status == platform::ReadStatus::ok && unicode::valid_utf8(current.bytes))
        live = current.bytes;
      std::string text = keepingLiveLearningBlock(
          restored == snapshot.files.end() ? std::string_view() : std::string_view(restored->second), live);
      // A backup without dictionary.txt gains one only if the merged text is not empty; otherwise
      // the name stays absent and write removes the file.
      if (restored != snapshot.files.end())
        restored->second = std::move(text);
      else if (!text.empty())
        snapshot.files["dictionary.txt"] = std::move(text);
    }

    // Taken after decoding, so an unreadable backup file leaves no new one behind, and before
    // install changes anything.
    Outcome<fs::path> backedUp = backup();
    if (auto* failed = std::get_if<Error>(&backedUp))
      return *failed;
    safety = std::get<fs::path>(backedUp);
    return install(snapshot);
  });
  if (error)
    return *error;
  return safety;
}

}  // namespace gareum::app
