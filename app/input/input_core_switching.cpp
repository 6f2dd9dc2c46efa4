// The menu's commands, flipping the words before the caret, the reservation's caret anchor and the
// reports of the input-source lock.
#include "input/input_core.h"
#include "input/input_core_support.h"

namespace gareum::app {

using namespace support;

namespace {

// Carries out menu commands on the document, supplies the caret position that guards a
// reservation, and turns source-lock reports into diagnostics. A command first goes through
// textView, and the recent flip then commits the composition, reads up to 200 units before the
// caret, finds the last words with recentStart and replaces them in place. Failures end in a
// notice and leave the document's words as they were.
constexpr std::int64_t kRecentUnits = 200;

bool isBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t';
}

// The start of the last `words` words before the end of `text`, with the blanks between them; none
// when no word comes before the text's start or a line break.
std::optional<std::size_t> recentStart(std::u16string_view text, int words) {
  // Walks backwards, one word per turn. For "오늘 날씨 좋다 " and two words, at goes from 9 to 8 over
  // the blank, to 6 at the start of 좋다, to 5 and then to 3, so the result is 3.
  std::size_t at = text.size();
  std::optional<std::size_t> start;
  for (int taken = 0; taken < words; ++taken) {
    while (at > 0 && isBlank(text[at - 1]))
      --at;
    // Reaching the text's start or a line break keeps the words already found, so fewer than asked
    // for may be flipped, but never across lines.
    if (at == 0 || isLineBreak(text[at - 1]))
      break;
    while (at > 0 && !isWhitespaceUnit(text[at - 1]))
      --at;
    start = at;
  }
  return start;
}

}  // namespace

void InputCore::run(Command command, const Client& client) {
  Client view = textView(client);
  switch (command) {
    case Command::flip:
      flipSelection(view);
      break;
    case Command::recent:
      flipRecent(view, 3);
      break;
    case Command::hanja:
      startHanja(view);
      break;
    default:
      break;
  }
}

void InputCore::flipRecent(const Client& client, int words) {
  // The composition has to be in the document before the selection and text are read, or the word
  // being typed would be missing from the span.
  if (engine.isComposing())
    apply(engine.commitPending(), client, "recent", true);
  std::optional<Range> selection = client->selectedRange();
  std::optional<std::u16string> before;
  // Needs a bare caret with something before it. A selection, or a caret at 0, leaves before empty
  // and ends in the failure notice.
  if (selection && selection->found() && selection->length == 0 && selection->location > 0) {
    std::int64_t start = std::max<std::int64_t>(0, selection->location - kRecentUnits);
    before = client->text(Range{start, selection->location - start});
  }
  if (!before) {
    diagnostics.correction("recentFailed");
    return notice("커서 앞 글자를 읽지 못했습니다", client);
  }
  std::optional<std::size_t> start = recentStart(*before, words);
  std::u16string span = start ? before->substr(*start) : std::u16string();
  std::u16string flipped = start ? utf16(engine.flip(utf8(span))) : span;
  if (!start || flipped == span)
    return notice("바꿀 단어가 없습니다", client);
  // The span runs up to the caret, so its start is the caret less its length: with the caret at 50
  // and 7 units, 43 to 50 is replaced. The old length counts here, since the flipped text may be
  // longer or shorter.
  client->insert(flipped, Range{selection->location - length(span), length(span)});
  engine.forgetReconversion();
  diagnostics.correction("recent");
  hidePanel();
}

std::optional<InputCore::Anchor> InputCore::anchor(const Client& client) {
  std::string app = client->bundleIdentifier();
  // Only applications listed as prompt readers, and neither late readers nor terminals, give an
  // anchor. Without one, dropMovedReservation leaves the reservation alone.
  if (!promptReaders.count(app) || lateReaders.count(app) || isKeyTerminal(client))
    return std::nullopt;
  std::optional<Range> selection = client->selectedRange();
  if (!selection || !selection->found())
    return std::nullopt;
  return Anchor{client->identity(), selection->location};
}

// --- The input-source lock's reports: counts only.

void InputCore::sourceRestored(const std::string& reason, const std::string&, const std::string& app) {
  diagnostics.correction("source-restored");
  diagnostics.event("source-restored:" + reason, app);
}

void InputCore::sourceLeft(const std::string&, const std::string& app) {
  diagnostics.event("source-other", app);
}

void InputCore::sourceRestoreChecked(SourceLockRule::Outcome outcome,
                                     const std::string& reason,
                                     const std::optional<std::string>& holder,
                                     const std::string& app) {
  std::string name = "source-" + std::string(SourceLockRule::rawValue(outcome));
  diagnostics.correction(name);
  diagnostics.event(name + ":" + reason, app);
  // A named holder adds a secure-held report to the outcome's own, so one check can count twice
  // under different names.
  if (holder)
    sourceSecure(*holder, app);
}

void InputCore::sourceSecure(const std::string& holder, const std::string& app) {
  diagnostics.correction("secure-held");
  diagnostics.event("secure-held:" + holder, app);
}

void InputCore::sourceSecureNoticed(SourceLockRule::HoldNotice notice,
                                    const std::string& holder,
                                    const std::string& app) {
  diagnostics.event("secure-" + std::string(SourceLockRule::rawValue(notice)) + ":" + holder, app);
}

}  // namespace gareum::app
