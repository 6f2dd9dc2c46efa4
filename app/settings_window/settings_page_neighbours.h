// What the pages of the settings window ask of the rest of the application beyond the settings model:
// one protocol per role; the composition root hands the real ones, tests their stand-ins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/dictionary_storage.h"
#include "platform/property_list.h"

namespace gareum::app {

// The workspace as the pages see it: applications, their names, and opening addresses and files.
class AppWorkspace {
 public:
  struct RunningApp {
    std::optional<std::string> bundle;
    std::optional<std::string> name;  // the localized name
    bool regular = true;              // a Dock icon and a menu bar
  };

  virtual ~AppWorkspace() = default;
  virtual std::vector<RunningApp> runningApplications() = 0;
  // The name of the first running application with the bundle identifier, else the installed
  // application's display name without ".app", else the identifier.
  virtual std::string appName(std::string_view bundle) = 0;
  // The installed application's display name without ".app"; none when the workspace knows no such
  // application. Running applications are not consulted.
  virtual std::optional<std::string> installedName(std::string_view bundle) = 0;
  virtual void openURL(std::string_view url) = 0;
  // Shows the files selected in the file viewer.
  virtual void reveal(const std::vector<std::filesystem::path>& files) = 0;
  // Activates the application, ignoring other applications.
  virtual void activate() = 0;
};

// The system's text replacements.
class TextReplacements {
 public:
  // A shortcut that ends a text: its UTF-16 range there and what replaces it.
  struct Match {
    std::size_t location = 0;
    std::size_t length = 0;
    std::string with;
  };

  virtual ~TextReplacements() = default;
  // The line the correction page shows: the system switch off, else the number of entries.
  virtual std::string status() = 0;
  virtual std::size_t count() = 0;
  // The shortcuts that end the text; none while either switch is off.
  virtual std::vector<Match> matches(std::string_view text) = 0;
  // The Keyboard pane, where the replacements are edited.
  virtual void openSystemSettings() = 0;
};

// The personal dictionary's places and usage counts.
class DictionaryPlaces {
 public:
  virtual ~DictionaryPlaces() = default;
  // The usage record under "keep:" or "convert:" and the word.
  virtual std::optional<DictionaryStorage::Use> usage(std::string_view id) = 0;
  // The application data folder, its two list files and the learning file.
  virtual std::filesystem::path folder() = 0;
  virtual std::filesystem::path keepFile() = 0;
  virtual std::filesystem::path convertFile() = 0;
  virtual std::filesystem::path storePath() = 0;
  // A date and time in the user's locale, short.
  virtual std::string formatDate(platform::Date date) = 0;
};

// Windows and state the pages open or show: panels, diagnostics and the application's identity.
class AppServices {
 public:
  // The identity lines the about page shows.
  struct About {
    std::string displayTitle;
    std::string versionLine;
    std::string tagline;
    std::string distributionLine;
    std::string privacyLine;
    std::string license;
    std::string summary;
    std::string repository;
    std::string repositoryLabel;  // the repository's host and path
    std::string releaseNotes;
    std::string issues;
    std::optional<std::filesystem::path> icon;  // the icon file, when there is one
  };

  virtual ~AppServices() = default;
  // The personal-expressions panel (not stand-alone, no query, no insertion) and the learning window.
  virtual void showPersonalExpressions() = 0;
  virtual void showLearning() = 0;
  // The report of the key-handling core's diagnostics now; reset clears its counters.
  virtual std::string diagnosticsReport() = 0;
  virtual void resetDiagnostics() = 0;
  virtual void saveDiagnostics() = 0;
  virtual About about() = 0;
  virtual void showAboutWindow() = 0;
  // Whether update checks are offered at all.
  virtual bool publicReleases() = 0;
};

// Every page neighbour in one place.
struct PageNeighbours {
  AppWorkspace& workspace;
  TextReplacements& replacements;
  DictionaryPlaces& places;
  AppServices& app;
};

}  // namespace gareum::app
