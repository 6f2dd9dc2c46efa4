// Commit-time reconsideration: anchors of a look-back and the rewrite of earlier words.
#include <array>

#include "detector.h"
#include "detector_internal.h"
#include "hangul.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

// Decides whether a word that was already judged should be rewritten once more of its line is
// known. The anchor tests tell whether a word is strongly enough Korean to support such a rewrite,
// and english_collision tells whether its letters also spell an English word. reconsider_korean
// and reconsider_english then return the replacement text, or nullopt to leave the word alone.
// Both start with cheap refusals, go on to the word lists, and end with a fresh decision from the
// detector, which must agree. The methods are const and keep no state between calls, so a caller
// can ask in any order.
constexpr std::string_view kContextSyllables = "앞 단어 문맥 · 한국어 음절";

// Next words that send an earlier word back to English.
constexpr std::string_view kAfterTo[] = {"be", "do", "get", "use", "have", "make", "work", "sleep"};
// "go" and "en" are matched against their lists alone, with no fallback to the general
// English-word test, so a next word missing here leaves them unchanged.
constexpr std::string_view kAfterGo[] = {"on", "to", "out", "back", "home", "ahead"};
constexpr std::string_view kAfterEn[] = {"dash", "bloc", "route", "masse", "vogue", "space", "passant"};
// Entries must be lower case and carry no closing punctuation, because the next word is stripped
// and lowercased before the lookup. One- and two-letter words and forms with an inner apostrophe
// can match only through this list: the general test wants more than two characters, all of them a
// to z.
constexpr std::string_view kAfterSo[] = {
    "i",         "a",         "we",        "im",        "he",        "it",       "if",        "is",
    "do",        "as",        "in",        "to",        "no",        "an",       "my",        "be",
    "on",        "at",        "me",        "us",        "am",        "ok",       "far",       "you",
    "she",       "the",       "why",       "how",       "are",       "was",      "did",       "can",
    "let",       "now",       "any",       "for",       "not",       "yes",      "our",       "all",
    "his",       "her",       "its",       "him",       "who",       "has",      "had",       "may",
    "i'm",       "bad",       "sad",       "too",       "good",      "much",     "many",      "that",
    "they",      "this",      "what",      "when",      "were",      "does",     "will",      "lets",
    "just",      "then",      "your",      "here",      "long",      "have",     "with",      "from",
    "only",      "also",      "even",      "each",      "some",      "both",     "most",      "them",
    "once",      "been",      "must",      "dont",      "cant",      "it's",     "yeah",      "okay",
    "sure",      "true",      "glad",      "cool",      "nice",      "well",     "very",      "these",
    "those",     "there",     "could",     "would",     "sorry",     "maybe",    "after",     "again",
    "every",     "their",     "which",     "where",     "while",     "since",    "until",     "might",
    "shall",     "don't",     "can't",     "won't",     "isn't",     "thats",    "let's",     "happy",
    "tired",     "great",     "often",     "today",     "thank",     "quite",    "should",    "please",
    "better",    "anyway",    "before",    "unless",    "though",    "didn't",   "that's",    "thanks",
    "really",    "pretty",    "clearly",   "instead",   "whether",   "because",  "doesn't",   "usually",
    "finally",   "overall",   "tonight",   "actually",  "although",  "tomorrow", "basically", "obviously",
    "typically", "currently", "generally", "yesterday", "apparently"};

// Trailing punctuation removed from the next word.
bool trailing_mark(char c) {
  return std::string_view(".,!?;:)]}\"'").find(c) != std::string_view::npos;
}

// The array sizes come from the initialisers, so adding or dropping a word stops the build until
// the count here is changed as well.
static_assert(std::size(kAfterTo) == 8);
static_assert(std::size(kAfterGo) == 6);
static_assert(std::size(kAfterEn) == 7);
static_assert(std::size(kAfterSo) == 157);

}  // namespace

// Needs two independent models to agree: the scorer may be slightly against Korean (down to -0.6),
// but the key model must be clearly for it (6.0 or more). A word for which the key model has no
// margin is no anchor.
bool Detector::streaming_korean_anchor(std::string_view raw, std::string_view keys) const {
  std::string_view r = trim_edges(raw), k = trim_edges(keys);
  if (r != k || !syllables(k))
    return false;
  // Written as a negated >= so that a NaN margin is refused too.
  if (!(scorer_.score(r, k, lean(Hint::none)).margin >= -0.6))
    return false;
  std::optional<double> m = key_model().margin(k, true);
  return m && *m >= 6.0;
}

bool Detector::agreed_korean_anchor(std::string_view raw, std::string_view keys) const {
  std::string_view r = trim_edges(raw), k = trim_edges(keys);
  if (r != k || has_real_capital(k))
    return false;
  auto h = syllables(k);
  // One syllable is too little evidence here; each Hangul syllable takes one UTF-16 unit, so the
  // length counts syllables.
  if (!h || unicode::utf16_length(*h) < 2)
    return false;
  return statistics_agree(k);
}

bool Detector::english_collision(std::string_view text) const {
  std::string_view core = trim_edges(text);
  // The large list is asked in lower case, so "Home" collides just as "home" does.
  return shared_->is_english(core) || shared_->english_words.contains(unicode::lower_str(core));
}

std::optional<std::string> Detector::reconsider_korean(std::string_view raw,
                                                       std::string_view keys,
                                                       std::string_view context) const {
  const Shared& s = *shared_;
  std::string_view core = trim_edges(raw);
  // Only a word of plain letters between its edges qualifies; a digit or an inner mark ends the
  // attempt.
  if (raw != keys || core.empty() || !all_of(core, ascii_letter))
    return std::nullopt;
  // whole keeps the punctuation around the word and is what gets returned, while h is the bare
  // reading used for the lookups.
  std::string whole = composed(keys);
  std::string h(trim_edges(whole));
  std::string lower = unicode::lower_str(core);
  if (has_real_capital(core) || developer(s, core))
    return std::nullopt;
  // Two readings are let through although their keys are technical English. On the standard
  // two-set layout "dns" composes to 운, so it passes this test and still has to pass the ones
  // below.
  if (s.technical_english.contains(lower) && h != "운" && h != "휴")
    return std::nullopt;
  if (!all_syllables(std::string_view(h)) || lower == "go")
    return std::nullopt;
  if (s.is_english(core) && !s.context_korean.contains(h) && h != "양")
    return std::nullopt;
  // A listed Korean word needs no statistics. This must stay below the refusals above, or a listed
  // reading would override them.
  if (listed_korean_word(s, h))
    return whole;

  // Letters that also form a word of the large English list need extra proof. Passing this block
  // does not accept the word; the general check below still applies.
  if (unicode::utf16_length(h) >= 2 && s.english_words.contains(lower)) {
    Decision d = decide_default(raw, keys, Hint::korean, false);
    Decision r = refine_commit(raw, keys, context, Hint::korean, d);
    double m = korean_margin(raw, keys);
    std::optional<double> v = key_model().margin(core, true);
    bool final_test = false;
    if (m >= -0.6 && v) {
      if (!r.korean)
        return std::nullopt;
      // The reason text is compared with the one refine_commit writes, so the constant here and
      // its twin in the refinement rules must stay identical.
      final_test = *v >= 3.0 || r.reason == kContextSyllables;
    } else {
      final_test = r.korean && r.reason == kContextSyllables;
    }
    if (!final_test)
      return std::nullopt;
  }

  Decision d2 = decide_with(raw, keys, context, Hint::korean);
  bool holds;
  if (d2.korean) {
    // Even a Korean verdict needs a tolerable margin, since the Korean hint passed in already
    // favours it. An English verdict gets one more chance through the commit rules.
    holds = korean_margin(raw, keys) >= -0.6;
  } else {
    holds = refine_commit(raw, keys, context, Hint::korean, d2).korean;
  }
  if (!holds)
    return std::nullopt;
  return whole;
}

std::optional<std::string> Detector::reconsider_english(std::string_view raw,
                                                        std::string_view keys,
                                                        std::string_view reading,
                                                        std::string_view next,
                                                        bool next_word_test) const {
  // The reading passed in must be exactly what these keys compose to; otherwise the caller is
  // talking about a different state of the word.
  if (raw != keys || raw.empty() || !all_of(raw, ascii_lower) || composed(keys) != reading)
    return std::nullopt;
  while (!next.empty() && trailing_mark(next.back()))
    next.remove_suffix(1);
  bool english_next =
      next_word_test && next.size() > 2 && all_of(next, ascii_lower) && shared_->is_english(next);
  std::string q = unicode::ascii_lower(next);

  bool go_on = false;
  // Three-letter words take only the general test, and only when their reading is one of the
  // closed syllables. Example: "go" before "Home!" strips to "Home", becomes "home" in q, and is
  // found in its list.
  if (raw.size() == 3)
    go_on = english_next && in_list(closed_syllables(), reading);
  else if (raw == "to")
    go_on = in_list(kAfterTo, q) || english_next;
  else if (raw == "so")
    go_on = in_list(kAfterSo, q) || english_next;
  else if (raw == "go")
    go_on = in_list(kAfterGo, q);
  else if (raw == "en")
    go_on = in_list(kAfterEn, q);
  if (!go_on)
    return std::nullopt;

  // The next word only opens the question. With no context and no hint, the detector must itself
  // choose the English text at exactly Known confidence.
  Decision d = decide_with(raw, keys, "", Hint::none);
  if (!d.korean && d.text == raw && d.confidence == Confidence::Known)
    return std::string(raw);
  return std::nullopt;
}

}  // namespace gareum::detector
