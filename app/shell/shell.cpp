// The composition root.
#include "shell/shell.h"

#include <mutex>
#include <optional>

#include "clients/adaptive_learning.h"
#include "clients/assist_completion_source.h"
#include "clients/data_folder.h"
#include "clients/learning_panel.h"
#include "edges.h"
#include "input/candidate_panel.h"
#include "input/focused_field.h"
#include "input/input_controller.h"
#include "input/input_sources.h"
#include "input/mode_id.h"
#include "platform/bundle.h"
#include "platform/key_path.h"
#include "platform/process_info.h"
#include "platform/workspace.h"
#include "settings/settings.h"
#include "shell/about.h"
#include "shell/shell_settings.h"
#include "unicode.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;

// Makes the input method's process-wide objects on first request, wires them together and runs the
// work tied to activation, deactivation, settings changes and the maintenance timer. Most
// accessors go through `lazily`, which fills a slot of one shared Members under its mutex, so a
// request can pull in what it depends on: core() makes engine(), whose set-up loads the lists and
// the user dictionary. installHooks gives the core callbacks that lead back to Shell. Learning
// data and counters are written on the save queue, and reset() takes the members down in
// dependency order.
struct Members {
  // Recursive because makers run with the lock held and call other accessors on the same thread:
  // core() asks for engine(), whose setUp asks for lists(), which asks for dataFolder() and log().
  // A plain mutex would deadlock there.
  std::recursive_mutex mutex;
  std::optional<std::string> bundleID;
  std::optional<platform::Logger> log;
  std::unique_ptr<LatencyMeter> latency;
  std::optional<std::string> storePath;
  std::optional<fs::path> diagnosticsPath;
  // Consulted when engine() makes its engine; set after that it has no effect, and reset() drops
  // it with the other members.
  Shell::EngineFactory engineFactory;
  std::unique_ptr<Engine> engine;
  std::shared_ptr<InputCore> core;
  std::unique_ptr<DictionaryStorage> dictionary;
  std::unique_ptr<Lists> lists;
  std::unique_ptr<UserDictionary> userDictionary;
  std::unique_ptr<SettingsMonitor> monitor;
  std::unique_ptr<Sync> sync;
  std::shared_ptr<platform::Queue> saveQueue;
  std::unique_ptr<ShellParts> parts;
  std::shared_ptr<platform::TextInputClient> activeSender;
  platform::WorkItem maintenance;
  bool diagnosticsStarted = false;
  bool firstRunOffered = false;
};

// Hands out the pointer itself by reference so that reset() can put a new Members in its place.
// The object is not destroyed by static destruction at exit, so it has no place in that order to
// get wrong.
GAREUM_KEY_PATH Members*& current() {
  static Members* members = new Members;
  return members;
}

// The reference is good until reset(), so callers fetch it again on each call instead of keeping
// it.
GAREUM_KEY_PATH Members& members() {
  return *current();
}

// Makes a member on first use under the one lock; `make` may use other members.
template <class Member, class Make>
Member& lazily(Member& member, Make make) {
  // The test and the making share one locked section, so racing threads end up with the same
  // object. The returned reference is used after the lock is released, which holds because a
  // filled slot stays as it is until reset().
  std::lock_guard lock(members().mutex);
  // `make` has to fill the slot itself, since callers dereference the result straight away. It
  // must not ask for the same member: the slot is still empty, so the maker would run again inside
  // itself.
  if (!member)
    make();
  return member;
}

// Writes the learning file on the save queue, logging a failure.
platform::Task saveLearning(Engine& held) {
  // The task keeps the engine by reference, so the engine must outlive every queued save. An empty
  // string from save() means success.
  return [&held] {
    if (std::string error = held.save(); !error.empty())
      Shell::log().error("learning file not saved: " + error);
  };
}

// The front application's bundle identifier; "" without one.
std::string frontApplication() {
  std::optional<platform::RunningApplication> front = platform::workspace().frontmostApplication();
  return front && front->bundleIdentifier ? *front->bundleIdentifier : "";
}

// Steps 2 to 15 of the set-up, without the learning pause when `pause` is false.
void pushSettings(EngineProtocol& engine, bool pause) {
  // Automatic locking overrides the stored mode: with autoLock() on, the engine gets auto_ even
  // when mode() holds Korean or English.
  engine.setMode(Settings::autoLock() ? InputMode::auto_ : Settings::mode());
  Settings::keepAppliedSensitivity(engine.setSensitivity(Settings::sensitivity()));
  engine.setLearningEnabled(Settings::learning());
  engine.setSemicolonShortcut(Settings::semicolon());
  engine.setSwitchKind(Settings::switchKind());
  engine.setAutoLock(Settings::autoLock());
  // setUp passes true and reapplySettings false, so a new engine takes the stored pause while a
  // running one keeps its current pause state when settings are reapplied.
  if (pause)
    engine.setLearningPaused(Settings::learningPaused());
  engine.setAdaptiveEnabled(Settings::adaptive());
  engine.setKeyboard(Settings::keyboard());
  engine.setDeleteSyllable(Settings::deleteSyllable());
  engine.setMsClusters(Settings::msClusters());
  Shell::applyCorrection(engine);
}

// Callbacks held outside the core, or by objects it owns, capture it weakly, so they neither keep
// it alive nor form a cycle with it. Others go through Shell's accessors when called. This runs
// while core() is still filling its slot, so Shell::core() may be called from callbacks that run
// later but not directly here.
void installHooks(const std::shared_ptr<InputCore>& core) {
  std::weak_ptr<InputCore> weak = core;
  core->feedback = CandidatePanel::shared();
  core->save = [] { Shell::saveSoon(); };
  core->setCapsLock = [](bool on) { Shell::parts().capsLock->set(on); };
  core->log = [](const std::string& text) { Shell::log().error(text); };
  core->secureInput = [] { return platform::workspace().secureEventInput(); };
  // The field is looked at after the key that asked is drawn; its answer comes on a later turn anyway.
  core->checkField = [weak] {
    platform::mainQueue().async([weak] {
      if (std::shared_ptr<InputCore> held = weak.lock())
        FieldInspector::check(held->fieldReply());
    });
  };
  core->accessibilityTrusted = [] { return FieldInspector::trusted(); };
  FieldInspector::setSelectionDiagnostic([weak](const std::string& event, const std::string& app) {
    if (std::shared_ptr<InputCore> held = weak.lock())
      held->diagnostics.event(event, app);
  });
  core->userKey = [] { Shell::parts().keepAwake->userKey(); };
  core->screenReader = [] { return platform::workspace().voiceOverEnabled(); };
  core->hostProbe = [](const std::string& bundle) {
    std::vector<platform::RunningApplication> running = platform::workspace().runningApplications(bundle);
    // An application that is not running, or has no bundle URL, counts as not Chromium. With
    // several running instances the first one decides.
    if (running.empty() || !running.front().bundleURL)
      return false;
    return AppProfile::isChromiumBundle(*running.front().bundleURL);
  };
  const platform::Bundle& bundle = platform::mainBundle();
  // Without the tool in the bundle, the core's completion source is left as the core made it.
  if (bundle.hasExecutableTool("gareum-assist")) {
    auto source = std::make_shared<AssistCompletionSource>(bundle.toolPath("gareum-assist"),
                                                           Shell::dataFolder() / "personal-expressions.json");
    source->changed = [weak] {
      if (std::shared_ptr<InputCore> held = weak.lock())
        held->completionSourceChanged();
    };
    // Watching starts after `changed` is set, so that a change reported at once finds its handler.
    source->watch();
    core->completionSource = source;
  }
  core->replacements = [](const std::u16string& text) {
    return Shell::parts().replacements->matchesAtEnd(text);
  };
  core->shortcuts = [] { return Shell::parts().replacements->shortcuts(); };
  core->dictionaryUsed = [](const std::string& word, bool fromConvert) {
    Shell::dictionaryUsed(word, fromConvert);
  };
  std::shared_ptr<AdaptiveLearning> adaptive = AdaptiveLearning::shared();
  // Reads the setting on each call, so a pause takes effect without installing the hook again.
  adaptive->recordingAllowed = [] { return !Settings::learningPaused(); };
  adaptive->reload();
  core->adaptiveEnabled = [] { return AdaptiveLearning::shared()->collecting(); };
  core->adaptiveRecord = [](const AdaptiveEvidence& evidence) {
    AdaptiveLearning::shared()->record(evidence);
  };
  core->adaptiveSessionChanged = [] { AdaptiveLearning::shared()->newSession(); };
  adaptive->changed = [weak] {
    if (std::shared_ptr<InputCore> held = weak.lock())
      held->discardAdaptiveObservation();
  };
}

}  // namespace

const std::string& Shell::bundleID() {
  Members& all = members();
  // A process without a bundle identifier falls back to ModeID::base, so the logger and the queue
  // labels always have a name to build on.
  return *lazily(all.bundleID, [&] {
    all.bundleID = platform::mainBundle().identifier().value_or(std::string(ModeID::base));
  });
}

const platform::Logger& Shell::log() {
  Members& all = members();
  return *lazily(all.log, [&] { all.log.emplace(bundleID(), "shell"); });
}

LatencyMeter& Shell::latency() {
  Members& all = members();
  return *lazily(all.latency, [&] { all.latency = std::make_unique<LatencyMeter>(); });
}

const std::string& Shell::storePath() {
  Members& all = members();
  // This path also fixes the data folder: dataFolder() is its parent, and the diagnostics file,
  // lists and usage counts are placed from there.
  return *lazily(all.storePath, [&] { all.storePath = (applicationDataFolder() / "words.json").string(); });
}

fs::path Shell::dataFolder() {
  return fs::path(storePath()).parent_path();
}

const fs::path& Shell::diagnosticsPath() {
  Members& all = members();
  return *lazily(all.diagnosticsPath, [&] { all.diagnosticsPath = dataFolder() / "diagnostics.json"; });
}

Engine& Shell::engine() {
  Members& all = members();
  return *lazily(all.engine, [&] {
    std::unique_ptr<Engine> made =
        all.engineFactory ? all.engineFactory()
                          : std::make_unique<Engine>(platform::processInfo().homeFolder(), storePath());
    // Set up before the slot is filled, so other threads cannot get an engine without settings and
    // lists. In return, nothing setUp reaches may call Shell::engine(), which would find the slot
    // empty and start making a second one.
    setUp(*made);
    all.engine = std::move(made);
  });
}

const std::shared_ptr<InputCore>& Shell::core() {
  Members& all = members();
  return lazily(all.core, [&] {
    auto made = std::make_shared<InputCore>(engine());
    // The hooks go in before the core is stored, so a core returned by this accessor has them
    // already.
    installHooks(made);
    all.core = std::move(made);
  });
}

DictionaryStorage& Shell::dictionary() {
  Members& all = members();
  return *lazily(all.dictionary, [&] { all.dictionary = std::make_unique<DictionaryStorage>(dataFolder()); });
}

Lists& Shell::lists() {
  Members& all = members();
  return *lazily(all.lists, [&] { all.lists = std::make_unique<Lists>(dataFolder(), log()); });
}

UserDictionary& Shell::userDictionary() {
  Members& all = members();
  // The engine is passed as a function, not a reference, because setUp can make this object while
  // engine() is still at work. Asking for the engine here would start that maker again.
  return *lazily(all.userDictionary, [&] {
    all.userDictionary = std::make_unique<UserDictionary>(
        lists(), []() -> EngineProtocol& { return Shell::engine(); },
        UserDictionary::Options{Updates::current(), std::nullopt});
  });
}

SettingsMonitor& Shell::settingsMonitor() {
  Members& all = members();
  return *lazily(all.monitor, [&] { all.monitor = std::make_unique<SettingsMonitor>(log()); });
}

Sync& Shell::sync() {
  Members& all = members();
  return *lazily(all.sync, [&] {
    // `lists` and `monitor` are plain pointers to members owned elsewhere, so Sync has to be
    // destroyed before them; reset() drops it first. The engine and the save queue are looked up
    // when needed.
    Sync::Links links{.engine = []() -> EngineProtocol& { return Shell::engine(); },
                      .lists = &lists(),
                      .monitor = &settingsMonitor(),
                      .reapplySettings = [] { Shell::reapplySettings(); },
                      .saveQueue = []() -> platform::Queue& { return Shell::saveQueue(); },
                      .log = log(),
                      .queueLabel = bundleID() + ".sync"};
    all.sync = std::make_unique<Sync>(std::move(links));
  });
}

platform::Queue& Shell::saveQueue() {
  Members& all = members();
  // A serial queue runs its tasks one at a time in the order they were queued, which keeps an
  // older save from overwriting a newer one.
  return *lazily(all.saveQueue,
                 [&] { all.saveQueue = platform::mainQueue().makeSerialQueue(bundleID() + ".save"); });
}

GAREUM_KEY_PATH ShellParts& Shell::parts() {
  Members& all = members();
  return *lazily(all.parts, [&] { all.parts = std::make_unique<ShellParts>(); });
}

std::shared_ptr<platform::TextInputClient> Shell::activeSender() {
  return members().activeSender;
}

std::shared_ptr<TextClient> Shell::activeClient() {
  return IMKClient::make(members().activeSender);
}

// Works on the engine it is given and not on engine(), because engine() calls it before the new
// engine is stored.
void Shell::setUp(Engine& engine) {
  pushSettings(engine, true);
  lists().load(engine);
  userDictionary().load(engine);
  // A load failure is logged and no more; the engine goes into use all the same.
  if (std::string error = engine.storeError(); !error.empty())
    log().error("learning file not loaded: " + error);
}

void Shell::applyCorrection(EngineProtocol& engine) {
  // The first and fourth groups are fixed on; the loanword, optional and English groups follow
  // their settings.
  engine.setAutocorrectGroups(true, Settings::autocorrectLoanwords(), Settings::autocorrectOptional(), true,
                              Settings::autocorrectEnglish());
  engine.setSpaceUndo(false);
  engine.setLookback(Settings::lookback());
}

void Shell::saveSoon() {
  Engine& held = engine();
  // Queued without waiting, so the caller, often the key-handling core, is not held up by the
  // disk. The sync wait below starts whether or not the write has finished.
  saveQueue().async(saveLearning(held));
  sync().scheduleAfterChange();
}

void Shell::saveNow() {
  Engine& held = engine();
  // Waiting on the serial queue also waits for saves queued earlier by saveSoon(). For the same
  // reason this must not be called from a task on that queue, which would wait for itself.
  saveQueue().sync(saveLearning(held));
  saveDiagnostics();
}

void Shell::reapplySettings() {
  // The migration comes first so that the push below reads the migrated values.
  Settings::migrateInputStyle();
  pushSettings(engine(), false);
  core()->updateRecording();
  updateCapsMonitor();
  parts().sourceLock->update();
}

void Shell::activate(const std::shared_ptr<IMKClient>& client) {
  // Stored first because activeClient() builds its client from it, and the caps-lock and tap
  // callbacks set up below use that. `client` must not be null here. The lists and the user
  // dictionary are brought up to date before the core is activated, so the first key in the field
  // already uses them.
  members().activeSender = client->base();
  AdaptiveLearning::shared()->reload();
  KeyboardLayout::refresh();
  lists().reloadIfChanged(engine());
  userDictionary().reloadIfChanged(engine());
  userDictionary().fetchIfDue();
  updateCapsMonitor();
  updateSwitchTap();
  core()->activate(client, parts().capsLock->isOn());
  parts().sourceLock->clientActivated();
  parts().sourceLock->verifyLater("activate");
  // The guide stores that it was done when it is closed; until then it is offered once a run.
  if (!Settings::setupDone() && !members().firstRunOffered) {
    // Set before the window is queued, so a second activation arriving before the queue runs does
    // not queue another.
    members().firstRunOffered = true;
    platform::mainQueue().async([] { Shell::parts().windows->showFirstRun(); });
  }
}

void Shell::deactivate(const std::shared_ptr<IMKClient>& client) {
  core()->deactivate(client);
  saveDiagnosticsSoon();
  // A new field may be activated before the old one is deactivated. If A is active, B activates
  // and then A deactivates, the sender is already B and must stay.
  if (client && client->base() == members().activeSender)
    members().activeSender.reset();
}

void Shell::updateSwitchTap() {
  // One tap serves all three features, so it is wanted as soon as one of them is on.
  bool wanted = Settings::shiftSpace() || Settings::pairedBrackets() ||
                Settings::binding(Command::undoTyping).has_value();
  SwitchKeyTapService& tap = *parts().switchTap;
  auto onSwitch = [] {
    if (!InputSources::isCurrent())
      return false;
    return Shell::core()->switchKeyFromTap(frontApplication(), Shell::activeClient());
  };
  auto onTypingAssist = [](std::uint16_t keyCode, Modifiers modifiers, bool isRepeat) {
    // Typing assistance also stays out while secure input is on, as in a password field; the
    // switch callback above checks just the input source.
    if (!InputSources::isCurrent() || platform::workspace().secureEventInput())
      return false;
    return Shell::core()->typingAssistFromTap(frontApplication(), keyCode, modifiers, isRepeat,
                                              Shell::activeClient());
  };
  // When the tap is not wanted, start() is not called; when it is wanted but cannot start, stop()
  // runs as well, so both cases end alike.
  if (!wanted || !tap.start(onSwitch, onTypingAssist))
    tap.stop();
}

void Shell::updateCapsMonitor() {
  CapsLockService& caps = *parts().capsLock;
  auto press = [](double uptime, bool shift) {
    Shell::core()->capsPressed(uptime, shift, Shell::activeClient());
  };
  auto release = [](double uptime) { Shell::core()->capsReleased(uptime, Shell::activeClient()); };
  bool running = Settings::capsLock() && caps.start(press, release);
  if (!running)
    caps.stop();
  // The core is told what is really running, not what the setting asks for: with the setting on
  // but start() failing, this is false.
  core()->capsMonitored = running;
}

void Shell::startDiagnostics() {
  Members& all = members();
  if (all.diagnosticsStarted)
    return;
  all.diagnosticsStarted = true;
  // Restored before the timer is set, because a tick writes the counters to this same path and
  // would replace the stored ones.
  if (std::optional<Diagnostics::Snapshot> saved = Diagnostics::load(diagnosticsPath()))
    core()->diagnostics.restore(*saved);
  all.maintenance = platform::mainQueue().every(maintenanceInterval, [] { Shell::maintenanceTick(); });
  settingsMonitor().start();
  settingsMonitor().followOutside(ShellSettings::applyOutside);
  sync().start();
}

namespace {

// Saves the list-use counts and copies the counters when they changed; the task that writes the copy
// (with the day's line of the history) on the save queue, or none. Every write of the counters goes
// through that one queue, so that an older copy never lands after a newer one.
platform::Task diagnosticsSave() {
  // Saved on the calling thread and ahead of the early returns below, so list-use counts are
  // written even when there are no counters to save.
  if (std::optional<DictionaryStorage::Error> error = Shell::dictionary().saveUsage())
    Shell::log().error("dictionary counts not saved: " + error->description());
  // Without a core (a process that never served input) there are no counters to save.
  std::shared_ptr<InputCore> held;
  {
    // Reads the slot directly, since Shell::core() would make a core and an engine. The copied
    // pointer keeps the core alive once the lock is released.
    std::lock_guard lock(members().mutex);
    held = members().core;
  }
  if (!held || !held->diagnostics.dirty)
    return nullptr;
  // Cleared before the write, not after it: a key counted while the write is under way sets the
  // flag again and is picked up by the next save.
  held->diagnostics.dirty = false;
  // The task carries its own copy of the counters, so the save queue does not read them while keys
  // change them. The weak pointer lets the core go while a write is waiting.
  return [snapshot = held->diagnostics.snapshot, path = Shell::diagnosticsPath(),
          weak = std::weak_ptr<InputCore>(held)] {
    if (std::optional<platform::FileError> error = Diagnostics::write(snapshot, path)) {
      Shell::log().error("diagnostics not saved: " + error->description());
      // The counters stay to be saved, as if they had changed again.
      platform::mainQueue().async([weak] {
        if (std::shared_ptr<InputCore> core = weak.lock())
          core->diagnostics.dirty = true;
      });
    }
    Diagnostics::recordDay(snapshot, Diagnostics::historyPath(path));
  };
}

}  // namespace

void Shell::saveDiagnostics() {
  // A null task means nothing needs writing, and the queue is then left alone.
  if (platform::Task write = diagnosticsSave())
    saveQueue().sync(std::move(write));
}

void Shell::saveDiagnosticsSoon() {
  if (platform::Task write = diagnosticsSave())
    saveQueue().async(std::move(write));
}

void Shell::maintenanceTick() {
  saveDiagnosticsSoon();
  settingsMonitor().checkExternal();
  AdaptiveLearning::shared()->reload();
  AdaptiveLearning::shared()->flushSoon();
  Engine& held = engine();
  // Reloading is put off while a word is being composed, so the lists do not change under it; a
  // later tick catches up. The saves and the settings check above go ahead regardless.
  if (held.isComposing())
    return;
  lists().reloadIfChanged(held);
  userDictionary().reloadIfChanged(held);
}

void Shell::applyInputStyle(InputStyle style, const std::shared_ptr<TextClient>& client) {
  Engine& held = engine();
  InputMode mode = InputMode::auto_;
  if (style == InputStyle::manual) {
    Settings::setSwitchKind(SwitchKind::toggle);
    Settings::setAutoLock(false);
    held.setSwitchKind(SwitchKind::toggle);
    held.setAutoLock(false);
    // Manual switching needs a definite language: English stays English, and anything else, auto_
    // included, becomes Korean.
    mode = held.mode() == InputMode::english ? InputMode::english : InputMode::korean;
  } else {
    Settings::setSwitchKind(SwitchKind::singleShot);
    held.setSwitchKind(Settings::switchKind());
    held.setAutoLock(true);
    Settings::setAutoLock(true);
  }
  core()->setMode(mode, client);
  // Comes last so that the settings window reads the values stored above.
  parts().windows->reloadSettings();
}

void Shell::dictionaryUsed(const std::string& word, bool fromConvert) {
  const std::string trimmed(edges::trim(word));
  const std::string loweredTrimmed = unicode::ascii_lower(trimmed);
  Engine& held = engine();
  const std::vector<std::string>& entries = fromConvert ? lists().convert() : lists().keep();
  for (const std::string& entry : entries) {
    // Convert entries are compared by their Hangul form, exactly; keep entries by their keys,
    // ignoring ASCII case. So " Word " is trimmed and lowered to "word" and matches a keep entry
    // whose keys are "WORD".
    bool matches = fromConvert ? held.wordHangul(entry) == trimmed
                               : unicode::ascii_lower(held.wordKeys(entry)) == loweredTrimmed;
    if (matches) {
      // The count goes under the entry as spelled in the list, not as typed, with a prefix that
      // keeps the two lists apart. The first match ends the search, so one word counts once.
      dictionary().record((fromConvert ? "convert:" : "keep:") + entry, platform::Date{platform::now()});
      return;
    }
  }
}

void Shell::showLearning(bool statistics) {
  LearningPanel::show(AdaptiveLearning::shared(), statistics, learningChoiceStatus, registerLearnedWord);
}

std::string Shell::learningChoiceStatus() {
  return std::string("개인 선택 즉시 기억: ") + (Settings::learning() ? "켜짐" : "꺼짐") + " · 기억한 선택 " +
         std::to_string(engine().learnedCount()) + "개";
}

bool Shell::registerLearnedWord(const std::string& kind, const std::string& word) {
  if (!userDictionary().register_(kind, word))
    return false;
  // Loaded right away so that the new word works without waiting for the next activation or
  // maintenance tick.
  userDictionary().load(engine());
  return true;
}

void Shell::setEngineFactory(EngineFactory factory) {
  std::lock_guard lock(members().mutex);
  members().engineFactory = std::move(factory);
}

void Shell::reset() {
  Members* old = current();
  // Cancelled first so that no further tick is started on members that are about to go.
  old->maintenance.cancel();
  // The core and everything that calls the engine go before the engine.
  old->sync.reset();
  old->monitor.reset();
  old->core.reset();
  old->userDictionary.reset();
  old->lists.reset();
  old->engine.reset();
  // Takes the remaining members with it, such as the parts, the save queue and the engine factory.
  // current() still points at this object while they are destroyed, so their destructors must not
  // reach for Shell's members.
  delete old;
  current() = new Members;
  AdaptiveLearning::resetShared();  // the core wired it in; its queue is the old main queue's
}

}  // namespace gareum::app
