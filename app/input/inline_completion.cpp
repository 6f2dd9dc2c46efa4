// Tab completion: the rules a proposal meets, who may complete, the debounced lookup after a space, the
// source's answer, Tab with its read-back, Shift+Tab, write health and halting, the source's release and
// the expressions panel's search.
#include "input/inline_completion.h"

#include <algorithm>

#include "input/input_core.h"
#include "input/input_core_support.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;

namespace {

// Offers an expression after a typed space and writes it when Tab accepts it. The path runs from
// scheduleCompletion through lookUpCompletion and the source to completionAnswered, which stores
// the proposal that acceptCompletion later checks and inserts. Calls to the client can let other
// events in, so the steps compare keySerial, focusEpoch and correctionEpoch with values taken
// earlier and stop when one has moved. Writes that are slow or cannot be confirmed lead to
// haltCompletion, which turns the feature off for that application.
constexpr double kReleaseDelay = 60;
constexpr std::int64_t kQueryUnits = 64;
constexpr const char* kHaltNotice = "이 앱의 Tab 완성을 멈췄습니다 · 입력 메뉴에서 다시 켤 수 있습니다";
constexpr const char* kFirstAcceptNotice =
    "완성했습니다 · ⌘Z는 앞에 친 글까지 지울 수 있습니다 — 이번 완성만 지우려면 바로 Shift-Tab";
constexpr const char* kUndoRefusedNotice = "글이 바뀌어 이번 완성을 되돌리지 않았습니다";

}  // namespace

// --- The rules.

bool CompletionRules::excluded(std::string_view app) {
  for (const auto* list : {&AppProfile::keyTerminals(), &AppProfile::terminals(), &AppProfile::xtermHosts(),
                           &AppProfile::compositionHosts(), &AppProfile::remote()})
    if (listed(*list, app))
      return true;
  return false;
}

// Builds a fingerprint of the text after the caret, taken at lookup and compared again at Tab. A
// failed read adds a zero unit and so differs from an empty text. The second read of one unit can
// still show a change where the longer range cannot be read.
std::u16string CompletionRules::following(TextClient& client, std::int64_t location) {
  std::u16string fingerprint =
      client.text(Range{location, followingUnits}).value_or(std::u16string(1, u'\0'));
  fingerprint += u'\x01';
  fingerprint += client.text(Range{location, 1}).value_or(std::u16string(1, u'\0'));
  return fingerprint;
}

// The item must continue exactly what stands before the caret. With "잘 부탁드립니다", a remainder of
// "부탁드립니다" and 2 matched units, the head is "잘 " and the context has to end in it.
bool CompletionRules::consistent(const CompletionItem& item, std::u16string_view context) {
  const std::u16string text = utf16(item.text), remainder = utf16(item.remainder);
  const std::int64_t matched = item.matchedUTF16;
  if (matched <= 0 || length(context) < matched || remainder.empty() || !endsWith(text, remainder))
    return false;
  std::u16string_view head = std::u16string_view(text).substr(0, text.size() - remainder.size());
  if (length(head) != matched || head != context.substr(context.size() - static_cast<std::size_t>(matched)))
    return false;
  // The counts must add up; they would not if joining merged the context's last character with the
  // remainder's first.
  std::u16string joined = std::u16string(context) + remainder;
  return characterCount(joined) == characterCount(context) + characterCount(remainder);
}

// True once two of the last `kept` writes failed. One failure is tolerated, and old outcomes drop
// off the front as new ones arrive.
bool CompletionHealth::record(bool failed) {
  recent.push_back(failed);
  while (recent.size() > kept)
    recent.pop_front();
  return std::count(recent.begin(), recent.end(), true) >= 2;
}

// --- Who may complete.

bool InputCore::completionEligible(const Client& client) {
  // Asked when a lookup is scheduled, when it runs, when the answer arrives and twice at Tab,
  // because settings, focus and engine state can change between these points.
  if (!completionSource || !Settings::tabCompletion() || !client)
    return false;
  const std::string app = client->bundleIdentifier();
  if (app.empty() || !listed(Settings::tabCompletionApps(), app) ||
      Settings::tabCompletionHalted().count(app) || CompletionRules::excluded(app) || client->isRestricted())
    return false;
  if (field != FieldKind::standard || hostLists(app).keyTerminal)
    return false;
  if (!isActive(client) || privateInput() || isExcluded(client))
    return false;
  // During a composition the text before the caret can still change, which would spoil the context
  // a proposal is built on.
  if (engine.paused() || engine.isComposing() || hasMarked || inline_ || choice || engine.reserved())
    return false;
  return !screenReader();
}

// --- Looking up after a space.

void InputCore::scheduleCompletion(const Client& client) {
  if (!completionEligible(client))
    return;
  // Both numbers are taken now and compared after the debounce: a later key moves the serial and a
  // later schedule moves the request, so only the newest lookup with no key after it goes on.
  const std::uint64_t serial = keySerial;
  const int request = ++completionRequest;
  const double start = completionClock();
  std::weak_ptr<InputCore> weak = weak_from_this();
  later(CompletionRules::debounce, [weak, client, request, serial, start] {
    if (std::shared_ptr<InputCore> core = weak.lock())
      core->lookUpCompletion(client, request, serial, start);
  });
}

void InputCore::lookUpCompletion(const Client& client, int request, std::uint64_t serial, double start) {
  if (completionRequest != request || keySerial != serial || !completionSource || !completionEligible(client))
    return;
  const std::string app = client->bundleIdentifier();
  const double readStart = completionClock();
  // Taken before the client is read and compared after it, because the reads can let other events
  // run.
  const std::uint64_t focus = focusEpoch, corrections = correctionEpoch;

  std::optional<Range> selection = client->selectedRange();
  std::optional<std::u16string> context;
  std::u16string following;
  std::int64_t from = 0;
  if (selection && selection->found() && selection->location >= 1 && selection->length == 0) {
    // Near the start the context is shorter: if the caret is at 5 and contextUnits is larger, the
    // range is {0, 5}.
    from = std::max<std::int64_t>(0, selection->location - CompletionRules::contextUnits);
    context = client->text(Range{from, selection->location - from});
    following = CompletionRules::following(*client, selection->location);
  }
  const double elapsed = completionClock() - readStart;
  diagnostics.completionLatency("lookup", elapsed);
  // Measures only the client reads. It comes before the staleness test, so a slow application is
  // halted even if the lookup has been overtaken meanwhile.
  if (elapsed > CompletionHealth::ceiling) {
    haltCompletion(app, "slowLookup", client);
    return;
  }
  if (completionRequest != request || keySerial != serial || focusEpoch != focus ||
      correctionEpoch != corrections || !isActive(client)) {
    diagnostics.event("completionReentered", app);
    return;
  }
  // The context is set only when there was a usable selection, so testing it first guards the
  // access to `selection`. A short read is refused because acceptCompletion finds the start of the
  // context by subtracting its length from the caret.
  if (!context || length(*context) != selection->location - from || context->empty() ||
      context->back() != u' ')
    return;

  CompletionSnapshot snapshot{client->identity(),  app,      focus,    serial, corrections,
                              selection->location, *context, following};
  releaseCompletionSourceLater();
  std::weak_ptr<InputCore> weak = weak_from_this();
  // The source may answer after the core is gone, hence the weak pointer.
  completionSource->complete(utf8(*context), [weak, snapshot, request, start,
                                              client](const std::optional<CompletionAnswer>& answer) {
    if (std::shared_ptr<InputCore> core = weak.lock())
      core->completionAnswered(answer, snapshot, request, start, client);
  });
}

void InputCore::completionAnswered(const std::optional<CompletionAnswer>& answer,
                                   const CompletionSnapshot& snapshot,
                                   int request,
                                   double start,
                                   const Client& client) {
  if (!answer)
    return;
  if (answer->normalizedOnly > 0)
    diagnostics.event("completionNormalizedOnly", snapshot.app);
  if (answer->items.empty())
    return;
  // The answer may come at any later time, so everything noted at lookup is compared again before
  // anything is shown.
  if (completionRequest != request || keySerial != snapshot.keySerial || focusEpoch != snapshot.focusEpoch ||
      correctionEpoch != snapshot.correctionEpoch || client->identity() != snapshot.client ||
      !completionEligible(client)) {
    diagnostics.event("completionStale", snapshot.app);
    return;
  }
  // Takes the first item that fits, in the source's order, so an unfit one at the front does not
  // block those behind it.
  auto item = std::find_if(answer->items.begin(), answer->items.end(), [&](const CompletionItem& candidate) {
    return CompletionRules::consistent(candidate, snapshot.context);
  });
  if (item == answer->items.end()) {
    diagnostics.event("completionInconsistent", snapshot.app);
    return;
  }
  int token = 0;
  if (std::shared_ptr<Feedback> panel = feedback.lock())
    token = panel->showCompletion(item->remainder, std::string(CompletionRules::hint), caretOf(client));
  // The token ties the stored proposal to this showing, and acceptCompletion uses it to notice
  // that another proposal has taken its place.
  proposal = CompletionProposal{snapshot, item->id, utf16(item->remainder), item->matchedUTF16, token};
  diagnostics.completionLatency("show", completionClock() - start);
  diagnostics.event("completionShown", snapshot.app);
}

// --- Tab and Shift+Tab.

std::optional<bool> InputCore::acceptCompletion(const CompletionProposal& shown, const Client& client) {
  // The function returns nullopt when the offer is dropped with nothing written; otherwise the
  // value says whether Tab was used up, by the completion or by the engine.
  const double start = completionClock();
  // The key path hands in the stored proposal, which ending the completion clears.
  const CompletionProposal offer = shown;
  const CompletionSnapshot& snapshot = offer.snapshot;
  const std::string app = client->bundleIdentifier();
  auto unchanged = [&] {
    return snapshot.keySerial == keySerial && snapshot.focusEpoch == focusEpoch &&
           snapshot.correctionEpoch == correctionEpoch;
  };
  auto giveUp = [&](const char* event) {
    diagnostics.event(event, app);
    endCompletion(false);
    return std::nullopt;
  };
  if (!unchanged() || client->identity() != snapshot.client || !completionEligible(client))
    return giveUp("completionStale");
  const std::int64_t contextLength = length(snapshot.context);
  // The caret, the text before it and the text after it must all read as they did at lookup, since
  // the application can change its text without a key passing through here.
  if (client->selectedRange() != Range{snapshot.caret, 0} ||
      client->text(Range{snapshot.caret - contextLength, contextLength}) != snapshot.context ||
      CompletionRules::following(*client, snapshot.caret) != snapshot.following)
    return giveUp("completionRecheckFailed");
  // Repeats the first tests because the three reads above can let other events run, which may have
  // ended or replaced the proposal.
  if (!proposal || proposal->token != offer.token || !unchanged() || !isActive(client) ||
      !completionEligible(client))
    return giveUp("completionReentered");

  // The engine gets Tab first. If it handles the key or produces text, its result is applied and
  // the completion is not written.
  KeyResult result = engine.handle(KeyKind::tab, "", "");
  if (result.handled || !result.commit.empty() || !result.marked.empty()) {
    endCompletion(false);
    apply(result, client, "tab", true);
    return result.handled;
  }

  // Must come after the last unchanged(), which would fail from here on. Moving the serial also
  // makes lookups that are still waiting stale.
  ++keySerial;
  resetTaps();
  userKey();
  diagnostics.key(app);
  spacedCommit.reset();
  lookedBack.reset();
  reservationAnchor.reset();
  committedCaret.reset();
  finishedWord.reset();
  // Clears the stored proposal; the code below works from the copy in `offer`.
  endCompletion(true);

  const std::u16string& remainder = offer.remainder;
  const Range written{snapshot.caret, length(remainder)};
  client->insert(remainder, Range{snapshot.caret, 0});
  // Reads the written range back: a caret at 20 and a remainder of 6 units give {20, 6}. Only a
  // write confirmed here is noted as a typing edit.
  const bool verified = client->text(written) == remainder;
  if (verified)
    rememberTypingEdit(u"", remainder, written, "Tab 완성", client, true);
  const double elapsed = completionClock() - start;
  diagnostics.completionLatency("accept", elapsed);
  diagnostics.event("completionAccepted", app);
  if (lateReaders.count(app)) {
    nativeEditPending = true;
    nativeCommit.reset();
    nativeFollowing.reset();
    nativeEditSelection.reset();
  }
  // Kept even when the read-back failed, so Shift+Tab works meanwhile; verifyCompletion drops it
  // if the write is never confirmed.
  completionUndo =
      CompletionUndo{client->identity(), focusEpoch, snapshot.caret, remainder, completionClock()};
  if (undoNoticeShown.insert(app).second)
    notice(kFirstAcceptNotice, client);
  if (elapsed > CompletionHealth::ceiling)
    haltCompletion(app, "slowAccept", client);
  if (verified) {
    recordCompletion(app, false, client);
  } else {
    // Some clients show a write only later, so a failed read-back is not yet counted as a failure.
    // It is checked after 0.05 seconds and once more 0.2 seconds after that.
    std::weak_ptr<InputCore> weak = weak_from_this();
    later(0.05, [weak, written, remainder, client] {
      if (std::shared_ptr<InputCore> core = weak.lock())
        core->verifyCompletion(written, remainder, client, 0);
    });
  }
  return true;
}

void InputCore::verifyCompletion(Range range, const std::u16string& text, const Client& client, int attempt) {
  const std::string app = client->bundleIdentifier();
  if (client->text(range) == text) {
    recordCompletion(app, false, client);
    return;
  }
  if (attempt == 0) {
    std::weak_ptr<InputCore> weak = weak_from_this();
    later(0.2, [weak, range, text, client] {
      if (std::shared_ptr<InputCore> core = weak.lock())
        core->verifyCompletion(range, text, client, 1);
    });
    return;
  }
  diagnostics.event("completionUnclear", app);
  // Shift+Tab must not remove a write that was never confirmed.
  if (completionUndo && completionUndo->location == range.location)
    completionUndo.reset();
  // If this is the second recent failure, recordCompletion already halts with "failedWrites", and
  // the next call finds the application halted and returns.
  recordCompletion(app, true, client);
  haltCompletion(app, "unclearWrite", client);
}

bool InputCore::undoCompletion(const Client& client) {
  if (!client || !completionUndo)
    return false;
  // The record is taken out before any test, so each completion gets one try and a refused undo
  // cannot be repeated.
  const CompletionUndo record = *std::exchange(completionUndo, std::nullopt);
  const Client view = textView(client);
  const std::uint64_t serial = keySerial, corrections = correctionEpoch;
  const std::int64_t count = length(record.inserted);
  const double age = completionClock() - record.time;
  auto quiet = [&] { return !privateInput() && !engine.isComposing() && !hasMarked; };
  // For 6 units written at 20, the caret must stand at 26 with nothing selected and {20, 6} must
  // still hold the inserted text. The counters, the active client and quiet() are tested after
  // these reads, because the reads can let other events run.
  const bool intact = view->identity() == record.client && record.focusEpoch == focusEpoch && age >= 0 &&
                      age <= CompletionUndo::lifetime && quiet() && !view->isRestricted() &&
                      view->selectedRange() == Range{record.location + count, 0} &&
                      view->text(Range{record.location, count}) == record.inserted && keySerial == serial &&
                      correctionEpoch == corrections && focusEpoch == record.focusEpoch && isActive(view) &&
                      quiet();
  if (!intact) {
    diagnostics.event("completionUndoRefused", view->bundleIdentifier());
    notice(kUndoRefusedNotice, view);
    return false;
  }
  view->insert(u"", Range{record.location, count});
  const std::int64_t end = record.location + count;
  // Forgets the edits that overlap the removed range. With {20, 6} removed, an edit at {18, 2}
  // only touches it, since 20 < 20 is false, and stays; one at {20, 6} goes.
  std::erase_if(typingEdits, [&](const TypingEdit& edit) {
    return std::max(edit.range.location, record.location) < std::min(edit.range.end(), end);
  });
  diagnostics.event("completionUndone", view->bundleIdentifier());
  return true;
}

// --- Health, halting and the source.

void InputCore::recordCompletion(const std::string& app, bool failed, const Client& client) {
  // The history is kept per application and starts empty on first use.
  if (completionHealth[app].record(failed))
    haltCompletion(app, "failedWrites", client);
}

void InputCore::haltCompletion(const std::string& app, const std::string& reason, const Client& client) {
  Settings::TextMap halted = Settings::tabCompletionHalted();
  // An application already halted keeps its first reason, and the notice is not shown again.
  if (halted.count(app))
    return;
  halted[app] = reason;
  // Stored in the settings, where completionEligible looks, so the application stays refused until
  // its entry is removed.
  Settings::setTabCompletionHalted(halted);
  endCompletion(false);
  diagnostics.event("completionHalted", app);
  log("tab completion stopped in " + app + ": " + reason);
  completionHalted(app, reason);
  notice(kHaltNotice, client);
}

void InputCore::releaseCompletionSourceLater() {
  // Each lookup cancels the earlier release and starts the delay anew: after lookups at 0 and 50
  // seconds the source is released at 110.
  completionReleaseWork.cancel();
  std::weak_ptr<InputCore> weak = weak_from_this();
  completionReleaseWork = platform::mainQueue().after(kReleaseDelay, [weak] {
    std::shared_ptr<InputCore> core = weak.lock();
    if (core && core->completionSource)
      core->completionSource->release();
  });
}

void InputCore::completionSourceChanged() {
  // The event needs the application from the proposal, so it is sent before endCompletion clears
  // it.
  if (proposal)
    diagnostics.event("completionSourceChanged", proposal->snapshot.app);
  endCompletion(false);
}

std::optional<std::string> InputCore::completionQuery(const Client& client) {
  if (!client)
    return std::nullopt;
  const Client view = textView(client);
  if (view->isRestricted() || privateInput() || isExcluded(view))
    return std::nullopt;
  std::optional<Range> selection = view->selectedRange();
  if (!selection || !selection->found() || selection->location < 1)
    return std::nullopt;
  const std::int64_t from = std::max<std::int64_t>(0, selection->location - kQueryUnits);
  std::optional<std::u16string> text = view->text(Range{from, selection->location - from});
  if (!text)
    return std::nullopt;
  // Finds the last word before the caret by searching backward, first past trailing whitespace and
  // then to the word's start. For "잘 부탁 " the search stops at 탁 and then at the space before 부;
  // base() turns these into forward positions around "부탁". Text of whitespace alone gives no
  // query, and a word longer than kQueryUnits is cut at its front.
  auto end = std::find_if_not(text->rbegin(), text->rend(), isWhitespaceUnit);
  if (end == text->rend())
    return std::nullopt;
  auto begin = std::find_if(end, text->rend(), isWhitespaceUnit);
  return utf8(std::u16string(begin.base(), end.base()));
}

}  // namespace gareum::app
