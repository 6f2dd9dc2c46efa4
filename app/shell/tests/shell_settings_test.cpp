// Settings another process writes while the application serves input: each goes where the settings
// window would send it (the engine, the key-handling core, the switching style, the event taps) on the
// next turn of the main queue, after its note in the history; what the application writes itself is
// not followed again.
#include "shell/shell_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "input/input_controller.h"
#include "input/mode_id.h"
#include "platform/input_sources_fake.h"
#include "platform/keyboard_layout_fake.h"
#include "platform/sim_document_fake.h"
#include "platform/typing_driver_fake.h"
#include "shell_fixture.h"

namespace gareum::app::shell_settings_test {
namespace {

using platform::PropertyValue;
using testing::Calls;
using Entries = std::vector<std::pair<std::string, PropertyValue>>;

// Follows a setting written by another process from the store to its effect. The first fixture
// starts the monitor with ShellSettings::applyOutside as its follower and compares the calls that
// reach a recording engine, or the starts and stops of a counting tap. The second types through an
// input-method server on the real core and compares the document's text. In both, externalSet
// plays the other process, and nothing takes effect until the main queue has run, so a test
// writes, runs the queue and then checks.
class OutsideSettings : public testing::ShellFixture {
 protected:
  // The serving shell's engine, its monitor following other processes as at launch.
  void serve() {
    // Asking for the engine creates it, and the calls made on the way are cleared at the end, so
    // that a test sees those caused by its own writes.
    Shell::engine();
    Shell::settingsMonitor().start();
    Shell::settingsMonitor().followOutside(ShellSettings::applyOutside);
    calls.clear();
  }
  void writeOutside(const Entries& entries) {
    for (const auto& [key, value] : entries)
      store->externalSet(key, value);
  }
  // "<key> <source>" of every history line.
  static std::vector<std::string> history() {
    std::vector<std::string> lines;
    for (const nlohmann::json& entry : SettingsHistory::entries())
      lines.push_back(entry["key"].get<std::string>() + " " + entry["source"].get<std::string>());
    return lines;
  }
};

TEST_F(OutsideSettings, EachChangeReachesTheEngineAsTheWindowSendsIt) {
  struct Case {
    const char* what;
    Entries written;
    Calls calls;
  };
  // The groups are spelling, loanword, optional, user and English. With the defaults they read
  // 11011; turning the optional one on gives 11111, turning English off gives 11010. A change to
  // one correction key sends the groups, space undo and look-back together, and two keys changed
  // in one turn still send them once.
  const Case cases[] = {
      {"look-back", {{"lookback", false}}, {"setAutocorrectGroups 11011", "setSpaceUndo 0", "setLookback 0"}},
      {"a correction group",
       {{"autocorrectOptional", true}},
       {"setAutocorrectGroups 11111", "setSpaceUndo 0", "setLookback 1"}},
      {"two correction keys at once: pushed once",
       {{"autocorrectEnglish", false}, {"lookback", false}},
       {"setAutocorrectGroups 11010", "setSpaceUndo 0", "setLookback 0"}},
      {"sensitivity", {{"sensitivity", "aggressive"}}, {"setSensitivity aggressive"}},
      {"the semicolon shortcut", {{"semicolon", false}}, {"setSemicolonShortcut 0"}},
      {"Backspace by syllable", {{"deleteSyllable", true}}, {"setDeleteSyllable 1"}},
      {"clusters", {{"msClusters", true}}, {"setMsClusters 1"}},
      {"adaptation", {{"adaptive", false}}, {"setAdaptiveEnabled 0"}},
      {"the automatic lock alone: the live mode stays", {{"autoLock", false}}, {"setAutoLock 0"}},
      {"a setting read at each use", {{"candidateSize", "large"}}, {}},
  };
  for (const Case& c : cases) {
    // Shell, store and engine are made anew for each row, since a value written by one row would
    // change the flags expected in the next. The order counts: the new store must be in place
    // before serve creates the engine.
    Shell::reset();
    store = std::make_shared<platform::FakeDefaults>();
    Settings::replaceDefaults(store);
    recordEngine();
    serve();
    writeOutside(c.written);
    EXPECT_TRUE(calls.empty()) << c.what << ": applied on the main queue, not on the writer's thread";
    queue.runUntilIdle();
    // A setting without a counterpart in the engine, such as the candidate size, must leave the
    // list empty.
    EXPECT_EQ(calls, c.calls) << c.what;
  }
}

TEST_F(OutsideSettings, TheChangeIsNotedAsAnotherProcesssBeforeItIsAppliedAndOwnChangesAreNotFollowed) {
  recordEngine();
  serve();
  Settings::setSemicolon(false);  // the application's own: the window pushed it already
  queue.advance(1);
  // Neither the setter nor the monitor's note calls the engine; a second is enough for the
  // half-second debounce to have passed.
  EXPECT_TRUE(calls.empty());

  writeOutside({{"lookback", false}, {"deleteSyllable", true}});
  queue.runUntilIdle();
  // The own change was noted first. The two outside ones share one note, whose lines follow the
  // order of the tracked keys and not the order of writing.
  EXPECT_EQ(history(),
            (std::vector<std::string>{"semicolon " + std::string(SettingsMonitor::appSource),
                                      "deleteSyllable " + std::string(SettingsMonitor::externalSource),
                                      "lookback " + std::string(SettingsMonitor::externalSource)}));
  EXPECT_EQ(logs.messages(platform::LogLevel::default_),
            std::vector<std::string>{"settings changed by another process: 2"});
  EXPECT_EQ(count("setDeleteSyllable 1"), 1u);
  EXPECT_EQ(count("setLookback 0"), 1u);
  // The minute's check finds nothing left to note.
  Shell::maintenanceTick();
  EXPECT_EQ(history().size(), 3u);
}

// Stands in for the tap and counts how it is driven. Reporting success from start makes the shell
// take the tap as running.
class CountingTap final : public SwitchKeyTapService {
 public:
  bool start(Switch, TypingAssist) override {
    ++starts;
    return true;
  }
  void stop() override { ++stops; }
  int starts = 0, stops = 0;
};

// Counts how often the window is asked to show its settings again; one turn of the queue should
// ask once.
class CountingWindows final : public ShellWindows {
 public:
  void reloadSettings() override { ++reloads; }
  int reloads = 0;
};

TEST_F(OutsideSettings, TheSwitchKeysRestartTheTapAndAShownWindowIsShownAgain) {
  auto tap = std::make_shared<CountingTap>();
  auto windows = std::make_shared<CountingWindows>();
  // The parts are put in place before serve, so the shell meets the counting ones from the start.
  Shell::parts().switchTap = tap;
  Shell::parts().windows = windows;
  Settings::setBindings({{Command::undoTyping, std::nullopt}});  // Shift+Space alone keeps the tap
  recordEngine();
  serve();

  writeOutside({{"shiftSpace", false}});
  queue.runUntilIdle();
  EXPECT_EQ(tap->stops, 1) << "no switch key of the tap is left";
  EXPECT_EQ(windows->reloads, 1);
  // Paired brackets need the tap even with no switch key left, so it starts again. A count of
  // exactly one also shows that the change before did not start it.
  writeOutside({{"pairedBrackets", true}});
  queue.runUntilIdle();
  EXPECT_EQ(tap->starts, 1);
  EXPECT_EQ(windows->reloads, 2);
}

// The real engine and core behind the controller, typed into through the input-method server.
class OutsideSettingsTyping : public testing::ShellFixture {
 protected:
  // Installs an input source for each of the application's modes, then clears the remembered
  // layout and the last client's bundle, both static, so nothing from an earlier test reaches this
  // one.
  OutsideSettingsTyping() {
    for (InputMode mode : ModeID::all)
      sources.install(platform::InputSource{ModeID::id(mode), std::string(ModeID::base),
                                            std::string(platform::source_type::keyboardInputMode), "Gareum",
                                            true, true, false});
    KeyboardLayout::forget();
    IMKClient::lastBundle.reset();
  }
  ~OutsideSettingsTyping() override { KeyboardLayout::forget(); }

  // Types keys into a simulated document and returns its text. The own values are stored before
  // the core is created, as settings from an earlier run would be; the written ones arrive once
  // the document has focus, as a change made during use.
  std::string typed(const Entries& own, const Entries& written, const std::string& keys) {
    for (const auto& [key, value] : own)
      store->set(key, value);
    auto controllers = std::make_shared<ControllerShell>();
    // The controllers reach the shell through this core and the two callbacks, so keys take the
    // same path as in the running application, from server to controller to core.
    controllers->core = Shell::core();
    controllers->activate = [](const std::shared_ptr<IMKClient>& client) { Shell::activate(client); };
    controllers->deactivate = [](const std::shared_ptr<IMKClient>& client) { Shell::deactivate(client); };
    platform::InputMethodServer server{"Gareum_Connection", std::string(ModeID::base),
                                       GareumInputController::factory(controllers)};
    auto document = std::make_shared<platform::SimDocument>("com.example.editor", &queue);
    platform::TypingDriver typing(server, document, &queue);
    Shell::startDiagnostics();
    typing.focus();
    for (const auto& [key, value] : written)
      store->externalSet(key, value);
    // The outside changes wait on the main queue, so it must run before typing; otherwise the keys
    // would meet the old settings.
    queue.runUntilIdle();
    typing.type(keys);
    return document->textUTF8();
  }

  platform::FakeInputSources sources;
  platform::FakeKeyboardLayouts layouts;
};

TEST_F(OutsideSettingsTyping, TheNextWordIsTypedWithTheChangedSettings) {
  struct Case {
    const char* what;
    Entries own;  // written by the application before
    Entries written;
    std::string keys;
    std::string text;
  };
  // By default kf and hello stay Latin, dkssud becomes 안녕, and Backspace takes one letter off it,
  // leaving 안녀; by syllable it leaves 안. On the 390 layout k and f are ㄱ and ㅏ, hence 가. In fixed
  // Korean, hello is typed as ㅗ, ㄷ, ㅣ, ㅣ, ㅐ, which join into ㅗ디ㅣㅐ.
  const Case cases[] = {
      {"as before", {}, {}, "kf hello dkssud\b", "kf hello 안녀"},
      {"the 3-set 390 keyboard", {}, {{"keyboard", "390"}}, "kf ", "가 "},
      {"manual switching: fixed Korean",
       {},
       {{"switchKind", "toggle"}, {"autoLock", false}},
       "hello ",
       "ㅗ디ㅣㅐ "},
      {"the lock turned off where switching toggles: manual too",
       {{"switchKind", "toggle"}},
       {{"autoLock", false}},
       "hello ",
       "ㅗ디ㅣㅐ "},
      {"Backspace by syllable", {}, {{"deleteSyllable", true}}, "dkssud\b", "안"},
  };
  for (const Case& c : cases) {
    Shell::reset();
    store = std::make_shared<platform::FakeDefaults>();
    Settings::replaceDefaults(store);
    // Each row has an empty store, so the setup mark has to be set again after the store is
    // replaced.
    Settings::setSetupDone(true);
    EXPECT_EQ(typed(c.own, c.written, c.keys), c.text) << c.what;
  }
}

}  // namespace
}  // namespace gareum::app::shell_settings_test
