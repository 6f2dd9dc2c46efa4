// Applying one engine result to the document: the corrections of the commit, the commit and the
// marked text, failures, rewrites before the caret, the panel, and the mode kept in step; plus moving
// marked text into inline hosts and the end of an application.
#include <algorithm>

#include "input/input_core.h"
#include "input/input_core_support.h"
#include "input/mode_id.h"
#include "platform/key_path.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;

namespace {

constexpr std::string_view kFailureNotice = "입력기 오류로 일시정지했습니다. 입력 메뉴에서 다시 켜세요";

bool endsWithSpace(std::u16string_view text) {
  return !text.empty() && text.back() == u' ';
}

std::u16string withoutTrailingSpace(std::u16string_view text) {
  return std::u16string(endsWithSpace(text) ? text.substr(0, text.size() - 1) : text);
}

GAREUM_KEY_PATH bool endsWithText(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string modeBadge(InputMode mode) {
  switch (mode) {
    case InputMode::korean:
      return "가 한글";
    case InputMode::english:
      return "A 영문";
    case InputMode::auto_:
      break;
  }
  return "가A 자동";
}

}  // namespace

std::optional<SpanReplacement> InputCore::rewriteBefore(const std::u16string& committed,
                                                        const std::u16string& original,
                                                        const KeyResult& result,
                                                        const Client& view,
                                                        std::string_view path) {
  if (path != "space" && path != "enter")
    return std::nullopt;
  std::optional<std::int64_t> caret;
  if (inline_ && inline_->range)
    caret = inline_->range->location;
  else if (std::optional<Range> marked = view->markedRange())
    caret = marked->location;
  else if (std::optional<Range> selection = view->selectedRange())
    caret = selection->location;
  if (!caret)
    return std::nullopt;
  std::int64_t at = *caret;
  const std::string& app = view->bundleIdentifier();
  bool allowed = !choice && !privateInput() && (app.empty() || !excludedApp(app));

  // A text replacement whose shortcut begins before the word.
  if (path == "space" && committed == original && allowed && Settings::textReplacement() &&
      endsWithSpace(committed)) {
    std::u16string word = withoutTrailingSpace(committed);
    std::optional<std::u16string> before;
    if (!word.empty() && word.front() != u' ' && !unspacedWords.count(word) && at != platform::notFound &&
        at >= 1)
      before = view->text(Range{std::max<std::int64_t>(0, at - 40), std::min<std::int64_t>(at, 40)});
    if (before && !before->empty() && !support::isWhitespaceUnit(before->back())) {
      std::u16string text = *before + word;
      std::optional<ReplacementMatch> match = replacement(text, replacements(text));
      if (match && match->range.location < length(*before)) {
        std::u16string matched = text.substr(match->range.location, match->range.length);
        if (!unspacedWords.count(matched))
          return SpanReplacement{matched, text.substr(match->range.end()) + u" ", match->with, std::nullopt,
                                 false};
      }
    }
  }

  // A usage fix the word completes.
  if (!result.lookbackOld.empty() || !allowed || !Settings::usageFix())
    return std::nullopt;
  bool spaceFlag = path == "space";
  if (endsWithSpace(committed) != spaceFlag)
    return std::nullopt;
  std::u16string word = spaceFlag ? withoutTrailingSpace(committed) : committed;
  if (word.empty() || word.front() == u' ' || unspacedWords.count(word) || at == platform::notFound)
    return std::nullopt;
  std::u16string before;
  if (at >= 1) {
    std::int64_t start = std::max<std::int64_t>(0, at - 60);
    std::optional<std::u16string> read = view->text(Range{start, at - start});
    if (!read)
      return std::nullopt;
    before = std::move(*read);
    if (at > 60) {
      auto space = std::find_if(before.begin(), before.end(), support::isWhitespaceUnit);
      if (space == before.end())
        return std::nullopt;
      before.erase(before.begin(), space + 1);
    }
  }
  std::u16string text = before + word;
  std::optional<UsageFix> fix = engine.usageFix(utf8(text), spaceFlag);
  if (!fix || fix->start >= fix->end || fix->end > text.size())
    return std::nullopt;
  std::u16string matched = text.substr(fix->start, fix->end - fix->start);
  if (unspacedWords.count(matched))
    return std::nullopt;
  return SpanReplacement{matched, text.substr(fix->end) + (spaceFlag ? u" " : u""), utf16(fix->replacement),
                         fix->label, !spaceFlag};
}

GAREUM_KEY_PATH void InputCore::apply(const KeyResult& result,
                                      const Client& client,
                                      std::string_view path,
                                      bool announce) {
  ++applyingResults;
  const Client view = textView(client);
  const std::uint64_t serial = keySerial;
  const std::uint64_t focus = focusEpoch;
  const bool shownKorean = shown ? shown->korean : false;
  const std::optional<ShownRule> ruleAtEntry = shownRule;
  finishedWord.reset();
  spacedCommit.reset();
  lookedBack.reset();
  // A client call may let another key or a focus change run: the application then stops at once.
  auto moved = [&] { return keySerial != serial || focusEpoch != focus; };

  [&] {
    // The commit as the engine gave it, and as corrected below.
    const std::u16string original = utf16(result.commit);
    std::u16string committed = original;
    std::optional<SpanReplacement> rewrite;
    if (!result.failed && !result.commit.empty() && view) {
      committed = spacingText(committed, view, true);
      if (path == "focus" && !privateInput())
        kept = utf8(committed);
      rewrite = rewriteBefore(committed, original, result, view, path);
      if (moved())
        return;
    }

    bool committedSomething = false;
    auto wordCommitted = [&](bool counting) {
      if (counting && shown)
        diagnostics.decision(shown->confidence, shown->korean);
      if (counting && shownShift)
        diagnostics.correction(*shownShift);
      shown.reset();
      shownRule.reset();
      shownShift.reset();
    };
    if (result.failed) {
      log("engine failure; switching to pass-through");
      diagnostics.failure();
      if (!result.commit.empty()) {
        if (!privateInput())
          kept = result.commit;
        engine.setPaused(true);
        diagnostics.commit("failure");
        wordCommitted(false);
        committedSomething = true;
      } else {
        engine.setPaused(true);
      }
    } else if (!result.commit.empty()) {
      diagnostics.commit(path);
      wordCommitted(true);
      committedSomething = true;
    }

    if (!result.marked.empty()) {
      shown = Shown{result.confidence, engine.mode() == InputMode::korean ? true : result.korean};
      if (result.reason == "항상 바꿀 단어" || result.reason == "안 바꿀 단어")
        shownRule = ShownRule{result.marked, result.korean};
      else
        shownRule.reset();
      if (endsWithText(result.reason, "Shift 선행 복구"))
        shownShift = "shiftEarly";
      else if (endsWithText(result.reason, "Shift 지연 복구"))
        shownShift = "shiftLate";
      else
        shownShift.reset();
    }

    if (view) {
      std::optional<Range> marked;
      if (hasMarked) {
        marked = view->markedRange();
        if (!result.failed) {
          if (!marked && markedSeen) {
            if (view->selectedRange()) {
              if (moved())
                return;
              dropWord(view, "markedDropped");
              orphaned = true;
            } else {
              diagnostics.event("markedContextUnavailable", view->bundleIdentifier());
            }
          } else if (marked) {
            markedSeen = true;
          }
        }
        if (moved())
          return;
      }
      std::optional<Range> replacing;
      bool replacingMarked = false;
      if (!committed.empty()) {
        if (inline_ && inline_->range) {
          replacing = inline_->range;
        } else if (hasMarked && marked) {
          replacing = marked;
          replacingMarked = true;
        }
      }
      adaptiveCommitAnchor = replacing;

      if (!orphaned) {
        // The result as applied carries the commit as corrected; a copy only when the text changed.
        std::string insertedCommit = utf8(committed);
        std::optional<KeyResult> changed;
        if (insertedCommit != result.commit) {
          changed = result;
          changed->commit = std::move(insertedCommit);
        }
        bool handled = applyInline(changed ? *changed : result, view);
        if (moved())
          return;
        if (!handled) {
          if (!committed.empty()) {
            view->insert(committed, std::nullopt);
            if (moved())
              return;
            hasMarked = false;
            markedSeen = false;
            if (replacingMarked) {
              Range range{marked->location, length(committed)};
              finishedWord =
                  Inline{range, committed, std::nullopt, {marked->location, marked->end()}, {}, {}, {}, {}};
              if (nativeEditPending)
                nativeCommit = NativeCommit{view->identity(), range, committed};
            }
          }
          if (!result.marked.empty()) {
            view->setMarked(utf16(result.marked), result.uncertain);
            if (moved())
              return;
            if (!hasMarked) {
              markedSeen = view->markedRange().has_value();
              if (moved())
                return;
            }
            hasMarked = true;
          } else if (hasMarked) {
            view->setMarked(u"", false);
            if (moved())
              return;
            hasMarked = false;
            markedSeen = false;
          }
        }
        if (!result.marked.empty() && hasMarked)
          markedText = result.marked;
        else
          markedText.reset();

        if (!result.failed && markedText)
          promoteMarked(*markedText, view);
        if (moved())
          return;

        if (!result.failed) {
          adaptiveApplied = !privateInput();
          if (!privateInput() && !committed.empty() && isKeyTerminal(view)) {
            terminalCaretText = support::lastCharacters(terminalCaretText + committed, 40);
            terminalCaretTime = spacingClock();
          }
        }

        if (!result.lookbackOld.empty()) {
          bool forget = handled ? (field == FieldKind::search || result.failed) : result.failed;
          if (forget)
            engine.forgetLookback();
          else
            lookBack(utf16(result.lookbackOld), utf16(result.lookbackNew), committed, view, path, 0);
        }

        if (path == "space" && result.marked.empty() && endsWithSpace(original) && committed != original) {
          rememberSpacing(original, committed, view);
          diagnostics.correction("autocorrected");
        }

        if (path == "space" && engine.mode() == InputMode::auto_ && result.marked.empty() && shownKorean &&
            result.lookbackOld.empty() && committed == original) {
          std::optional<Reconversion> swap = engine.reconversion();
          if (swap && utf16(swap->old) == committed) {
            std::u16string old = utf16(swap->old);
            std::optional<std::int64_t> start;
            if (adaptiveCommitAnchor) {
              start = adaptiveCommitAnchor->location;
            } else if (std::optional<Range> selection = view->selectedRange();
                       selection && selection->length == 0 && selection->location >= length(old)) {
              start = selection->location - length(old);
            }
            if (start)
              rememberTypingEdit(utf16(swap->new_), old, Range{*start, length(old)}, "한영 후보", view, true);
          }
        }

        if (rewrite && result.marked.empty())
          replaceSpan(*rewrite, view, 0);

        show(result, view);

        if (!result.failed && !privateInput() && !isExcluded(view) && !committed.empty() &&
            path != "escape" && ruleAtEntry && support::trimmed(committed) == utf16(ruleAtEntry->word))
          dictionaryUsed(ruleAtEntry->word, ruleAtEntry->korean);
      }

      if (result.failed)
        notice(std::string(kFailureNotice), view);
    }

    if (result.learned && !privateInput())
      save();
    if (committedSomething)
      checkField();

    InputMode mode = engine.mode();
    if (mode != currentMode) {
      currentMode = mode;
      if (!restoringMode) {
        if (appOnlyMode) {
        } else if (Settings::autoLock()) {
          if (mode == InputMode::auto_)
            Settings::setMode(mode);
        } else {
          Settings::setMode(mode);
        }
        rememberAppMode(mode);
      }
      if (view) {
        std::string id = ModeID::id(mode);
        if (view->selectMode(id))
          reportedMode = id;
      }
      std::shared_ptr<Feedback> panel = feedback.lock();
      if (announce && Settings::modeNotice() && view && !engine.isComposing() && panel)
        panel->showMode(modeBadge(mode), caretOf(view));
    }
    if (!engine.isComposing())
      privateComposition = false;
  }();
  finishApplyingResult();
}

GAREUM_KEY_PATH void InputCore::finishApplyingResult() {
  if (--applyingResults > 0)
    return;
  if (!deferredField)
    return;
  DeferredField deferred = *deferredField;
  deferredField.reset();
  std::optional<ClientIdentity> active;
  if (activeField)
    active = activeField->client->identity();
  if (deferred.client == active && deferred.focus == focusEpoch)
    fieldChanged(deferred.kind);
  else
    diagnostics.event("staleFieldReply", activeApp);
}

GAREUM_KEY_PATH void InputCore::show(const KeyResult& result, const Client& view) {
  std::shared_ptr<Feedback> panel = feedback.lock();
  if (!panel)
    return;
  if (privateInput()) {
    panel->hide();
    return;
  }
  std::optional<bool> hybrid = engine.hybridKorean();
  if (!hybrid)
    announcedHybrid.reset();

  if (!result.marked.empty()) {
    std::string preview = result.marked;
    if (!result.failed && Settings::correctionPreview())
      preview = utf8(spacingText(utf16(result.marked), view, false));
    if (preview != result.marked) {
      std::optional<KeyBinding> candidateKey = Settings::binding(Command::candidate);
      std::string hint = "교정 · ";
      hint += candidateKey ? "Space 확정 후 " + candidateKey->label() + " 원문 복원" : "Space 확정";
      panel->showCandidate(preview, hint, caretOf(view));
      return;
    }
    if (!result.alternative.empty() && result.alternative != result.marked) {
      std::string window = Settings::candidateWindow();
      if (window == "always" || (window != "never" && result.uncertain)) {
        // The keys that take the alternative: ";" in automatic mode, and the candidate command's binding.
        std::optional<KeyBinding> candidateKey = Settings::binding(Command::candidate);
        std::string keys;
        if (Settings::semicolon() && engine.mode() == InputMode::auto_)
          keys = ";";
        if (candidateKey)
          keys += (keys.empty() ? "" : " / ") + candidateKey->label();
        std::string hint = result.label.empty() ? "" : result.label + " · ";
        hint += keys + (keys.empty() ? "→ " : " → ") + result.alternative + "   Space 확정";
        panel->showCandidate(result.marked, hint, caretOf(view));
        return;
      }
    }
    panel->hide();
    return;
  }
  if (std::optional<bool> reserved = engine.reserved()) {
    panel->showNotice(*reserved ? "다음 단어 한글" : "다음 단어 영문", caretOf(view), true);
    return;
  }
  if (hybrid && Settings::modeNotice() && announcedHybrid != hybrid) {
    announcedHybrid = hybrid;
    panel->showNotice(*hybrid ? "반자동 · 한글 우선" : "반자동 · 영문 우선", caretOf(view), false);
    return;
  }
  panel->hide();
}

GAREUM_KEY_PATH bool InputCore::promoteMarked(const std::string& marked, const Client& view) {
  const std::string& app = view->bundleIdentifier();
  if (!hasMarked || inline_ || !markedText || markedText->empty() || marked.empty() || privateInput() ||
      (!app.empty() && excludedApp(app)) || engine.paused() || !inlineAllowed(view) || isKeyTerminal(view) ||
      (nativeEditPending && field != FieldKind::search))
    return false;
  std::u16string text = utf16(*markedText);
  std::optional<Range> range = view->markedRange();
  if (!range || range->length != length(text) || view->text(*range) != text)
    return false;
  std::optional<Range> selection = view->selectedRange();
  if (!selection || selection->length != 0 || selection->location != range->end())
    return false;

  std::uint64_t serial = keySerial, focus = focusEpoch;
  std::optional<std::u16string> following = followingText(range->end(), view);
  if (keySerial != serial || focusEpoch != focus || !isActive(view) || privateInput())
    return true;
  std::u16string promoted = utf16(marked);
  view->insert(promoted, std::nullopt);
  if (keySerial != serial || focusEpoch != focus)
    return true;
  std::string previous = *markedText;
  hasMarked = false;
  markedSeen = false;
  markedText.reset();
  nativeEditPending = false;
  nativeCommit.reset();
  nativeFollowing.reset();
  nativeEditSelection.reset();
  std::set<std::int64_t> stale = {range->location, range->end()};
  stale.erase(range->location + length(promoted));
  inline_ = Inline{Range{range->location, length(promoted)},
                   promoted,
                   utf16(previous),
                   stale,
                   following,
                   {utf16(previous)},
                   {},
                   std::nullopt};
  diagnostics.event("markedToInline", app);
  return true;
}

}  // namespace gareum::app
