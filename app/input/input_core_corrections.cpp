// Corrections around a commit: the committed text through autocorrect, spacing and text replacement,
// checked rewrites of the text before the caret, the look-back rewrite of the previous word (retyped
// through Delete characters in terminals), and what the candidate key may take back.
#include "input/input_core.h"
#include "input/input_core_support.h"
#include "input/replacement_table.h"
#include "platform/characters.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;

namespace {

bool isClosing(char16_t unit) {
  return ReplacementTable::closing.find(unit) != std::u16string_view::npos;
}

}  // namespace

std::optional<ReplacementMatch> InputCore::replacement(const std::u16string& text,
                                                       const std::vector<ReplacementMatch>& matches) {
  const ReplacementMatch* best = nullptr;
  for (const ReplacementMatch& match : matches) {
    const Range& range = match.range;
    if (!range.found() || range.location < 0 || range.length < 1 || range.end() > length(text) ||
        match.with.empty())
      continue;
    bool closed = true;
    for (std::int64_t at = range.end(); at < length(text); ++at)
      closed = closed && isClosing(text[at]);
    if (closed && (!best || range.end() > best->range.end()))
      best = &match;
  }
  if (!best)
    return std::nullopt;
  return *best;
}

std::u16string InputCore::spacingText(const std::u16string& committed, const Client& client, bool counting) {
  std::u16string word = committed;
  if (!word.empty() && word.back() == u' ')
    word.pop_back();
  bool spacing = Settings::autoSpacing(), autocorrect = Settings::autocorrect(),
       replacing = Settings::textReplacement();
  if ((!spacing && !autocorrect && !replacing) || privateInput())
    return committed;
  const std::string& app = client->bundleIdentifier();
  if ((!app.empty() && excludedApp(app)) || unspacedWords.count(word))
    return committed;

  std::string result = utf8(committed);
  if (autocorrect)
    result = engine.autocorrect(result);
  if (spacing)
    result = engine.correctSpacing(result);
  std::u16string corrected = utf16(result);
  if (!replacing)
    return corrected;
  bool spaced = !corrected.empty() && corrected.back() == u' ';
  std::u16string core = spaced ? corrected.substr(0, corrected.size() - 1) : corrected;
  if (core.empty() || core.front() == u' ')
    return corrected;
  std::optional<ReplacementMatch> match = replacement(core, replacements(core));
  if (!match || unspacedWords.count(core.substr(match->range.location, match->range.length)))
    return corrected;
  if (counting)
    diagnostics.correction("replacement");
  return core.substr(0, match->range.location) + match->with + core.substr(match->range.end()) +
         (spaced ? u" " : u"");
}

void InputCore::replaceSpan(const SpanReplacement& span, const Client& client, int attempt) {
  std::uint64_t epoch = proofreadingEpoch;
  ClientIdentity identity = client->identity();
  std::weak_ptr<InputCore> weak = weak_from_this();
  auto tryOnce = [weak, epoch, identity, span, client, attempt] {
    std::shared_ptr<InputCore> core = weak.lock();
    if (!core || core->proofreadingEpoch != epoch || client->identity() != identity || core->hasMarked ||
        core->privateInput())
      return;
    std::u16string original = span.matched + span.after;
    std::u16string corrected = span.with + span.after;
    std::int64_t count = length(original);
    std::optional<Range> selection = client->selectedRange();
    bool found = selection && selection->length == 0 && selection->location >= count &&
                 client->text(Range{selection->location - count, count}) == original;
    if (!found) {
      if (span.now || attempt >= 3)
        core->diagnostics.correction(span.usage ? "usageFixFailed" : "replacementFailed");
      else
        core->replaceSpan(span, client, attempt + 1);
      return;
    }
    std::int64_t start = selection->location - count;
    client->insert(corrected, Range{start, count});
    core->diagnostics.correction(span.usage ? "usageFix" : "replacementSpan");
    std::optional<Range> after = client->selectedRange();
    if (!after || after->length != 0 || after->location != start + length(corrected))
      return;
    Range range{start, length(corrected)};
    core->spacedCommit =
        SpacedCommit{identity, epoch, range, original, corrected, span.matched, core->spacingClock()};
    core->rememberTypingEdit(original, corrected, range, span.usage ? "어법 교정" : "자동 교정", client,
                             true);
  };
  if (span.now)
    tryOnce();
  else
    later(attempt == 0 ? 0 : 0.04, tryOnce);
}

void InputCore::rememberSpacing(const std::u16string& original,
                                const std::u16string& corrected,
                                const Client& client) {
  std::int64_t count = length(corrected);
  std::optional<Range> selection = client->selectedRange();
  if (!selection || !selection->found() || selection->length != 0 || selection->location < count)
    return;
  Range range{selection->location - count, count};
  if (client->text(range) != corrected)
    return;
  spacedCommit = SpacedCommit{
      client->identity(), proofreadingEpoch, range,
      original,           corrected,         original.substr(0, original.empty() ? 0 : original.size() - 1),
      spacingClock()};
  rememberTypingEdit(original, corrected, range, "자동 교정", client, true);
}

void InputCore::lookBack(const std::u16string& old,
                         const std::u16string& replacement,
                         const std::u16string& inserted,
                         const Client& client,
                         std::string_view path,
                         int attempt) {
  std::string app = client->bundleIdentifier();
  if (!Settings::lookback() || privateInput() || excludedApp(app)) {
    engine.forgetLookback();
    return;
  }
  std::u16string before = old + inserted;
  std::u16string after = replacement + inserted;
  auto failed = [this] {
    engine.forgetLookback();
    diagnostics.correction("lookbackFailed");
  };

  if (isKeyTerminal(client)) {
    double age = spacingClock() - terminalCaretTime;
    std::size_t characters = support::characterCount(before);
    if (age >= 0 && age <= 30 && characters >= 1 && characters <= 40 && before != after &&
        support::endsWith(terminalCaretText, before)) {
      retype(before, after, client);
      terminalCaretText = support::lastCharacters(
          terminalCaretText.substr(0, terminalCaretText.size() - before.size()) + after, 40);
      terminalCaretTime = spacingClock();
      ++correctionEpoch;
      endCompletion(false);
      diagnostics.correction("lookback");
      diagnostics.correction("lookbackRetyped");
      return;
    }
    return failed();
  }

  std::int64_t count = length(before);
  std::optional<Range> selection = client->selectedRange();
  if (selection && selection->length == 0 && selection->location >= count &&
      client->text(Range{selection->location - count, count}) == before) {
    std::int64_t start = selection->location - count;
    client->insert(after, Range{start, count});
    ++correctionEpoch;
    endCompletion(false);
    diagnostics.correction("lookback");
    Range range{start, length(after)};
    rememberTypingEdit(before, after, range, "앞 단어 보정", client, true);
    std::optional<Range> now = client->selectedRange();
    if (now && now->length == 0 && now->location == range.end())
      lookedBack =
          SpacedCommit{client->identity(), proofreadingEpoch, range, before, after, old, spacingClock()};
    return;
  }
  if (path != "space" || attempt > 2)
    return failed();

  // The host may show the commit a moment later: try again shortly.
  std::uint64_t epoch = proofreadingEpoch;
  ClientIdentity identity = client->identity();
  std::weak_ptr<InputCore> weak = weak_from_this();
  later(0.04, [weak, epoch, identity, old, replacement, inserted, client, attempt] {
    std::shared_ptr<InputCore> core = weak.lock();
    if (!core)
      return;
    if (core->proofreadingEpoch != epoch || client->identity() != identity || core->hasMarked ||
        core->engine.isComposing()) {
      core->engine.forgetLookback();
      core->diagnostics.correction("lookbackFailed");
      return;
    }
    core->lookBack(old, replacement, inserted, client, "space", attempt + 1);
  });
}

void InputCore::retype(const std::u16string& old, const std::u16string& replacement, const Client& client) {
  std::vector<std::size_t> oldBounds = platform::characters::boundaries(old);
  std::vector<std::size_t> newBounds = platform::characters::boundaries(replacement);
  std::size_t same = 0;
  while (same + 1 < oldBounds.size() && same + 1 < newBounds.size() &&
         old.substr(oldBounds[same], oldBounds[same + 1] - oldBounds[same]) ==
             replacement.substr(newBounds[same], newBounds[same + 1] - newBounds[same]))
    ++same;
  std::u16string text(oldBounds.size() - 1 - same, u'\x7F');
  text += replacement.substr(newBounds[same]);
  if (!text.empty())
    client->insert(text, std::nullopt);
}

void InputCore::failReconversion(const Client& client) {
  engine.forgetReconversion();
  diagnostics.correction("reconvertFailed");
  notice("직전 단어를 찾지 못해 바꾸지 않았습니다", client);
}

std::optional<std::u16string> InputCore::followingText(std::int64_t location, const Client& client) {
  std::optional<std::u16string> one = client->text(Range{location, 1});
  if (!one)
    return std::nullopt;
  for (std::int64_t count : {64, 32, 16, 8, 4, 2})
    if (std::optional<std::u16string> text = client->text(Range{location, count}))
      return text;
  return one;
}

}  // namespace gareum::app
