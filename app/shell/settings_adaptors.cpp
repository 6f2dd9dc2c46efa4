// The storage adaptor's outcomes and its date line.
#include "shell/settings_adaptors.h"

#include <algorithm>

#include "framework/permission.h"
#include "framework/update_check.h"
#include "input/input_sources.h"
#include "platform/workspace.h"

namespace gareum::app {

namespace {

DictionaryFiles::Outcome outcome(const DictionaryStorage::Outcome<std::filesystem::path>& result) {
  if (const auto* file = std::get_if<std::filesystem::path>(&result))
    return {*file, ""};
  return {std::nullopt, std::get<DictionaryStorage::Error>(result).description()};
}

}  // namespace

DictionaryFiles::Outcome DictionaryStorageAdaptor::backup() {
  return outcome(storage_.backup());
}

DictionaryFiles::Outcome DictionaryStorageAdaptor::reset(const std::set<std::string, std::less<>>& parts) {
  return outcome(storage_.reset(parts));
}

DictionaryFiles::Outcome DictionaryStorageAdaptor::restore(const std::filesystem::path& file) {
  return outcome(storage_.restore(file));
}

std::optional<DictionaryStorage::Use> DictionaryStorageAdaptor::usage(std::string_view id) {
  const DictionaryStorage::Usage& all = storage_.usage();
  auto found = all.find(id);
  if (found == all.end())
    return std::nullopt;
  return found->second;
}

std::string DictionaryStorageAdaptor::formatDate(platform::Date date) {
  return formattedDate(date.secondsSince1970);
}

void InputSideAdaptor::setMode(InputMode mode) {
  if (core_.setMode)
    core_.setMode(mode);
}

void InputSideAdaptor::setKeyboard(KeyboardKind keyboard) {
  if (core_.setKeyboard)
    core_.setKeyboard(keyboard);
}

InputSide::CapsAccess InputSideAdaptor::capsAccess() {
  switch (OlgaePermission(OlgaePermission::inputMonitoring).status()) {
    case OlgaePermission::Status::granted:
      return CapsAccess::granted;
    case OlgaePermission::Status::denied:
      return CapsAccess::denied;
    default:
      return CapsAccess::unknown;
  }
}

bool InputSideAdaptor::accessibilityTrusted() {
  return OlgaePermission(OlgaePermission::accessibility).status() == OlgaePermission::Status::granted;
}

std::vector<AppWorkspace::RunningApp> PlatformWorkspaceAdaptor::runningApplications() {
  std::vector<RunningApp> apps;
  for (const platform::RunningApplication& app : platform::workspace().runningApplications())
    apps.push_back({app.bundleIdentifier, app.localizedName, true});
  return apps;
}

std::string PlatformWorkspaceAdaptor::appName(std::string_view bundle) {
  return InputSources::appName(bundle);
}

std::optional<std::string> PlatformWorkspaceAdaptor::installedName(std::string_view bundle) {
  std::optional<std::filesystem::path> location = platform::workspace().urlForApplication(bundle);
  if (!location)
    return std::nullopt;
  std::string name = location->filename().string();
  for (std::size_t at = name.find(".app"); at != std::string::npos; at = name.find(".app"))
    name.erase(at, 4);
  return name;
}

void PlatformWorkspaceAdaptor::openURL(std::string_view url) {
  platform::workspace().openURL(url);
}

void PlatformWorkspaceAdaptor::reveal(const std::vector<std::filesystem::path>& files) {
  std::vector<std::filesystem::path> folders;
  for (const std::filesystem::path& file : files)
    if (std::find(folders.begin(), folders.end(), file.parent_path()) == folders.end())
      folders.push_back(file.parent_path());
  for (const std::filesystem::path& folder : folders)
    platform::workspace().openFile(folder);
}

AppServices::About aboutLines(const OlgaeIdentity& identity) {
  AppServices::About about;
  about.displayTitle = identity.displayTitle();
  about.versionLine = identity.versionLine();
  about.tagline = identity.tagline;
  about.distributionLine = identity.distributionLine();
  about.privacyLine = identity.privacyLine;
  about.license = identity.license + " · " + identity.copyright;
  about.summary = identity.summaryLine();
  about.repository = identity.repository.value_or("");
  const std::size_t scheme = about.repository.find("://");
  about.repositoryLabel =
      scheme == std::string::npos ? about.repository : about.repository.substr(scheme + 3);
  about.releaseNotes = identity.releaseNotes.value_or("");
  about.issues = identity.issues.value_or("");
  return about;
}

}  // namespace gareum::app
