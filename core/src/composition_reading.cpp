// The reading of the word in progress: lists, detector, baseline, caret word, shortcuts and choice.
#include <algorithm>
#include <utility>

#include "composition.h"
#include "composition_text.h"
#include "hangul.h"
#include "prefs.h"
#include "unicode.h"

namespace gareum::composition {

namespace {

using detector::Confidence;
using detector::Decision;
using detector::Hint;
using namespace text;

// Works out whether the word being typed reads as typed or as Korean, and caches the answer until
// something it rests on changes. current() is the way in: it compares the versions of preferences,
// lists and replacements, and calls compute() when nothing is cached. compute() takes a first
// Decision from the lists, a kept word with an ending, or the detector, then lets baseline, caret
// word, replacement and the user's choice alter it in that order. An automatic reading also leaves
// last_reading_ for the next key, so automatic_korean_replayed() has to repeat the keys and put
// the state back.
constexpr std::string_view kKept = "안 바꿀 단어";
constexpr std::string_view kConverted = "항상 바꿀 단어";
constexpr std::string_view kKeptWithEnding = "안 바꿀 단어 + 조사·어미";
constexpr std::string_view kStrict = "보호 강화 · 원문 유지";
constexpr std::string_view kCaretWord = "이어 쓰는 한국어 단어";
constexpr std::string_view kShortcut = "텍스트 대치 단축어";
constexpr std::string_view kChosen = "직접 선택";

// The marks a keep-list word may carry after its ending.
constexpr std::string_view kTailMarks = ".,!?;:)]}\"'";
// Counts the keys of raw_ alone; those of the tail at the caret come on top.
constexpr std::size_t kMaxCaretWordKeys = 16;
// In log10 units: at 4.0 the key model finds the joined word ten thousand times likelier as Korean
// keys than as English letters.
constexpr double kCaretWordMargin = 4.0;
// Longer words are replayed only whole.
constexpr std::size_t kMaxReplayKeys = 32;

// Takes `prefix` off the front of both readings; false when either lacks it or no text would remain.
bool strip_prefix(Decision& decision, std::string_view prefix) {
  // Both texts are tested before either is cut, so a false result leaves the decision whole. With
  // the prefix "3", the pair "3개" / "3ro" becomes "개" / "ro".
  if (!decision.text.starts_with(prefix) || !decision.alternative.starts_with(prefix) ||
      decision.text.size() == prefix.size())
    return false;
  decision.text.erase(0, prefix.size());
  decision.alternative.erase(0, prefix.size());
  return true;
}

}  // namespace

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] const Decision& Composition::current() {
  // The versions are read before the reading is computed. A change that lands during compute()
  // then differs from the stored number, and the next call reads again instead of trusting the old
  // answer.
  std::uint32_t preferences = detector_->preferences()->version();
  std::uint32_t lists = exceptions_->version();
  std::uint32_t replacements = shortcuts_->version();
  if (preferences != preferences_version_ || lists != exceptions_version_ ||
      replacements != shortcuts_version_) {
    forget_readings();
    drop_cache();
    preferences_version_ = preferences;
    exceptions_version_ = lists;
    shortcuts_version_ = replacements;
  }
  if (!cached_) {
    bool skipped_context = false;
    // compute() sets the flag when it left the previous word out because nothing was learned. The
    // repeated call finds the new version, drops this result and starts over with the context.
    cached_ = compute(skipped_context);
    // Something learned meanwhile, on another thread, would have read the key left out: read again.
    if (skipped_context && detector_->preferences()->version() != preferences_version_)
      return current();
  }
  return *cached_;
}

// The Korean form whichever way the word was decided: `text` holds the chosen reading and
// `alternative` the other one.
std::string Composition::korean() {
  const Decision& decision = current();
  return decision.korean ? decision.text : decision.alternative;
}

// The order of the steps is the order of precedence, later ones overruling earlier ones. An
// Explicit verdict from the lists still passes through them all; continue_caret_word() and
// apply_shortcut() look at the confidence themselves and leave it alone.
[[gnu::hot]] Decision Composition::compute(bool& skipped_context) {
  std::string_view context = lookup_context(skipped_context);
  Decision decision;
  switch (exceptions_->lookup(raw_, keys_)) {
    case exceptions::Verdict::keep:
      decision = Decision(raw_, hangul::compose(keys_), false, kKept, Confidence::Explicit);
      break;
    case exceptions::Verdict::convert:
      decision = Decision(hangul::compose(keys_), raw_, true, kConverted, Confidence::Explicit);
      break;
    case exceptions::Verdict::none: {
      std::optional<Decision> kept;
      // Not tried with a number in front of the word: decide() then reads number and word
      // together.
      if (!strict_ && number_before_.empty())
        kept = kept_with_ending(*detector_, *exceptions_, raw_, keys_);
      decision = kept ? std::move(*kept) : decide(context);
      // Only a word left as typed, with a confidence below Personal, is tried as a counter after a
      // number and a space. What the user taught or listed is not reopened.
      if (spaced_number_ && !decision.korean && decision.text == raw_ &&
          decision.confidence < Confidence::Personal && context_decoding_ && !baseline_) {
        if (auto counted = detector_->counter_after_number(raw_, keys_))
          decision = std::move(*counted);
      }
      // Strict mode turns back a Korean reading that rests on Pattern alone; one that is Known or
      // stronger stays Korean.
      if (strict_ && decision.korean && decision.confidence == Confidence::Pattern) {
        std::swap(decision.text, decision.alternative);
        decision.reason = kStrict;
        decision.korean = false;
        decision.confidence = Confidence::Uncertain;
      }
      break;
    }
  }
  apply_baseline(decision);
  continue_caret_word(decision);
  apply_shortcut(decision);
  // The user's choice comes after every automatic rule. The texts change places only when the
  // choice differs from the result so far, but reason and confidence are replaced in both cases.
  if (forced_) {
    if (*forced_ != decision.korean)
      std::swap(decision.text, decision.alternative);
    decision.reason = kChosen;
    decision.korean = *forced_;
    decision.confidence = Confidence::Explicit;
  }
  // Done last, because the earlier steps compare the decision's texts with raw_ and with freshly
  // composed text. Both readings are converted, so a later switch to the alternative gives the
  // same form.
  if (ms_clusters_) {
    decision.text = hangul::ms_clusters(decision.text);
    decision.alternative = hangul::ms_clusters(decision.alternative);
  }
  // decide_on() hands this to the detector as its own last reading. A forced result is the user's
  // and not the detector's, so it is not recorded.
  if (!forced_)
    last_reading_ = decision.korean;
  return decision;
}

// The previous word's key as the look-ups take it. With nothing learned none reads it: it is not worked
// out then, and `skipped` tells.
[[gnu::hot]] std::string_view Composition::lookup_context(bool& skipped) {
  // An empty result here leaves `skipped` false: with no previous word there is nothing a later
  // preference could have read.
  if (context_.empty())
    return {};
  if (detector_->preferences()->count() == 0) {
    skipped = true;
    return {};
  }
  return step_context();
}

// The previous word's key, unless it is this very word in the reading the user turned away from.
std::string_view Composition::step_context() {
  // Take gksrmf, which composes to 한글. If one entry says Korean after the context gksrmf and
  // another says English after 한글, each was learned after the word's own other reading and the two
  // contradict each other. The context is then dropped, so that neither entry decides through it.
  const std::string& context = context_.value();
  if (!context_decoding_ || context.empty())
    return context;
  // A word without a storable form has no entry: the look-up tells both.
  const prefs::WordPreferences& preferences = *detector_->preferences();
  prefs::Lookup entry = preferences.try_get(raw_, keys_, context);
  if (!entry.found || !entry.from_context)
    return context;
  auto word = prefs::normalize(raw_, keys_);
  if (!word)
    return context;
  std::string typed = prefs::context_key(word->raw);
  std::string composed = prefs::context_key(hangul::compose(word->keys));
  // With an empty key, or one key for both readings, it cannot be told which reading the context
  // stands for.
  if (typed.empty() || composed.empty() || typed == composed)
    return context;
  // The entry's language is the reading the user wanted, so the refused one is the other: the
  // typed form for a Korean entry, the composed form for an English one.
  const std::string& refused = entry.korean ? typed : composed;
  const std::string& chosen = entry.korean ? composed : typed;
  if (context != refused)
    return context;
  // The second look-up goes the other way round. Only an entry that itself depends on the context
  // and answers the opposite language makes the context unusable.
  prefs::Lookup other = preferences.try_get(raw_, keys_, chosen);
  if (other.found && other.from_context && other.korean != entry.korean)
    return {};
  return context;
}

[[gnu::hot]] Decision Composition::decide_on(std::string_view raw,
                                             std::string_view keys,
                                             std::string_view context) {
  // The language of the previous word counts first; the one found at the caret stands in only when
  // there is none.
  Hint hint = detector::hint_of(previous_language_ ? previous_language_ : caret_language_);
  if (context_decoding_ && !strict_ && !baseline_) {
    detector::LineRecord line{line_.after_text, line_.after_edit, line_.after_symbol,
                              detector::hint_of(line_.language), search_field_};
    // Under a forced choice last_reading_ may date from before the choice, so the detector is told
    // nothing.
    Hint last = forced_ ? Hint::none : detector::hint_of(last_reading_);
    return detector_->decide_streaming(raw, keys, context, hint, line, last);
  }
  return detector_->decide_with(raw, keys, context, hint);
}

[[gnu::hot]] Decision Composition::decide(std::string_view context) {
  if (number_before_.empty())
    return decide_on(raw_, keys_, context);
  // The number goes in front of both raw and keys, so their positions still match. For "3" and
  // "ro" the detector sees "3ro"; if it answers "3개", strip_prefix() leaves "개". If the number did
  // not survive in both readings, the word is decided alone.
  Decision decision = decide_on(number_before_ + raw_, number_before_ + keys_, context);
  if (strip_prefix(decision, number_before_))
    return decision;
  return decide_on(raw_, keys_, context);
}

[[gnu::hot]] void Composition::apply_baseline(Decision& decision) {
  if (!baseline_ || strict_)
    return;
  if (number_before_.empty()) {
    decision = detector_->apply_baseline(raw_, keys_, std::move(decision), *baseline_);
    return;
  }
  // The number is put back on a copy, as the detector must see the same text in raw, keys and
  // decision. If it cannot be taken off again, the decision from before the baseline stands.
  Decision prefixed = decision;
  prefixed.text.insert(0, number_before_);
  prefixed.alternative.insert(0, number_before_);
  prefixed = detector_->apply_baseline(number_before_ + raw_, number_before_ + keys_, std::move(prefixed),
                                       *baseline_);
  if (strip_prefix(prefixed, number_before_))
    decision = std::move(prefixed);
}

// Letters typed right after Hangul at the caret that finish a known Korean word.
[[gnu::hot]] void Composition::continue_caret_word(Decision& decision) {
  if (!context_decoding_ || strict_ || baseline_ || !number_before_.empty() || caret_tail_.empty())
    return;
  // Plain lowercase letters only, identical in raw and keys: a capital, digit or mark ends the
  // attempt.
  if (raw_ != keys_ || raw_.empty() || raw_.size() > kMaxCaretWordKeys ||
      !std::all_of(raw_.begin(), raw_.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return;
  if (decision.korean || decision.confidence > Confidence::Known || decision.text != raw_)
    return;
  // The tail is turned back into its keys and composed anew with the typed ones. After 한, the
  // letters rmf give gksrmf, then 한글, and 글 is what remains to insert.
  std::string keys = hangul::to_keys(caret_tail_) + keys_;
  std::string whole = hangul::compose(keys);
  // A new key can pull a final consonant out of the last syllable: 한 and k give gksk, which is 하나.
  // The text at the caret would have to change, so the word is left as it is.
  if (!whole.starts_with(caret_tail_))
    return;
  std::string_view rest = std::string_view(whole).substr(caret_tail_.size());
  if (!all_syllables(rest))
    return;
  const detector::Shared& lexicon = detector_->shared();
  if (!lexicon.korean.contains(whole) && !lexicon.morphology.contains(whole) &&
      !lexicon.korean_words.contains(whole))
    return;
  // Being listed is not enough: the whole word, its end included, must also look Korean to the key
  // model. No margin, as for more than 64 keys, counts as a refusal.
  std::optional<double> margin = detector_->key_model().margin(keys, true);
  if (!margin || *margin < kCaretWordMargin)
    return;
  decision = Decision(std::string(rest), raw_, true, kCaretWord, Confidence::Pattern);
}

// A word typed as a registered text replacement takes the reading it was registered in.
[[gnu::hot]] void Composition::apply_shortcut(Decision& decision) {
  // Gives way to a forced choice and to Explicit decisions, but not to Personal ones. In strict
  // mode a Korean registration is ignored, while an English one still applies because it keeps the
  // typed text.
  std::optional<bool> reading = shortcuts_->reading(raw_, keys_);
  if (!reading || forced_ || (strict_ && *reading) || decision.confidence == Confidence::Explicit ||
      decision.korean == *reading)
    return;
  const detector::Shared& lexicon = detector_->shared();
  std::string_view raw = exceptions::trim_edges(raw_);
  if (*reading) {
    // A word that is itself English or a developer term stays as typed, even if it is also
    // registered as a Korean shortcut.
    if (lexicon.known_english(raw) || lexicon.developer.contains(unicode::fold_key(raw)))
      return;
    decision = Decision(hangul::compose(keys_), raw_, true, kShortcut, Confidence::Known);
    return;
  }
  std::string composed = hangul::compose(exceptions::trim_edges(keys_));
  // The mirror case: a listed Korean word stays Korean, even if the same keys are registered as an
  // English shortcut.
  if (has_syllable(composed) &&
      (lexicon.korean.contains(composed) || lexicon.morphology.contains(composed) ||
       lexicon.korean_words.contains(composed) || lexicon.context_korean.contains(composed)))
    return;
  if (composed == "양")
    return;
  decision = Decision(raw_, hangul::compose(keys_), false, kShortcut, Confidence::Known);
}

// Splits a word into kept head, Korean ending and closing marks, and converts only the ending. In
// "gitdms," the comma is set aside; if the list keeps git, dms is looked up as 은 and the result is
// "git은,". The decision counts as Korean although the head stays in Latin letters, with the raw
// text as its alternative.
std::optional<Decision> Composition::kept_with_ending(const detector::Detector& detector,
                                                      const exceptions::Exceptions& exceptions,
                                                      std::string_view raw,
                                                      std::string_view keys) {
  // A kept head takes two units and its ending one at least.
  if (raw != keys || raw.size() < 3)
    return std::nullopt;
  std::size_t end = raw.size();
  while (end > 0 && kTailMarks.find(raw[end - 1]) != std::string_view::npos)
    --end;
  std::string_view body = raw.substr(0, end), tail = raw.substr(end);
  std::optional<std::size_t> length = exceptions.keep_head(body);
  if (!length)
    return std::nullopt;
  std::string_view head = body.substr(0, *length);
  // A head that is also a listed Korean word is ambiguous, so the whole word goes on to the
  // detector.
  if (detector.listed_korean(head))
    return std::nullopt;
  std::optional<std::string> ending = detector.ending_for(body.substr(*length));
  if (!ending)
    return std::nullopt;
  std::string text(head);
  text += *ending;
  text += tail;
  return Decision(std::move(text), std::string(raw), true, kKeptWithEnding, Confidence::Known);
}

// What the word would read without the user's choice. The detector takes its previous reading into
// account, so the word is typed again from its first key, each prefix feeding last_reading_ to the
// next. Gives false when there are no keys.
bool Composition::automatic_korean_replayed() {
  std::optional<bool> forced = forced_;
  std::optional<Decision> cached = cached_;
  std::optional<bool> last_reading = last_reading_;
  std::vector<std::optional<bool>> history = reading_history_;
  std::string raw = raw_, keys = keys_;

  // Must go first: while forced_ is set, compute() answers with the choice and does not update
  // last_reading_.
  forced_.reset();
  last_reading_.reset();
  bool korean = false;
  auto read_first = [&](std::size_t count) {
    raw_.assign(raw, 0, count);
    keys_.assign(keys, 0, count);
    // Without this current() would return the decision of the prefix before.
    drop_cache();
    korean = current().korean;
  };
  std::size_t count = keys.size();
  if (count <= kMaxReplayKeys) {
    for (std::size_t i = 1; i <= count; ++i)
      read_first(i);
  } else {
    read_first(count);
  }

  // read_first() reads these locals by reference, so it must not run once they are moved back.
  raw_ = std::move(raw);
  keys_ = std::move(keys);
  forced_ = forced;
  cached_ = std::move(cached);
  last_reading_ = last_reading;
  reading_history_ = std::move(history);
  return korean;
}

}  // namespace gareum::composition
