// Typing undo: recording the rewrites the input method makes, taking the newest back while keeping what
// was typed after it, and the one-shot insertion of a personal expression at the caret.
#include <algorithm>

#include "input/input_core.h"
#include "input/input_core_support.h"

namespace gareum::app {

using namespace support;

namespace {

constexpr std::int64_t kPrefixUnits = 64;
constexpr std::size_t kUnspacedWords = 256;
constexpr std::size_t kExpressionScalars = 256;
constexpr const char* kEmptyLabel = "가름 변경";
constexpr const char* kMovedNotice = "글이나 입력 위치가 바뀌어 되돌리지 않았습니다";
constexpr const char* kUnconfirmedNotice = "되돌림 결과를 확인하지 못했습니다 · 입력한 글을 확인해 주세요";

// The text of (start, count), the empty text for no units; none when unreadable or short.
std::optional<std::u16string> exactText(TextClient& client, std::int64_t start, std::int64_t count) {
  if (count == 0)
    return std::u16string();
  std::optional<std::u16string> text = client.text(Range{start, count});
  if (!text || length(*text) != count)
    return std::nullopt;
  return text;
}

bool isCaret(const std::optional<Range>& selection) {
  return selection && selection->found() && selection->length == 0;
}

std::size_t scalarCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char byte) { return (byte & 0xC0) != 0x80; }));
}

}  // namespace

void InputCore::notice(const std::string& text, const Client& client) {
  if (std::shared_ptr<Feedback> panel = feedback.lock())
    panel->showNotice(text, caretOf(client), false);
}

void InputCore::rememberTypingEdit(const std::u16string& original,
                                   const std::u16string& replacement,
                                   Range range,
                                   const std::string& label,
                                   const Client& client,
                                   bool retry) {
  if (!client || !isActive(client) || privateInput() || isExcluded(client) || engine.paused() ||
      client->isRestricted())
    return;
  const std::uint64_t focus = focusEpoch, serial = keySerial;
  const std::int64_t prefixStart = std::max<std::int64_t>(0, range.location - kPrefixUnits);
  const auto maxUnits = static_cast<std::int64_t>(TypingEdit::maxUnits);

  std::optional<std::u16string> prefix;
  if (original != replacement && range.found() && range.location >= 0 && range.length <= maxUnits &&
      length(original) <= maxUnits) {
    std::optional<Range> selection = client->selectedRange();
    if (isCaret(selection) && selection->location == range.end() && client->text(range) == replacement)
      prefix = exactText(*client, prefixStart, range.location - prefixStart);
  }
  if (prefix) {
    std::u16string following = CompletionRules::following(*client, range.end());
    if (focusEpoch != focus || keySerial != serial || !isActive(client) || privateInput())
      return;
    double now = spacingClock();
    ClientIdentity identity = client->identity();
    std::erase_if(typingEdits, [&](const TypingEdit& edit) {
      return edit.client != identity || edit.focusEpoch != focusEpoch || edit.time > now ||
             now - edit.time > TypingEdit::lifetime || edit.range.end() > range.location;
    });
    typingEdits.push_back(TypingEdit{identity, focusEpoch, range, original, replacement, prefixStart, *prefix,
                                     following, label, now});
    if (typingEdits.size() > TypingEdit::capacity)
      typingEdits.erase(
          typingEdits.begin(),
          typingEdits.begin() + static_cast<std::ptrdiff_t>(typingEdits.size() - TypingEdit::capacity));
    return;
  }
  if (!retry || !lateReaders.count(client->bundleIdentifier()))
    return;
  // A late reader may show the rewrite a moment later.
  std::weak_ptr<InputCore> weak = weak_from_this();
  std::uint64_t corrections = correctionEpoch;
  later(0.05, [weak, focus, serial, corrections, original, replacement, range, label, client] {
    std::shared_ptr<InputCore> core = weak.lock();
    if (core && core->focusEpoch == focus && core->keySerial == serial &&
        core->correctionEpoch == corrections)
      core->rememberTypingEdit(original, replacement, range, label, client, false);
  });
}

bool InputCore::canUndoTyping() const {
  if (typingEdits.empty())
    return false;
  double age = spacingClock() - typingEdits.back().time;
  return age >= 0 && age <= TypingEdit::lifetime;
}

std::string InputCore::undoTypingLabel() const {
  return typingEdits.empty() ? kEmptyLabel : typingEdits.back().label;
}

void InputCore::refuseTypingUndo(bool written, const Client& client) {
  typingEdits.clear();
  diagnostics.event("typingUndoRefused", client->bundleIdentifier());
  notice(written ? kUnconfirmedNotice : kMovedNotice, client);
}

void InputCore::rememberUnspaced(const std::u16string& word) {
  if (!unspacedWords.insert(word).second)
    return;
  unspacedOrder.push_back(word);
  if (unspacedOrder.size() > kUnspacedWords) {
    unspacedWords.erase(unspacedOrder.front());
    unspacedOrder.erase(unspacedOrder.begin());
  }
}

void InputCore::typingUndone(const TypingEdit& edit, const Client& client) {
  if (edit.label == "자동 교정") {
    rememberUnspaced(trimmed(edit.original));
  }
  diagnostics.event("typingUndone", client->bundleIdentifier());
  notice(edit.label + " 되돌림 · 뒤에 쓴 글은 유지했습니다", client);
}

bool InputCore::undoTyping(const Client& client) {
  if (!client)
    return false;
  const Client view = textView(client);
  if (!isActive(view) || privateInput() || isExcluded(view) || engine.paused() || view->isRestricted() ||
      !canUndoTyping())
    return false;
  if (engine.isComposing() || hasMarked) {
    commitPending(view);
    if (typingEdits.empty())
      return false;
  }

  const TypingEdit edit = typingEdits.back();
  const std::uint64_t serial = keySerial, focus = focusEpoch, corrections = correctionEpoch;
  const std::string app = view->bundleIdentifier();
  auto current = [this, serial, focus, view] {
    return focusEpoch == focus && keySerial == serial && isActive(view) && !privateInput() &&
           !isExcluded(view) && !engine.paused();
  };

  // Everything around the edit must be as it was left.
  std::optional<std::int64_t> caret;
  std::optional<std::u16string> tail;
  [&] {
    double age = spacingClock() - edit.time;
    if (edit.client != view->identity() || edit.focusEpoch != focusEpoch || age < 0 ||
        age > TypingEdit::lifetime || hasMarked || engine.isComposing())
      return;
    std::optional<Range> selection = view->selectedRange();
    const std::int64_t end = edit.range.end();
    if (!isCaret(selection) || selection->location < end ||
        selection->location - edit.range.location > static_cast<std::int64_t>(TypingEdit::maxUnits))
      return;
    if (view->text(edit.range) != edit.replacement)
      return;
    if (exactText(*view, edit.prefixStart, edit.range.location - edit.prefixStart) != edit.prefix)
      return;
    std::optional<std::u16string> typed = exactText(*view, end, selection->location - end);
    if (!typed || CompletionRules::following(*view, selection->location) != edit.following)
      return;
    if (!current() || correctionEpoch != corrections || engine.isComposing() || hasMarked ||
        view->selectedRange() != Range{selection->location, 0})
      return;
    caret = selection->location;
    tail = std::move(typed);
  }();
  if (!caret) {
    refuseTypingUndo(false, view);
    return false;
  }

  // The point of no return.
  typingEdits.pop_back();
  endCompletion(true);
  spacedCommit.reset();
  lookedBack.reset();
  committedCaret.reset();
  finishedWord.reset();
  engine.forgetReconversion();
  engine.forgetLookback();
  const std::u16string text = edit.original + *tail;
  const Range written{edit.range.location, length(text)};
  view->insert(text, Range{edit.range.location, *caret - edit.range.location});

  auto confirmed = [view, written, text] {
    return exactText(*view, written.location, written.length) == text &&
           view->selectedRange() == Range{written.end(), 0};
  };
  if (!current())
    return true;
  if (confirmed() && current()) {
    typingUndone(edit, view);
    return true;
  }
  if (!current())
    return true;
  if (!lateReaders.count(app)) {
    refuseTypingUndo(true, view);
    return true;
  }
  std::weak_ptr<InputCore> weak = weak_from_this();
  later(0.05, [weak, current, confirmed, corrections, edit, view] {
    std::shared_ptr<InputCore> core = weak.lock();
    if (!core || !current() || core->correctionEpoch != corrections)
      return;
    if (confirmed() && current())
      core->typingUndone(edit, view);
    else if (current())
      core->refuseTypingUndo(true, view);
  });
  return true;
}

std::function<bool(const std::string&)> InputCore::expressionInsertion(const Client& client) {
  if (!client)
    return nullptr;
  const Client view = textView(client);
  const std::string app = view->bundleIdentifier();
  if (!isActive(view) || !proofreadingAllowed() || isExcluded(view) || CompletionRules::excluded(app) ||
      view->isRestricted() || engine.isComposing() || hasMarked)
    return nullptr;
  const std::uint64_t focus = focusEpoch;
  std::optional<Range> selection = view->selectedRange();
  if (!isCaret(selection))
    return nullptr;
  const std::int64_t caret = selection->location;
  const std::int64_t from = std::max<std::int64_t>(0, caret - kPrefixUnits);
  std::optional<std::u16string> before = exactText(*view, from, caret - from);
  if (!before)
    return nullptr;
  std::u16string following = CompletionRules::following(*view, caret);
  if (focusEpoch != focus)
    return nullptr;

  std::weak_ptr<InputCore> weak = weak_from_this();
  auto used = std::make_shared<bool>(false);
  return [weak, used, focus, view, caret, from, before = *before, following](const std::string& expression) {
    std::shared_ptr<InputCore> core = weak.lock();
    if (!core || *used)
      return false;
    std::u16string text = utf16(expression);
    if (text.empty() || scalarCount(expression) > kExpressionScalars ||
        std::any_of(text.begin(), text.end(), isLineBreak))
      return false;
    auto allowed = [&] {
      return core->focusEpoch == focus && core->isActive(view) && core->proofreadingAllowed() &&
             !core->isExcluded(view);
    };
    const std::uint64_t serial = core->keySerial;
    if (!allowed() || core->engine.isComposing() || core->hasMarked ||
        view->selectedRange() != Range{caret, 0} || exactText(*view, from, caret - from) != before ||
        CompletionRules::following(*view, caret) != following)
      return false;
    if (!allowed() || core->keySerial != serial)
      return false;
    *used = true;
    view->insert(text, Range{caret, 0});
    core->rememberTypingEdit(u"", text, Range{caret, length(text)}, "내 표현", view, true);
    return true;
  };
}

}  // namespace gareum::app
