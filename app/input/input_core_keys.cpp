// The key path: from one key-down event, through the client, privacy, completion, commands,
// exclusion, pause and the key's class, to the engine call.
#include "input/input_core.h"
#include "input/input_core_support.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;

namespace {

const Modifiers kFourModifiers =
    Modifiers::shift | Modifiers::control | Modifiers::option | Modifiers::command;

// Keys that end the typing-undo history when no command is bound to them.
bool endsTypingHistory(std::uint16_t keyCode) {
  switch (keyCode) {
    case 36:
    case 48:
    case 51:
    case 53:
    case 76:
    case 115:
    case 116:
    case 117:
    case 119:
    case 121:
    case 123:
    case 124:
    case 125:
    case 126:
      return true;
    default:
      return false;
  }
}

KeyKind kindOf(KeyAction::Kind kind) {
  using Kind = KeyAction::Kind;
  switch (kind) {
    case Kind::backspace:
      return KeyKind::backspace;
    case Kind::escape:
      return KeyKind::escape;
    case Kind::enter:
      return KeyKind::enter;
    case Kind::tab:
      return KeyKind::tab;
    case Kind::navigation:
      return KeyKind::navigation;
    case Kind::shortcut:
      return KeyKind::shortcut;
    default:
      return KeyKind::other;
  }
}

}  // namespace

bool InputCore::viApplies(const std::string& app) const {
  std::string setting = Settings::escVi();
  if (setting == "all")
    return true;
  if (setting == "apps")
    return listed(Settings::viApps(), app);
  return false;
}

bool InputCore::canUndoCompletion() const {
  if (!completionUndo)
    return false;
  double age = completionClock() - completionUndo->time;
  return age <= CompletionUndo::lifetime;
}

GAREUM_KEY_PATH bool InputCore::keyDown(std::uint16_t keyCode,
                                        Modifiers modifiers,
                                        bool isRepeat,
                                        bool injected,
                                        const Client& client) {
  // The engine's state is asked many times in a key and changes only through its own operations.
  Engine::KeyHold hold(engine);
  const bool shiftTab =
      keyCode == 48 && !isRepeat && !injected && (modifiers & kFourModifiers) == Modifiers::shift;

  bool capsLocked = modifiers.contains(Modifiers::capsLock);
  if (!activeField)
    activate(client, capsLocked);
  if (!isActive(client)) {
    if (shiftTab)
      diagnostics.event("shiftTabStaleClient", client->bundleIdentifier());
    std::string_view reason = "key-new";
    if (wasHeld(client)) {
      if (focusClock() - activeSince < obsoleteKeyWindow) {
        staleClientCallback(client, "key-seen");
        return false;
      }
      reason = "key-returned";
    }
    staleClientCallback(client, reason);
    activate(client, capsLocked);
    if (!isActive(client))
      return false;
  }

  updateRecording();
  const Client view = textView(client);
  const std::string& app = view->bundleIdentifier();

  if (sensitiveField()) {
    if (engine.isComposing())
      commitPending(view);
    diagnostics.key(app);
    diagnostics.secureKey();
    diagnostics.passed("secure", app);
    resetTaps();
    shiftSpace.reset();
    return false;
  }

  const bool commandModifiers = modifiers.intersects(kFourModifiers);
  if (proposal && !commandModifiers && !injected) {
    std::shared_ptr<Feedback> panel = feedback.lock();
    if (panel && panel->isShowing(proposal->token)) {
      if (keyCode == 53) {
        std::string proposalApp = proposal->snapshot.app;
        endCompletion(false);
        diagnostics.event("completionDismissed", proposalApp);
        return true;
      }
      if (keyCode == 48 && !isRepeat)
        if (std::optional<bool> answer = acceptCompletion(*proposal, view))
          return *answer;
    }
  }

  if (shiftTab) {
    bool fresh = canUndoCompletion();
    diagnostics.event(!completionUndo ? "shiftTabNoRecord"
                      : fresh         ? "shiftTabWithRecord"
                                      : "shiftTabExpired",
                      app);
    if (fresh) {
      resetTaps();
      undoCompletion(view);
      return true;
    }
  }

  const bool shift = modifiers.contains(Modifiers::shift), control = modifiers.contains(Modifiers::control),
             option = modifiers.contains(Modifiers::option),
             commandKey = modifiers.contains(Modifiers::command);
  const std::optional<Command> command =
      KeyMap::command(keyCode, shift, control, option, commandKey, keyBindings());
  endCompletion(command != Command::undoCompletion);

  const bool plainSpace =
      keyCode == KeyMap::space && !isRepeat && !injected && !modifiers.intersects(kThreeModifiers);
  ++keySerial;
  resetTaps();
  if (!injected)
    userKey();
  diagnostics.key(app);

  const bool excluded = isExcluded(view);

  const bool privateNow = privateInput();
  const bool paused = engine.paused();
  const bool threeHeld = modifiers.intersects(kThreeModifiers);
  if (privateNow || excluded || paused || injected || (command && *command != Command::undoTyping) ||
      (!command && threeHeld) || (!command && endsTypingHistory(keyCode))) {
    typingEdits.clear();
    if (privateNow || excluded || paused || injected || threeHeld)
      terminalCaretText.clear();
    if (!(keyCode == 51 && !threeHeld))
      paired.clear();
  }
  if (injected || excluded || command || !terminalCommand || terminalCommand->client != view->identity() ||
      paused || threeHeld)
    terminalCommand.reset();
  if (command != Command::candidate) {
    spacedCommit.reset();
    lookedBack.reset();
  }
  if (privateNow || excluded || paused) {
    spacedCommit.reset();
    engine.forgetReconversion();
  }

  bool answer = [&] {
    if (command == Command::pause && Settings::pauseKey() && !excluded) {
      if (isRepeat)
        return true;
      setPaused(!engine.paused(), view);
      notice(engine.paused() ? "일시정지 — 그대로 입력합니다 (F12로 다시 켜기)" : "다시 판별합니다", view);
      return true;
    }
    return keyPath(keyCode, modifiers, isRepeat, injected, view, command, excluded);
  }();
  if (plainSpace)
    scheduleCompletion(view);
  return answer;
}

GAREUM_KEY_PATH bool InputCore::keyPath(std::uint16_t keyCode,
                                        Modifiers modifiers,
                                        bool isRepeat,
                                        bool injected,
                                        const Client& view,
                                        std::optional<Command> command,
                                        bool excluded) {
  const std::string& app = view->bundleIdentifier();
  if (excluded || engine.paused()) {
    discardObservation();
    shiftSpace.keyDown(keyCode == KeyMap::space);
    diagnostics.passed(excluded ? "excluded" : "paused", app);
    return false;
  }
  if (injected) {
    discardObservation();
    shiftSpace.keyDown(false);
    commitPending(view);
    diagnostics.passed("injected", app);
    return false;
  }
  detachSelectedInline(view);
  if (choice)
    if (choose(keyCode, modifiers, view))
      return true;
  updateRecording();

  if (command)
    if (std::optional<bool> answer = boundCommand(*command, isRepeat, modifiers, view))
      return *answer;

  const bool shift = modifiers.contains(Modifiers::shift), control = modifiers.contains(Modifiers::control),
             option = modifiers.contains(Modifiers::option),
             commandKey = modifiers.contains(Modifiers::command);
  const bool noModifier = !modifiers.intersects(kFourModifiers);
  if ((keyCode == 53 && noModifier) || (keyCode == 33 && control && !option && !commandKey)) {
    if (viApplies(app)) {
      shiftSpace.keyDown(false);
      InputMode mode = engine.mode();
      if (mode == InputMode::english)
        return false;
      viReturn = mode;
      appOnlyMode = true;
      apply(engine.setMode(InputMode::english), view, "escape", true);
      appOnlyMode = false;
      return false;
    }
  }
  if (keyCode == 50 && noModifier && Settings::wonSign() && engine.mode() == InputMode::korean &&
      Settings::keyboard() == KeyboardKind::dubeolsik) {
    shiftSpace.keyDown(false);
    run(KeyKind::other, "", "", view);
    view->insert(u"₩", std::nullopt);
    return true;
  }

  KeyAction action =
      KeyMap::action(keyCode, shift, modifiers.contains(Modifiers::capsLock), commandKey, control, option,
                     isRepeat, Settings::shiftSpace(), Settings::optionKey(), shiftSpace);
  if (std::optional<bool> answer = pairedKey(action, isRepeat, view))
    return *answer;
  if (passesTerminalKey(action, view)) {
    diagnostics.passed("terminal-key", app);
    return false;
  }
  return dispatch(action, view);
}

std::optional<bool> InputCore::boundCommand(Command command,
                                            bool isRepeat,
                                            Modifiers modifiers,
                                            const Client& view) {
  auto acts = [&] { shiftSpace.keyDown(false); };
  switch (command) {
    case Command::candidate:
      acts();
      if (isRepeat)
        return true;
      if (engine.isComposing()) {
        diagnostics.correction("candidate");
        return run(KeyKind::candidate, "", "", view);
      }
      if (lookedBack) {
        restoreLookback(*lookedBack, view);
        return true;
      }
      if (spacedCommit) {
        restoreSpacing(*spacedCommit, view);
        return true;
      }
      if (std::optional<Reconversion> swap = engine.reconversion()) {
        reconvert(*swap, view);
        return true;
      }
      return run(KeyKind::candidate, "", "", view);
    case Command::flip:
      acts();
      if (engine.isComposing()) {
        diagnostics.correction("candidate");
        return run(KeyKind::candidate, "", "", view);
      }
      if (!isRepeat)
        flipSelection(view);
      return true;
    case Command::pause:
      return std::nullopt;
    case Command::recent:
      acts();
      if (!isRepeat)
        flipRecent(view, 3);
      return true;
    case Command::hanja:
      acts();
      if (isRepeat)
        return true;
      if (!startHanja(view))
        return std::nullopt;
      return true;
    case Command::switchKey:
      acts();
      if (!isRepeat)
        switchLanguage(view);
      return true;
    case Command::modeAuto:
    case Command::modeKorean:
    case Command::modeEnglish:
      acts();
      if (!isRepeat)
        setMode(command == Command::modeAuto     ? InputMode::auto_
                : command == Command::modeKorean ? InputMode::korean
                                                 : InputMode::english,
                view);
      return true;
    case Command::undoCompletion:
      if (!completionUndo || engine.isComposing())
        return std::nullopt;
      acts();
      if (!isRepeat)
        undoCompletion(view);
      return true;
    case Command::undoTyping:
      if (!canUndoTyping() ||
          (screenReader() && modifiers.contains(Modifiers::control) && modifiers.contains(Modifiers::option)))
        return std::nullopt;
      acts();
      if (!isRepeat)
        undoTyping(view);
      return true;
  }
  return std::nullopt;
}

GAREUM_KEY_PATH bool InputCore::dispatch(const KeyAction& action, const Client& view) {
  using Kind = KeyAction::Kind;
  switch (action.kind) {
    case Kind::text:
      if (!engine.isComposing()) {
        syncShortcuts();
        dropMovedReservation(view);
        if (Settings::caretContext())
          readCaretText(view);
        if (hostLists(view->bundleIdentifier()).xtermHost)
          checkField();
      }
      return run(KeyKind::text, std::string(1, action.raw), std::string(1, action.key), view);
    case Kind::english:
      run(KeyKind::shortcut, "", "", view);
      view->insert(std::u16string(1, static_cast<char16_t>(action.raw)), std::nullopt);
      return true;
    case Kind::space:
      return run(KeyKind::space, "", "", view);
    case Kind::switchKey: {
      bool consumed = switchLanguage(view);
      // Auto-repeats of a switch that let the Space through are Spaces again.
      if (!consumed)
        shiftSpace.switchDeclined();
      return consumed;
    }
    case Kind::ignore:
      return true;
    default:
      return run(kindOf(action.kind), "", "", view);
  }
}

}  // namespace gareum::app
