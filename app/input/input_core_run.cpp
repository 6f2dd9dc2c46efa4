// The engine call of one key and the bookkeeping the next key relies on: the word observer, the text
// before a terminal's caret, the reservation anchor, one re-dispatch of an orphaned key and the edits
// the application makes itself.
#include "input/input_core.h"
#include "input/input_core_support.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;

namespace {

// Takes one key through the engine and settles the state the next key depends on. run announces
// the key to the word observer, passes it to the engine, applies the answer, has observeAfter
// judge the outcome and then updates the caret text, the reservation anchor and the native edit
// fields. Returning false leaves the key to the application. keySerial and focusEpoch are copied
// at entry and compared after calls during which another key or a focus change may come in, so
// that older work stops before it overwrites newer state. readCaretText and dropMovedReservation
// draw on what earlier keys left.
std::string_view pathOf(KeyKind kind) {
  switch (kind) {
    case KeyKind::text:
      return "bound";
    case KeyKind::space:
      return "space";
    case KeyKind::switch_:
      return "switch";
    case KeyKind::enter:
      return "enter";
    case KeyKind::tab:
      return "tab";
    case KeyKind::navigation:
      return "navigation";
    case KeyKind::shortcut:
      return "shortcut";
    default:
      return "other";
  }
}

// Enter and tab end a word just as space does. Kinds without a case, such as escape, navigation
// and shortcut, cancel the observation.
AdaptiveWordObservation::Action observedAction(KeyKind kind) {
  using Action = AdaptiveWordObservation::Action;
  switch (kind) {
    case KeyKind::text:
      return Action::text;
    case KeyKind::space:
    case KeyKind::enter:
    case KeyKind::tab:
      return Action::boundary;
    case KeyKind::switch_:
    case KeyKind::candidate:
      return Action::manual;
    case KeyKind::backspace:
      return Action::backspace;
    default:
      return Action::cancel;
  }
}

}  // namespace

// Either test is enough: a terminal field inside an application that is not on the list still gets
// the terminal treatment.
GAREUM_KEY_PATH bool InputCore::isKeyTerminal(const Client& client) {
  return hostLists(client->bundleIdentifier()).keyTerminal || field == FieldKind::terminal;
}

// One failing condition stops learning. observeAfter asks again once it has called out, since the
// answer may have changed meanwhile.
GAREUM_KEY_PATH bool InputCore::adaptiveAllowed(const Client& client) {
  return adaptiveEnabled() && !privateInput() && !Settings::learningPaused() && !engine.paused() &&
         !isExcluded(client);
}

GAREUM_KEY_PATH bool InputCore::run(KeyKind kind,
                                    const std::string& raw,
                                    const std::string& key,
                                    const Client& client) {
  updateRecording();
  const std::uint64_t serial = keySerial;
  const std::uint64_t focus = focusEpoch;
  orphaned = false;
  const std::string& app = client->bundleIdentifier();

  AdaptiveWordObservation::Action action = observedAction(kind);
  bool composing = engine.isComposing();
  // A semicolon counts as its own action only while a word is being composed in automatic mode
  // with the setting on; otherwise it stays ordinary text.
  if (kind == KeyKind::text && raw == ";" && Settings::semicolon() && engine.mode() == InputMode::auto_ &&
      composing)
    action = AdaptiveWordObservation::Action::semicolon;
  // Must come before engine.handle: composing and the reservation describe the state the key
  // found, and the engine call changes both.
  adaptiveObservation().prepare(action, key, composing, adaptiveAllowed(client),
                                engine.reserved().has_value());

  // The engine gets the escape as a plain other key, the result is applied, and false still hands
  // the escape to the application. None of the bookkeeping below runs.
  if (inline_ && kind == KeyKind::escape) {
    apply(engine.handle(KeyKind::other, "", ""), client, "escape", true);
    return false;
  }
  if (kind == KeyKind::backspace)
    engine.setDeletedChoiceReserved(!(hostLists(app).terminalHost || isKeyTerminal(client)));
  // searchFieldSent is empty until the first text key, and an empty optional differs from both
  // true and false, so the engine is told once at the start and then only when the field changes.
  if (kind == KeyKind::text && searchFieldSent != (field == FieldKind::search)) {
    searchFieldSent = field == FieldKind::search;
    engine.setSearchField(*searchFieldSent);
  }
  const KeyResult result = engine.handle(kind, raw, key);

  // These are cleared just before apply and read after it, so what they hold then belongs to this
  // key and not to an earlier one.
  appBackspace = false;
  backspaceKey = kind == KeyKind::backspace;
  adaptiveApplied = false;
  adaptiveCommitAnchor.reset();
  apply(result, client, pathOf(kind), true);
  backspaceKey = false;
  observeAfter(result, client, serial, focus);

  // If another key or a focus change came in during apply or observeAfter, the fields below
  // already belong to that newer state. Only the engine's answer is returned then.
  const bool unchanged = keySerial == serial && focusEpoch == focus;
  const bool leftToApp = unchanged && appBackspace;
  appBackspace = false;
  if (leftToApp)
    return false;
  if (!unchanged)
    return result.handled;

  // Keeps a record of what stands before the caret, which readCaretText uses where the client is
  // restricted. Only keys left to the terminal are mirrored here: after "가나", a space gives "가나 "
  // and a backspace gives "가나" again. Keys that may move the caret or run a line clear the record,
  // as does any other unhandled key whose effect cannot be followed.
  if (isKeyTerminal(client)) {
    bool clears = kind == KeyKind::enter || kind == KeyKind::tab || kind == KeyKind::navigation ||
                  kind == KeyKind::shortcut || kind == KeyKind::escape || kind == KeyKind::other;
    if (result.failed || privateInput() || clears) {
      terminalCaretText.clear();
    } else if (!result.handled) {
      if (kind == KeyKind::space) {
        terminalCaretText = support::lastCharacters(terminalCaretText + u" ", 40);
        terminalCaretTime = spacingClock();
      } else if (kind == KeyKind::backspace) {
        terminalCaretText = support::dropLastCharacters(terminalCaretText, 1);
        terminalCaretTime = spacingClock();
      } else {
        terminalCaretText.clear();
      }
    }
  }

  // The anchor is the caret position at which the reservation still holds. A handled backspace
  // takes it if there is none yet. A space or text key left to the same client moves the caret by
  // one, so 12 becomes 13 and dropMovedReservation does not mistake typing for a jump. Any other
  // unhandled key drops it.
  if (!engine.reserved())
    reservationAnchor.reset();
  if (result.handled) {
    if (kind == KeyKind::backspace && !reservationAnchor)
      reservationAnchor = anchor(client);
  } else if ((kind == KeyKind::space || kind == KeyKind::text) && reservationAnchor &&
             reservationAnchor->client == client->identity()) {
    reservationAnchor->caret += 1;
  } else {
    reservationAnchor.reset();
  }

  // An orphaned key is dispatched once more at most: redispatching is set around the nested run,
  // and a key orphaned again there returns false instead of recursing.
  if (orphaned) {
    orphaned = false;
    if (redispatching)
      return false;
    redispatching = true;
    bool answer = false;
    switch (kind) {
      case KeyKind::candidate:
        // Answered as handled without a second engine call, so the key that picked a candidate
        // does not reach the application as typed text.
        answer = true;
        break;
      case KeyKind::switch_:
        answer = run(kind, raw, key, client);
        break;
      case KeyKind::text:
        // The engine gets the text before the caret again first, so that the second run can judge
        // the key in its context.
        if (Settings::caretContext())
          readCaretText(client);
        answer = run(kind, raw, key, client);
        break;
      // The remaining kinds fall through to the application, so what was known about the last
      // commit and its caret no longer holds.
      default:
        committedCaret.reset();
        finishedWord.reset();
        if (!isKeyTerminal(client)) {
          nativeEditPending = true;
          nativeCommit.reset();
          nativeEditSelection.reset();
          std::optional<Range> selection =
              kind == KeyKind::backspace ? client->selectedRange() : std::nullopt;
          nativeFollowing = selection ? followingText(selection->end(), client) : std::nullopt;
        }
        break;
    }
    redispatching = false;
    return answer;
  }
  if (result.handled)
    return true;

  // The application now handles the key itself, so the remembered commit position and finished
  // word are dropped before its edit makes them stale.
  committedCaret.reset();
  finishedWord.reset();
  if (!isKeyTerminal(client)) {
    if (kind == KeyKind::navigation || kind == KeyKind::shortcut || kind == KeyKind::backspace) {
      nativeEditPending = true;
      nativeCommit.reset();
      std::optional<Range> selection = client->selectedRange();
      // The selection is read before the application acts, so a later key can compare it with the
      // one it finds. For backspace the text after the selection is kept too.
      if (selection)
        nativeEditSelection = NativeEditSelection{client->identity(), *selection, kind};
      else
        nativeEditSelection.reset();
      nativeFollowing =
          kind == KeyKind::backspace && selection ? followingText(selection->end(), client) : std::nullopt;
    } else if ((kind == KeyKind::enter || kind == KeyKind::tab) && lateReaders.count(app)) {
      nativeEditPending = true;
      nativeCommit.reset();
      nativeFollowing.reset();
      nativeEditSelection.reset();
    }
  }
  return false;
}

GAREUM_KEY_PATH void InputCore::observeAfter(const KeyResult& result,
                                             const Client& client,
                                             std::uint64_t serial,
                                             std::uint64_t focus) {
  auto unchanged = [this, serial, focus] { return keySerial == serial && focusEpoch == focus; };
  AdaptiveWordObservation& observer = adaptiveObservation();
  if (!unchanged() || !adaptiveAllowed(client)) {
    discardObservation();
    return;
  }
  bool verified = false;
  bool deferred = false;
  // Only the verification below calls out (engine, client); without it the answer above still holds.
  bool calledOut = false;
  std::u16string commit = utf16(result.commit);
  std::u16string word = support::trimmed(commit);
  std::string keys;
  // A commit is verified by reading it back from the document. With the anchor at 10 and "한글 "
  // committed, the range is 10 to 13: the caret must stand at 13 with nothing selected, and the
  // text there must equal the commit, blank included. The keys are looked up for the trimmed word.
  if (adaptiveApplied && observer.needsCommitVerification() && !commit.empty() && length(commit) <= 65 &&
      Settings::keyboard() == KeyboardKind::dubeolsik) {
    calledOut = true;
    keys = engine.wordKeys(utf8(word));
    if (observer.matchesKeys(keys) && adaptiveCommitAnchor && adaptiveCommitAnchor->found()) {
      Range range{adaptiveCommitAnchor->location, length(commit)};
      std::optional<Range> selection = client->selectedRange();
      verified = selection && selection->length == 0 && selection->location == range.end() &&
                 client->text(range) == commit;
    }
    deferred = !verified && lateReaders.count(client->bundleIdentifier()) &&
               AdaptiveWordObservation::valid(keys, utf8(word));
  }
  // The calls above may have let in another key, a focus change or a pause of learning, so the
  // conditions are tested again before the observer records anything.
  if (!unchanged() || !isActive(client) || (calledOut && !adaptiveAllowed(client))) {
    discardObservation();
    return;
  }
  bool successful = adaptiveApplied && !result.failed && !orphaned;
  observer.displayed(result.marked, result.commit, result.korean, successful, verified);
  if (!deferred || !successful || !adaptiveCommitAnchor)
    return;

  // A late reader shows the commit a little later: look once more after 0.05 s.
  std::weak_ptr<InputCore> weak = weak_from_this();
  std::uint64_t generation = adaptiveGeneration;
  Range range{adaptiveCommitAnchor->location, length(commit)};
  // Everything is captured by value because the key's references are gone by then, and the core
  // only weakly, so a waiting check does not keep it alive.
  later(0.05, [weak, serial, focus, generation, client, range, commit, keys, word] {
    std::shared_ptr<InputCore> core = weak.lock();
    if (!core)
      return;
    auto still = [&] {
      return core->keySerial == serial && core->focusEpoch == focus &&
             core->adaptiveGeneration == generation && core->isActive(client) &&
             core->adaptiveAllowed(client) && !core->excludedApp(client->bundleIdentifier());
    };
    if (!still())
      return;
    std::optional<Range> selection = client->selectedRange();
    if (!selection || selection->length != 0 || selection->location != range.end() ||
        client->text(range) != commit)
      return;
    // Reading the selection and the text may itself let a key in, so the state is tested a second
    // time before the word is recorded.
    if (!still())
      return;
    core->adaptiveRecord(AdaptiveEvidence::manualChoice(keys, utf8(word)));
  });
}

void InputCore::readCaretText(const Client& client) {
  if (!client->isRestricted()) {
    std::optional<Range> selection = client->selectedRange();
    if (!selection || selection->location <= 0)
      return;
    // At most 40 units before the caret: a caret at 100 reads 60 to 100, one at 5 reads 0 to 5.
    std::int64_t start = std::max<std::int64_t>(0, selection->location - 40);
    if (std::optional<std::u16string> text = client->text(Range{start, selection->location - start}))
      engine.setCaretText(utf8(*text));
    return;
  }
  if (!isKeyTerminal(client))
    return;
  if (privateInput()) {
    terminalCaretText.clear();
    return;
  }
  double age = spacingClock() - terminalCaretTime;
  // The record is trusted for 30 seconds. A negative age, from a clock that went back, also clears
  // it, and the engine then receives an empty text.
  if (age < 0 || age > 30)
    terminalCaretText.clear();
  engine.setCaretText(utf8(terminalCaretText));
}

void InputCore::dropMovedReservation(const Client& client) {
  if (!engine.reserved() || !reservationAnchor)
    return;
  // The anchor is used up by this check, whatever the outcome.
  Anchor taken = *reservationAnchor;
  reservationAnchor.reset();
  if (taken.client != client->identity())
    return;
  std::optional<Range> selection = client->selectedRange();
  // An unreadable caret proves no move, so the reservation stays. A caret at the last commit's end
  // is accepted as well.
  if (!selection || selection->location == taken.caret ||
      (committedCaret && selection->location == committedCaret->caret))
    return;
  engine.clearReservation();
  diagnostics.event("reservationMoved", client->bundleIdentifier());
  hidePanel();
}

}  // namespace gareum::app
