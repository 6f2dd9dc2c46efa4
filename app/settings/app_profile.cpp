// Application profiles: their JSON form, mode names, the built-in lists and the Chromium bundle test.
#include "settings/app_profile.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <system_error>

#include <nlohmann/json.hpp>

namespace gareum::app {

namespace {

// Turns application profiles into JSON and back, supplies the fixed lists of bundle identifiers
// and looks inside an application bundle for a Chromium engine. The whole-map functions go through
// the single-profile ones, and one unreadable profile makes the whole map unreadable. The built-in
// profiles are assembled from the remote and terminal lists, so an edit to either list changes
// them too. Lists are built on first call and then handed out by reference. Modes are converted by
// position, so the order of this array has to follow the values of InputMode.
constexpr std::array<std::string_view, 3> kModeNames = {"auto", "korean", "english"};

// Identifiers that stand in more than one list.
constexpr const char* kGhostty = "com.mitchellh.ghostty";
constexpr const char* kKitty = "net.kovidgoyal.kitty";
constexpr const char* kWezTerm = "com.github.wez.wezterm";
constexpr const char* kVSCodium = "com.vscodium";  // the further editor hosting web terminals
constexpr const char* kSignal = "org.whispersystems.signal-desktop";

// The IDE family that is both a terminal host and a composition host.
const std::vector<std::string>& ides() {
  // Local to the function, so the list is ready whenever the initializer of terminals() or
  // compositionHosts() asks for it.
  static const std::vector<std::string> list = {
      "com.jetbrains.intellij",   "com.jetbrains.intellij.ce", "com.jetbrains.pycharm",
      "com.jetbrains.pycharm.ce", "com.jetbrains.WebStorm",    "com.jetbrains.goland",
      "com.jetbrains.CLion",      "com.jetbrains.rider",       "com.google.android.studio",
  };
  return list;
}

// Takes head by value and appends to that copy, so the result keeps the order head, middle, tail.
// Duplicates are not removed.
std::vector<std::string> joined(std::vector<std::string> head,
                                const std::vector<std::string>& middle,
                                std::initializer_list<const char*> tail) {
  head.insert(head.end(), middle.begin(), middle.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// "mode" and "sensitivity": text, or null or missing for none; false for any other type.
bool readOptionalText(const nlohmann::json& object, const char* name, std::optional<std::string>& out) {
  auto found = object.find(name);
  // Absence and null both succeed and leave out untouched, which for a fresh profile means no
  // value.
  if (found == object.end() || found->is_null())
    return true;
  if (!found->is_string())
    return false;
  out = found->get<std::string>();
  return true;
}

// The size test has to come first: for a text shorter than the suffix the subtraction would wrap
// to a huge position and substr would throw.
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// The text is kept as it was read and interpreted only here, so a profile with an unknown mode
// name survives a round trip through JSON.
std::optional<InputMode> AppProfile::inputMode() const {
  return mode ? modeNamed(*mode) : std::nullopt;
}

std::optional<InputMode> AppProfile::modeNamed(std::string_view name) {
  auto found = std::find(kModeNames.begin(), kModeNames.end(), name);
  if (found == kModeNames.end())
    return std::nullopt;
  // The position is the enum value: "korean" is found at index 1 and becomes the InputMode with
  // value 1.
  return static_cast<InputMode>(found - kModeNames.begin());
}

std::string AppProfile::nameOf(InputMode mode) {
  // There is no bounds check, so mode must have a value from 0 to 2.
  return std::string(kModeNames[static_cast<std::size_t>(mode)]);
}

nlohmann::json AppProfile::toJson() const {
  nlohmann::json object = nlohmann::json::object();
  if (mode)
    object["mode"] = *mode;
  if (sensitivity)
    object["sensitivity"] = *sensitivity;
  // Written even when false, because fromJson() refuses an object without it.
  object["strict"] = strict;
  return object;
}

std::optional<AppProfile> AppProfile::fromJson(const nlohmann::json& value) {
  if (!value.is_object())
    return std::nullopt;
  AppProfile profile;
  auto strictMember = value.find("strict");
  // There is no conversion from other types: a null, the number 1 or the text "true" refuses the
  // whole profile.
  if (strictMember == value.end() || !strictMember->is_boolean())
    return std::nullopt;
  profile.strict = strictMember->get<bool>();
  // When sensitivity fails, mode may already be filled in, but the half-read profile is a local
  // and is dropped with the return.
  if (!readOptionalText(value, "mode", profile.mode) ||
      !readOptionalText(value, "sensitivity", profile.sensitivity))
    return std::nullopt;
  return profile;
}

nlohmann::json profilesJson(const AppProfiles& profiles) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [bundle, profile] : profiles)
    object[bundle] = profile.toJson();
  return object;
}

std::optional<AppProfiles> profilesFromJson(const nlohmann::json& value) {
  if (!value.is_object())
    return std::nullopt;
  // An empty object gives an empty map, which is a success and differs from none.
  AppProfiles profiles;
  for (const auto& [bundle, member] : value.items()) {
    std::optional<AppProfile> profile = AppProfile::fromJson(member);
    if (!profile)
      return std::nullopt;
    profiles.emplace(bundle, std::move(*profile));
  }
  return profiles;
}

const std::vector<std::string>& AppProfile::remote() {
  static const std::vector<std::string> list = {
      "com.microsoft.rdc.macos",
      "com.microsoft.rdc.osx.beta",
      "com.vmware.fusion",
      "com.parallels.desktop.console",
      "com.utmapp.UTM",
      "com.citrix.receiver.icaviewer.mac",
      "com.realvnc.vncviewer",
      "com.teamviewer.TeamViewer",
      "com.p5sys.jump.mac.viewer",
      "com.apple.ScreenSharing",
      "org.virtualbox.app.VirtualBoxVM",
  };
  return list;
}

// Holds editors and IDEs besides the terminal emulators: 13 entries, then the 9 of ides(), then 2,
// which makes 24. A bundle added here also receives the conservative sensitivity through
// builtIn().
const std::vector<std::string>& AppProfile::terminals() {
  static const std::vector<std::string> list = joined(
      {
          "com.apple.Terminal",
          "com.googlecode.iterm2",
          "dev.warp.Warp-Stable",
          kGhostty,
          kKitty,
          "io.alacritty",
          kWezTerm,
          "com.microsoft.VSCode",
          "com.microsoft.VSCodeInsiders",
          "com.todesktop.230313mzl4w4u92",
          "dev.zed.Zed",
          "com.sublimetext.4",
          "com.apple.dt.Xcode",
      },
      ides(), {"com.panic.Nova", "com.barebones.bbedit"});
  return list;
}

// Six entries that also stand in terminals(), without its editors and IDEs. The two lists are kept
// by hand: a bundle added only here gets no built-in profile.
const std::vector<std::string>& AppProfile::keyTerminals() {
  static const std::vector<std::string> list = {
      "com.apple.Terminal", "com.googlecode.iterm2", kGhostty, kKitty, "io.alacritty", kWezTerm,
  };
  return list;
}

// Not a subset of terminals(): kVSCodium stands here and not there, so it has no built-in profile.
const std::vector<std::string>& AppProfile::xtermHosts() {
  static const std::vector<std::string> list = {
      kVSCodium,
      "com.microsoft.VSCode",
      "com.microsoft.VSCodeInsiders",
      "com.todesktop.230313mzl4w4u92",
  };
  return list;
}

// Apart from "net.xmind.vana.app", the entries also stand in terminals(), so those hosts have a
// built-in profile as well.
const std::vector<std::string>& AppProfile::compositionHosts() {
  static const std::vector<std::string> list =
      joined({"dev.warp.Warp-Stable", "dev.zed.Zed", "com.panic.Nova"}, ides(), {"net.xmind.vana.app"});
  return list;
}

// Includes the four entries of xtermHosts(), repeated by hand, so a change to one list does not
// reach the other.
const std::vector<std::string>& AppProfile::lateReaders() {
  static const std::vector<std::string> list = {
      "at.studio.AsideBrowser",
      kVSCodium,
      "com.google.Chrome",
      "com.google.Chrome.canary",
      "com.microsoft.edgemac",
      "com.brave.Browser",
      "company.thebrowser.Browser",
      "com.vivaldi.Vivaldi",
      "com.operasoftware.Opera",
      "com.microsoft.teams2",
      "com.microsoft.teams",
      "com.anthropic.claudefordesktop",
      "com.openai.chat",
      "com.openai.codex",
      "com.logseq.logseq-og",
      "com.logseq.logseq",
      "com.tinyspeck.slackmacgap",
      "com.hnc.Discord",
      "notion.id",
      "md.obsidian",
      "com.figma.Desktop",
      "com.linear",
      "com.spotify.client",
      "com.electron.alt",
      "com.microsoft.VSCode",
      "com.microsoft.VSCodeInsiders",
      "com.todesktop.230313mzl4w4u92",
      "com.google.antigravity-ide",
      kSignal,
  };
  return list;
}

// These are directory names, compared whole and with case by isChromiumBundle(), so the
// ".framework" ending is part of each entry.
const std::vector<std::string>& AppProfile::chromiumFrameworks() {
  static const std::vector<std::string> list = {
      "Electron Framework.framework",
      "Chromium Embedded Framework.framework",
      "Google Chrome Framework.framework",
      "Chromium Framework.framework",
      "Microsoft Edge Framework.framework",
      "Brave Browser Framework.framework",
      "Vivaldi Framework.framework",
      "Opera Framework.framework",
      "Arc Framework.framework",
  };
  return list;
}

const std::map<std::string, AppProfile, std::less<>>& AppProfile::builtIn() {
  static const AppProfiles profiles = [] {
    AppProfiles built;
    for (const std::string& bundle : remote())
      built.insert_or_assign(bundle, AppProfile{"english", std::nullopt, false});
    // Runs second, and insert_or_assign replaces the whole profile: a bundle standing in both
    // lists would keep the conservative sensitivity and lose the "english" mode. The two lists
    // share no entry now.
    for (const std::string& bundle : terminals())
      built.insert_or_assign(bundle, AppProfile{std::nullopt, "conservative", false});
    return built;
  }();
  return profiles;
}

bool AppProfile::isChromiumBundle(const std::filesystem::path& bundle) {
  std::error_code error;
  // The error_code form reports a missing or unreadable folder through error, where the plain
  // constructor would throw. Such a bundle counts as not Chromium.
  std::filesystem::directory_iterator entries(bundle / "Contents" / "Frameworks", error);
  if (error)
    return false;
  const std::vector<std::string>& frameworks = chromiumFrameworks();
  while (entries != std::filesystem::directory_iterator()) {
    std::string name = entries->path().filename().string();
    // Frameworks must match by full name, helpers only by their ending, since the application's
    // own name comes first: "Example Helper (GPU).app" matches. Only direct entries of the folder
    // are looked at.
    if (std::find(frameworks.begin(), frameworks.end(), name) != frameworks.end() ||
        endsWith(name, "Helper (Renderer).app") || endsWith(name, "Helper (GPU).app"))
      return true;
    // Used in place of ++, which throws on a read failure; here a failure halfway ends the search
    // with false.
    entries.increment(error);
    if (error)
      return false;
  }
  return false;
}

}  // namespace gareum::app
