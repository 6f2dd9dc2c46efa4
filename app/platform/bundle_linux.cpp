// Bundles on the disk (Info.plist through libplist, .lproj folders) and the main bundle from /proc/self/exe.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "platform/bundle.h"
#include "platform/process_info.h"
#include "platform/property_list_file.h"

namespace gareum::platform {

namespace {

// An Info.plist larger than this is not read.
constexpr std::uintmax_t kInfoPlistLimit = 4 << 20;

// Gives none for every failure, so callers cannot tell a missing file from a malformed one.
std::optional<PropertyDictionary> readInfoPlist(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overloads keep a missing or unreadable file from throwing. The size is checked
  // before anything is read into memory; a file of exactly 4194304 bytes still passes.
  if (!std::filesystem::is_regular_file(path, error) ||
      std::filesystem::file_size(path, error) > kInfoPlistLimit || error)
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<PropertyValue> value = parsePropertyList(bytes);
  const PropertyDictionary* dictionary = value ? value->get<PropertyDictionary>() : nullptr;
  return dictionary ? std::optional<PropertyDictionary>(*dictionary) : std::nullopt;
}

std::vector<std::string> lprojFolders(const std::filesystem::path& resources) {
  std::vector<std::string> names;
  std::error_code error;
  // A missing Resources folder sets error at once, so the loop never starts and the list is empty.
  for (std::filesystem::directory_iterator entry(resources, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string name = entry->path().filename().string();
    constexpr std::string_view suffix = ".lproj";
    // The strict comparison skips a folder called just ".lproj", which would give an empty name;
    // "ko.lproj" gives "ko".
    if (name.size() > suffix.size() && name.ends_with(suffix) && entry->is_directory(error))
      names.push_back(name.substr(0, name.size() - suffix.size()));
  }
  // Directory order is unspecified; sorting makes the last fallback in preferredLocalizations, the
  // first name, predictable.
  std::sort(names.begin(), names.end());
  return names;
}

// "ko_KR.UTF-8@euro" and "ko-kr" both give "ko-kr".
std::string languageTag(std::string_view text) {
  std::string tag(text.substr(0, text.find_first_of(".@")));
  for (char& c : tag)
    c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tag;
}

// The user's languages, most preferred first: LANGUAGE's list, then the first of LC_ALL,
// LC_MESSAGES and LANG that is set.
std::vector<std::string> userLanguages() {
  std::vector<std::string> languages;
  auto add = [&](std::string_view text) {
    std::string tag = languageTag(text);
    // "C" and "POSIX" name no language, and "C.UTF-8" is cut down to "c" before this test. A
    // repeated tag keeps its earlier, more preferred place.
    if (!tag.empty() && tag != "c" && tag != "posix" &&
        std::find(languages.begin(), languages.end(), tag) == languages.end())
      languages.push_back(tag);
  };
  ProcessInfo& info = processInfo();
  if (std::optional<std::string> list = info.environment("LANGUAGE")) {
    // With "ko:en" the pieces are 0 to 2 and 3 to 5, then start becomes 6, past the size 5, and
    // the loop ends. Empty pieces are dropped by add.
    for (std::size_t start = 0; start <= list->size();) {
      std::size_t end = std::min(list->find(':', start), list->size());
      add(std::string_view(*list).substr(start, end - start));
      start = end + 1;
    }
  }
  // The first variable that is not empty decides, even when add rejects its value: LC_ALL=C hides
  // LANG=ko_KR.UTF-8.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (std::optional<std::string> value = info.environment(name); value && !value->empty()) {
      add(*value);
      break;
    }
  }
  return languages;
}

// The Info.plist is kept from construction, while localizations are listed from the disk again at
// each call.
class DiskBundle final : public Bundle {
 public:
  // infoPlistPath() calls folder(), which reads folder_, so folder_ must stay declared before
  // info_ to be initialized first.
  explicit DiskBundle(std::filesystem::path folder)
      : folder_(std::move(folder)), info_(readInfoPlist(infoPlistPath())) {}

  std::filesystem::path folder() const override { return folder_; }
  const std::optional<PropertyDictionary>& infoDictionary() const override { return info_; }
  std::vector<std::string> localizations() const override { return lprojFolders(resourcesFolder()); }

  std::vector<std::string> preferredLocalizations() const override {
    std::vector<std::string> available = localizations();
    std::vector<std::string> preferred;
    for (const std::string& language : userLanguages()) {
      for (const std::string& localization : available) {
        std::string tag = languageTag(localization);
        // The match goes one way: a "ko" folder serves the user language "ko-kr", but a "ko-KR"
        // folder does not serve plain "ko". The added "-" keeps "ko" from matching "kok".
        bool matches = tag == language || language.starts_with(tag + "-");
        // User languages "ko-kr" and "ko" both match a "ko" folder, which must be listed only
        // once.
        if (matches && std::find(preferred.begin(), preferred.end(), localization) == preferred.end())
          preferred.push_back(localization);
      }
    }
    if (!preferred.empty() || available.empty())
      return preferred;
    std::optional<std::string> development = developmentLocalization();
    // Unlike the matching above, this compares exact spelling, case included.
    if (development && std::find(available.begin(), available.end(), *development) != available.end())
      return {*development};
    return {available.front()};
  }

 private:
  std::filesystem::path folder_;
  std::optional<PropertyDictionary> info_;
};

// Guards the vector only; readers take the current bundle from the atomic pointer without locking.
std::mutex disk_main_mutex;
// Every main bundle opened stays alive, so that references handed out never dangle.
std::vector<std::unique_ptr<Bundle>> disk_main_bundles;
std::atomic<const Bundle*> disk_main{nullptr};
std::atomic<const Bundle*> installed{nullptr};

void openMain(const std::filesystem::path& folder) {
  std::lock_guard lock(disk_main_mutex);
  disk_main_bundles.push_back(openBundle(folder));
  // Published only after the bundle is fully built and owned. Growth of the vector moves the
  // unique_ptrs, not the bundles, so earlier pointers still hold.
  disk_main.store(disk_main_bundles.back().get());
}

}  // namespace

std::unique_ptr<Bundle> openBundle(const std::filesystem::path& folder) {
  return std::make_unique<DiskBundle>(folder);
}

std::filesystem::path bundleFolderOfExecutable(const std::filesystem::path& executable) {
  std::filesystem::path macos = executable.parent_path();
  std::filesystem::path contents = macos.parent_path();
  // Both folder names must match: /usr/bin/tool fails the test and gives /usr/bin.
  if (macos.filename() == "MacOS" && contents.filename() == "Contents" && contents.has_parent_path())
    return contents.parent_path();
  return macos;
}

const Bundle& mainBundle() {
  if (const Bundle* bundle = installed.load())
    return *bundle;
  if (const Bundle* bundle = disk_main.load())
    return *bundle;
  static std::once_flag found;
  std::call_once(found, [] {
    // setMainBundleFolder may have run since the check above; its choice must not be replaced by
    // the program's own bundle.
    if (disk_main.load())
      return;
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the current folder serves as the bundle.
    openMain(error ? std::filesystem::current_path(error) : bundleFolderOfExecutable(executable));
  });
  // Not null here: openMain stores only bundles it has made, and nothing resets the pointer.
  return *disk_main.load();
}

void setMainBundleFolder(const std::filesystem::path& folder) {
  openMain(folder);
}

const Bundle* installMainBundle(const Bundle* bundle) {
  return installed.exchange(bundle);
}

}  // namespace gareum::platform
