// The core's life with its clients: creation, activation and deactivation, commits on focus changes,
// system input modes, field replies, the learning pause of private fields, the kept word, the
// exclusion list and who may read the document.
#include "input/input_core.h"

#include <algorithm>

#include "input/input_core_support.h"
#include "input/mode_id.h"
#include "platform/key_path.h"
#include "platform/utf16.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;

const std::set<std::string, std::less<>>& InputCore::terminalHosts() {
  static const std::set<std::string, std::less<>> hosts = [] {
    std::set<std::string, std::less<>> all(AppProfile::terminals().begin(), AppProfile::terminals().end());
    all.insert("co.zeit.hyper");  // Hyper, a terminal built on a web engine
    return all;
  }();
  return hosts;
}

InputCore::InputCore(Engine& engine) : engine(engine), currentMode(engine.mode()) {
  for (TapKey key : TapKey::allCases())
    taps.emplace(key, ModifierTap());
  lateReaders.insert(AppProfile::lateReaders().begin(), AppProfile::lateReaders().end());
  engine.setDeletedChoiceReserved(true);
}

GAREUM_KEY_PATH bool InputCore::isActive(const Client& client) const {
  return client && activeField && activeField->client->identity() == client->identity();
}

void InputCore::hidePanel() {
  if (std::shared_ptr<Feedback> panel = feedback.lock())
    panel->hide();
}

CaretPlace InputCore::caretOf(const Client& client) const {
  return [client] { return client ? client->caretRect() : std::nullopt; };
}

GAREUM_KEY_PATH AdaptiveWordObservation& InputCore::adaptiveObservation() {
  if (!observation_) {
    std::weak_ptr<InputCore> weak = weak_from_this();
    observation_ = std::make_unique<AdaptiveWordObservation>([weak](const AdaptiveEvidence& evidence) {
      if (std::shared_ptr<InputCore> core = weak.lock())
        core->adaptiveRecord(evidence);
    });
  }
  return *observation_;
}

GAREUM_KEY_PATH void InputCore::discardObservation() {
  adaptiveObservation().discard();
  ++adaptiveGeneration;
}

void InputCore::discardAdaptiveObservation() {
  discardObservation();
}

// --- Who may read the document.

GAREUM_KEY_PATH InputCore::Client InputCore::textView(const Client& client) const {
  if (!client || client->isRestricted())
    return client;
  const std::string& app = client->bundleIdentifier();
  bool readable = !privateInput() && (field == FieldKind::standard || field == FieldKind::search) &&
                  !hostLists(app).keyTerminal && (!hostLists(app).xtermHost || fieldKnown);
  if (readable)
    return client;
  return std::make_shared<RestrictedInput>(client);
}

GAREUM_KEY_PATH bool InputCore::sensitiveField() const {
  return secureInput() || field == FieldKind::secure || systemMode == SystemMode::password;
}

GAREUM_KEY_PATH bool InputCore::privateInput() const {
  return sensitiveField() || privateComposition;
}

bool InputCore::proofreadingAllowed() const {
  if (privateInput() || engine.paused() || engine.isComposing() || hasMarked || choice || !activeField)
    return false;
  const std::string& app = activeField->app;
  if (hostLists(app).keyTerminal || field == FieldKind::terminal)
    return false;
  if (hostLists(app).xtermHost && !fieldKnown)
    return false;
  return field == FieldKind::standard || field == FieldKind::search;
}

bool InputCore::wasHeld(const Client& client) const {
  auto found = heldClients.find(client->identity());
  if (found == heldClients.end())
    return false;
  std::shared_ptr<const void> owner = found->second.owner.lock();
  return owner && owner == client->identityOwner();
}

void InputCore::staleClientCallback(const Client& client, std::string_view reason) {
  std::string app = client ? client->bundleIdentifier() : activeApp;
  diagnostics.event("staleClientCallback", app);
  diagnostics.event("staleClientCallback:" + std::string(reason), app);
}

// --- Leaving focus.

void InputCore::focusChangedForCompletion(bool keepPairingHalted) {
  discardObservation();
  adaptiveSessionChanged();
  ++focusEpoch;
  terminalCaretText.clear();
  typingEdits.clear();
  paired.clear();
  if (!keepPairingHalted)
    pairingHalted.reset();
  endCompletion(true);
}

GAREUM_KEY_PATH void InputCore::endCompletion(bool undo) {
  ++completionRequest;
  if (proposal) {
    int token = proposal->token;
    proposal.reset();
    if (std::shared_ptr<Feedback> panel = feedback.lock(); panel && panel->isShowing(token))
      panel->hide();
  }
  if (undo)
    completionUndo.reset();
}

GAREUM_KEY_PATH void InputCore::resetTaps() {
  if (!tapsTouched)
    return;
  for (auto& [key, tap] : taps)
    tap.reset();
  tapsTouched = false;
}

// --- Activation and deactivation.

void InputCore::activate(const Client& client, bool capsLocked) {
  focusChangedForCompletion();
  if (isActive(client) && (engine.isComposing() || sensitiveField())) {
    ++fieldEpoch;
    diagnostics.event(engine.isComposing() ? "activationDuringComposition" : "activationDuringPrivateField",
                      client->bundleIdentifier());
    caps.sync(capsLocked);
    checkField();
    return;
  }
  if (activeField) {
    ActiveField previous = *activeField;
    if (engine.isComposing())
      diagnostics.event("handoffComposition", previous.app);
    commitPending(previous.client);
    endSystemMode(previous.client);
  }

  ++fieldEpoch;
  terminalCommand.reset();
  ++proofreadingEpoch;
  spacedCommit.reset();
  engine.forgetReconversion();
  shiftSpace.reset();
  resetTaps();
  caps.sync(capsLocked);

  hasMarked = false;
  markedText.reset();
  markedSeen = false;
  orphaned = false;
  inline_.reset();
  committedCaret.reset();
  reservationAnchor.reset();
  finishedWord.reset();
  nativeEditPending = false;
  nativeCommit.reset();
  nativeFollowing.reset();
  nativeEditSelection.reset();

  std::string app = client->bundleIdentifier();
  activeField = ActiveField{client, app};
  activeSince = focusClock();

  std::erase_if(heldClients, [](const auto& entry) { return entry.second.owner.expired(); });
  heldClients[client->identity()] = ClientLifetime{client->identityOwner()};

  auto known = knownFields.find(client->identity());
  if (known != knownFields.end() && known->second.app == app &&
      (known->second.kind == FieldKind::unknown || known->second.kind == FieldKind::grid))
    field = known->second.kind;
  else
    field = FieldKind::standard;
  fieldKnown = false;
  checkField();

  choice.reset();

  if (hostLists(app).xtermHost && Settings::inlineComposition() == "all" && !accessibilityTrusted() &&
      untrustedNotice.insert(app).second) {
    notice("손쉬운 사용 허용이 없어 이 앱의 터미널은 밑줄로 칩니다 · 시스템 설정에서 가름을 다시 허용",
           client);
  }

  std::optional<AppProfile> profile = Settings::profile(app);
  engine.setSensitivity(profile && profile->sensitivity ? *profile->sensitivity : Settings::sensitivity());
  engine.setStrict(profile ? profile->strict : false);
  engine.setActiveApp(app);

  if (!app.empty() && probedHosts.insert(app).second && !lateReaders.count(app) &&
      !promptReaders.count(app) && hostProbe(app)) {
    lateReaders.insert(app);
    diagnostics.event("lateReader:bundle", app);
  }

  if (app != activeApp) {
    activeApp = app;
    viReturn.reset();
    InputMode fallback = InputMode::auto_;
    if (profile && profile->inputMode())
      fallback = *profile->inputMode();
    else if (!Settings::autoLock())
      fallback = Settings::mode();
    InputMode mode = fallback;
    if (!Settings::autoLock() && Settings::perAppMode()) {
      Settings::TextMap modes = Settings::appModes();
      if (auto entry = modes.find(app); entry != modes.end())
        mode = AppProfile::modeNamed(entry->second).value_or(fallback);
    }
    if (mode != engine.mode()) {
      restoringMode = true;
      apply(engine.setMode(mode), client, "other", false);
      restoringMode = false;
    }
  }

  if (pendingSystemMode && pendingSystemMode->client->identity() == client->identity()) {
    std::string id = pendingSystemMode->id;
    pendingSystemMode.reset();
    systemSelected(id, client);
  }
}

void InputCore::deactivate(const Client& client) {
  if (!isActive(client)) {
    staleClientCallback(client, "deactivate");
    return;
  }
  focusChangedForCompletion();
  Client view = textView(client);
  ++proofreadingEpoch;
  commitPending(view);
  endSystemMode(view);
  activeField.reset();
  ++fieldEpoch;
  choice.reset();
  hidePanel();
  shiftSpace.reset();
  resetTaps();
}

void InputCore::commitPending(const Client& client) {
  if (!isActive(client)) {
    staleClientCallback(client, "commit");
    return;
  }
  discardObservation();
  updateRecording();
  ++fieldEpoch;
  endCompletion(false);

  Client view = textView(client);
  terminalCommand.reset();
  spacedCommit.reset();
  KeyResult result = engine.commitPending();
  if (!result.commit.empty() && !privateInput())
    kept = result.commit;
  apply(result, view, "focus", true);
  terminalCaretText.clear();
  committedCaret.reset();
  reservationAnchor.reset();
  finishedWord.reset();

  std::weak_ptr<InputCore> weak = weak_from_this();
  later(0.3, [weak] {
    if (std::shared_ptr<InputCore> core = weak.lock())
      core->checkField();
  });
}

void InputCore::pointerFocusChanged(const Client& client) {
  if (!isActive(client)) {
    staleClientCallback(client, "pointer");
    return;
  }
  commitPending(client);
  if (!isActive(client))
    return;
  focusChangedForCompletion();
  ++proofreadingEpoch;
  engine.setCaretText("");
  if (hostLists(client->bundleIdentifier()).xtermHost) {
    field = FieldKind::unknown;
    fieldKnown = false;
  }
}

// --- System input modes.

void InputCore::systemSelected(const std::string& modeID, const Client& client) {
  std::optional<std::string> systemName = SystemMode::name(modeID);
  if (!client || !activeField || activeField->client->identity() != client->identity()) {
    if (activeField || systemName) {
      if (!client) {
        staleClientCallback(client, "mode-new");
      } else if (wasHeld(client)) {
        staleClientCallback(client, "mode-seen");
      } else {
        staleClientCallback(client, "mode-new");
        if (systemName)
          pendingSystemMode = PendingSystemMode{client, modeID};
      }
      return;
    }
  }
  Client view = textView(client);
  if (systemName) {
    if (systemMode == modeID)
      return;
    if (!systemMode)
      modeBeforeSystemMode = engine.mode();
    systemMode = modeID;
    updateRecording();
    diagnostics.event("systemMode:" + *systemName, activeApp);
    if (engine.mode() != InputMode::english) {
      currentMode = InputMode::english;
      apply(engine.setMode(InputMode::english), view, "other", false);
    }
    return;
  }
  std::optional<InputMode> mode = ModeID::mode(modeID);
  if (!mode)
    return;
  endSystemMode(view);
  updateRecording();
  if (reportedMode) {
    if (*reportedMode == modeID)
      return;
    reportedMode = modeID;
  } else {
    reportedMode = modeID;
    if (*mode == InputMode::auto_)
      return;
  }
  if (*mode == engine.mode())
    return;
  currentMode = *mode;
  if (!Settings::autoLock() || *mode == InputMode::auto_)
    Settings::setMode(*mode);
  viReturn.reset();
  rememberAppMode(*mode);
  apply(engine.setMode(*mode), view, "other", false);
}

void InputCore::endSystemMode(const Client& client) {
  std::optional<InputMode> prior = modeBeforeSystemMode;
  modeBeforeSystemMode.reset();
  updateRecording();
  if (prior && engine.mode() == InputMode::english && *prior != InputMode::english) {
    currentMode = *prior;
    apply(engine.setMode(*prior), client, "other", false);
  }
  systemMode.reset();
}

// --- Field checks.

std::function<void(FieldKind)> InputCore::fieldReply() {
  std::uint64_t epoch = ++fieldEpoch;
  std::optional<ClientIdentity> identity;
  if (activeField)
    identity = activeField->client->identity();
  std::weak_ptr<InputCore> weak = weak_from_this();
  return [weak, epoch, identity](FieldKind kind) {
    std::shared_ptr<InputCore> core = weak.lock();
    if (!core)
      return;
    if (core->fieldEpoch == epoch && identity && core->activeField &&
        core->activeField->client->identity() == *identity)
      core->fieldChanged(kind);
    else
      core->diagnostics.event("staleFieldReply", core->activeApp);
  };
}

void InputCore::fieldChanged(FieldKind kind) {
  if (applyingResults >= 1) {
    std::optional<ClientIdentity> identity;
    if (activeField)
      identity = activeField->client->identity();
    deferredField = DeferredField{kind, identity, focusEpoch};
    diagnostics.event("fieldReplyDeferred", activeApp);
    return;
  }
  if (kind != field) {
    focusChangedForCompletion(true);
    spacedCommit.reset();
    lookedBack.reset();
    engine.setCaretText("");
    ++proofreadingEpoch;
  }
  field = kind;
  fieldKnown = kind != FieldKind::unknown;
  updateRecording();
  if (!activeField)
    return;
  if (knownFields.size() > 15)
    knownFields.clear();
  knownFields.insert_or_assign(activeField->client->identity(),
                               KnownField{activeField->client, activeField->app, kind});
  if (markedText)
    promoteMarked(*markedText, textView(activeField->client));
}

// --- Privacy and learning.

GAREUM_KEY_PATH void InputCore::updateRecording() {
  if (!engine.isComposing())
    privateComposition = false;
  if (sensitiveField())
    privateComposition = true;
  bool paused = privateInput() || Settings::learningPaused();
  if (paused || !adaptiveEnabled())
    discardObservation();
  if (privateInput()) {
    kept.clear();
    terminalCaretText.clear();
    spacedCommit.reset();
    lookedBack.reset();
    typingEdits.clear();
    paired.clear();
    choice.reset();
    endCompletion(true);
    hidePanel();
  }
  if (paused == recordingOff && paused == engine.learningPaused())
    return;
  recordingOff = paused;
  engine.setLearningPaused(paused);
}

void InputCore::reinsertKept(const Client& client) {
  updateRecording();
  Client view = textView(client);
  if (!view || !activeField)
    return;
  if (view->identity() == activeField->client->identity() && !privateInput() && !kept.empty()) {
    std::string text = std::move(kept);
    kept.clear();
    commitPending(view);
    view->insert(platform::toUTF16(text), std::nullopt);
  }
}

GAREUM_KEY_PATH bool InputCore::isExcluded(const Client& client) {
  const std::string& app = client->bundleIdentifier();
  return !app.empty() && excludedApp(app);
}

GAREUM_KEY_PATH bool InputCore::excludedApp(std::string_view app) {
  // The store number is taken before the read: a change meanwhile gives a new number.
  const std::uint64_t at = Settings::storeGeneration();
  if (at != 0 && at == excludedAt_ && excludedChecked_ == app)
    return excludedAnswer_;
  excludedAnswer_ = Settings::listedInExcludedApps(app);
  excludedChecked_.assign(app);
  excludedAt_ = at;
  return excludedAnswer_;
}

GAREUM_KEY_PATH const KeyMap::Bindings& InputCore::keyBindings() {
  return bindings_.get(Settings::bindings);
}

GAREUM_KEY_PATH const std::string& InputCore::inlineSetting() {
  return inlineSetting_.get(Settings::inlineComposition);
}

void InputCore::toggleExclusion(const Client& client) {
  std::string app = client->bundleIdentifier();
  if (app.empty())
    return;
  Settings::TextList apps = Settings::excludedApps();
  if (listed(apps, app)) {
    // Every occurrence goes, so the application is really on again.
    std::erase(apps, app);
    Settings::setExcludedApps(apps);
    return;
  }
  commitPending(client);
  apps.push_back(app);
  Settings::setExcludedApps(apps);
}

void InputCore::syncShortcuts() {
  std::shared_ptr<const std::vector<std::string>> shared =
      Settings::textReplacement() ? shortcuts() : std::shared_ptr<const std::vector<std::string>>();
  if (shared && shared == syncedShortcuts)
    return;
  syncedShortcuts = shared;
  std::vector<std::string> list = shared ? *shared : std::vector<std::string>();
  if (list != engineShortcuts) {
    engineShortcuts = list;
    engine.setReplacementShortcuts(list);
  }
}

}  // namespace gareum::app
