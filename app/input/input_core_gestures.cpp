// The switch gestures in the core: modifier taps and Caps Lock from the controller's modifier events,
// Caps Lock from the monitor, and Shift+Space and the typing assists from the event tap.
#include "input/input_core.h"
#include "input/input_core_support.h"
#include "input/mode_id.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;

void InputCore::settleCaps(CapsLockGesture::Outcome outcome, const Client& view) {
  switch (outcome) {
    case CapsLockGesture::Outcome::switchLanguage:
      setCapsLock(false);
      if (view)
        switchLanguage(view);
      break;
    case CapsLockGesture::Outcome::lock:
      setCapsLock(true);
      break;
    case CapsLockGesture::Outcome::unlock:
      setCapsLock(false);
      break;
    case CapsLockGesture::Outcome::none:
      break;
  }
}

bool InputCore::flagsChanged(std::uint16_t keyCode, Modifiers modifiers, double time, const Client& client) {
  if (!activeField)
    activate(client, modifiers.contains(Modifiers::capsLock));
  if (!isActive(client)) {
    staleClientCallback(client, "flags");
    return false;
  }
  updateRecording();
  if (sensitiveField()) {
    resetTaps();
    shiftSpace.reset();
    return false;
  }
  Client view = textView(client);
  shiftSpace.flagsChanged(modifiers.contains(Modifiers::shift));
  if (isExcluded(view) || engine.paused()) {
    resetTaps();
    return false;
  }
  std::set<std::uint16_t> tapKeys = Settings::extraTaps();
  if (Settings::rightCommand())
    tapKeys.insert(TapKey(TapKey::rightCommand).rawValue());
  bool tapped = false;
  tapsTouched = true;
  for (TapKey key : TapKey::allCases()) {
    TapKeyMasks masks = TapKeyMasks::of(key);
    bool done = taps[key].changed(keyCode == key.rawValue(), modifiers.contains(masks.held),
                                  modifiers.intersects(masks.others), time);
    tapped = tapped || (done && tapKeys.count(key.rawValue()));
  }
  if (tapped)
    switchLanguage(view);
  if (keyCode == KeyCode::capsLock && Settings::capsLock() && !capsMonitored)
    settleCaps(
        caps.lockChanged(modifiers.contains(Modifiers::capsLock), modifiers.contains(Modifiers::shift)),
        view);
  return false;
}

void InputCore::capsPressed(double at, bool shift, const Client& client) {
  if (!client)
    return;
  if (Settings::capsLock() && !sensitiveField() && !engine.paused() && !isExcluded(textView(client)))
    caps.press(at, shift);
}

void InputCore::capsReleased(double at, const Client& client) {
  if (sensitiveField())
    return;
  Client view = client ? textView(client) : nullptr;
  settleCaps(caps.release(at), view);
}

bool InputCore::switchKeyFromTap(const std::string& app, const Client& client) {
  if (!Settings::shiftSpace() || app.empty() || excludedApp(app) || hostLists(app).remote ||
      sensitiveField() || engine.paused() || choice ||
      KeyMap::command(KeyMap::space, true, false, false, false, Settings::bindings()))
    return false;
  Client view = client ? textView(client) : nullptr;
  if (view && view->bundleIdentifier() == app) {
    ++keySerial;
    resetTaps();
    userKey();
    diagnostics.key(app);
    terminalCommand.reset();
    spacedCommit.reset();
    lookedBack.reset();
    if (privateInput())
      engine.forgetReconversion();
    detachSelectedInline(view);
    updateRecording();
    return switchLanguage(view);
  }
  // The frontmost application is not the one of the last activation: switch without a document. A
  // word in progress is committed into the active client first, so that it is not lost.
  if (engine.isComposing() && activeField)
    commitPending(activeField->client);
  if (modeBeforeSystemMode) {
    currentMode = *modeBeforeSystemMode;
    modeBeforeSystemMode.reset();
  }
  updateRecording();
  terminalCommand.reset();
  spacedCommit.reset();
  lookedBack.reset();
  diagnostics.correction("switch");
  apply(engine.handle(KeyKind::switch_, "", ""), nullptr, "switch", true);
  return true;
}

bool InputCore::tapAssistAllowed(const std::string& app, const Client& view) {
  return !app.empty() && view->bundleIdentifier() == app && isActive(view) && !privateInput() &&
         !isExcluded(view) && !engine.paused() && !view->isRestricted() && !choice;
}

bool InputCore::typingAssistFromTap(const std::string& app,
                                    std::uint16_t keyCode,
                                    Modifiers modifiers,
                                    bool isRepeat,
                                    const Client& client) {
  if (!client)
    return false;
  Client view = textView(client);
  if (!tapAssistAllowed(app, view))
    return false;
  const bool shift = modifiers.contains(Modifiers::shift), control = modifiers.contains(Modifiers::control),
             option = modifiers.contains(Modifiers::option), command = modifiers.contains(Modifiers::command);
  if (std::optional<Command> bound =
          KeyMap::command(keyCode, shift, control, option, command, Settings::bindings())) {
    if (*bound != Command::undoTyping || !canUndoTyping() || (screenReader() && control && option))
      return false;
    diagnostics.event("typingUndoFromTap", app);
    return keyDown(keyCode, modifiers, isRepeat, false, view);
  }
  if (!Settings::pairedBrackets() || !listed(Settings::pairedBracketApps(), app) ||
      CompletionRules::excluded(app) || Settings::keyboard() != KeyboardKind::dubeolsik ||
      modifiers.intersects(kThreeModifiers) || isRepeat)
    return false;
  KeyAction action;
  if (keyCode == KeyCode::backspace) {
    if (engine.isComposing() || paired.empty())
      return false;
    action = KeyAction::of(KeyAction::Kind::backspace);
  } else {
    const std::pair<char, char>* printable = KeyMap::printableKey(keyCode);
    if (!printable)
      return false;
    char character = shift ? printable->second : printable->first;
    bool opening = character == '[' || character == '{' || character == '(';
    if (!opening && (paired.empty() || paired.back().close != std::string(1, character)))
      return false;
    action = KeyAction::text(character, character);
  }
  ++keySerial;
  resetTaps();
  shiftSpace.keyDown(false);
  endCompletion(true);
  if (action.kind == KeyAction::Kind::backspace)
    typingEdits.clear();
  if (pairedKey(action, false, view) != std::optional<bool>(true))
    return false;
  userKey();
  diagnostics.key(app);
  diagnostics.event("pairFromTap", app);
  return true;
}

}  // namespace gareum::app
