// The settings window's protocols over the application's own types: the exception lists, the user
// dictionary and the personal dictionary's storage, for the composition root to hand the model and
// the pages.
#pragma once

#include <filesystem>

#include "clients/dictionary_storage.h"
#include "framework/identity.h"
#include "settings_window/settings_neighbours.h"
#include "settings_window/settings_page_neighbours.h"
#include "shell/lists.h"
#include "shell/user_dictionary.h"

namespace gareum::app {

class ListsAdaptor : public ExceptionLists {
 public:
  explicit ListsAdaptor(Lists& lists) : lists_(lists) {}
  std::vector<std::string> keep() override { return lists_.keep(); }
  std::vector<std::string> convert() override { return lists_.convert(); }
  bool save(const std::vector<std::string>& keep,
            const std::vector<std::string>& convert,
            EngineProtocol& engine) override {
    return lists_.save(keep, convert, engine);
  }
  void load(EngineProtocol& engine) override { lists_.load(engine); }

 private:
  Lists& lists_;
};

class UserDictionaryAdaptor : public UserDictionaryService {
 public:
  explicit UserDictionaryAdaptor(UserDictionary& dictionary) : dictionary_(dictionary) {}
  std::string status() override { return dictionary_.status(); }
  std::string summary() override { return dictionary_.summary(); }
  DictionaryInfo info() override { return dictionary_.info(); }
  void load(EngineProtocol& engine) override { dictionary_.load(engine); }
  void fetch(std::function<void(const std::string&)> completion) override {
    dictionary_.fetch(std::move(completion));
  }
  std::filesystem::path openLocal() override { return dictionary_.openLocal(); }

 private:
  UserDictionary& dictionary_;
};

// The storage's backups, reset and restore for the model, and its usage counts and the data folder's
// files for the dictionary page.
class DictionaryStorageAdaptor : public DictionaryFiles, public DictionaryPlaces {
 public:
  DictionaryStorageAdaptor(DictionaryStorage& storage, Lists& lists, std::filesystem::path storePath)
      : storage_(storage), lists_(lists), storePath_(std::move(storePath)) {}

  // DictionaryFiles
  std::filesystem::path backups() override { return storage_.backups(); }
  Outcome backup() override;
  Outcome reset(const std::set<std::string, std::less<>>& parts) override;
  Outcome restore(const std::filesystem::path& file) override;
  void reloadUsage() override { storage_.reloadUsage(); }

  // DictionaryPlaces
  std::optional<DictionaryStorage::Use> usage(std::string_view id) override;
  std::filesystem::path folder() override { return lists_.folder(); }
  std::filesystem::path keepFile() override { return lists_.keepURL(); }
  std::filesystem::path convertFile() override { return lists_.convertURL(); }
  std::filesystem::path storePath() override { return storePath_; }
  // The date in the medium style and the time in the short style of the default locale.
  std::string formatDate(platform::Date date) override;

 private:
  DictionaryStorage& storage_;
  Lists& lists_;
  std::filesystem::path storePath_;
};

// The key-handling side over the input sources, the privacy checks and System Settings; the core's
// mode and layout changes and the Caps Lock watch are the hooks the composition root hands in.
class InputSideAdaptor : public InputSide {
 public:
  struct Core {
    std::function<void(InputMode)> setMode;
    std::function<void(KeyboardKind)> setKeyboard;
    std::function<bool()> capsMonitored;
    std::function<bool()> requestCapsAccess;
  };

  explicit InputSideAdaptor(Core core) : core_(std::move(core)) {}
  void setMode(InputMode mode) override;
  void setKeyboard(KeyboardKind keyboard) override;
  bool capsMonitored() override { return core_.capsMonitored && core_.capsMonitored(); }
  SystemCheck systemCheck() override { return SystemCheck::current(); }
  CapsAccess capsAccess() override;
  bool requestCapsAccess() override { return core_.requestCapsAccess && core_.requestCapsAccess(); }
  bool accessibilityTrusted() override;
  void openSystemSettings(std::string_view anchor) override { SystemSettings::open(anchor); }

 private:
  Core core_;
};

// The pages' workspace over the platform's. The platform reports no activation policy: every running
// application counts as a regular one. Revealing opens the folders that hold the files.
class PlatformWorkspaceAdaptor : public AppWorkspace {
 public:
  std::vector<RunningApp> runningApplications() override;
  std::string appName(std::string_view bundle) override;
  std::optional<std::string> installedName(std::string_view bundle) override;
  void openURL(std::string_view url) override;
  void reveal(const std::vector<std::filesystem::path>& files) override;
  // The terminal host is the application in front already.
  void activate() override {}
};

// The about page's lines of an identity: its derived lines, licence and rights joined by " · ", and
// the links, the repository labelled by its address without the scheme.
AppServices::About aboutLines(const OlgaeIdentity& identity);

}  // namespace gareum::app
