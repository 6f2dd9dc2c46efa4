// Application bundles: their folders, Info.plist, localizations, resources and tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/property_list.h"

namespace gareum::platform {

// One bundle folder (…/Gareum.app) laid out as Contents/Info.plist, Contents/MacOS and
// Contents/Resources. The Info.plist is read once, when the bundle is opened.
class Bundle {
 public:
  virtual ~Bundle() = default;

  // The bundle's own folder, e.g. …/Gareum.app.
  virtual std::filesystem::path folder() const = 0;
  // The Info.plist as read; none when it is missing, unreadable or not a dictionary.
  virtual const std::optional<PropertyDictionary>& infoDictionary() const = 0;
  // The localizations the bundle holds (the names of its Resources/*.lproj folders), sorted.
  virtual std::vector<std::string> localizations() const = 0;
  // The bundle's localizations in the order of the user's preferred languages; when none of them
  // matches, the development localization (when the bundle holds it) or else the first one. Empty
  // when the bundle holds no localization.
  virtual std::vector<std::string> preferredLocalizations() const = 0;

  std::filesystem::path contents() const { return folder() / "Contents"; }
  std::filesystem::path infoPlistPath() const { return contents() / "Info.plist"; }
  // Contents/MacOS: the program and the tools it starts.
  std::filesystem::path executableFolder() const { return contents() / "MacOS"; }
  // Contents/Resources.
  std::filesystem::path resourcesFolder() const { return contents() / "Resources"; }

  // The Info.plist value of `key`, of whatever type; nullptr when there is none.
  const PropertyValue* object(std::string_view key) const;
  // The value of `key` only when it is stored as that very type: a number is never a text, a Boolean
  // never a number.
  std::optional<std::string> string(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;
  // An integer or a real number, as a real number.
  std::optional<double> number(std::string_view key) const;

  // "CFBundleIdentifier" when it is a text that is not empty.
  std::optional<std::string> identifier() const;
  // "CFBundleDevelopmentRegion" when it is a text that is not empty.
  std::optional<std::string> developmentLocalization() const;

  // Resources/<name>.<extension> (Resources/<name> for an empty extension) when a file lies there.
  std::optional<std::filesystem::path> resourcePath(std::string_view name, std::string_view extension) const;
  // Where the tool `name` lies: beside the program, in Contents/MacOS. Not checked for existence.
  std::filesystem::path toolPath(std::string_view name) const { return executableFolder() / name; }
  // Whether the tool `name` is an executable regular file.
  bool hasExecutableTool(std::string_view name) const;
  // The proofreading tool's folder among the resources, the tool in it and its dictionary folder.
  std::filesystem::path proofreadingFolder() const { return resourcesFolder() / "proofreading"; }
  std::filesystem::path proofreadingTool() const { return proofreadingFolder() / "gareum-proofread"; }
  std::filesystem::path proofreadingData() const { return proofreadingFolder() / "data"; }
};

// The bundle at `folder`, read from the disk now. A folder without a readable Info.plist still gives
// a bundle, with no Info.plist.
std::unique_ptr<Bundle> openBundle(const std::filesystem::path& folder);

// The folder of the bundle around a program at `executable`: …/X.app for …/X.app/Contents/MacOS/X; a
// program outside any bundle has its own folder as its bundle.
std::filesystem::path bundleFolderOfExecutable(const std::filesystem::path& executable);

// The main bundle in force: one that was installed, else the bundle set by setMainBundleFolder, else
// the bundle around the running program (/proc/self/exe), opened on first use.
const Bundle& mainBundle();
// Opens the bundle at `folder` as the main bundle from now on, for tools and tests that run outside
// the bundle. Bundles handed out before stay valid.
void setMainBundleFolder(const std::filesystem::path& folder);
// Installs `bundle`, which the caller keeps alive, and returns the one it replaces (nullptr when none
// was installed); nullptr goes back to the bundle on the disk.
const Bundle* installMainBundle(const Bundle* bundle);

}  // namespace gareum::platform
