// Whole-word decision: home-folder paths, words cut at brackets, and the user's learned choices.
#include <array>

#include "detector.h"
#include "detector_internal.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

// Decides what a whole typed word should become, then lets the user's learned choice override the
// result. A word that starts with the home folder's keys is restored first; otherwise a word
// holding brackets is cut at them, its pieces are decided from left to right and the results are
// joined. The language hint, the last bracket and whether letters or digits were seen pass from
// piece to piece, so the order matters. Learned choices are applied last, to the joined decision.
constexpr std::string_view kHomePath = "현재 사용자 홈 경로 복원";
constexpr std::string_view kSymbols = "기호 유지";
constexpr std::string_view kWeekday = "날짜 뒤 요일";
constexpr std::string_view kLearnedInContext = "앞 단어에 맞춘 개인 선택";
constexpr std::string_view kLearned = "기억한 개인 선택";
constexpr std::string_view kConflictPrefix = "선택 이력 충돌 · ";

constexpr std::string_view kWeekdays[] = {"월", "화", "수", "목", "금", "토", "일"};

// `raw` begins with the home keys (folded), followed by the end, '/' or '\'.
std::optional<std::size_t> home_prefix(const std::u16string& home_keys, std::u16string_view raw) {
  if (raw.size() < home_keys.size())
    return std::nullopt;
  // Both sides are folded, so a difference in letter case alone does not stop a match.
  for (std::size_t i = 0; i < home_keys.size(); ++i)
    if (unicode::fold(raw[i]) != unicode::fold(home_keys[i]))
      return std::nullopt;
  std::size_t n = home_keys.size();
  // The match must end at a path boundary: with home keys "/Users/ab", the word "/Users/ab/x"
  // passes and "/Users/abc" does not.
  if (n < raw.size() && raw[n] != u'/' && raw[n] != u'\\')
    return std::nullopt;
  // Counted in UTF-16 units of the typed text, so the caller can cut the rest of the path there.
  return n;
}

bool weekday(std::string_view syllable) {
  return in_list(kWeekdays, syllable);
}

}  // namespace

Decision Detector::decide(std::string_view raw) const {
  // The typed text doubles as the keys, with no context and no hint.
  return decide_with(raw, raw, "", Hint::none);
}

Decision Detector::decide_with(std::string_view raw,
                               std::string_view keys,
                               std::string_view context,
                               Hint hint) const {
  // Typed text and keys are cut at the same offsets further on, so keys of another length are
  // dropped in favour of the typed text.
  if (unicode::utf16_length(raw) != unicode::utf16_length(keys))
    keys = raw;
  Decision d = decide_default(raw, keys, hint, false);
  return apply_preferences(*preferences_, raw, keys, context, std::move(d));
}

Decision Detector::apply_preferences(const prefs::WordPreferences& preferences,
                                     std::string_view raw,
                                     std::string_view keys,
                                     std::string_view context,
                                     Decision decision,
                                     const prefs::Lookup* known) const {
  internal::apply_preferences(preferences, raw, keys, context, decision, known);
  return decision;
}

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] void internal::apply_preferences(const prefs::WordPreferences& preferences,
                                              std::string_view raw,
                                              std::string_view keys,
                                              std::string_view context,
                                              Decision& decision,
                                              const prefs::Lookup* known) {
  // A lookup already made by the caller is reused, which spares a second search of the
  // preferences.
  prefs::Lookup learned = known ? *known : preferences.try_get(raw, keys, context);
  // When both readings are the same text there is nothing to choose between, and the decision
  // stays as it is.
  if (learned.found && decision.text != decision.alternative) {
    // The two readings trade places only if the learned language differs. With text "한",
    // alternative "gks" and a learned choice of English, the text becomes "gks" and "한" stays
    // available as the alternative.
    if (learned.korean != decision.korean)
      std::swap(decision.text, decision.alternative);
    decision.korean = learned.korean;
    decision.confidence = Confidence::Personal;
    decision.reason = learned.from_context ? kLearnedInContext : kLearned;
  } else if (!learned.found && learned.undecided) {
    // A conflicting history leaves the text alone; it only lowers the confidence and puts a prefix
    // before the existing reason.
    decision.confidence = Confidence::Uncertain;
    decision.reason = std::string(kConflictPrefix) + decision.reason;
  }
}

[[gnu::hot]] Decision Detector::decide_default(std::string_view raw_text,
                                               std::string_view keys_text,
                                               Hint hint,
                                               bool streaming) const {
  std::u16string raw = u16(raw_text);
  std::u16string keys = u16(keys_text);

  // If the home path and its keys are equal, there is nothing to restore. This runs before the
  // bracket split, so a home path with brackets in it is returned whole, with everything after the
  // home folder kept as typed.
  if (!home_.empty() && home_keys_ != home_) {
    if (auto n = home_prefix(home_keys_, raw))
      return Decision(str(home_) + str(std::u16string_view(raw).substr(*n)), std::string(raw_text), true,
                      kHomePath, Confidence::Known);
  }

  bool has_bracket = any_of(raw, [](char32_t c) { return is_bracket(static_cast<char16_t>(c)); });
  // A word with "://" stays in one piece even if it holds brackets. Unequal lengths also rule out
  // cutting, since each piece is taken from both strings at the same offsets.
  if (raw_text.find("://") != std::string_view::npos || !has_bracket || raw.size() != keys.size())
    return internal::decide_piece(*this, {raw_text, raw}, {keys_text, keys}, hint, std::nullopt, false,
                                  streaming);

  std::string text, alternative;
  // Stands only when the word is nothing but brackets, because each decided piece overwrites it.
  std::string reason(kSymbols);
  Confidence confidence = Confidence::Known;
  bool korean = false;
  std::optional<char16_t> previous_bracket;
  bool letter_seen = false;
  bool digit_seen = false;

  std::size_t i = 0;
  while (i < raw.size()) {
    if (is_bracket(raw[i])) {
      // A bracket goes unchanged into both readings, which keeps them in step.
      text.append(str(std::u16string_view(raw).substr(i, 1)));
      alternative.append(str(std::u16string_view(raw).substr(i, 1)));
      previous_bracket = raw[i];
      digit_seen = digit_seen || ascii_digit(raw[i]);
      ++i;
      continue;
    }
    std::size_t s = i;
    // The unit at the start is no bracket, so the piece holds at least one unit and the outer loop
    // always moves on.
    while (i < raw.size() && !is_bracket(raw[i]))
      ++i;
    std::u16string_view piece_raw = std::u16string_view(raw).substr(s, i - s);
    std::u16string_view piece_keys = std::u16string_view(keys).substr(s, i - s);
    std::string piece_text = str(piece_raw);

    Decision piece;
    std::optional<std::string> day;
    // While streaming, a lone weekday syllable right after "(" is accepted if a digit came
    // earlier: in "25(dnjf" the last piece composes to "월", giving "25(월". The day is composed
    // only once the cheaper tests have passed.
    if (streaming && previous_bracket == u'(' && digit_seen && piece_raw == piece_keys &&
        (day = syllables(piece_raw)) && weekday(*day))
      piece = Decision(*day, piece_text, true, kWeekday, Confidence::Known);
    else
      piece = internal::decide_piece(*this, {piece_text, piece_raw}, {str(piece_keys), piece_keys}, hint,
                                     previous_bracket, letter_seen, streaming);

    text += piece.text;
    alternative += piece.alternative;
    // The last piece's reason speaks for the whole word, while the confidence is the lowest of all
    // pieces.
    reason = piece.reason;
    confidence = lowest(confidence, piece.confidence);
    korean = korean || piece.korean;
    bool piece_letters = any_of(piece_raw, ascii_letter);
    // The next piece is judged in the light of the language this one came out in; a piece without
    // letters leaves the hint as it was.
    if (piece_letters)
      hint = hint_of(language_of(piece.text));
    letter_seen = letter_seen || piece_letters;
    digit_seen = digit_seen || any_of(piece_raw, ascii_digit);
  }
  // Once any piece turned Korean, the alternative is the word exactly as typed. Joining the
  // pieces' own alternatives could mix languages, as a piece kept in English may carry a Korean
  // one.
  if (korean)
    alternative = std::string(raw_text);
  return Decision(std::move(text), std::move(alternative), korean, reason, confidence);
}

}  // namespace gareum::detector
