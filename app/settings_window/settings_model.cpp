// The settings model: its initial values, the hook of every property, refresh, and the actions of the
// sync, dictionary-subscription, adaptation, Tab-completion and AI settings.
#include "settings_window/settings_model.h"

#include <map>

#include "platform/characters.h"
#include "settings/settings.h"

namespace gareum::app {

namespace {

// Puts a line break between entries and none at the end: {"a", "b"} gives "a\nb" and an empty list
// gives "". The break depends on the text so far, not on the position, so an empty first entry
// leaves no blank line: {"", "a"} gives "a".
std::string joined(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) {
    if (!text.empty())
      text += '\n';
    text += entry;
  }
  return text;
}

}  // namespace

// Held through a shared pointer so that a token can outlive the signal: the token keeps just a
// weak reference and finds out here whether there is still an entry to take away. The map is
// ordered by id, so observers run in the order they subscribed.
struct ChangeSignal::Observers {
  int next = 0;
  std::map<int, std::function<void()>> observers;
};

ChangeSignal::Token ChangeSignal::subscribe(std::function<void()> observer) {
  if (!observers_)
    observers_ = std::make_shared<Observers>();
  // Ids count up from 0 and are not handed out again, so a token dropped late can't remove the
  // entry of a newer observer.
  int id = observers_->next++;
  observers_->observers.emplace(id, std::move(observer));
  std::weak_ptr<Observers> weak = observers_;
  // The token owns no object; it exists for its deleter, which runs when the last copy of the
  // token goes. Its pointer is null, so testing the token as a bool says nothing about whether the
  // subscription is alive.
  return std::shared_ptr<void>(nullptr, [weak, id](void*) {
    if (std::shared_ptr<Observers> observers = weak.lock())
      observers->observers.erase(id);
  });
}

void ChangeSignal::fire() {
  if (!observers_)
    return;
  // An observer may subscribe or leave while the signal fires.
  std::vector<std::function<void()>> current;
  // The copies fix who is called in this round. An observer that joins during the round first
  // hears the next signal, and one whose token is dropped during the round may still be called
  // once, so what it captured has to stay valid until the round ends.
  for (const auto& [id, observer] : observers_->observers)
    current.push_back(observer);
  for (const std::function<void()>& observer : current)
    observer();
}

// The prefix keeps ids apart when the same word stands in both lists: "keep:x" and "convert:x".
std::string ManualWord::id() const {
  return (korean ? "convert:" : "keep:") + word;
}

// Values are read before the hooks are connected, and `self_` holds this model's own address for
// completions that arrive later. It is the last member declared and so the first destroyed: a weak
// handle taken from it already fails while the other members are being torn down.
SettingsModel::SettingsModel(Neighbours neighbours)
    : n_(neighbours), self_(std::make_shared<SettingsModel*>(this)) {
  readInitialValues();
  connectHooks();
}

SettingsModel::~SettingsModel() = default;

// Writes `value_` directly instead of assigning the property. An assignment would fire the change
// signal and, once hooks are connected, write back to the store the value just read from it.
void SettingsModel::readInitialValues() {
  shiftSpace.value_ = Settings::shiftSpace();
  capsLock.value_ = Settings::capsLock();
  rightCommand.value_ = Settings::rightCommand();
  extraTaps.value_ = Settings::extraTaps();
  pauseKey.value_ = Settings::pauseKey();
  // The first engine use: it creates and configures the engine when the process has none yet.
  mode.value_ = n_.shell.engine().mode();
  keyboard.value_ = Settings::keyboard();
  sensitivity.value_ = n_.shell.engine().sensitivity();
  semicolon.value_ = Settings::semicolon();
  candidateWindow.value_ = Settings::candidateWindow();
  autoSpacing.value_ = Settings::autoSpacing();
  pairedBrackets.value_ = Settings::pairedBrackets();
  autocorrect.value_ = Settings::autocorrect();
  autocorrectLoanwords.value_ = Settings::autocorrectLoanwords();
  autocorrectOptional.value_ = Settings::autocorrectOptional();
  autocorrectEnglish.value_ = Settings::autocorrectEnglish();
  usageFix.value_ = Settings::usageFix();
  textReplacement.value_ = Settings::textReplacement();
  correctionPreview.value_ = Settings::correctionPreview();
  lookback.value_ = Settings::lookback();
  dictionaryURL.value_ = Settings::dictionaryURL();
  dictionaryDaily.value_ = Settings::dictionaryDaily();
  // The service's own status line wins; its summary fills in when that line is empty.
  std::string dictionaryLine = n_.userDictionary.status();
  dictionaryStatus.value_ = dictionaryLine.empty() ? n_.userDictionary.summary() : dictionaryLine;
  style.value_ = InputStyle::current();
  keepAwakeInterval.value_ = Settings::keepAwakeInterval();
  keepAwakeInput.value_ = Settings::keepAwakeInput();
  keepAwakeStopOnKey.value_ = Settings::keepAwakeStopOnKey();
  adaptive.value_ = Settings::adaptive();
  adaptiveApps.value_ = n_.shell.engine().adaptiveAppCount();
  syncEnabled.value_ = Settings::syncEnabled();
  syncFolder.value_ = Settings::syncFolder();
  syncLabel.value_ = Settings::syncLabel();
  syncStatus.value_ = Settings::syncStatus();
  syncCandidates.value_ = n_.shell.engine().syncCandidates(n_.shell.homeFolder());
  aiEnabled.value_ = Settings::aiEnabled();
  tabCompletion.value_ = Settings::tabCompletion();
  tabCompletionApps.value_ = Settings::tabCompletionApps();
  tabCompletionHalted.value_ = Settings::tabCompletionHalted();
  aiProvider.value_ = Settings::aiProvider();
  aiModel.value_ = Settings::aiModel();
  aiBaseURL.value_ = Settings::aiBaseURL();
  aiProbeLocal.value_ = Settings::aiProbeLocal();
  // With nothing read from the keychain the field starts as an empty secret.
  aiAPIKey.value_ = n_.keychain.read().value_or(platform::Secret());
  deleteSyllable.value_ = Settings::deleteSyllable();
  msClusters.value_ = Settings::msClusters();
  caretContext.value_ = Settings::caretContext();
  inlineComposition.value_ = Settings::inlineComposition();
  optionKey.value_ = Settings::optionKey();
  wonSign.value_ = Settings::wonSign();
  excluded.value_ = Settings::excludedApps();
  perAppMode.value_ = Settings::perAppMode();
  builtInProfiles.value_ = Settings::builtInProfiles();
  profiles.value_ = Settings::profiles();
  escVi.value_ = Settings::escVi();
  viApps.value_ = Settings::viApps();
  lockSource.value_ = Settings::lockSource();
  autoLock.value_ = Settings::autoLock();
  modeNotice.value_ = Settings::modeNotice();
  candidateSize.value_ = Settings::candidateSize();
  candidateTheme.value_ = Settings::candidateTheme();
  hanjaExtended.value_ = Settings::hanjaExtended();
  updateCheck.value_ = Settings::updateCheck();
  bindings.value_ = Settings::bindings();
  keepText.value_ = joinedKeep();
  convertText.value_ = joinedConvert();
  learned.value_ = n_.shell.engine().learnedWords();
  system.value_ = n_.input.systemCheck();
  capsAccess.value_ = n_.input.capsAccess();
  capsMonitored.value_ = n_.input.capsMonitored();
}

// A mirrored setting's hook: the value written through `setter`, then the follow-up, if any.
template <class T, class Setter>
static void writes(Published<T>& property,
                   std::function<void()>& hook,
                   Setter setter,
                   std::function<void()> then = {}) {
  // The hook reads the property when it runs, not now, and by then the assignment has stored the
  // new value. The store is written before the follow-up, so a follow-up may read either one.
  // Capturing the property by reference holds because it can't be copied or moved, and its hook
  // lives inside it. The hook is a separate parameter because it is private to the property and
  // this free function can't name it.
  hook = [&property, setter, then] {
    setter(property.get());
    if (then)
      then();
  };
}

void SettingsModel::connectHooks() {
  ShellServices& shell = n_.shell;
  // Capturing `shell` by reference binds to the services object, not to the local name, so these
  // lambdas stay usable after this function returns.
  auto switchTap = [&shell] { shell.updateSwitchTap(); };
  auto correction = [&shell] { shell.applyCorrection(); };

  writes(shiftSpace, shiftSpace.hook_, Settings::setShiftSpace, switchTap);
  // The follow-up re-reads the system state. `refresh` must not assign `capsLock` in turn: even an
  // equal value runs the hook again, and the two would call each other without end.
  writes(capsLock, capsLock.hook_, Settings::setCapsLock, [this] { refresh(); });
  writes(rightCommand, rightCommand.hook_, Settings::setRightCommand);
  writes(extraTaps, extraTaps.hook_, Settings::setExtraTaps);
  writes(pauseKey, pauseKey.hook_, Settings::setPauseKey);
  mode.hook_ = [this] {
    // An assignment that only mirrors the mode the engine already has stops here and isn't sent
    // back to the input side.
    if (mode.get() != n_.shell.engine().mode())
      n_.input.setMode(mode.get());
  };
  writes(keyboard, keyboard.hook_, Settings::setKeyboard, [this] { n_.input.setKeyboard(keyboard.get()); });
  // The preset the engine applied is stored, not the name assigned.
  sensitivity.hook_ = [this] {
    Settings::setSensitivity(n_.shell.engine().setSensitivity(sensitivity.get()));
  };
  writes(semicolon, semicolon.hook_, Settings::setSemicolon,
         [this] { n_.shell.engine().setSemicolonShortcut(semicolon.get()); });
  writes(candidateWindow, candidateWindow.hook_, Settings::setCandidateWindow);
  writes(autoSpacing, autoSpacing.hook_, Settings::setAutoSpacing);
  writes(pairedBrackets, pairedBrackets.hook_, Settings::setPairedBrackets, switchTap);
  writes(autocorrect, autocorrect.hook_, Settings::setAutocorrect);
  writes(autocorrectLoanwords, autocorrectLoanwords.hook_, Settings::setAutocorrectLoanwords, correction);
  writes(autocorrectOptional, autocorrectOptional.hook_, Settings::setAutocorrectOptional, correction);
  writes(autocorrectEnglish, autocorrectEnglish.hook_, Settings::setAutocorrectEnglish, correction);
  writes(usageFix, usageFix.hook_, Settings::setUsageFix);
  writes(textReplacement, textReplacement.hook_, Settings::setTextReplacement);
  writes(correctionPreview, correctionPreview.hook_, Settings::setCorrectionPreview);
  writes(lookback, lookback.hook_, Settings::setLookback, correction);
  // An emptied address drops the subscribed words; a new one waits for a download.
  dictionaryURL.hook_ = [this] {
    // Only the stored address is trimmed; the property keeps the text as typed, so a field bound
    // to it isn't changed during editing. The test below reads the store for the same reason: an
    // address of nothing but spaces counts as emptied.
    Settings::setDictionaryURL(platform::characters::trimSpaces(dictionaryURL.get()));
    if (Settings::dictionaryURL().empty())
      n_.userDictionary.load(n_.shell.engine());
  };
  writes(dictionaryDaily, dictionaryDaily.hook_, Settings::setDictionaryDaily);
  style.hook_ = [this] {
    // This hook writes no setting itself; it hands a style that differs from the current one to
    // the shell.
    if (style.get() != InputStyle::current())
      n_.shell.applyInputStyle(style.get());
  };
  writes(keepAwakeInterval, keepAwakeInterval.hook_, Settings::setKeepAwakeInterval);
  // The choice is stored whether or not the permission is there; the request follows only when it
  // is switched on without it.
  writes(keepAwakeInput, keepAwakeInput.hook_, Settings::setKeepAwakeInput, [this] {
    if (keepAwakeInput.get() && !n_.shell.keepAwakePermitted())
      n_.shell.requestPostEventAccess();
  });
  writes(keepAwakeStopOnKey, keepAwakeStopOnKey.hook_, Settings::setKeepAwakeStopOnKey);
  writes(adaptive, adaptive.hook_, Settings::setAdaptive,
         [this] { n_.shell.engine().setAdaptiveEnabled(adaptive.get()); });
  // The switch and the folder can be set in either order, and whichever completes the pair starts
  // the first run. Switched on with no folder, it is only stored; the folder chosen later then
  // starts the sync through the next hook.
  writes(syncEnabled, syncEnabled.hook_, Settings::setSyncEnabled, [this] {
    if (syncEnabled.get() && !Settings::syncFolder().empty())
      startSync();
  });
  writes(syncFolder, syncFolder.hook_, Settings::setSyncFolder, [this] {
    if (syncEnabled.get() && !syncFolder.get().empty())
      startSync();
  });
  writes(syncLabel, syncLabel.hook_, Settings::setSyncLabel);
  writes(aiEnabled, aiEnabled.hook_, Settings::setAiEnabled);
  // The setter is overloaded, with a second form that takes an application's bundle, so the cast
  // picks the one for the global switch.
  writes(tabCompletion, tabCompletion.hook_, static_cast<void (*)(bool)>(Settings::setTabCompletion));
  writes(aiProvider, aiProvider.hook_, Settings::setAiProvider);
  // As with the dictionary address, the model name and the base address are trimmed on their way
  // to the store while the properties keep what was typed.
  aiModel.hook_ = [this] { Settings::setAiModel(platform::characters::trimSpaces(aiModel.get())); };
  aiBaseURL.hook_ = [this] { Settings::setAiBaseURL(platform::characters::trimSpaces(aiBaseURL.get())); };
  writes(aiProbeLocal, aiProbeLocal.hook_, Settings::setAiProbeLocal);
  writes(deleteSyllable, deleteSyllable.hook_, Settings::setDeleteSyllable,
         [this] { n_.shell.engine().setDeleteSyllable(deleteSyllable.get()); });
  writes(msClusters, msClusters.hook_, Settings::setMsClusters,
         [this] { n_.shell.engine().setMsClusters(msClusters.get()); });
  writes(caretContext, caretContext.hook_, Settings::setCaretContext);
  writes(inlineComposition, inlineComposition.hook_, Settings::setInlineComposition);
  writes(optionKey, optionKey.hook_, Settings::setOptionKey);
  writes(wonSign, wonSign.hook_, Settings::setWonSign);
  writes(excluded, excluded.hook_, Settings::setExcludedApps);
  writes(perAppMode, perAppMode.hook_, Settings::setPerAppMode);
  writes(builtInProfiles, builtInProfiles.hook_, Settings::setBuiltInProfiles);
  writes(profiles, profiles.hook_, Settings::setProfiles);
  writes(escVi, escVi.hook_, Settings::setEscVi);
  writes(viApps, viApps.hook_, Settings::setViApps);
  writes(lockSource, lockSource.hook_, Settings::setLockSource, [&shell] { shell.updateSourceLock(); });
  // Keeping automatic mode also makes it the stored start mode; the live mode stays.
  writes(autoLock, autoLock.hook_, Settings::setAutoLock, [this] {
    n_.shell.engine().setAutoLock(autoLock.get());
    // Turning it off leaves the stored start mode as it is.
    if (autoLock.get())
      Settings::setMode(InputMode::auto_);
  });
  writes(modeNotice, modeNotice.hook_, Settings::setModeNotice);
  writes(candidateSize, candidateSize.hook_, Settings::setCandidateSize);
  writes(candidateTheme, candidateTheme.hook_, Settings::setCandidateTheme);
  writes(hanjaExtended, hanjaExtended.hook_, Settings::setHanjaExtended);
  // Turning the check off forgets the newest release seen; turning it on checks nothing.
  writes(updateCheck, updateCheck.hook_, Settings::setUpdateCheck, [this] {
    if (!updateCheck.get())
      Settings::setLatestVersion("");
  });
  writes(bindings, bindings.hook_, Settings::setBindings, switchTap);
}

std::string SettingsModel::syncDeviceID() const {
  return Settings::syncDeviceID();
}

std::vector<Recommendation> SettingsModel::pendingRecommendations() const {
  return Recommendation::pending();
}

// A word that stands in both lists is returned twice, told apart by `korean`.
std::vector<ManualWord> SettingsModel::manualWords() const {
  std::vector<ManualWord> words;
  for (std::string& word : n_.lists.keep())
    words.push_back({std::move(word), false});
  for (std::string& word : n_.lists.convert())
    words.push_back({std::move(word), true});
  return words;
}

std::string SettingsModel::joinedKeep() const {
  return joined(n_.lists.keep());
}

std::string SettingsModel::joinedConvert() const {
  return joined(n_.lists.convert());
}

// Each assignment fires the change signal even when the value is the same, so an observer must not
// call this directly from the signal.
void SettingsModel::refresh() {
  // The monitor is updated first so that the values read below describe its state after the
  // update.
  n_.shell.updateCapsMonitor();
  system = n_.input.systemCheck();
  capsAccess = n_.input.capsAccess();
  capsMonitored = n_.input.capsMonitored();
  learned = n_.shell.engine().learnedWords();
  // Unlike the other properties assigned here, this one has a hook that writes to the store, so it
  // is assigned only when the store really differs.
  if (tabCompletion.get() != Settings::tabCompletion())
    tabCompletion = Settings::tabCompletion();
  tabCompletionApps = Settings::tabCompletionApps();
  tabCompletionHalted = Settings::tabCompletionHalted();
}

void SettingsModel::startSync() {
  // Set before the run starts, so that a reply, however early it comes, is not overwritten by this
  // text.
  syncStatus = "동기화 중…";
  n_.sync.run("지금", [weak = weak()](const std::string& text) {
    // When the model is gone the reply is dropped. The lock keeps alive only the small holder of
    // the pointer, not the model, which is enough because the model is used on the main thread
    // alone.
    if (std::shared_ptr<SettingsModel*> self = weak.lock())
      (*self)->syncStatus = text.empty() ? "동기화가 꺼져 있거나 폴더가 없습니다." : text;
  });
}

// Checks neither the switch nor the folder; an empty reply from the run is what puts the
// explanation in the status.
void SettingsModel::syncNow() {
  startSync();
}

void SettingsModel::fetchDictionary() {
  dictionaryStatus = "받는 중…";
  n_.userDictionary.fetch([weak = weak()](const std::string& text) {
    if (std::shared_ptr<SettingsModel*> self = weak.lock())
      (*self)->dictionaryStatus = text;
  });
}

// The count is read back from the engine after the clearing instead of being assumed to be zero.
// The `adaptive` switch itself stays as it was.
void SettingsModel::clearAdaptive() {
  Engine& engine = n_.shell.engine();
  engine.clearAdaptive();
  n_.shell.saveSoon();
  adaptiveApps = engine.adaptiveAppCount();
}

void SettingsModel::chooseSyncFolder() {
  ui::FilePanel panel;
  panel.chooseFiles = false;
  panel.chooseDirectories = true;
  panel.createDirectories = true;
  panel.multiple = false;
  panel.prompt = "이 폴더로 동기화";
  n_.window.open(panel, [weak = weak()](std::optional<std::filesystem::path> folder) {
    std::shared_ptr<SettingsModel*> self = weak.lock();
    // A panel closed without a folder changes nothing. Otherwise the assignment does the rest
    // through the hook: it stores the path and, with sync on, starts a run.
    if (self && folder)
      (*self)->syncFolder = folder->string();
  });
}

// Sets completion for one application and leaves the global `tabCompletion` alone. Both lists are
// then read back from the store, so the properties show what the setter made of the change.
void SettingsModel::setTabCompletion(bool enabled, std::string_view bundle) {
  Settings::setTabCompletion(enabled, bundle);
  tabCompletionApps = Settings::tabCompletionApps();
  tabCompletionHalted = Settings::tabCompletionHalted();
}

// The key property has no hook, so typing in its field writes nothing; the key reaches the
// keychain from here.
void SettingsModel::saveAPIKey() {
  // A failed save stays on screen: a listing started now would replace it at once.
  if (!n_.keychain.write(aiAPIKey.get())) {
    aiStatus = "키체인에 저장하지 못했습니다.";
    return;
  }
  // The wording goes by the trimmed key, so a field of only blanks is reported as a removal.
  aiStatus = platform::characters::trimWhitespace(aiAPIKey.get().reveal()).empty()
                 ? "키를 지웠습니다."
                 : "키를 키체인에 저장했습니다.";
  reloadAIProviders();
}

// Ends in one of three ways: the call failed, the helper answered with an error, or it sent a
// list. In the first two only the status changes, and the providers from an earlier listing stay.
void SettingsModel::reloadAIProviders() {
  aiStatus = "제공자를 찾는 중…";
  n_.ai.send("providers", 20, [weak = weak()](AIProviderClient::Result result) {
    std::shared_ptr<SettingsModel*> self = weak.lock();
    if (!self)
      return;
    SettingsModel& model = **self;
    AIProviderClient& client = model.n_.ai;
    if (const auto* failure = std::get_if<AIProviderClient::Failure>(&result)) {
      model.aiStatus = client.message(*failure);
      return;
    }
    auto& reply = std::get<AIProviderClient::Reply>(result);
    if (!reply.ok) {
      model.aiStatus = client.message(reply.error);
      return;
    }
    model.aiProviders = reply.providers;
    std::string labels;
    bool chosenAvailable = false;
    for (const AIProviderClient::Provider& provider : reply.providers) {
      if (!provider.available)
        continue;
      // Only available providers are named. With A and C available and B not, the text becomes "A
      // · C".
      labels += (labels.empty() ? "" : " · ") + provider.label;
      chosenAvailable = chosenAvailable || provider.id == model.aiProvider.get();
    }
    model.aiStatus = labels.empty() ? "사용 가능한 제공자가 없습니다." : "사용 가능: " + labels;
    // The stored choice survives if it is automatic or among the available providers. One that is
    // missing from the list, or listed as unavailable, falls back to "auto", as does any named
    // choice when the list is empty.
    if (model.aiProvider.get() == "auto" || chosenAvailable)
      return;
    // These three steps do by hand what an assignment does, in the same order: observers are told
    // before the value changes, and the store is written last. The hook is bypassed, so a
    // follow-up added to it would have to be repeated here.
    model.objectWillChange.fire();
    model.aiProvider.value_ = "auto";
    Settings::setAiProvider("auto");
  });
}

}  // namespace gareum::app
