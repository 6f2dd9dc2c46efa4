// Stand-ins for the settings model's neighbours and engine that record every call in one log, and a
// test with a store, virtual time and a model of its own.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/characters.h"
#include "platform/main_queue_fake.h"
#include "settings/tests/settings_fixture.h"
#include "settings_window/settings_model.h"
#include "unicode.h"

namespace gareum::app::test {

using Calls = std::vector<std::string>;

// Booleans appear in the log as words, so a test expects for example "engine.setAutoLock true".
inline std::string flag(bool value) {
  return value ? "true" : "false";
}

// An engine that answers from its fields and logs each operation the model uses; any other operation
// stops the test, since it refers to no engine object.
class FakeEngine : public Engine {
 public:
  // Keeps a reference to the caller's log and not a copy, so the log has to outlive the engine.
  explicit FakeEngine(Calls& log) : Engine(NoHandle{}), log_(log) {}

  InputMode currentMode = InputMode::auto_;
  std::string preset = "balanced";
  // Starts above zero so that clearAdaptive has something to clear. A test can then see the count
  // fall to 0.
  std::uint32_t adaptiveApps = 3;
  std::vector<SyncCandidate> candidates;
  std::vector<LearnedItem> words;
  // An empty text means that save() succeeded, and any other text is the error it returns.
  // reloadFailure works the same way for reloadLearning().
  std::string saveFailure;
  std::string reloadFailure;
  std::map<std::string, std::string, std::less<>> keys;  // word keys other than the word itself
  ImportResult imported;
  // What keepList() and convertList() of the engine return. They are separate from the lists of
  // FakeLists, so a test can let the engine hold more words than the stored exceptions.
  std::vector<std::string> keepAll, convertAll;
  std::string table;

  InputMode mode() override { return currentMode; }
  std::string sensitivity() override { return preset; }
  // Returns the name in force after trimming and lowering: " Aggressive " gives "aggressive", and
  // an unknown name gives "balanced". The field preset is left alone, so sensitivity() keeps
  // answering with what the test set.
  std::string setSensitivity(std::string_view name) override {
    log("engine.setSensitivity " + std::string(name));
    std::string lowered = unicode::lower_str(platform::characters::trimWhitespace(name));
    return lowered == "conservative" || lowered == "aggressive" ? lowered : "balanced";
  }
  void setSemicolonShortcut(bool enabled) override { log("engine.setSemicolonShortcut " + flag(enabled)); }
  void setAdaptiveEnabled(bool enabled) override { log("engine.setAdaptiveEnabled " + flag(enabled)); }
  std::uint32_t adaptiveAppCount() override { return adaptiveApps; }
  void clearAdaptive() override {
    log("engine.clearAdaptive");
    adaptiveApps = 0;
  }
  std::vector<SyncCandidate> syncCandidates(std::string_view home) override {
    log("engine.syncCandidates " + std::string(home));
    return candidates;
  }
  void setDeleteSyllable(bool enabled) override { log("engine.setDeleteSyllable " + flag(enabled)); }
  void setMsClusters(bool enabled) override { log("engine.setMsClusters " + flag(enabled)); }
  void setAutoLock(bool enabled) override { log("engine.setAutoLock " + flag(enabled)); }
  std::vector<LearnedItem> learnedWords() override { return words; }
  std::uint32_t learnedCount() override { return static_cast<std::uint32_t>(words.size()); }
  // Only raw decides which words go, and keys is merely logged. The result is the number of words
  // removed, 0 when none matched.
  std::uint32_t forgetWord(std::string_view raw, std::string_view keys) override {
    log("engine.forgetWord " + std::string(raw) + " " + std::string(keys));
    return static_cast<std::uint32_t>(
        std::erase_if(words, [&](const LearnedItem& item) { return item.raw == raw; }));
  }
  std::string save() override {
    log("engine.save");
    return saveFailure;
  }
  std::string reloadLearning() override {
    log("engine.reloadLearning");
    return reloadFailure;
  }
  // One entry for each line, trimmed, without blank lines and lines starting with #. A # further
  // inside a line belongs to the entry.
  std::vector<std::string> parseList(std::string_view text) override {
    std::vector<std::string> entries;
    std::size_t begin = 0;
    // The bound includes the size so that the end of the text is handled like a line end. For
    // "a\n" the second pass starts at 2, finds an empty line and skips it, and the third start at
    // 3 ends the loop.
    while (begin <= text.size()) {
      // find returns npos when no newline is left, and min turns that into the end of the text, so
      // a last line without a newline is read too.
      std::size_t end = std::min(text.find('\n', begin), text.size());
      std::string line = platform::characters::trimWhitespace(text.substr(begin, end - begin));
      // Tested after trimming, so an indented # also marks a comment.
      if (!line.empty() && !line.starts_with('#'))
        entries.push_back(line);
      begin = end + 1;
    }
    return entries;
  }
  // A word without an entry in the map is its own keys. Tests therefore list only words whose keys
  // differ from their text, such as Korean ones.
  std::string wordKeys(std::string_view text) override {
    // std::less<> in the map's type allows the lookup by string_view without building a string
    // first.
    auto found = keys.find(text);
    return found != keys.end() ? found->second : std::string(text);
  }
  // The settings text is inserted as it is and must already be JSON. Tests can then search for a
  // setting in the exported file.
  std::string exportBundle(std::string_view settings) override {
    return "{\"settings\":" + std::string(settings) + "}";
  }
  ImportResult importBundle(std::string_view text) override {
    log("engine.importBundle " + std::string(text));
    // The result is scripted and the text is not read. Words and lists stay as they are, so a test
    // sets keepAll and convertAll itself to what the merge should have produced.
    return imported;
  }
  std::vector<std::string> keepList() override { return keepAll; }
  std::vector<std::string> convertList() override { return convertAll; }
  std::string autocorrectSource() override {
    log("engine.autocorrectSource");
    return table;
  }
  // The corrections of the trial: one fix each, as the engine's tables would make them.
  std::string autocorrect(std::string_view text) override {
    // Logged although it changes nothing in the engine, so that a test can tell whether and how
    // often the model asked for a correction.
    log("engine.autocorrect");
    return replaced(text, "됬다", "됐다");
  }
  std::string correctSpacing(std::string_view text) override {
    log("engine.correctSpacing");
    return replaced(text, "할수있다", "할 수 있다");
  }
  AutocorrectCounts autocorrectCounts() override { return counts; }
  AutocorrectCounts counts{1200, 340, 56, 7, 890};

 private:
  // Replaces every occurrence from left to right and goes on behind the inserted text, so a
  // replacement is not searched again. The text to find must not be empty, since an empty one is
  // found at every position.
  static std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string out(text);
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
      out.replace(at, from.size(), to);
    return out;
  }
  void log(std::string entry) { log_.push_back(std::move(entry)); }
  Calls& log_;
};

// The exception lists in memory.
class FakeLists : public ExceptionLists {
 public:
  // Shares the log of the other fakes, so that the order of a list save among the backup and
  // engine calls can be checked.
  explicit FakeLists(Calls& log) : log_(log) {}

  std::vector<std::string> keepList, convertList;
  bool saveOK = true;

  std::vector<std::string> keep() override { return keepList; }
  std::vector<std::string> convert() override { return convertList; }
  // Replaces both lists together or neither of them. The engine argument is not used.
  bool save(const std::vector<std::string>& keep,
            const std::vector<std::string>& convert,
            EngineProtocol&) override {
    // Logged before the refusal, so a failed attempt shows in the log too. PrintToString gives the
    // form the tests compare with, such as { "vim", "git" }.
    log_.push_back("lists.save " + ::testing::PrintToString(keep) + " " + ::testing::PrintToString(convert));
    if (!saveOK)
      return false;
    keepList = keep;
    convertList = convert;
    return true;
  }
  void load(EngineProtocol&) override { log_.push_back("lists.load"); }

 private:
  Calls& log_;
};

// Every other neighbour of the model in one object, scripted by its fields.
class FakeNeighbours : public ShellServices,
                       public InputSide,
                       public UserDictionaryService,
                       public SyncService,
                       public DictionaryFiles,
                       public ApiKeyStore,
                       public AIProviderClient,
                       public SettingsWindowServices {
 public:
  // Both fakes are bound to the calls of this very object, so that one log holds the order of all
  // calls across the neighbours.
  FakeNeighbours() : fakeEngine(calls), lists(calls) {}

  Calls calls;
  FakeEngine fakeEngine;
  FakeLists lists;
  // Made from platform::mainQueue() while this object is being built, so the main queue of the
  // test has to be in place before it.
  std::shared_ptr<platform::Queue> queue = platform::mainQueue().makeSerialQueue("org.gareum.test.save");

  // Shell.
  bool permitted = false;
  // Input side.
  bool monitored = false;
  SystemCheck check;
  CapsAccess access = CapsAccess::unknown;
  bool trusted = false;
  // User dictionary.
  std::string dictionaryStatus, dictionarySummary = "교정 0";
  DictionaryInfo dictionaryInfo;
  std::filesystem::path localFile = "/home/user/dictionary.txt";
  std::vector<std::function<void(const std::string&)>> downloads;  // pending, answered by the test
  // Set by the first fetch and not cleared by the fake. A test that wants a second download to be
  // accepted sets it back to false.
  bool downloading = false;
  // Sync.
  std::vector<std::function<void(const std::string&)>> syncs;  // pending, answered by the test
  bool passRunning = false;                      // a dictionary change then waits in `suspended`
  std::vector<std::function<void()>> suspended;  // let go by the test, as the ending pass does
  // Dictionary files.
  Outcome backupOutcome{"/support/Dictionary Backups/backup-1.json", ""};
  // Backup, reset and restore each name a file of their own, so a status text shows which of the
  // three outcomes it was made from.
  Outcome resetOutcome{"/support/Dictionary Backups/backup-2.json", ""};
  Outcome restoreOutcome{"/support/Dictionary Backups/backup-3.json", ""};
  // Keychain.
  std::optional<platform::Secret> storedKey;
  // When false, write() is logged but refused, and storedKey keeps its former value.
  bool keychainOK = true;
  // AI client.
  std::vector<std::function<void(Result)>> listings;  // pending, answered by the test
  // Window.
  std::deque<int> alertAnswers;
  // The path that open and save panels answer with. Left empty, it stands for a cancelled panel.
  std::optional<std::filesystem::path> panelAnswer;
  // Each panel shown is kept in order, so that its folder, suggested name, file types and message
  // can be checked.
  std::vector<ui::FilePanel> panels;
  std::vector<std::string> alerts;
  // When set, questions wait here and the test gives their answers, as a user does later.
  bool answersLater = false;
  std::vector<std::function<void()>> unanswered;

  // Eight of the nine references are this object, each time as another interface. The exception
  // lists are an object of their own because they share load(EngineProtocol&) with the user
  // dictionary. One class would have a single override for both, and the log could not tell them
  // apart.
  SettingsModel::Neighbours neighbours() {
    return {*this, *this, lists, *this, *this, *this, *this, *this, *this};
  }

  // ShellServices
  Engine& engine() override { return fakeEngine; }
  platform::Queue& saveQueue() override { return *queue; }
  void saveSoon() override { log("shell.saveSoon"); }
  void updateSwitchTap() override { log("shell.updateSwitchTap"); }
  void updateCapsMonitor() override { log("shell.updateCapsMonitor"); }
  void applyCorrection() override { log("shell.applyCorrection"); }
  void reapplySettings() override { log("shell.reapplySettings"); }
  void applyInputStyle(InputStyle style) override {
    log("shell.applyInputStyle " + std::string(style.title()));
  }
  void updateSourceLock() override { log("shell.updateSourceLock"); }
  bool keepAwakePermitted() override { return permitted; }
  void requestPostEventAccess() override { log("shell.requestPostEventAccess"); }
  void open(const std::filesystem::path& file) override { log("shell.open " + file.string()); }
  std::string homeFolder() override { return "/home/user"; }

  // InputSide
  void setMode(InputMode mode) override { log("input.setMode " + AppProfile::nameOf(mode)); }
  void setKeyboard(KeyboardKind keyboard) override {
    log("input.setKeyboard " + std::to_string(static_cast<int>(keyboard)));
  }
  bool capsMonitored() override { return monitored; }
  SystemCheck systemCheck() override { return check; }
  CapsAccess capsAccess() override { return access; }
  // The answer follows the scripted access and does not change it. A test that wants access to be
  // granted sets the field itself.
  bool requestCapsAccess() override {
    log("input.requestCapsAccess");
    return access == CapsAccess::granted;
  }
  bool accessibilityTrusted() override { return trusted; }
  void openSystemSettings(std::string_view anchor) override {
    log("input.openSystemSettings " + std::string(anchor));
  }

  // UserDictionaryService
  std::string status() override { return dictionaryStatus; }
  void load(EngineProtocol&) override { log("dictionary.load"); }
  std::string summary() override { return dictionarySummary; }
  DictionaryInfo info() override { return dictionaryInfo; }
  // While a download is running, a further request is logged but its completion is dropped, so
  // only the first caller gets an answer.
  void fetch(std::function<void(const std::string&)> completion) override {
    log("dictionary.fetch");
    if (!downloading)
      downloads.push_back(std::move(completion));
    downloading = true;
  }
  std::filesystem::path openLocal() override {
    log("dictionary.openLocal");
    return localFile;
  }

  // SyncService
  void run(std::string_view reason, std::function<void(const std::string&)> completion) override {
    log("sync.run " + std::string(reason));
    // With sync off or no folder chosen there is nothing to wait for, and the completion runs at
    // once with an empty text. Otherwise it stays in syncs until the test calls it.
    if (!Settings::syncEnabled() || Settings::syncFolder().empty())
      return completion("");
    syncs.push_back(std::move(completion));
  }
  // Sync is off by the time ready runs, in both branches. With a pass running, ready waits in
  // suspended and this call returns first.
  void suspendForDictionaryChange(std::function<void()> ready) override {
    log("sync.suspend");
    Settings::setSyncEnabled(false);
    if (passRunning)
      suspended.push_back(std::move(ready));
    else
      ready();
  }

  // DictionaryFiles
  std::filesystem::path backups() override { return "/support/Dictionary Backups"; }
  Outcome backup() override {
    log("files.backup");
    return backupOutcome;
  }
  // The parts come from a set, so they are logged in sorted order whatever order the caller added
  // them in.
  Outcome reset(const std::set<std::string, std::less<>>& parts) override {
    log("files.reset " + ::testing::PrintToString(parts));
    return resetOutcome;
  }
  Outcome restore(const std::filesystem::path& file) override {
    log("files.restore " + file.string());
    return restoreOutcome;
  }
  void reloadUsage() override { log("files.reloadUsage"); }

  // ApiKeyStore
  std::optional<platform::Secret> read() override { return storedKey; }
  // The key is stored trimmed, and a key of nothing but white space deletes the stored one: " abc
  // " becomes "abc", while "  " leaves storedKey empty.
  bool write(const platform::Secret& key) override {
    log("keychain.write");
    if (!keychainOK)
      return false;
    std::string trimmed = platform::characters::trimWhitespace(key.reveal());
    storedKey = trimmed.empty() ? std::nullopt : std::optional(platform::Secret(trimmed));
    return true;
  }

  // AIProviderClient
  void send(std::string_view command, double timeout, std::function<void(Result)> completion) override {
    // The timeout is cut to whole seconds in the log, so 2.5 appears as 2. The completion is kept
    // and not run, and the test answers it later.
    log("ai.send " + std::string(command) + " " + std::to_string(static_cast<int>(timeout)));
    listings.push_back(std::move(completion));
  }
  std::string message(std::string_view code) override { return "code " + std::string(code); }
  std::string message(Failure failure) override {
    return "failure " + std::to_string(static_cast<int>(failure));
  }

  // SettingsWindowServices
  void alert(const std::string& message,
             const std::string& informativeText,
             const std::vector<std::string>&,
             std::function<void(int)> answered) override {
    // Both texts go into one entry with a bar between them, so a single matcher can check the
    // question and its explanation. The button titles are not recorded.
    alerts.push_back(message + "|" + informativeText);
    // The answer is fixed when the question is asked, even if it is given later. Without a queued
    // answer it is 1, which the tests rely on as cancelling.
    int answer = alertAnswers.empty() ? 1 : alertAnswers.front();
    if (!alertAnswers.empty())
      alertAnswers.pop_front();
    give([answered, answer] { answered(answer); });
  }
  void open(const ui::FilePanel& panel, PathAnswer answered) override {
    panels.push_back(panel);
    // The path is copied into the answer now, so a later change of panelAnswer does not reach a
    // question that is still waiting.
    give([answered, answer = panelAnswer] { answered(answer); });
  }
  void save(const ui::FilePanel& panel, PathAnswer answered) override {
    panels.push_back(panel);
    give([answered, answer = panelAnswer] { answered(answer); });
  }
  // Without answersLater the answer runs inside the call that asked, before alert, open or save
  // returns to the model.
  void give(std::function<void()> answer) {
    if (answersLater)
      unanswered.push_back(std::move(answer));
    else
      answer();
  }
  void reload() override { log("window.reload"); }

  void log(std::string entry) { calls.push_back(std::move(entry)); }
};

// A store, virtual time and neighbours of its own; `model()` makes the model over them.
class SettingsModelTest : public SettingsTest {
 protected:
  // The model is made at the first call and not in the constructor, so a test can fill the store
  // and the fakes before the model reads them. After model_.reset() the next call makes a new one,
  // and references to the old one are no longer valid.
  SettingsModel& model() {
    if (!model_)
      model_ = std::make_unique<SettingsModel>(fake.neighbours());
    return *model_;
  }
  // The calls logged since the last look.
  Calls take() { return std::exchange(fake.calls, {}); }

  // The order of these three members matters. fake asks for the main queue while it is built and
  // so comes after queue_. model_ comes last and is destroyed first, while the neighbours it
  // refers to still exist.
  platform::FakeMainQueue queue_;
  FakeNeighbours fake;
  std::unique_ptr<SettingsModel> model_;
};

}  // namespace gareum::app::test
