// Commands behind bound keys and the menu: pause, mode and keyboard, the language switch, flipping the
// selection, taking back the last rewrite or reading, giving a word up, and the per-application mode.
#include "input/input_core.h"
#include "input/input_core_support.h"
#include "platform/key_path.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;

void InputCore::setState(const Client& client, const std::function<KeyResult()>& call, bool announce) {
  updateRecording();
  Client view = textView(client);
  terminalCommand.reset();
  spacedCommit.reset();
  apply(call(), view, "other", announce);
}

void InputCore::setPaused(bool paused, const Client& client) {
  setState(
      client, [&] { return engine.setPaused(paused); }, true);
}

void InputCore::setMode(InputMode mode, const Client& client) {
  if (modeBeforeSystemMode) {
    currentMode = *modeBeforeSystemMode;
    modeBeforeSystemMode.reset();
  }
  setState(
      client,
      [&] {
        viReturn.reset();
        return engine.setMode(mode);
      },
      true);
}

void InputCore::setKeyboard(KeyboardKind kind, const Client& client) {
  setState(
      client, [&] { return engine.setKeyboard(kind); }, false);
}

bool InputCore::switchLanguage(const Client& client) {
  if (modeBeforeSystemMode) {
    currentMode = *modeBeforeSystemMode;
    modeBeforeSystemMode.reset();
  }
  updateRecording();
  terminalCommand.reset();
  diagnostics.correction("switch");
  if (viReturn) {
    InputMode saved = *viReturn;
    viReturn.reset();
    if (engine.mode() == InputMode::english) {
      apply(engine.setMode(saved), client, "switch", true);
      return true;
    }
  }
  bool composing = engine.isComposing();
  if (!composing && !privateInput() && !isKeyTerminal(client))
    readCaretText(client);
  bool reservedBefore = engine.reserved().has_value();
  bool answer = run(KeyKind::switch_, "", "", client);
  bool reservedAfter = engine.reserved().has_value();
  if (composing) {
    diagnostics.correction("switchFlip");
    if (!reservedAfter)
      reservationAnchor.reset();
  } else if (reservedBefore && !reservedAfter) {
    diagnostics.correction("reserveCancel");
    reservationAnchor.reset();
  } else if (!reservedBefore && !reservedAfter) {
    reservationAnchor.reset();
  } else if (!reservedBefore && reservedAfter) {
    diagnostics.correction("reserve");
    reservationAnchor = anchor(client);
  }
  return answer;
}

void InputCore::dropWord(const Client& client, const std::string& reason) {
  log("word left to the app: " + reason);
  diagnostics.event(reason, client->bundleIdentifier());
  engine.cancel();
  inline_.reset();
  hasMarked = false;
  markedText.reset();
  markedSeen = false;
  finishedWord.reset();
  committedCaret.reset();
  reservationAnchor.reset();
  hidePanel();
}

void InputCore::rememberAppMode(InputMode mode) {
  if (!Settings::perAppMode() || Settings::autoLock() || activeApp.empty())
    return;
  Settings::TextMap modes = Settings::appModes();
  modes[activeApp] = AppProfile::nameOf(mode);
  Settings::setAppModes(modes);
}

GAREUM_KEY_PATH void InputCore::detachSelectedInline(const Client& client) {
  if (!inline_ || !inline_->range || isKeyTerminal(client))
    return;
  std::optional<Range> selection = client->selectedRange();
  if (!selection || selection->length == 0 || selection == inline_->initialSelection ||
      selection->location == inline_->range->end())
    return;
  engine.cancel();
  inline_.reset();
  committedCaret.reset();
  finishedWord.reset();
  spacedCommit.reset();
  lookedBack.reset();
  shown.reset();
  nativeEditPending = true;
  nativeCommit.reset();
  nativeEditSelection.reset();
  nativeFollowing = followingText(selection->end(), client);
  hidePanel();
}

void InputCore::flipSelection(const Client& client) {
  std::shared_ptr<Feedback> panel = feedback.lock();
  auto notice = [&](const char* text) {
    if (panel)
      panel->showNotice(text, caretOf(client), false);
  };
  std::optional<Range> selection = client->selectedRange();
  if (!selection || !selection->found()) {
    diagnostics.correction("flipFailed");
    notice("선택한 글자를 읽지 못했습니다");
    return;
  }
  if (selection->length == 0) {
    notice("바꿀 글자를 먼저 선택하세요");
    return;
  }
  std::optional<std::u16string> text = client->text(*selection);
  if (!text || length(*text) != selection->length) {
    diagnostics.correction("flipFailed");
    notice("선택한 글자를 읽지 못했습니다");
    return;
  }
  std::u16string flipped = utf16(engine.flip(support::utf8(*text)));
  if (flipped != *text)
    client->insert(flipped, *selection);
  diagnostics.correction("flip");
  hidePanel();
}

void InputCore::restoreLookback(const SpacedCommit& given, const Client& client) {
  // The memory is taken: `given` may be the stored one itself.
  const SpacedCommit memory = given;
  lookedBack.reset();
  engine.forgetLookback();
  if (!restorable(memory, client))
    return failReconversion(client);
  client->insert(memory.original, memory.range);
  ++correctionEpoch;
  endCompletion(false);
  diagnostics.correction("lookbackUndo");
  hidePanel();
}

void InputCore::restoreSpacing(const SpacedCommit& given, const Client& client) {
  const SpacedCommit memory = given;
  spacedCommit.reset();
  if (!restorable(memory, client))
    return failReconversion(client);
  client->insert(memory.original, memory.range);
  rememberUnspaced(memory.word);
  diagnostics.correction("spacingUndo");
  hidePanel();
}

bool InputCore::restorable(const SpacedCommit& memory, const Client& client) {
  double age = spacingClock() - memory.time;
  if (privateInput() || client->identity() != memory.client || proofreadingEpoch != memory.epoch || age < 0 ||
      age > 15)
    return false;
  std::optional<Range> selection = client->selectedRange();
  return selection && selection->length == 0 && selection->location == memory.range.end() &&
         client->text(memory.range) == memory.corrected;
}

void InputCore::reconvert(const Reconversion& swap, const Client& client) {
  std::uint64_t serial = keySerial, focus = focusEpoch;
  std::u16string old = utf16(swap.old);
  std::int64_t count = length(old);
  std::optional<Range> selection = client->selectedRange();
  if (!selection || !selection->found() || selection->length != 0 || selection->location < count ||
      client->text(Range{selection->location - count, count}) != old)
    return failReconversion(client);
  std::u16string replacement = utf16(swap.new_);
  Range range{selection->location - count, length(replacement)};
  client->insert(replacement, Range{range.location, count});
  KeyResult result = engine.reconvert();
  if (result.learned)
    save();
  if (!result.failed && keySerial == serial && focusEpoch == focus && isActive(client))
    recordReconversion(swap, client, range);
  diagnostics.correction("reconvert");
  hidePanel();
}

// The user's swap is word evidence when the document shows it and the keys of both words agree.
void InputCore::recordReconversion(const Reconversion& swap, const Client& client, Range range) {
  std::u16string replacement = utf16(swap.new_);
  if (!adaptiveAllowed(client) || Settings::keyboard() != KeyboardKind::dubeolsik || length(replacement) > 65)
    return;
  std::optional<Range> selection = client->selectedRange();
  if (!selection || selection->length != 0 || selection->location != range.end() ||
      client->text(range) != replacement)
    return;
  std::string word = utf8(trimmed(replacement));
  std::string keys = engine.wordKeys(word);
  if (keys != engine.wordKeys(utf8(trimmed(utf16(swap.old)))) || !AdaptiveWordObservation::valid(keys, word))
    return;
  adaptiveRecord(AdaptiveEvidence::manualChoice(keys, word));
  adaptiveRecord(AdaptiveEvidence::metrics(0, 0, 0, 1));
}

}  // namespace gareum::app
