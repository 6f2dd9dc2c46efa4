// Inline composition: writing the word being typed into the document as ordinary text and rewriting it
// in place with every key, with tolerance for hosts that show writes late, detection of hosts that
// append instead of replacing, and finding the word again before the caret.
#include "input/inline_composition.h"

#include <algorithm>

#include "input/input_core.h"
#include "input/input_core_support.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;

namespace {

// Caps both the history and the late texts of a word, and with them the number of comparisons and
// host reads that readsLate can make for one key.
constexpr std::size_t kKeptTexts = 16;

// Drops from the front, so the newest texts survive: with 17 entries the first one goes.
void keepLast(std::vector<std::u16string>& texts) {
  if (texts.size() > kKeptTexts)
    texts.erase(texts.begin(), texts.end() - static_cast<std::ptrdiff_t>(kKeptTexts));
}

// A true result proves that the optional holds a value, so callers may dereference the selection
// after it. A missing, unfound or non-empty selection gives false.
bool isCaret(const std::optional<Range>& selection) {
  return selection && selection->found() && selection->length == 0;
}

// Plain letters and digits with at least one digit: what some late hosts append key by key.
bool asciiWithDigit(std::u16string_view text) {
  bool digit = false;
  for (char16_t unit : text) {
    bool isDigit = unit >= u'0' && unit <= u'9';
    bool isLetter = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
    if (!isDigit && !isLetter)
      return false;
    digit = digit || isDigit;
  }
  // Empty text gives false, as does "ab"; "a1" and "7" give true.
  return digit;
}

}  // namespace

// The checks run from strongest to weakest. A key terminal gets inline composition whatever the
// setting, field or earlier refusal, so that test has to stay first; after it a refusal overrides
// every setting.
GAREUM_KEY_PATH bool InputHostPolicy::inline_(std::string_view setting, bool refused) const {
  const HostLists& lists = hostLists(app);
  if (lists.keyTerminal)
    return true;
  if (refused)
    return false;
  // A field that is not known counts as unknown whatever value it still carries, and unknown
  // fields are turned down below.
  FieldKind kind = fieldKnown ? field : FieldKind(FieldKind::unknown);
  if (kind == FieldKind::unknown || kind == FieldKind::grid || kind == FieldKind::secure)
    return false;
  if (lists.xtermHost && !fieldKnown)
    return false;
  if (setting == "all") {
    // Search and terminal fields pass here before the host lists are consulted, so under "all"
    // they are inline even in a remote or composition host.
    if (kind == FieldKind::search || kind == FieldKind::terminal)
      return true;
    return !lists.remote && !lists.compositionHost;
  }
  if (setting == "search")
    return kind == FieldKind::search;
  // Every other setting string, "off" included, ends here.
  return false;
}

// A refusal is remembered per bundle identifier: once continueInline has seen an application
// append instead of replace, all its fields are turned down here unless it is a key terminal.
GAREUM_KEY_PATH bool InputCore::inlineAllowed(const Client& view) {
  const std::string& app = view->bundleIdentifier();
  return InputHostPolicy{app, field, fieldKnown}.inline_(inlineSetting(), inlineRefused.count(app) > 0);
}

// True means the result has been dealt with, which includes being dropped as out of date. False
// means nothing holds the marked part inline, and the caller has to show it another way, as
// restAfterCommit does with setMarked.
GAREUM_KEY_PATH bool InputCore::applyInline(const KeyResult& result,
                                            const Client& view,
                                            std::optional<std::int64_t> at) {
  if (result.commit.empty() && !result.marked.empty() && promoteMarked(result.marked, view))
    return true;
  const std::uint64_t serial = keySerial, focus = focusEpoch;
  // Holds the key serial and focus epoch by value and compares them with the live members. It is
  // asked again after calls to the client, so a result whose key or focus has been overtaken is
  // not written into the wrong place.
  auto current = [this, serial, focus, view] {
    if (keySerial == serial && focusEpoch == focus && isActive(view))
      return true;
    diagnostics.event("staleInlineWriteDropped", view->bundleIdentifier());
    return false;
  };
  // Returns true although nothing was written, so that the caller does not fall back to marked
  // text with an outdated result.
  if (!current())
    return true;
  return inline_ ? continueInline(result, view, current) : startInline(result, view, at, current);
}

GAREUM_KEY_PATH bool InputCore::startInline(const KeyResult& result,
                                            const Client& view,
                                            std::optional<std::int64_t> at,
                                            const std::function<bool()>& current) {
  const std::string& app = view->bundleIdentifier();
  const ClientIdentity identity = view->identity();
  // The record is taken out at once, so it serves a single start, even one that returns false
  // further down.
  std::optional<CommittedCaret> taken = std::exchange(committedCaret, std::nullopt);
  // The last word's end is relied on for the same client, for the same or the next key, and for at
  // most 1.0 on the spacing clock. With keySerial 8, a record from key 7 or 8 passes and one from
  // key 6 does not. The signed cast keeps the subtraction from wrapping at serial 0.
  const bool usable = taken && taken->client == identity &&
                      taken->key >= static_cast<std::int64_t>(keySerial) - 1 &&
                      spacingClock() - taken->time <= 1.0;

  // After an edit the host made itself, a new word waits until the document is seen to reflect it.
  // The first proof is the committed text standing right before the caret, with the expected text
  // after it where that was recorded.
  if (nativeEditPending && !result.marked.empty()) {
    bool understood = false;
    if (nativeCommit && nativeCommit->client == identity) {
      std::optional<Range> selection = view->selectedRange();
      const Range& range = nativeCommit->range;
      understood =
          isCaret(selection) && selection->location == range.end() &&
          view->text(range) == nativeCommit->text &&
          (!nativeFollowing || view->text(Range{range.end(), length(*nativeFollowing)}) == *nativeFollowing);
    }
    // In a search field a changed selection is proof enough. For Backspace, a caret recorded at 5
    // must now be before 5, while a selection of 3 units recorded at 3 must have collapsed to a
    // caret at 3. For other keys any difference counts.
    if (!understood && field == FieldKind::search && nativeEditSelection &&
        nativeEditSelection->client == identity) {
      std::optional<Range> selection = view->selectedRange();
      const Range recorded = nativeEditSelection->range;
      if (selection && selection->found()) {
        if (nativeEditSelection->kind == KeyKind::backspace)
          understood =
              selection->length == 0 && ((recorded.length == 0 && selection->location < recorded.location) ||
                                         (recorded.length > 0 && selection->location == recorded.location));
        else
          understood = *selection != recorded;
        if (understood)
          diagnostics.event("nativeEditReported", app);
      }
    }
    // The pending flag stays set, so the next start with marked text checks again.
    if (!understood)
      return false;
    // The flag and its three records are cleared together; a leftover record would be compared
    // with a later, unrelated edit.
    nativeEditPending = false;
    nativeCommit.reset();
    nativeFollowing.reset();
    nativeEditSelection.reset();
  }

  // An inline word is not started while marked text is still open, and a result with nothing
  // marked has no word to start.
  if (!inlineAllowed(view) || hasMarked || result.marked.empty())
    return false;
  const bool terminalMode = isKeyTerminal(view);

  std::optional<Range> selection = view->selectedRange();
  std::optional<std::int64_t> caret;
  // A given location wins over the host's selection, because right after a commit a late host may
  // still report the caret from before it.
  if (at) {
    caret = *at;
    selection = Range{*at, 0};
  } else if (selection && selection->found()) {
    caret = selection->location;
    bool caretLike = selection->length == 0 || (usable && selection == taken->word.initialSelection);
    // A one-unit word committed at 10 leaves the caret at 11. If the host still reports 10, which
    // is in the stale set, 11 is used instead. Hosts known to report promptly are taken at their
    // word.
    if (usable && !promptReaders.count(app) && caretLike && taken->stale.count(selection->location)) {
      caret = taken->caret;
      selection = Range{taken->caret, 0};
    }
  } else if (!terminalMode) {
    // Without a location the word could not be found again for rewriting. A key terminal needs
    // none, since its word is retyped rather than replaced by range.
    return false;
  } else {
    selection.reset();
  }

  const std::u16string commit = utf16(result.commit);
  const std::u16string marked = utf16(result.marked);
  if (!current())
    return true;
  if (!commit.empty())
    view->insert(commit, std::nullopt);

  std::optional<std::int64_t> start;
  if (!terminalMode && caret) {
    // The computed start holds unless the host already reports a move. With the caret at 4 and a
    // commit of 2 units the start is 6; a host still reporting 4 leaves it at 6, one reporting 7
    // makes it 7.
    start = *caret + length(commit);
    if (!commit.empty())
      if (std::optional<Range> now = view->selectedRange(); now && now->found() && now->location != *caret)
        start = now->location;
  }

  // The text after the word is kept so that readsLate can recognise a document that does not show
  // the word yet. The previous word's copy is preferred, as a fresh read from a late host may
  // still contain old text.
  std::optional<std::u16string> following;
  if (usable && taken->word.following)
    following = taken->word.following;
  else if (!terminalMode && selection)
    following = followingText(commit.empty() ? selection->end() : start.value_or(selection->end()), view);

  // Collects what a late host may still show at the start of this word, beginning with the
  // selected text that the write is about to replace.
  std::vector<std::u16string> lateText;
  if (!terminalMode && selection && selection->length > 0)
    if (std::optional<std::u16string> replaced = followingText(*caret, view))
      lateText.push_back(*replaced);
  if (usable && start && taken->word.range && taken->word.range->location <= *start) {
    const Inline& word = taken->word;
    // Texts of the previous word are cut to begin where the new one begins. With the old word at
    // 10 and the new start at 12, "abc" leaves "c"; texts shorter than the skip are left out.
    const auto skip = static_cast<std::size_t>(*start - word.range->location);
    auto add = [&](const std::u16string& text) {
      if (text.size() >= skip)
        lateText.push_back(text.substr(skip));
    };
    for (const std::u16string& text : word.lateText)
      add(text);
    std::vector<std::u16string> texts = word.history;
    texts.push_back(word.text);
    for (const std::u16string& text : texts)
      add(text + word.following.value_or(u""));
  }
  keepLast(lateText);

  if (!current())
    return true;
  view->insert(marked, std::nullopt);

  // The first conclusive write sorts the host: a caret still at the start marks it late, a caret
  // at the end of the new text marks it prompt. Any other position leaves it undecided for the
  // next word.
  if (!terminalMode && start && !lateReaders.count(app) && !promptReaders.count(app)) {
    std::optional<Range> now = view->selectedRange();
    if (isCaret(now) && now->location == *start) {
      lateReaders.insert(app);
      diagnostics.event("lateReader", app);
    } else if (isCaret(now) && now->location == *start + length(marked)) {
      promptReaders.insert(app);
    }
  }

  if (!current())
    return true;
  // Stale positions are those a late host may still report without the user having moved. The true
  // end of the word must not be among them, hence the erase: a one-unit word at 10 makes 10 stale
  // and 11 valid.
  std::set<std::int64_t> stale = usable ? taken->stale : std::set<std::int64_t>();
  if (!terminalMode && start) {
    stale.insert(*start);
    if (selection && selection->location != *start)
      stale.insert(selection->location);
    stale.erase(*start + length(marked));
  }
  std::optional<Range> range;
  if (!terminalMode && start)
    range = Range{*start, length(marked)};
  std::optional<Range> initialSelection;
  if (selection && selection->length > 0)
    initialSelection = selection;
  // The history begins with an empty text for the moment before the word existed. The previous
  // text is left unset, so the test for appending hosts waits until the word has been rewritten
  // once.
  inline_ = Inline{range, marked, std::nullopt, stale, following, {u""}, lateText, initialSelection};
  return true;
}

bool InputCore::continueInline(const KeyResult& result,
                               const Client& view,
                               const std::function<bool()>& current) {
  const std::string& app = view->bundleIdentifier();
  const std::u16string commit = utf16(result.commit);
  const std::u16string marked = utf16(result.marked);
  // Starts the next word from the same result. The commit is cleared first so that it is not
  // inserted twice, and marked text takes over if inline composition declines.
  auto restAfterCommit = [&](std::optional<std::int64_t> at) {
    if (marked.empty())
      return;
    KeyResult rest = result;
    rest.commit.clear();
    if (!applyInline(rest, view, at)) {
      view->setMarked(marked, result.uncertain);
      hasMarked = true;
    }
  };

  if (isKeyTerminal(view)) {
    // Copied because inline_ is replaced or reset below while the old text is still needed for
    // retyping.
    std::u16string old = inline_->text;
    if (!current())
      return true;
    if (commit.empty()) {
      retype(old, marked, view);
      if (marked.empty())
        inline_.reset();
      else
        inline_ = Inline{std::nullopt, marked, old, {}, std::nullopt, {}, {}, std::nullopt};
      return true;
    }
    retype(old, commit, view);
    // Must come before restAfterCommit: with inline_ still set, applyInline would continue the
    // finished word instead of starting a new one.
    inline_.reset();
    restAfterCommit(std::nullopt);
    return true;
  }

  if (!inline_->range) {
    inline_.reset();
    return false;
  }
  Range range = *inline_->range;
  std::optional<std::u16string> now = view->text(range);
  std::optional<Range> selection = view->selectedRange();
  if (!current())
    return true;
  // A stale position does not count as a move, except in a prompt host, where every reported
  // position is current.
  const bool moved = isCaret(selection) && selection->location != range.end() &&
                     (promptReaders.count(app) || !inline_->stale.count(selection->location));
  auto lose = [&](const char* reason) {
    dropWord(view, reason);
    orphaned = true;
    return true;
  };

  // The host returned no text for the range. If the caret has moved, the word is looked for before
  // it; failing that, the old range is kept only when even the single unit before the caret cannot
  // be read, which shows that the host gives no text there at all.
  if (!now) {
    if (moved) {
      if (std::optional<Range> found = anchored(*inline_, selection, view)) {
        diagnostics.event("inlineReanchored", app);
        range = *found;
      } else if (!(selection->location > 0 && !view->text(Range{selection->location - 1, 1}))) {
        return lose("inlineLost");
      }
    }
  } else if (*now == inline_->text) {
    if (moved)
      return lose("inlineLeft");
  } else {
    const Inline& composition = *inline_;
    // An appending host shows both versions side by side: after "ㅎ" was to become "하", the
    // document reads "ㅎ하". The application is then refused and false sends this result to marked
    // text.
    if (composition.before) {
      const std::u16string& before = *composition.before;
      if (view->text(Range{range.location, length(before)}) == before &&
          view->text(Range{range.location, length(before) + length(composition.text)}) ==
              before + composition.text) {
        log("inline: the app does not replace text; compositions for it from now on");
        inlineRefused.insert(app);
        diagnostics.correction("inlineRefused");
        inline_.reset();
        return false;
      }
    }
    // Unexpected text is tolerated when it fits an earlier state of the document. Otherwise the
    // word must stand right before the caret, or it is given up instead of overwriting something
    // else.
    if (!readsLate(composition, range, view)) {
      std::optional<Range> found = anchored(composition, selection, view);
      if (!found)
        return lose("inlineChanged");
      diagnostics.event("inlineReanchored", app);
      range = *found;
    }
  }

  Inline word = *inline_;
  const std::u16string old = word.text;
  // The old end goes stale with this rewrite, since a late host may report it after the word has
  // changed length.
  word.stale.insert(range.end());
  std::vector<std::u16string> history = word.history;
  history.push_back(old);
  keepLast(history);
  // Captures word and history by reference, so stale positions and texts added further down are
  // part of the record it builds.
  auto finished = [&](std::int64_t size, const std::u16string& text) {
    return Inline{Range{range.location, size}, text, old, word.stale, word.following, history, word.lateText,
                  word.initialSelection};
  };

  if (!commit.empty()) {
    if (!replaceInline(range, old, commit, view, current))
      return true;
    inline_.reset();
    word.stale.erase(range.location + length(commit));
    finishedWord = finished(length(commit), commit);
    std::int64_t end = range.location + length(commit);
    // Leaves the commit's end and the finished word for startInline, which may run at once through
    // restAfterCommit; it therefore has to be set before that call.
    committedCaret =
        CommittedCaret{view->identity(), end,           word.stale, static_cast<std::int64_t>(keySerial),
                       *finishedWord,    spacingClock()};
    restAfterCommit(end);
    return true;
  }

  std::optional<Range> caret = view->selectedRange();
  if (backspaceKey && lateReaders.count(app) && !old.empty() && isCaret(caret) &&
      (caret->location == range.end() || word.stale.count(caret->location))) {
    // The host's own Backspace takes the last character off afterwards.
    std::u16string candidate = marked + lastCharacters(old, 1);
    // With "한" turning into "하", "하한" is written and the host's Backspace leaves "하". When "ㅎ" is
    // erased entirely the candidate equals the old text, so no write is needed.
    if (candidate != old) {
      if (!replaceInline(range, old, candidate, view, current))
        return true;
      // The end of the candidate is valid only until the host's Backspace arrives, so it is stale
      // from the start.
      word.stale.insert(range.location + length(candidate));
      history.push_back(candidate);
      keepLast(history);
    }
    appBackspace = true;
    diagnostics.event("appBackspace", app);
  } else if (!replaceInline(range, old, marked, view, current)) {
    return true;
  }
  word.stale.erase(range.location + length(marked));
  // An erased word leaves a record too, so that the next key can start at the same place even if
  // the host still reports an older caret.
  if (marked.empty()) {
    Inline erased = finished(0, u"");
    committedCaret =
        CommittedCaret{view->identity(), range.location, word.stale, static_cast<std::int64_t>(keySerial),
                       erased,           spacingClock()};
    inline_.reset();
  } else {
    inline_ = finished(length(marked), marked);
  }
  return true;
}

// False means the key or focus was overtaken, possibly after the write itself, and the caller must
// then leave the composition state alone.
bool InputCore::replaceInline(Range range,
                              const std::u16string& old,
                              const std::u16string& replacement,
                              const Client& view,
                              const std::function<bool()>& valid) {
  if (old == replacement)
    return valid();
  std::optional<Range> selection = view->selectedRange();
  const bool atEnd = selection && selection->found() && selection->location == range.end();
  if (!valid())
    return false;
  const bool lateDigits =
      lateReaders.count(view->bundleIdentifier()) && !old.empty() && asciiWithDigit(replacement);
  // Text that merely grows is inserted at the caret without a range: "a" becoming "a1" sends just
  // "1". For late hosts this also covers ASCII text with a digit when the caret is not reported at
  // the end.
  if ((lateDigits || atEnd) && replacement.starts_with(old)) {
    view->insert(replacement.substr(old.size()), std::nullopt);
    return valid();
  }
  // A selection starting at the word's end is replaced along with it: a word at 5 of length 2 and
  // a selection at 7 of length 3 give a range at 5 of length 5.
  view->insert(replacement, Range{range.location, range.length + (atEnd ? selection->length : 0)});
  return valid();
}

// Decides whether a mismatch is mere delay. The selection is judged first: a new non-empty one
// means no, a stale position means yes, and a position elsewhere than the end means no. The texts
// decide only what remains.
bool InputCore::readsLate(const Inline& composition, Range range, const Client& view) {
  std::optional<Range> selection = view->selectedRange();
  if (selection && selection->length > 0 && selection != composition.initialSelection)
    return false;
  if (selection && composition.stale.count(selection->location))
    return true;
  if (selection && selection->found() && selection->location != range.end())
    return false;

  std::optional<std::u16string> shown = view->text(range);
  std::vector<std::u16string> candidates = composition.lateText;
  for (const std::u16string& text : composition.history)
    candidates.push_back(text + composition.following.value_or(u""));
  // Compares as many units as the range covers. For a range of 2, the earlier text "a" followed by
  // "xyz" would show as "ax".
  for (const std::u16string& candidate : candidates)
    if (length(candidate) >= range.length && shown == candidate.substr(0, range.length))
      return true;
  for (const std::u16string& text : composition.history)
    if (!text.empty() && view->text(Range{range.location, length(text)}) == text)
      return true;
  // An empty following text would match anywhere.
  if (composition.following && !composition.following->empty())
    return view->text(Range{range.location, length(*composition.following)}) == *composition.following;
  return false;
}

// Looks for the exact text ending at the caret: a 2-unit word with the caret at 9 is read from 7.
// The length check keeps the start from going below 0.
std::optional<Range> InputCore::anchored(const Inline& composition,
                                         std::optional<Range> selection,
                                         const Client& view) {
  const std::int64_t count = length(composition.text);
  if (!isCaret(selection) || count == 0 || count > selection->location)
    return std::nullopt;
  Range range{selection->location - count, count};
  if (view->text(range) != composition.text)
    return std::nullopt;
  return range;
}

}  // namespace gareum::app
