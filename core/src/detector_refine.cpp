// Commit refinement: a plain-letter word judged again with the language of the text before it.
#include "detector.h"
#include "detector_internal.h"
#include "hangul.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

// Re-judges a committed word using the language of the text before it. refine_commit filters out
// decisions that must stand, builds a CommitRules object for the word and replaces the decision
// only if decide returns one. The rules first try to undo doubtful splits into English plus
// Hangul, then to read the whole word as Korean, and finally branch on whether a shifted jamo key
// was typed and on the hint. The first rule that fits wins, so their order is part of the
// behaviour.
constexpr std::string_view kGuessedSplit = "영어 단어 + 한국어 단어";
constexpr std::string_view kEnglishName = "영문 이름 · 추측 분할 방지";
constexpr std::string_view kEnglishContext = "영어 문맥 · 원문 유지";
constexpr std::string_view kWholeKorean = "전체 한국어 단어 우선";
constexpr std::string_view kWholeStatistics = "전체 단어 음절 통계 우선";
constexpr std::string_view kShiftJamo = "Shift 한글 자모 · 한국어 음절";
constexpr std::string_view kContextWord = "앞 단어 문맥 · 한국어 단어";
// reconsider_korean compares a decision's reason with its own copy of this text, so both must
// change together.
constexpr std::string_view kContextSyllables = "앞 단어 문맥 · 한국어 음절";
constexpr std::string_view kAfterNumber = "숫자 뒤 한국어 음절";

// "Kim" passes; "KIM" and "kim" do not.
bool capitalised(std::string_view word) {
  return !word.empty() && ascii_upper(static_cast<unsigned char>(word[0])) &&
         all_of(word.substr(1), ascii_lower);
}

// Serves one word and is used in the order constructor, applies, decide. It holds views and a
// reference into the caller's data, so raw, keys and the current decision must outlive it and stay
// unchanged until decide has returned.
class CommitRules {
 public:
  CommitRules(const Detector& detector,
              std::string_view raw,
              std::string_view keys,
              Hint hint,
              const Decision& current)
      : d_(detector), s_(detector.shared()), raw_(raw), keys_(keys), hint_(hint), current_(current) {
    // Leading digits are split from the letters so that a number with a counter can be judged by
    // its letters: a core "3ro" gives digits "3" and word "ro".
    edges_ = split_edges(raw);
    std::size_t digits = 0;
    while (digits < edges_.core.size() && ascii_digit(static_cast<unsigned char>(edges_.core[digits])))
      ++digits;
    digits_ = edges_.core.substr(0, digits);
    w_ = edges_.core.substr(digits);
  }

  // The preconditions on the word itself (the caller checked the decision and the history).
  bool applies() const {
    // A core of digits only, such as "2024", leaves no letters and is refused, as is one with a
    // digit after its first letter.
    return !edges_.core.empty() && !w_.empty() && all_of(w_, ascii_letter) && !developer(s_, w_);
  }

  // Returns nullopt to keep the current decision. Flags are filled in as they are needed, so a
  // rule moved upwards may read one that is not set yet.
  std::optional<Decision> decide() {
    mixed_ = mixed(current_.text);
    // A Korean reading made only of Hangul is left as it is by every rule.
    if (current_.korean && !mixed_)
      return std::nullopt;
    capital_ = has_real_capital(w_);
    shift_ = any_of(w_, is_shifted_jamo_key);
    // A plain reading without digits changes only after a Korean word.
    if (!mixed_ && !shift_ && digits_.empty() && hint_ != Hint::korean)
      return std::nullopt;
    // Splits the shown text, not the keys: "ab가" gives letters "ab" and Hangul part "가".
    std::string_view text_core = trim_edges(current_.text);
    std::size_t letters = 0;
    while (letters < text_core.size() && ascii_letter(static_cast<unsigned char>(text_core[letters])))
      ++letters;
    letters_ = text_core.substr(0, letters);
    hangul_part_ = text_core.substr(letters);

    // A capitalised word that was split by guesswork goes back to English when its Hangul tail is
    // in none of the Korean lists and the scorer takes the whole word for English.
    if (mixed_ && current_.reason == kGuessedSplit && digits_.empty() && capitalised(w_) &&
        d_.scorer().score(w_, w_, lean(Hint::none)).english && !s_.korean.contains(hangul_part_) &&
        !s_.korean_words.contains(hangul_part_) && !s_.morphology.contains(hangul_part_) &&
        !s_.ending_words.contains(hangul_part_))
      return english(kEnglishName);
    if (hint_ == Hint::english && mixed_ && current_.korean && digits_.empty()) {
      std::u16string l = u16(letters_);
      std::u16string w = u16(w_);
      // Case a is a lone capital before the Hangul: "Hello" shown as "H" plus Hangul fits, and
      // returns to English if it is a known word. Case b is a short scrap of letters that is no
      // word itself; there a key margin of -4.0 or lower can stand in for the word list.
      bool a = l.size() == 1 && unicode::is_upper(l[0]) && w.size() >= 2 && all_of(w.substr(1), ascii_lower);
      bool b = l.size() >= 1 && l.size() <= 3 && any_of(l, ascii_lower) && !s_.is_english(letters_) &&
               !developer(s_, letters_);
      if ((a || b) &&
          (s_.known_english(w_) || (b && at_most(key_margin(d_, unicode::lower_str(w_), true), -4.0))))
        return english(kEnglishContext);
    }

    // Everything below reads the syllables, so words that do not compose fully must leave here.
    // The English rules above do not need them.
    syl_ = syllables(w_);
    if (!syl_)
      return std::nullopt;
    n_ = unicode::utf16_length(*syl_);

    if (current_.korean && mixed_ && !capital_ && n_ >= 2) {
      // An English part of more than three letters found among the English keys is taken as a real
      // word, which keeps the split even if the whole is a listed Korean word.
      bool long_english = s_.english_keys.contains(unicode::fold_key(letters_)) && letters_.size() > 3;
      if (listed() && !long_english)
        return korean(kWholeKorean, Confidence::Known);
      // Without a list entry both models must favour Korean, and neither the whole word nor its
      // letter part may be English.
      if (!shift_ && !big_list() && !s_.is_english(letters_) && d_.korean_margin(w_, w_) >= 0.5 &&
          at_least(key_margin(d_, w_, true), 3.0))
        return korean(kWholeStatistics, Confidence::Pattern);
    }
    return shift_ ? after_shift() : without_shift();
  }

 private:
  // A missing margin fails the test, so lack of evidence does not count as evidence.
  static bool at_least(std::optional<double> m, double bar) { return m && *m >= bar; }
  // The word tests, each asked on first need.
  bool core_list() {
    if (!core_list_)
      core_list_ = s_.is_english(w_);
    return *core_list_;
  }
  bool big_list() {
    if (!big_list_)
      big_list_ = s_.english_words.contains(unicode::lower_str(w_));
    return *big_list_;
  }
  bool listed() {
    // Reads syl_, so it may be called only after decide has found the syllables.
    if (!listed_)
      listed_ = listed_korean_word(s_, *syl_);
    return *listed_;
  }
  static bool at_most(std::optional<double> m, double bar) { return m && *m <= bar; }

  Decision english(std::string_view reason) const {
    return Decision(std::string(raw_), composed(keys_), false, reason, Confidence::Pattern);
  }
  Decision korean(std::string_view reason, Confidence confidence) const {
    // Only the letters are replaced: "3ro," becomes "3개,", with the typed form kept as the
    // alternative.
    std::string text = std::string(edges_.lead) + std::string(digits_) + *syl_ + std::string(edges_.trail);
    return Decision(std::move(text), std::string(raw_), true, reason, confidence);
  }

  std::optional<Decision> after_shift() {
    if (capital_)
      return std::nullopt;
    // A Known split that starts with a capital is shielded from the jamo rule below.
    bool guarded =
        mixed_ && ascii_upper(static_cast<unsigned char>(w_[0])) && current_.confidence == Confidence::Known;
    if (!core_list() && !big_list() && !guarded) {
      // Either a Korean context with a strong key margin, or no context and a single listed
      // syllable, is enough here.
      if ((hint_ == Hint::korean && at_least(key_margin(d_, w_, true), 6.0)) ||
          (listed() && n_ == 1 && hint_ == Hint::none))
        return korean(kShiftJamo, Confidence::Pattern);
    }
    switch (hint_) {
      case Hint::none:
        return digits_.empty() ? std::nullopt : no_hint_after_digits();
      case Hint::korean:
        return mixed_ ? std::nullopt : korean_before();
      case Hint::english:
        return digits_.empty() || mixed_ ? std::nullopt : rare_english();
    }
    return std::nullopt;
  }

  std::optional<Decision> without_shift() {
    switch (hint_) {
      case Hint::none:
        return !digits_.empty() && !capital_ ? no_hint_after_digits() : std::nullopt;
      case Hint::korean:
        return capital_ || mixed_ ? std::nullopt : korean_before();
      case Hint::english:
        // After English text only a word with digits before it is tried; bare letters stay as they
        // are.
        return capital_ || mixed_ || digits_.empty() ? std::nullopt : rare_english();
    }
    return std::nullopt;
  }

  std::optional<Decision> no_hint_after_digits() {
    if (core_list() || mixed_ || !big_list())
      return std::nullopt;
    return korean_reading();
  }

  std::optional<Decision> korean_before() {
    // Accepted ahead of the English list tests in rare_english, which would refuse it if its keys
    // are a core English word.
    if (*syl_ == "양")
      return korean(kContextWord, Confidence::Pattern);
    return rare_english();
  }

  std::optional<Decision> rare_english() {
    if (core_list() || !big_list())
      return std::nullopt;
    return korean_reading();
  }

  // A word of the large English list only, whose Hangul is a known Korean word.
  std::optional<Decision> korean_reading() {
    // A single syllable is judged by frequency instead of the list; -4.5 on the log10 scale is
    // about 0.00003. Longer readings must be listed, and both kinds need a key margin of at least
    // -1.0.
    bool common = n_ >= 2 || (n_ == 1 && d_.scorer().syllable_log10(u16(*syl_)[0]) >= -4.5);
    if (!((n_ == 1 && common) || (n_ >= 2 && listed())) || !at_least(key_margin(d_, w_, true), -1.0))
      return std::nullopt;
    return korean(digits_.empty() ? kContextSyllables : kAfterNumber, Confidence::Pattern);
  }

  const Detector& d_;
  const Shared& s_;
  std::string_view raw_;
  std::string_view keys_;
  Hint hint_;
  const Decision& current_;
  Edges edges_;
  std::string_view digits_;
  std::string_view w_;
  // Empty means not asked yet. The cached answers stay valid because w_ does not change after
  // construction.
  std::optional<bool> core_list_;
  std::optional<bool> big_list_;
  bool capital_ = false;
  bool shift_ = false;
  bool mixed_ = false;
  std::string_view letters_;
  std::string_view hangul_part_;
  std::optional<std::string> syl_;
  std::size_t n_ = 0;
  std::optional<bool> listed_;
};

}  // namespace

Decision Detector::refine_commit(std::string_view raw,
                                 std::string_view keys,
                                 std::string_view context,
                                 Hint hint,
                                 Decision current,
                                 const prefs::Lookup* learned) const {
  // Works on its own copy of the decision, so the caller's original is untouched; the internal
  // function edits in place.
  internal::refine_commit(*this, raw, keys, context, hint, current, learned);
  return current;
}

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] void internal::refine_commit(const Detector& d,
                                          std::string_view raw,
                                          std::string_view keys,
                                          std::string_view context,
                                          Hint hint,
                                          Decision& current,
                                          const prefs::Lookup* learned) {
  // Stops when keys and raw differ, when the confidence is not below personal, or when both
  // readings are the same and there is nothing to switch.
  if (raw != keys || !below_personal(current.confidence) || current.text == current.alternative)
    return;
  CommitRules rules(d, raw, keys, hint, current);
  if (!rules.applies() || undecided(d, raw, keys, context, learned))
    return;
  // The new decision is complete before it overwrites the one the rules refer to.
  if (auto refined = rules.decide())
    current = std::move(*refined);
}

}  // namespace gareum::detector
