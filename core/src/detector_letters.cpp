// Letter-run decision: the ordered rules for one run of ASCII letters, with the Shift repairs.
#include <array>

#include "detector.h"
#include "detector_internal.h"
#include "hangul.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

constexpr std::string_view kDeveloper = "개발 도구·약어 유지";
constexpr std::string_view kCommonKorean = "자주 쓰는 한국어";
constexpr std::string_view kParticleAfterEnglish = "영어 단어 뒤 조사";
constexpr std::string_view kContextWord = "앞 단어 문맥 · 한국어 단어";
constexpr std::string_view kEnglishWord = "영어 단어 유지";
constexpr std::string_view kIdentifier = "영어 식별자 유지";
constexpr std::string_view kAcronym = "영문 약어 유지";
constexpr std::string_view kShiftLate = "한국어 전체 단어 · Shift 지연 복구";
constexpr std::string_view kShiftEarly = "한국어 전체 단어 · Shift 선행 복구";
constexpr std::string_view kInflected = "한국어 조사·활용형";
constexpr std::string_view kChat = "한국어 채팅 표현";
constexpr std::string_view kListedStatistics = "단어 목록 · 음절 통계";
constexpr std::string_view kContextSyllables = "앞 단어 문맥 · 한국어 음절";
constexpr std::string_view kAmbiguous = "모호한 입력 · 원문 유지";
constexpr std::string_view kEnglishList = "영어 단어 목록";

// Statistics reasons by (leaned, biased): neither, biased, leaned, both.
constexpr std::string_view kKoreanStatistics[] = {
    "음절 통계", "앱 성향 · 음절 통계", "앞 단어 문맥 · 음절 통계", "앞 단어 문맥 · 앱 성향 · 음절 통계"};
constexpr std::string_view kEnglishStatistics[] = {
    "영문 통계", "앱 성향 · 영문 통계", "앞 단어 문맥 · 영문 통계", "앞 단어 문맥 · 앱 성향 · 영문 통계"};

// Jamo of one repeated consonant that stand for a chat word (ㅇㅇ, ㄱㄱ, ...).
constexpr std::u16string_view kRepeatedChat = u"ㄷㅇㄴㄱㅂㅅㅈㅊ";
// Laughter and tears after a word.
constexpr std::u16string_view kLaughter = u"ㅋㅎㅜㅠ";

bool has(std::u16string_view set, char16_t unit) {
  return set.find(unit) != std::u16string_view::npos;
}

// Evaluates one run for a single call. The composed reading and the two flags are worked out once
// and shared by the rules, which either pass or return a finished decision. The object keeps a
// reference to the run and views of its texts, so the run must outlive it.
class LetterRules {
 public:
  LetterRules(const Detector& detector, const Run& run)
      : d_(detector),
        s_(detector.shared()),
        run_(run),
        raw_(run.raw_text),
        keys_(run.keys_text),
        hangul_(composed(keys_)),
        hangul_units_(unicode::utf16_length(hangul_)),
        same_(run.raw == run.keys),
        plain_(!has_real_capital(raw_)) {}

  // The first rule that matches wins, so moving a rule changes results for words that several
  // rules accept. Exact lists and context come first, repairs and splits next, and the statistics
  // last, since they always give an answer.
  Decision decide() const {
    if (developer(s_, raw_))
      return english(kDeveloper, Confidence::Known);
    // Placed ahead of the hints and the English list, so that neither can overturn this word.
    if (hangul_ == "및" && same_)
      return korean(kCommonKorean, Confidence::Known);
    if (same_ && plain_) {
      // An English word beats the particle reading here, while the Korean context rule below has
      // no such test and wins even when the letters also spell an English word.
      if (run_.hint == Hint::english && !s_.is_english(raw_) && particle_keys())
        return korean(kParticleAfterEnglish, Confidence::Pattern);
      if (run_.hint == Hint::korean && s_.context_korean.contains(hangul_))
        return korean(kContextWord, Confidence::Pattern);
    }
    if (s_.is_english(raw_))
      return english(kEnglishWord, Confidence::Known);
    // Identifiers, acronyms, Shift repairs and capital splits all need a capital in the run.
    if (any_of(run_.raw, [](char32_t c) { return unicode::is_upper(static_cast<char16_t>(c)); })) {
      if (s_.is_english_identifier(run_.raw))
        return english(kIdentifier, Confidence::Known);
      // Must precede the capital split and the statistics, so that a run typed wholly in capitals
      // stays as it is.
      if (run_.raw.size() >= 2 && all_of(run_.raw, ascii_upper) && same_)
        return english(kAcronym, Confidence::Known);
      // The two repairs cannot both match. In a block of several capitals, the late repair refuses
      // a doubled consonant key at the end, and the early repair demands one there.
      if (auto repaired = shift_late())
        return korean_text(std::move(*repaired), kShiftLate);
      if (auto repaired = shift_early())
        return korean_text(std::move(*repaired), kShiftEarly);
      if (auto split = d_.capital_split(run_.raw, run_.keys))
        return std::move(*split);
    }
    // A real capital in the typed text blocks the Korean lists only when the text and its keys are
    // the same; if they differ, the capital says nothing about the keys.
    if (hangul_units_ >= 2 && s_.korean.contains(hangul_) && (!same_ || plain_))
      return korean(kCommonKorean, Confidence::Known);
    if (s_.morphology.contains(hangul_) && (!same_ || plain_))
      return korean(kInflected, Confidence::Known);
    if (auto mixed_reading = d_.mixed_word(run_.raw, run_.keys))
      return std::move(*mixed_reading);
    if (auto with_ending = d_.english_with_ending(run_.raw, run_.keys))
      return std::move(*with_ending);
    if (auto then_english = d_.korean_then_english(run_.raw, run_.keys))
      return std::move(*then_english);
    if (d_.is_korean_chat(hangul_, raw_, keys_))
      return korean(kChat, Confidence::Known);
    return statistics();
  }

 private:
  Decision korean(std::string_view reason, Confidence confidence) const {
    return Decision(hangul_, std::string(raw_), true, reason, confidence);
  }
  // For repaired readings: the text comes from the corrected keys, while the alternative remains
  // what was typed. A repair is an inference, so it never ranks above Pattern.
  Decision korean_text(std::string text, std::string_view reason) const {
    return Decision(std::move(text), std::string(raw_), true, reason, Confidence::Pattern);
  }
  Decision english(std::string_view reason, Confidence confidence) const {
    return Decision(std::string(raw_), hangul_, false, reason, confidence);
  }

  bool particle_keys() const {
    for (const auto& [keys, particle] : s_.particles)
      if (keys == keys_)
        return true;
    return false;
  }

  // Rule 7 and 8 preconditions: a long enough run typed as it stands that is no English word.
  bool shift_candidate() const {
    // The lower-case first letter guarantees at least one key before the first capital, which the
    // late repair composes as its prefix.
    std::size_t n = run_.raw.size();
    return n >= 4 && n <= 32 && same_ && ascii_lower(run_.raw[0]) && !s_.known_english(raw_) &&
           !developer(s_, raw_);
  }

  // Whether a variant of the keys with some capitals lowered reads as Korean.
  bool accepted(const std::u16string& variant, const std::string& reading, bool vowel) const {
    // The variant is scored as if it had been typed that way. Korean statistics are required in
    // every case; after that a listed word is enough. An unlisted one needs a key-model margin of
    // 6.0, plus a score margin of 6.0 unless a vowel key was lowered, since the callers have
    // already put that case through `vowel_slip`. Keys without a model margin are refused.
    std::string text = str(variant);
    scorer::Score sc = d_.scorer().score(text, text, lean(run_.hint));
    if (!sc.korean)
      return false;
    if (d_.listed_word(reading))
      return true;
    std::optional<double> m = key_margin(d_, text, true);
    return m && *m >= 6.0 && (vowel || sc.margin >= 6.0);
  }

  // Shift held after a legitimate shifted key, for one to three more keys.
  std::optional<std::string> shift_late() const {
    // Example: in `dlTDj` the prefix `dl` composes to 이, `T` is the legitimate shifted key and `D`
    // is the one key too many. Lowering it gives `dlTdj`, which reads 있어 and is returned if the
    // remaining tests accept it.
    if (!shift_candidate())
      return std::nullopt;
    std::u16string_view run = run_.raw;
    std::size_t n = run.size();
    std::size_t i = 0;
    while (i < n && !ascii_upper(run[i]))
      ++i;
    if (i == n || real_capital(run[i]) || !syllables(run.substr(0, i)))
      return std::nullopt;
    std::size_t end = i + 1;
    while (end < n && ascii_upper(run[end]))
      ++end;
    std::size_t count = end - (i + 1);
    if (count < 1 || count > 3 || any_of(run.substr(end), ascii_upper))
      return std::nullopt;
    // A doubled consonant key may have been shifted on purpose, so its presence among the extra
    // capitals makes the repair unsure.
    for (std::size_t p = i + 1; p < end; ++p)
      if (doubled_consonant_key(run[p]))
        return std::nullopt;
    if (s_.known_english(str(run.substr(i, end - i))))
      return std::nullopt;
    if (end == n && s_.technical_english.contains(unicode::lower_str(str(run.substr(i)))))
      return std::nullopt;

    std::vector<std::string> found;
    // Tries each point where Shift should have been released: capitals before `k` stay and those
    // from `k` to the end of the block are lowered. For `TOP` that gives `Top` and then `TOp`.
    for (std::size_t k = i + 1; k < end; ++k) {
      std::u16string variant(run_.keys);
      bool vowel = false;
      for (std::size_t p = k; p < end; ++p) {
        vowel = vowel || variant[p] == u'O' || variant[p] == u'P';
        variant[p] = unicode::to_lower(variant[p]);
      }
      auto reading = syllables(variant);
      if (!reading || unicode::utf16_length(*reading) < 2)
        continue;
      if (vowel && !d_.vowel_slip(run_.keys, variant))
        continue;
      if (!accepted(variant, *reading, vowel))
        continue;
      if (std::find(found.begin(), found.end(), *reading) == found.end())
        found.push_back(std::move(*reading));
    }
    // Variants with the same reading count once. Two different readings leave no way to choose, so
    // nothing is repaired.
    if (found.size() != 1)
      return std::nullopt;
    return std::move(found.front());
  }

  // Shift pressed one or two keys before the shifted consonant.
  std::optional<std::string> shift_early() const {
    // Example: in `dLTdj` the block `LT` ends in a doubled consonant key, so `T` stays and `L` is
    // lowered, giving `dlTdj`, which reads 있어. Unlike the late repair, this one walks every block
    // of capitals and builds a single variant.
    if (!shift_candidate())
      return std::nullopt;
    std::u16string_view run = run_.raw;
    std::size_t n = run.size();
    std::size_t first = 0;
    while (first < n && !ascii_upper(run[first]))
      ++first;
    if (first == n || s_.technical_english.contains(unicode::lower_str(str(run.substr(first)))))
      return std::nullopt;

    std::u16string variant(run_.keys);
    bool vowel = false, lowered = false;
    for (std::size_t i = first; i < n;) {
      if (!ascii_upper(run[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < n && ascii_upper(run[end]))
        ++end;
      std::size_t length = end - i;
      if (length == 1) {
        // A lone capital is taken as intended, which is plausible only for a doubled consonant;
        // any other one ends the repair.
        if (!doubled_consonant_key(run[i]))
          return std::nullopt;
      } else if (length <= 3) {
        if (!doubled_consonant_key(run[end - 1]))
          return std::nullopt;
        for (std::size_t p = i; p + 1 < end; ++p)
          if (doubled_consonant_key(run[p]))
            return std::nullopt;
        if (s_.known_english(str(run.substr(i, length - 1))))
          return std::nullopt;
        for (std::size_t p = i; p + 1 < end; ++p) {
          vowel = vowel || variant[p] == u'O' || variant[p] == u'P';
          variant[p] = unicode::to_lower(variant[p]);
          lowered = true;
        }
      } else {
        return std::nullopt;
      }
      i = end;
    }
    // With only lone capitals the variant equals the keys, and there is nothing to repair.
    if (!lowered)
      return std::nullopt;
    auto reading = syllables(variant);
    if (!reading || unicode::utf16_length(*reading) < 2)
      return std::nullopt;
    if (vowel && !d_.vowel_slip(run_.keys, variant))
      return std::nullopt;
    if (!accepted(variant, *reading, vowel))
      return std::nullopt;
    return reading;
  }

  Decision statistics() const {
    scorer::Score s = d_.scorer().score(raw_, keys_, lean(run_.hint));
    // Index into the reason tables: leaned but not biased gives 2, the third entry.
    std::size_t which = (s.leaned ? 2 : 0) + (s.biased ? 1 : 0);
    if (s.korean)
      return korean(kKoreanStatistics[which], Confidence::Pattern);
    if (s.english)
      return english(kEnglishStatistics[which], Confidence::Known);
    std::string lower = unicode::lower_str(raw_);
    bool english_listed = s_.english_words.contains(lower);
    bool syllables_only = all_syllables(hangul_);
    // The scorer chose neither side. A weak Korean margin from 1.0 up is enough if the Korean list
    // confirms the word and the English list does not.
    if (hangul_units_ >= 2 && syllables_only && s.margin >= 1.0 && s_.korean_words.contains(hangul_) &&
        !english_listed)
      return korean(kListedStatistics, Confidence::Pattern);
    if (run_.context && run_.hint == Hint::korean && same_ && plain_ && syllables_only && !english_listed)
      return korean(kContextSyllables, Confidence::Pattern);
    // Comes before the English list, so one or two letters stay Uncertain even when listed there.
    if (run_.raw.size() <= 2)
      return english(kAmbiguous, Confidence::Uncertain);
    if (english_listed && !s_.korean_words.contains(hangul_))
      return english(kEnglishList, Confidence::Known);
    return english(kAmbiguous, Confidence::Uncertain);
  }

  // Members are initialised in this order: `hangul_` needs `keys_`, and `hangul_units_` needs
  // `hangul_`.
  const Detector& d_;
  const Shared& s_;
  const Run& run_;
  std::string_view raw_;
  std::string_view keys_;
  std::string hangul_;
  std::size_t hangul_units_;  // the length of `hangul_` in UTF-16 units
  bool same_;
  bool plain_;  // no real capital
};

}  // namespace

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] Decision internal::decide_run(const Detector& detector, const Run& run) {
  return LetterRules(detector, run).decide();
}

// Accepts a listed expression, one repeated consonant such as ㅇㅇ, or laughter and tears, alone or
// after a word that is itself Korean.
[[gnu::hot]] bool Detector::is_korean_chat(std::string_view hangul,
                                           std::string_view run,
                                           std::string_view run_keys) const {
  if (shared_->chat.contains(hangul))
    return true;
  std::u16string units = u16(hangul);
  if (units.size() >= 2 && has(kRepeatedChat, units[0]) &&
      std::all_of(units.begin(), units.end(), [&](char16_t u) { return u == units[0]; }))
    return true;
  std::size_t t = 0;
  while (t < units.size() && has(kLaughter, units[units.size() - 1 - t]))
    ++t;
  if (t == 0)
    return false;
  // Nothing but laughter or tears: ㅋㅋ passes, a single ㅋ does not.
  if (t == units.size())
    return units.size() >= 2;
  if (shared_->korean.contains(str(std::u16string_view(units).substr(0, units.size() - t))))
    return true;
  std::u16string raw16 = u16(run), keys16 = u16(run_keys);
  // Guards the unsigned subtraction below, which would wrap around if there were fewer keys than
  // trailing jamo.
  if (keys16.size() < t)
    return false;
  // Each trailing jamo takes one key, so `rkbb`, read as 가ㅠㅠ, has `t` = 2 and leaves `rk` to be
  // scored, without any lean from the context.
  std::size_t n = keys16.size() - t;
  if (n < 1 || n > raw16.size())
    return false;
  return scorer_
      .score(str(std::u16string_view(raw16).substr(0, n)), str(std::u16string_view(keys16).substr(0, n)),
             lean(Hint::none))
      .korean;
}

}  // namespace gareum::detector
