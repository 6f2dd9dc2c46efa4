// Input-mode baseline: the hybrid switch's manual language against the detector's decision.
#include <algorithm>

#include "detector.h"
#include "detector_internal.h"
#include "hangul.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

constexpr std::string_view kKoreanWhole = "반자동 · 한국어 전체 단어 우선";
constexpr std::string_view kEnglishWhole = "반자동 · 영문 전체 단어 유지";
constexpr std::string_view kManual = "반자동 · 수동 언어 우선";

// One ASCII capital followed only by ASCII lower-case letters.
bool capitalised(std::string_view word) {
  return !word.empty() && ascii_upper(static_cast<unsigned char>(word[0])) &&
         all_of(word.substr(1), ascii_lower);
}

}  // namespace

// Weighs the word's core in both languages, then keeps the decision or rebuilds it as one
// whole-word reading. A personal or explicit choice stays, and so does a decision whose two
// readings are equal, because there is nothing to switch.
Decision Detector::apply_baseline(std::string_view raw,
                                  std::string_view keys,
                                  Decision decision,
                                  bool baseline) const {
  if (decision.confidence == Confidence::Personal || decision.confidence == Confidence::Explicit ||
      decision.text == decision.alternative)
    return decision;

  const Shared& s = *shared_;
  std::string_view core = trim_edges(raw);
  std::string whole = composed(keys);
  std::string h(trim_edges(whole));
  std::size_t h_length = unicode::utf16_length(h);
  bool listed = core_listed(s, h) || s.context_korean.contains(h);
  bool english = s.is_english(core) || s.english_words.contains(unicode::lower_str(core));
  // Listed in both languages: the manual language then settles the word, even against a Known
  // decision.
  bool ambiguous = listed && english;
  bool same = raw == keys;

  auto korean_reading = [&](std::string_view reason, Confidence confidence) {
    return Decision(whole, std::string(raw), true, reason, confidence);
  };
  auto english_reading = [&](std::string_view reason, Confidence confidence) {
    return Decision(std::string(raw), whole, false, reason, confidence);
  };

  // A split word is joined only when the whole is listed: as Korean under a Korean baseline, or as
  // a capitalised English word under either baseline. Otherwise the split stands.
  if (mixed(decision.text) || mixed(decision.alternative)) {
    if (baseline && same && !has_real_capital(core) && listed && !english && h_length >= 2 &&
        all_syllables(h))
      return korean_reading(kKoreanWhole, Confidence::Uncertain);
    if (same && english && core.size() >= 3 && capitalised(core))
      return english_reading(kEnglishWhole, Confidence::Known);
    return decision;
  }

  if (core.empty() || !all_of(core, ascii_letter) || developer(s, core))
    return decision;
  // One shifted jamo key such as `R` is no real capital and goes on to the tests below.
  if (same && (has_real_capital(core) || (core.size() >= 2 && all_of(core, ascii_upper))))
    return decision;

  bool forced = false;
  if (decision.confidence == Confidence::Pattern && decision.korean != baseline) {
    if (!decision.korean) {
      forced = true;
    } else if (english) {
      forced = true;
    } else if (h_length <= 1) {
      forced = !listed;
    } else if (!all_syllables(h) && !listed) {
      forced = true;
    } else {
      // The bar never drops below 3.0: with a threshold of 2.0, a margin of 2.5 is turned to
      // English and one of 3.0 stays Korean.
      double bar = std::max(scorer_.korean_threshold(), 3.0);
      forced = scorer_.score(raw, keys, lean(Hint::none)).margin < bar;
    }
    forced = forced || ambiguous;
  } else {
    // A pattern that agrees with the baseline also lands here; if ambiguous, it keeps its language
    // but drops to Uncertain.
    forced = decision.confidence == Confidence::Uncertain || ambiguous;
  }
  if (!forced)
    return decision;
  return baseline ? korean_reading(kManual, Confidence::Uncertain)
                  : english_reading(kManual, Confidence::Uncertain);
}

Decision Detector::decide_assisted(std::string_view raw,
                                   std::string_view keys,
                                   std::string_view context,
                                   Hint hint,
                                   bool baseline) const {
  // Keys of another length cannot be matched to the text unit by unit, so the text stands in for
  // them.
  if (unicode::utf16_length(raw) != unicode::utf16_length(keys))
    keys = raw;
  return apply_baseline(raw, keys, decide_with(raw, keys, context, hint), baseline);
}

}  // namespace gareum::detector
