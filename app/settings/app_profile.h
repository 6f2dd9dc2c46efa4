// Per-application profiles, the built-in profiles and the fixed lists of applications handled
// specially, and the test for applications built on a Chromium or Electron web engine.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/engine_kinds.h"

namespace gareum::app {

// How the input method starts in one application, named by its bundle identifier.
struct AppProfile {
  // "auto", "korean" or "english"; none, or any other text, means no preference.
  std::optional<std::string> mode;
  // A sensitivity preset name; none means the global setting.
  std::optional<std::string> sensitivity;
  // Strict protection in this application.
  bool strict = false;

  bool operator==(const AppProfile&) const = default;

  // The mode text as an input mode; none for an absent or unknown text.
  std::optional<InputMode> inputMode() const;
  // "auto", "korean" and "english", exactly.
  static std::optional<InputMode> modeNamed(std::string_view name);
  static std::string nameOf(InputMode mode);

  // The JSON form: "mode" and "sensitivity" only when present, "strict" always.
  nlohmann::json toJson() const;
  // Reads the JSON form: "mode" and "sensitivity" text, null or missing; "strict" a required Boolean;
  // other members ignored. None when the value is not such an object.
  static std::optional<AppProfile> fromJson(const nlohmann::json& value);

  static const std::vector<std::string>& remote();
  static const std::vector<std::string>& terminals();
  static const std::vector<std::string>& keyTerminals();
  static const std::vector<std::string>& xtermHosts();
  static const std::vector<std::string>& compositionHosts();
  static const std::vector<std::string>& lateReaders();
  static const std::vector<std::string>& chromiumFrameworks();
  // Remote viewers start in English, terminals with the conservative sensitivity.
  static const std::map<std::string, AppProfile, std::less<>>& builtIn();

  // Whether the application bundle at `bundle` embeds a Chromium or Electron framework, or one of
  // its renderer or GPU helper applications, in Contents/Frameworks.
  static bool isChromiumBundle(const std::filesystem::path& bundle);
};

using AppProfiles = std::map<std::string, AppProfile, std::less<>>;

// A map of profiles by bundle identifier as a JSON object.
nlohmann::json profilesJson(const AppProfiles& profiles);
// The profiles of a JSON object; none when it is not an object or any profile fails to read.
std::optional<AppProfiles> profilesFromJson(const nlohmann::json& value);

}  // namespace gareum::app
