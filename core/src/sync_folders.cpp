// Cloud folders offered for sync, the installation's device id and the clock of a run.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "digest.h"
#include "sync.h"
#include "unicode.h"

namespace gareum::sync {
namespace {

// Finds cloud folders to offer for sync and supplies the device id and the time of a run.
// `candidate_folders` tries fixed places, then environment variables, then directory entries
// matched against the rule tables. Each find goes through `offer`, which drops paths that are not
// folders or are already listed, so the order of the calls sets both the preference and the label
// that is kept. The id and the run's time share one clock reading, clamped at the epoch.
struct Rule {
  enum class Match { prefix, exact } match;
  std::string_view name;
  std::string_view label;
  std::string_view subfolder;  // offered inside the entry; empty for the entry itself
};

// First matching rule wins, as the entries of "Library/CloudStorage" are named by their services.
constexpr std::array kCloudStorage = {
    Rule{Rule::Match::prefix, "OneDrive", "OneDrive", ""},
    Rule{Rule::Match::prefix, "GoogleDrive", "Google Drive", "My Drive"},
    Rule{Rule::Match::exact, "Dropbox", "Dropbox", ""},
};

// Entries are visited by name and the rules tried for each one, so the table's order settles only
// which rule takes an entry, not the order of the candidates.
constexpr std::array kHome = {
    Rule{Rule::Match::prefix, "OneDrive", "OneDrive", ""},
    Rule{Rule::Match::exact, "Dropbox", "Dropbox", ""},
    Rule{Rule::Match::exact, "My Drive", "Google Drive", ""},
    Rule{Rule::Match::exact, "iCloudDrive", "iCloud Drive", ""},
    Rule{Rule::Match::exact, "Google Drive", "Google Drive", ""},
};

bool is_folder(const std::filesystem::path& path) {
  // `stat` follows symbolic links, so a link to a folder counts as one; any failure counts as no
  // folder.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Paths compare as written, component by component; only a trailing separator is ignored.
std::filesystem::path comparable(const std::filesystem::path& path) {
  std::string text = path.string();
  // The size test keeps the root "/" from becoming empty; "/a//" becomes "/a".
  while (text.size() > 1 && text.ends_with('/'))
    text.pop_back();
  return text;
}

void offer(std::vector<Candidate>& candidates, std::string_view label, const std::filesystem::path& path) {
  if (!is_folder(path))
    return;
  const std::filesystem::path key = comparable(path);
  bool known = std::any_of(candidates.begin(), candidates.end(),
                           [&](const Candidate& candidate) { return comparable(candidate.path) == key; });
  // The path is stored as given, not in its trimmed form, and a later duplicate does not change
  // the first label.
  if (!known)
    candidates.push_back(Candidate{std::string(label), path});
}

// The folder's readable UTF-8 entry names in byte order; none when it cannot be listed.
std::vector<std::string> entry_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (unicode::valid_utf8(name))
      names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

template <std::size_t N>
void offer_entries(std::vector<Candidate>& candidates,
                   const std::filesystem::path& folder,
                   const std::array<Rule, N>& rules) {
  for (const std::string& name : entry_names(folder)) {
    for (const Rule& rule : rules) {
      bool matches = rule.match == Rule::Match::prefix ? name.starts_with(rule.name) : name == rule.name;
      if (!matches)
        continue;
      std::filesystem::path path = folder / name;
      // Appending an empty path would add a trailing separator, hence the test. For the prefix
      // rule, an entry "GoogleDrive-x" is offered as "GoogleDrive-x/My Drive".
      if (!rule.subfolder.empty())
        path /= rule.subfolder;
      offer(candidates, rule.label, path);
      // The first matching rule ends the search even when `offer` turned its path down.
      break;
    }
  }
}

std::chrono::nanoseconds since_epoch() {
  auto elapsed = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0 here; the unsigned casts in the callers would otherwise turn a
  // negative count into a huge number.
  return std::max(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed), std::chrono::nanoseconds(0));
}

}  // namespace

std::vector<Candidate> candidate_folders(const std::filesystem::path& home, const Lookup& lookup) {
  std::vector<Candidate> candidates;
  offer(candidates, "iCloud Drive", home / "Library/Mobile Documents/com~apple~CloudDocs");
  // These may name one folder twice, or one that the scan of `home` finds again; `offer` keeps the
  // first.
  for (std::string_view variable : {"OneDriveCommercial", "OneDriveConsumer", "OneDrive"}) {
    if (auto path = lookup(variable))
      offer(candidates, "OneDrive", *path);
  }
  offer_entries(candidates, home / "Library/CloudStorage", kCloudStorage);
  offer_entries(candidates, home, kHome);
  return candidates;
}

std::optional<std::filesystem::path> environment(std::string_view name) {
  // `getenv` needs a terminated string, which a `string_view` does not promise, hence the copy. A
  // variable set to nothing gives an empty path, which `offer` drops because `stat` fails on it.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value || !unicode::valid_utf8(value))
    return std::nullopt;
  return std::filesystem::path(value);
}

std::string new_device_id(std::string_view seed) {
  // Fixed widths and byte order make the hashed bytes independent of the machine: process id 258
  // becomes the bytes 02 01 00 00.
  auto little_endian = [](unsigned __int128 value, std::size_t bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i, value >>= 8)
      out.push_back(static_cast<char>(value & 0xFF));
    return out;
  };
  digest::Sha256 hash;
  hash.update(seed);
  hash.update(little_endian(static_cast<std::uint32_t>(::getpid()), 4));
  hash.update(little_endian(static_cast<unsigned __int128>(since_epoch().count()), 16));
  return hash.hex().substr(0, kDeviceIdDigits);
}

std::uint64_t now() {
  // The cast truncates, so 1,999,999,999 ns is 1 second.
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch()).count());
}

}  // namespace gareum::sync
