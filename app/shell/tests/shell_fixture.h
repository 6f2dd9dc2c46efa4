// What the shell's tests share: virtual time, settings and the settings history in a temporary home,
// captured log lines, and an engine that records the operations the shell calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/defaults_fake.h"
#include "platform/logger_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/process_info_fake.h"
#include "settings/settings.h"
#include "settings/settings_history.h"
#include "shell/shell.h"
#include "test_support.h"

namespace gareum::app::testing {

using Calls = std::vector<std::string>;

// Answers from its fields and writes down each operation the shell calls; any other operation stops
// the test, since it refers to no engine object.
class RecordingEngine final : public Engine {
 public:
  // NoHandle builds the base without an engine object behind it. The call list is held by
  // reference and belongs to the fixture, so it has to outlive this engine.
  explicit RecordingEngine(Calls& calls) : Engine(NoHandle{}), calls_(calls) {}

  std::string storeFailure;
  bool composing = false;
  InputMode current = InputMode::auto_;
  SyncOutcome outcome;
  // Called in the middle of sync, which lets a test change something while a sync is under way.
  // The default does nothing, so sync can call it without testing for an empty function.
  std::function<void()> duringSync = [] {};

  KeyResult setMode(InputMode mode) override {
    current = mode;
    note("setMode " + name(mode));
    return KeyResult{};
  }
  InputMode mode() override { return current; }
  // Notes the name as it was asked for but returns the one in force: "aggressive" comes back
  // unchanged, while an unknown name comes back as "balanced".
  std::string setSensitivity(std::string_view name) override {
    note("setSensitivity " + std::string(name));
    return name == "conservative" || name == "aggressive" ? std::string(name) : "balanced";
  }
  void setLearningEnabled(bool on) override { note("setLearningEnabled " + flag(on)); }
  void setSemicolonShortcut(bool on) override { note("setSemicolonShortcut " + flag(on)); }
  void setSwitchKind(SwitchKind kind) override {
    note(std::string("setSwitchKind ") + (kind == SwitchKind::toggle ? "toggle" : "single"));
  }
  void setAutoLock(bool on) override { note("setAutoLock " + flag(on)); }
  void setLearningPaused(bool on) override { note("setLearningPaused " + flag(on)); }
  void setAdaptiveEnabled(bool on) override { note("setAdaptiveEnabled " + flag(on)); }
  KeyResult setKeyboard(KeyboardKind kind) override {
    // Layouts other than dubeolsik share one word, so a test cannot tell them apart from the
    // recorded call.
    note(std::string("setKeyboard ") + (kind == KeyboardKind::dubeolsik ? "dubeolsik" : "other"));
    return KeyResult{};
  }
  void setDeleteSyllable(bool on) override { note("setDeleteSyllable " + flag(on)); }
  void setMsClusters(bool on) override { note("setMsClusters " + flag(on)); }
  // The five flags are written without separators in parameter order, so "11011" means that the
  // optional group alone is off.
  void setAutocorrectGroups(bool spelling, bool loanword, bool optional, bool user, bool english) override {
    note("setAutocorrectGroups " + flag(spelling) + flag(loanword) + flag(optional) + flag(user) +
         flag(english));
  }
  void setSpaceUndo(bool on) override { note("setSpaceUndo " + flag(on)); }
  void setLookback(bool on) override { note("setLookback " + flag(on)); }
  // Splits at newlines and drops empty lines and those starting with '#': "vim\n\n# note\nabc"
  // gives vim and abc. Nothing is trimmed, so a '#' after a space does not make a comment.
  std::vector<std::string> parseList(std::string_view text) override {
    note("parseList");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      std::string_view line =
          text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      if (!line.empty() && line.front() != '#')
        lines.emplace_back(line);
      // The last line may lack a newline. Without this break, npos + 1 would wrap round to 0 and
      // the loop would start again from the top, without end.
      if (end == std::string_view::npos)
        break;
      start = end + 1;
    }
    return lines;
  }
  void setExceptions(const std::vector<std::string>& keep, const std::vector<std::string>& convert) override {
    note("setExceptions");
    keep_ = keep;
    convert_ = convert;
  }
  // The list getters read back what setExceptions stored and are not noted, so looking at the
  // lists leaves the recorded calls as they were.
  std::vector<std::string> keepList() override { return keep_; }
  std::vector<std::string> convertList() override { return convert_; }
  DictionaryInfo loadUserDictionary(std::string_view) override {
    note("loadUserDictionary");
    return {};
  }
  std::string storeError() override {
    note("storeError");
    return storeFailure;
  }
  std::string save() override {
    note("save");
    return "";
  }
  bool isComposing() override { return composing; }
  std::string wordKeys(std::string_view text) override { return std::string(text); }
  std::string wordHangul(std::string_view text) override { return std::string(text); }
  SyncOutcome sync(std::string_view folder,
                   std::string_view,
                   std::string_view,
                   std::string_view platform,
                   const std::vector<std::string>&,
                   const std::vector<std::string>&,
                   std::string_view) override {
    note("sync " + std::string(folder) + " " + std::string(platform));
    // note has released the mutex by now, so the hook may itself call noted operations; holding
    // the lock here would deadlock, since the mutex is not recursive.
    duringSync();
    return outcome;
  }

 private:
  static std::string flag(bool on) { return on ? "1" : "0"; }
  static std::string name(InputMode mode) {
    return mode == InputMode::auto_ ? "auto" : mode == InputMode::korean ? "korean" : "english";
  }
  // The lock keeps calls from different threads from damaging the list. Tests read the list
  // without it, so they should look once the work has finished.
  void note(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  Calls& calls_;
  std::mutex mutex_;
  std::vector<std::string> keep_, convert_;
};

// A temporary home with the settings in memory, virtual time and captured logs; the shell forgotten
// afterwards.
class ShellFixture : public ::testing::Test {
 protected:
  // The member initialisers have already run, so the temporary home exists and the fake defaults
  // are installed. The history is pointed at the new folder before it is reset, so the reset
  // concerns that folder.
  ShellFixture() {
    info.home_ = home.path().string();
    SettingsHistory::setFolder(data());
    SettingsHistory::reset();
  }
  // The shell goes first, while the queue, the fakes and the call list its engine refers to still
  // exist. The defaults found at the start are put back last, so the steps before still work on
  // the fake ones.
  ~ShellFixture() override {
    Shell::reset();
    SettingsHistory::setFolder({});
    SettingsHistory::reset();
    Settings::replaceDefaults(replaced);
  }

  std::filesystem::path data() const { return home.path() / "Library/Application Support/Gareum"; }

  // The shell's engine from now on is a recording one.
  void recordEngine() {
    // The factory captures the fixture and runs when the shell first needs an engine. The shell
    // owns the result; the raw pointer kept here is for looking at it and dangles once the shell
    // lets the engine go.
    Shell::setEngineFactory([this] {
      auto made = std::make_unique<RecordingEngine>(calls);
      engine = made.get();
      return made;
    });
  }

  // Compares whole entries, arguments included, so "setLookback 0" does not count "setLookback 1".
  std::size_t count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

  platform::FakeMainQueue queue;
  platform::FakeLogSink logs;
  test::TempFolder home{"gareum-shell"};
  platform::FakeProcessInfo info;
  std::shared_ptr<platform::FakeDefaults> store = std::make_shared<platform::FakeDefaults>();
  // The initialiser installs the fake and keeps what was there before. It must stay below store,
  // which would otherwise still be null when it is passed.
  std::shared_ptr<platform::Defaults> replaced = Settings::replaceDefaults(store);
  Calls calls;
  RecordingEngine* engine = nullptr;
};

}  // namespace gareum::app::testing
