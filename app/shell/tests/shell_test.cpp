// Tests of the composition root: the engine's set-up order, saving soon with the sync wait, the
// maintenance tick, exception-list usage, activation and deactivation, the switching styles, the
// Caps Lock monitor, the input menu's services and the learning window's closures.
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "framework/olgae.h"
#include "platform/sim_document_fake.h"
#include "platform/utf16.h"
#include "shell/about.h"
#include "shell/keep_awake.h"
#include "shell/shell_menu.h"
#include "shell_fixture.h"

namespace gareum::app {
namespace {

using testing::Calls;

// Drives the Shell's static functions and checks what they leave behind: recorded engine calls,
// stored settings, log lines, files and the state of the core. Tests based on ShellTest mostly
// install a recording engine and compare its call list, while those based on ShellActivationTest
// use the real engine with simulated clients. Service doubles go into Shell::parts() before the
// call that should reach them, and settings are stored before the first Shell::engine(), which
// builds and configures the engine. Time and queued work move on when a test advances or drains
// the fixture's queue, so the delays below are exact.
class ShellTest : public testing::ShellFixture {};

// The whole list is compared in order, so a setter that is added, dropped or moved fails here.
// Three stored values differ from what the engine ends up with or show a rule: English gives way
// to "auto" because automatic lock is on, "sideways" is passed on as stored, and the exceptions
// are set both before and after the user dictionary is loaded.
TEST_F(ShellTest, EngineIsSetUpInItsFixedOrder) {
  recordEngine();
  Settings::setMode(InputMode::english);  // automatic lock is on: the engine starts automatic
  Settings::setSensitivity("sideways");
  Settings::setLookback(false);
  Settings::setAutocorrectOptional(true);
  // Cleared so that the assertion below can pass only if Shell::engine() itself led to a new
  // recorder.
  engine = nullptr;
  Shell::engine();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(calls,
            (Calls{"setMode auto", "setSensitivity sideways", "setLearningEnabled 0",
                   "setSemicolonShortcut 1", "setSwitchKind single", "setAutoLock 1", "setLearningPaused 0",
                   "setAdaptiveEnabled 1", "setKeyboard dubeolsik", "setDeleteSyllable 0", "setMsClusters 0",
                   "setAutocorrectGroups 11111", "setSpaceUndo 0", "setLookback 0", "setExceptions",
                   "loadUserDictionary", "setExceptions", "storeError"}));
  // The preset the engine applied replaces the unknown name.
  EXPECT_EQ(Settings::sensitivity(), "balanced");
  // storeError is asked for at the end of the set-up; with nothing to report, no error line may
  // appear.
  EXPECT_TRUE(logs.messages(platform::LogLevel::error).empty());

  // With the set-up calls gone from the list, an empty list after the second request proves that
  // the existing engine is handed out again without being configured anew.
  calls.clear();
  Shell::engine();
  EXPECT_TRUE(calls.empty());
}

TEST_F(ShellTest, ManualModeStartsAsStoredAndAnUnreadableLearningFileIsLoggedOnce) {
  // The recorder writes into the fixture's own call list, and its storeFailure is what the Shell
  // gets when it asks for the store error after loading. The factory must be in place before the
  // first Shell::engine(), which runs it.
  Shell::setEngineFactory([this] {
    auto made = std::make_unique<testing::RecordingEngine>(calls);
    made->storeFailure = "words.json: not JSON";
    return made;
  });
  // With automatic lock off the stored mode reaches the engine unchanged, in contrast to the test
  // above, where the same set-up step turned English into "auto".
  Settings::setAutoLock(false);
  Settings::setMode(InputMode::korean);
  Shell::engine();
  EXPECT_EQ(calls.front(), "setMode korean");
  EXPECT_EQ(logs.messages(platform::LogLevel::error),
            std::vector<std::string>{"learning file not loaded: words.json: not JSON"});
}

// Saving is immediate and per call, while the sync is pushed back by each further save. The exact
// comparison with ten saves also shows that no sync slipped in between them.
TEST_F(ShellTest, SaveSoonSavesEveryTimeAndSyncsThirtySecondsAfterTheLast) {
  recordEngine();
  Settings::setSyncEnabled(true);
  Settings::setSyncFolder((home / "cloud").string());
  Shell::engine();
  // Drops the set-up calls; the comparison with exactly ten saves further down depends on it.
  calls.clear();
  for (int save = 0; save < 10; ++save) {
    Shell::saveSoon();
    queue.advance(1);
  }
  EXPECT_EQ(count("save"), 10u);
  // The saves fall at seconds 0 to 9 and the loop ends at 10, so the sync is due at 39. This step
  // reaches 38.9, where nothing may have happened yet, and the next reaches 39.1.
  queue.advance(28.9);
  EXPECT_EQ(calls, Calls(10, "save"));
  queue.advance(0.2);
  EXPECT_EQ(count("sync " + (home / "cloud").string() + " macOS"), 1u);
  // Four more waiting times pass without a second sync: the timer fires once and does not repeat.
  queue.advance(120);
  EXPECT_EQ(count("sync " + (home / "cloud").string() + " macOS"), 1u);
}

// Looks at the last call alone, because the engine's set-up calls may stand before the save. The
// 31 seconds go past the 30 second wait, so a sync scheduled by mistake would have run and become
// the last call.
TEST_F(ShellTest, SaveSoonWithSyncOffSchedulesNothing) {
  recordEngine();
  Shell::saveSoon();
  queue.advance(31);
  EXPECT_EQ(calls.back(), "save");
  EXPECT_FALSE(Shell::sync().hasPending());
}

TEST_F(ShellTest, MaintenanceTickWaitsWithTheListsWhileAWordIsComposed) {
  recordEngine();
  Shell::engine();
  std::filesystem::create_directories(data());
  // Written after the engine is set up, so picking the file up is left to the tick.
  std::ofstream(data() / "keep.txt") << "Hello\n";
  calls.clear();
  // While a word is being composed the tick must not even parse the lists, and the change has to
  // be found by a later tick instead of being lost.
  engine->composing = true;
  Shell::maintenanceTick();
  EXPECT_EQ(count("parseList"), 0u);
  engine->composing = false;
  Shell::maintenanceTick();
  EXPECT_GE(count("parseList"), 1u);
  EXPECT_EQ(Shell::lists().keep(), std::vector<std::string>{"Hello"});
}

// The flag picks the list: false looks in keep.txt, true in convert.txt. Matching ignores
// surrounding punctuation and letter case, so "\"hello," finds the entry Hello, and the usage is
// stored as keep:Hello, the spelling in the file. A word in neither list leaves no trace.
TEST_F(ShellTest, ListUseIsRecordedUnderTheEntryAsWritten) {
  recordEngine();
  std::filesystem::create_directories(data());
  std::ofstream(data() / "keep.txt") << "Hello\n";
  std::ofstream(data() / "convert.txt") << "한글\n";
  Shell::engine();
  Shell::dictionaryUsed("\"hello,", false);
  Shell::dictionaryUsed("(한글)", true);
  Shell::dictionaryUsed("nothing", false);
  // This word stands in convert.txt alone, so asking with the keep flag must record nothing;
  // otherwise keep:한글 would turn up in the file.
  Shell::dictionaryUsed("한글", false);
  // saveUsage returns an error if there is one, so an empty result means the file was written and
  // can be read below.
  ASSERT_FALSE(Shell::dictionary().saveUsage().has_value());
  std::string usage = test::read_file(data() / "dictionary-usage.json");
  EXPECT_NE(usage.find("keep:Hello"), std::string::npos) << usage;
  EXPECT_NE(usage.find("convert:한글"), std::string::npos) << usage;
  EXPECT_EQ(usage.find("keep:한글"), std::string::npos) << usage;
  EXPECT_EQ(usage.find("nothing"), std::string::npos) << usage;
}

// Activation and the switching styles with the real engine and core.
class ShellActivationTest : public testing::ShellFixture {
 protected:
  // Each client gets a simulated document with the given bundle identifier, tied to the fixture's
  // queue. The document is also kept in the list below, so it lives as long as the test whatever
  // the client itself holds on to.
  std::shared_ptr<IMKClient> client(const std::string& bundle) {
    auto document = std::make_shared<platform::SimDocument>(bundle, &queue);
    documents.push_back(document);
    return IMKClient::make(document);
  }
  std::vector<std::shared_ptr<platform::SimDocument>> documents;
};

class CountingWindows final : public ShellWindows {
 public:
  void showFirstRun() override { ++firstRuns; }
  void reloadSettings() override { ++reloads; }
  // The tab arrives as a view, and the vector stores a string made from it, so the record stays
  // valid after the caller's text is gone.
  void showSettings(std::string_view tab) override { tabs.emplace_back(tab); }
  int firstRuns = 0, reloads = 0;
  std::vector<std::string> tabs;
};

// The guide opens once even though setupDone is still false at the second activation, so that
// setting is not what holds it back. The queue is drained before each count, so that a guide
// opened by a queued task is counted too.
TEST_F(ShellActivationTest, FirstActivationOpensFirstRunOnceAndOnlyItsOwnDeactivationClearsTheSender) {
  auto windows = std::make_shared<CountingWindows>();
  Shell::parts().windows = windows;
  std::shared_ptr<IMKClient> editor = client("com.example.editor");
  std::shared_ptr<IMKClient> mail = client("com.example.mail");

  Shell::activate(editor);
  queue.runUntilIdle();
  EXPECT_FALSE(Settings::setupDone());  // stored by the guide once it is closed
  EXPECT_EQ(windows->firstRuns, 1);
  EXPECT_EQ(Shell::activeSender(), editor->base());

  // Mail is not the active client here. A deactivation that arrives for some other client must
  // leave the current sender alone, or typing in the editor would lose its target.
  Shell::deactivate(mail);
  EXPECT_EQ(Shell::activeSender(), editor->base());
  Shell::activate(mail);
  queue.runUntilIdle();
  EXPECT_EQ(windows->firstRuns, 1);
  Shell::deactivate(mail);
  EXPECT_EQ(Shell::activeSender(), nullptr);
  EXPECT_EQ(Shell::activeClient(), nullptr);
}

// Manual style has no automatic mode, so auto becomes Korean, while a mode that is already English
// or Korean can stay. Switch kind and automatic lock change together with the mode: toggle and off
// for manual, single shot and on for automatic.
TEST_F(ShellActivationTest, ManualStyleKeepsEnglishAndTurnsAutomaticIntoKorean) {
  auto windows = std::make_shared<CountingWindows>();
  Shell::parts().windows = windows;
  std::shared_ptr<IMKClient> editor = client("com.example.editor");
  Shell::activate(editor);

  Shell::applyInputStyle(InputStyle::manual, editor);
  EXPECT_EQ(Shell::engine().mode(), InputMode::korean);
  EXPECT_EQ(Settings::switchKind(), SwitchKind::toggle);
  EXPECT_FALSE(Settings::autoLock());

  // Set through the core with a client, as a switch during typing would be, so that the second
  // manual call meets English instead of auto.
  Shell::core()->setMode(InputMode::english, editor);
  Shell::applyInputStyle(InputStyle::manual, editor);
  EXPECT_EQ(Shell::engine().mode(), InputMode::english);

  Shell::applyInputStyle(InputStyle::automatic, editor);
  EXPECT_EQ(Shell::engine().mode(), InputMode::auto_);
  EXPECT_EQ(Settings::switchKind(), SwitchKind::singleShot);
  EXPECT_TRUE(Settings::autoLock());
  // One reload for each of the three calls, including the second, which left the mode as it was.
  EXPECT_EQ(windows->reloads, 3);
}

class RecordingTap final : public SwitchKeyTapService {
 public:
  // A start is counted even when it is refused, which lets a test tell "tried and refused" from
  // "not tried".
  bool start(Switch, TypingAssist) override {
    ++starts;
    return trusted;
  }
  void stop() override { ++stops; }
  bool trusted = true;
  int starts = 0, stops = 0;
};

// Three features can need the tap: Shift+Space, paired brackets and key bindings. One of them is
// enough to start it, and it is stopped once none is left.
TEST_F(ShellTest, SwitchTapRunsOnlyWhileOneOfItsKeysIsWanted) {
  auto tap = std::make_shared<RecordingTap>();
  Shell::parts().switchTap = tap;
  Shell::updateSwitchTap();  // Shift+Space is on by default
  EXPECT_EQ(tap->starts, 1);
  EXPECT_EQ(tap->stops, 0);

  Settings::setShiftSpace(false);
  Settings::setPairedBrackets(false);
  // Replaces the bindings with a single command that has no key, so bindings no longer give the
  // tap a reason to run.
  Settings::setBindings({{Command::undoTyping, std::nullopt}});
  Shell::updateSwitchTap();
  EXPECT_EQ(tap->starts, 1);
  EXPECT_EQ(tap->stops, 1);

  Settings::setPairedBrackets(true);
  // A refused start is followed by stop(), so both counters rise by one and no half-started tap
  // stays behind.
  tap->trusted = false;
  Shell::updateSwitchTap();
  EXPECT_EQ(tap->starts, 2);
  EXPECT_EQ(tap->stops, 2);
}

class RecordingCapsLock final : public CapsLockService {
 public:
  // Keeps both callbacks so that the test can play key presses with times of its own; the result
  // stands for the system's permission.
  bool start(Press onPress, Release onRelease) override {
    press = std::move(onPress);
    release = std::move(onRelease);
    return permitted;
  }
  void stop() override { ++stops; }
  void set(bool on) override { sets.push_back(on); }
  bool permitted = true;
  std::vector<bool> sets;
  Press press;
  Release release;
  int stops = 0;
};

// The setting is stored before activation, since activation is what starts the monitor here. The
// assertion on the callbacks guards the calls below, as calling an empty std::function throws.
TEST_F(ShellActivationTest, CapsLockMonitorTapsReachTheCoreWithTheActiveClient) {
  auto caps = std::make_shared<RecordingCapsLock>();
  Shell::parts().capsLock = caps;
  Settings::setCapsLock(true);
  std::shared_ptr<IMKClient> editor = client("com.example.editor");
  Shell::activate(editor);
  ASSERT_TRUE(Shell::core()->capsMonitored);
  ASSERT_TRUE(caps->press && caps->release);

  // The press length comes from the times passed in, not from the queue: 10.0 to 10.1 is 0.1 s and
  // sets the lock to false, 20.0 to 21.0 is 1 s and sets it to true.
  caps->press(10.0, false);
  caps->release(10.1);  // a short press switches the language and leaves the lock off
  caps->press(20.0, false);
  caps->release(21.0);  // a long one locks capitals
  EXPECT_EQ(caps->sets, (std::vector<bool>{false, true}));

  // Without permission the start fails, the service is stopped and capsMonitored goes back to
  // false, so the core no longer counts on the monitor.
  caps->permitted = false;
  Shell::updateCapsMonitor();
  EXPECT_FALSE(Shell::core()->capsMonitored);
  EXPECT_EQ(caps->stops, 1);
  // Permission is given back before the second update, so the setting alone keeps the monitor off
  // this time.
  Settings::setCapsLock(false);
  caps->permitted = true;
  Shell::updateCapsMonitor();
  EXPECT_FALSE(Shell::core()->capsMonitored);
  EXPECT_EQ(caps->stops, 2);
}

class RecordingKeepAwake final : public KeepAwakeService {
 public:
  bool armed() override { return on; }
  void toggle() override { on = !on; }
  // Public so that a test can begin in the armed state without going through toggle().
  bool on = false;
};

// The menu gets a set of closures instead of the Shell itself. Each one is called here and checked
// at its far end: the windows, the keep-awake service, the user dictionary and the engine.
TEST_F(ShellActivationTest, MenuServicesReachTheWindowsKeepAwakeAndTheCore) {
  auto windows = std::make_shared<CountingWindows>();
  auto awake = std::make_shared<RecordingKeepAwake>();
  Shell::parts().windows = windows;
  Shell::parts().keepAwake = awake;
  std::shared_ptr<IMKClient> editor = client("com.example.editor");
  Shell::activate(editor);
  MenuServices services = Shell::menuServices();

  services.showSettings("dictionary");
  EXPECT_EQ(windows->tabs, std::vector<std::string>{"dictionary"});
  EXPECT_EQ(services.keepAwakeTitle(), KeepAwake::menuTitle());
  EXPECT_FALSE(services.keepAwakeArmed());
  services.toggleKeepAwake();
  EXPECT_TRUE(services.keepAwakeArmed());
  EXPECT_EQ(services.dictionarySummary(), Shell::userDictionary().summary());

  services.applyStyle(InputStyle::manual, editor);
  EXPECT_EQ(Shell::engine().mode(), InputMode::korean);
  EXPECT_FALSE(Settings::autoLock());
  services.runTool(-1, editor);  // no such tool: nothing happens
  services.runTool(99, editor);
}

TEST_F(ShellActivationTest, TheMenuPictureShowsTheShellsTitles) {
  auto awake = std::make_shared<RecordingKeepAwake>();
  awake->on = true;
  Shell::parts().keepAwake = awake;
  auto menu = std::make_shared<InputMenu>(Shell::core(), Shell::menuServices(), nullptr);
  nlohmann::json picture = nlohmann::json::parse(menu->json(*menu->build(std::nullopt)));
  // Finds the first item with the title. Items without a title count as having an empty one, and a
  // missing row comes back as null JSON, on which value() throws, so a lost row cannot pass as one
  // that is merely off.
  auto row = [&](const std::string& title) {
    for (const nlohmann::json& item : picture)
      if (item.value("title", "") == title)
        return item;
    return nlohmann::json();
  };
  EXPECT_EQ(row(KeepAwake::menuTitle()).value("on", false), true) << picture.dump();
  EXPECT_FALSE(row(Olgae::Text::about(About::identity().shortName())).is_null()) << picture.dump();
}

// A document of one line that the menu's target reads and writes in UTF-8.
struct MenuDocument {
  // Ranges count UTF-16 units: 가 is 0, the space 1, 한 and 글 2 and 3. The selection {2, 2} is
  // therefore 한글, although in UTF-8 it starts at byte 4 and is 6 bytes long.
  std::string text = "가 한글 b";
  platform::Range selection{2, 2};
  // The closures hold a pointer to this document, so it must outlive the target and must not be
  // moved while the target is in use.
  MenuWritingTarget target() {
    MenuWritingTarget made;
    made.read = [this]() -> std::optional<MenuSelection> {
      if (!selection.found())
        return std::nullopt;
      // Cut in UTF-16 and converted back, because applying the range to the UTF-8 text would split
      // a syllable.
      std::u16string all = platform::toUTF16(text);
      return MenuSelection{platform::toUTF8(all.substr(selection.location, selection.length)), "doc",
                           selection};
    };
    made.replace = [this](const MenuSelection& chosen, const std::string& with) {
      std::u16string all = platform::toUTF16(text);
      all.replace(chosen.range.location, chosen.range.length, platform::toUTF16(with));
      text = platform::toUTF8(all);
      return true;
    };
    made.readRange = [this](platform::Range range) -> std::optional<std::string> {
      return platform::toUTF8(platform::toUTF16(text).substr(range.location, range.length));
    };
    // Writes only if the range still holds the expected text; on a mismatch it returns false and
    // leaves the document as it was.
    made.replaceRange = [this](platform::Range range, const std::string& expected, const std::string& with) {
      std::u16string all = platform::toUTF16(text);
      if (all.substr(range.location, range.length) != platform::toUTF16(expected))
        return false;
      all.replace(range.location, range.length, platform::toUTF16(with));
      text = platform::toUTF8(all);
      return true;
    };
    return made;
  }
};

// The panel works in UTF-16 and the menu target in UTF-8. Text is converted on the way in both
// directions, while ranges pass through with the same numbers, since both sides count UTF-16
// units.
TEST(ShellMenu, ThePanelTargetCarriesTheMenuTargetInUTF16) {
  MenuDocument document;
  AIWritingTarget panel = panelTarget(document.target());
  std::optional<AISelection> selection = panel.read();
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->text, u"한글");
  EXPECT_EQ(selection->document, "doc");
  EXPECT_EQ(selection->range, (TextRange{2, 2}));

  EXPECT_TRUE(panel.replace(*selection, u"우리말"));
  EXPECT_EQ(document.text, "가 우리말 b");
  EXPECT_EQ(panel.readRange(TextRange{0, 1}), std::optional<std::u16string>(u"가"));
  // The range holds 가, not 나, so the call is refused. The next call names the right text and
  // succeeds, and the final text shows that the refused one changed nothing.
  EXPECT_FALSE(panel.replaceRange(TextRange{0, 1}, u"나", u"다"));
  EXPECT_TRUE(panel.replaceRange(TextRange{0, 1}, u"가", u"다"));
  EXPECT_EQ(document.text, "다 우리말 b");

  document.selection = platform::Range{};  // nothing selected
  EXPECT_FALSE(panel.read());
}

// The status line reads "off, 0 remembered choices" on fresh settings. A word registered under
// "keep" must show up in the engine's own list, and an unknown list name is refused with false.
TEST_F(ShellActivationTest, LearningWindowLineAndRegisteredWordsReachTheEngine) {
  EXPECT_EQ(Shell::learningChoiceStatus(), "개인 선택 즉시 기억: 꺼짐 · 기억한 선택 0개");
  EXPECT_TRUE(Shell::registerLearnedWord("keep", "Gareum"));
  std::vector<std::string> keep = Shell::engine().keepList();
  EXPECT_NE(std::find(keep.begin(), keep.end(), "Gareum"), keep.end());
  EXPECT_FALSE(Shell::registerLearnedWord("unknown", "word"));
}

// A secure report raises two counters, a total and one for the holder, which is its first
// argument. Restoring and leaving alone raise one each. at() throws for a missing key, so a
// counter that was not raised fails the test.
TEST_F(ShellActivationTest, SourceLockReportsAreCountedInTheCoresDiagnostics) {
  SourceLock::Reports reports = Shell::sourceLockReports();
  reports.secure("com.example.vault", "com.example.editor");
  reports.restored("secure-ended", "com.apple.keylayout.ABC", "com.example.editor");
  reports.left("com.example.other", "com.example.editor");
  const Diagnostics::Snapshot& counted = Shell::core()->diagnostics.snapshot;
  EXPECT_EQ(counted.corrections.at("secure-held"), 1);
  EXPECT_EQ(counted.corrections.at("secure-held:com.example.vault"), 1);
  EXPECT_EQ(counted.corrections.at("source-restored"), 1);
  EXPECT_EQ(counted.corrections.at("source-other"), 1);
  EXPECT_TRUE(Shell::core()->diagnostics.dirty);
}

// The tick takes a copy of the counters and leaves the writing to a queued task. If the write
// fails, the counters are marked dirty again, so the next tick tries once more.
TEST_F(ShellActivationTest, MaintenanceTickWritesTheCountersOnTheSaveQueueAndKeepsAFailedWriteForTheNext) {
  const std::filesystem::path file = Shell::diagnosticsPath();
  // Matches the start of the line alone, since the rest depends on the error the system gives.
  auto failures = [&] {
    std::vector<std::string> errors = logs.messages(platform::LogLevel::error);
    return std::count_if(errors.begin(), errors.end(), [](const std::string& line) {
      return line.rfind("diagnostics not saved: ", 0) == 0;
    });
  };
  // A folder with a file in it where diagnostics.json belongs: the file cannot be put in its place.
  std::filesystem::create_directories(file);
  std::ofstream(file / "in the way") << "x";
  Shell::core()->diagnostics.key("com.example.editor");
  Shell::maintenanceTick();
  EXPECT_EQ(failures(), 0);  // the tick only copied the counters
  queue.runUntilIdle();
  EXPECT_EQ(failures(), 1);
  EXPECT_TRUE(Shell::core()->diagnostics.dirty);

  // Clears the way for the second try. Until the queue runs the file must still be missing, which
  // shows again that the tick itself does not write.
  std::filesystem::remove_all(file);
  Shell::maintenanceTick();
  EXPECT_FALSE(std::filesystem::exists(file));
  queue.runUntilIdle();
  std::optional<Diagnostics::Snapshot> saved = Diagnostics::load(file);
  ASSERT_TRUE(saved.has_value());
  // The one key counted before the failed write is saved exactly once: the failure neither lost it
  // nor made the retry count it twice.
  EXPECT_EQ(saved->keys, 1);
  EXPECT_FALSE(Shell::core()->diagnostics.dirty);
  EXPECT_EQ(failures(), 1);
}

}  // namespace
}  // namespace gareum::app
