// The application's identity record: names, bundle facts, links and lines, and the texts derived
// from them wherever the program says who it is.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gareum::platform {
class Bundle;
}

namespace gareum::app {

// A plain value; every field may be replaced, and the derived texts follow at once.
struct OlgaeIdentity {
  // What the application passes in, in the initializer's order; the rest comes from the bundle.
  struct Description {
    std::string koreanName;
    std::string englishName;
    // The bundle the facts are read from; none: the main bundle.
    const platform::Bundle* bundle = nullptr;
    // None: derived from the bundle's "LSMinimumSystemVersion".
    std::optional<std::string> minimumSystem;
    std::optional<std::string> repository;
    std::optional<std::string> releaseNotes;
    std::optional<std::string> issues;
    // The feed of public releases; none: the build is distributed locally only.
    std::optional<std::string> updateFeed;
    std::string license = "MIT 라이선스";
    std::string copyright = "Copyright © 2025 Olgae";
    std::string privacyLine;
    std::string tagline;
  };

  OlgaeIdentity() = default;
  explicit OlgaeIdentity(const Description& description);

  std::string koreanName;
  std::string englishName;
  std::string bundleIdentifier;
  std::string version;  // "개발판" when the bundle has none
  std::string build;    // "?" when the bundle has none
  std::optional<std::string> commit;
  std::optional<std::string> minimumSystem;  // "macOS 14.0 이상"
  std::optional<std::string> repository;
  std::optional<std::string> releaseNotes;
  std::optional<std::string> issues;
  std::optional<std::string> updateFeed;
  std::string license;
  std::string copyright;
  std::string privacyLine;
  std::string tagline;

  // The processor architecture the program was built for.
  static std::string_view architecture();
  // The running system's version as major.minor.patch, the patch always written.
  static std::string systemVersion();
  // The running system's name and that version, e.g. "macOS 14.5.0"; the name alone when the system
  // gives no version.
  static std::string systemLine();

  // "가름 · Gareum", or the one name when both are the same.
  std::string displayTitle() const;
  // The Korean name, or the English one when it is empty.
  std::string shortName() const;
  // The commit cut to 7 characters before its first "-", with "-dirty" kept; none without a commit.
  std::optional<std::string> commitLabel() const;
  // "Gareum 1.2 (7) · macOS 14.5.0 · x86_64[ · commit]", with the system line of the system it runs on.
  std::string summaryLine() const;
  // "판 1.2 (빌드 7)".
  std::string versionLine() const;
  // The version line with the commit label and the framework's version.
  std::string versionDetailLine() const;
  bool hasPublicReleases() const { return updateFeed.has_value(); }
  std::string distributionLine() const;
  // The facts the diagnostics report carries: app, version, build, bundle, the system's version under
  // the system's name ("macOS", or "Debian GNU/Linux" there, as the system line names it), arch,
  // olgae, commit (when there is one) and localization.
  std::map<std::string, std::string> diagnosticFields() const;
};

}  // namespace gareum::app
