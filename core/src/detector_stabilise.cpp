// Display stabilisation of a word judged at every key, and Korean words typed with two keys swapped.
#include <algorithm>

#include "detector.h"
#include "detector_internal.h"
#include "hangul.h"
#include "unicode.h"

namespace gareum::detector {

using namespace internal;

namespace {

// Keeps the displayed reading of a word from flickering while it is typed, and repairs Korean
// words with two neighbouring keys swapped. refine_partial compares the key model's margin with an
// upper and a lower bar; between them the previous reading can tip the choice, so a small change
// in evidence does not flip the display. refine_transposed tries each swap of adjacent letters and
// accepts a reading only if it is strong and clearly ahead of the others. Both edit the decision
// in place and return early to leave it alone, and the Detector methods wrap them for callers that
// want a copy.
constexpr std::string_view kStabilised = "부분 입력 키열 모델 · 표시 안정화";
constexpr std::string_view kTransposed = "두 키 순서 오타";

constexpr double kSwapMargin = 6.0;
constexpr double kSwapLead = 5.0;

bool sentence_mark(char c) {
  return std::string_view(".,!?:").find(c) != std::string_view::npos;
}

// Capitals pass only where Shift gives another jamo.
bool plain_key(char32_t c) {
  return ascii_lower(c) || is_shifted_jamo_key(c);
}

// At least one syllable, only syllables and lone jamo, and a lone jamo only at the end.
bool shape_ok(std::u16string_view h) {
  if (!any_of(h, syllable))
    return false;
  for (std::size_t i = 0; i < h.size(); ++i) {
    if (syllable(h[i]))
      continue;
    // "가ㄴ" passes as a syllable still being typed; "ㄴ가" does not, because its lone jamo is not
    // last.
    if (!is_lone_jamo(h[i]) || i + 1 != h.size())
      return false;
  }
  return true;
}

bool has_lone_vowel(std::string_view text) {
  // unicode::next moves pos forward, which is why the loop has no step of its own.
  for (std::size_t pos = 0; pos < text.size();)
    if (is_lone_vowel(unicode::next(text, pos)))
      return true;
  return false;
}

}  // namespace

Decision Detector::refine_partial(std::string_view raw,
                                  std::string_view keys,
                                  std::string_view context,
                                  Hint last_reading,
                                  bool english_flag,
                                  Decision current,
                                  const prefs::Lookup* learned) const {
  internal::refine_partial(*this, raw, keys, context, last_reading, english_flag, current, learned);
  return current;
}

// What every key runs is marked hot and so laid out together, on few pages.
[[gnu::hot]] void internal::refine_partial(const Detector& d,
                                           std::string_view raw,
                                           std::string_view keys,
                                           std::string_view context,
                                           Hint last_reading,
                                           bool english_flag,
                                           Decision& current,
                                           const prefs::Lookup* learned) {
  const Shared& s = d.shared();
  bool settled_class = below_personal(current.confidence);

  // A word re-decided without the sentence punctuation just typed after it.
  std::string_view p = raw;
  // Input made only of marks leaves p empty and skips the block below.
  while (!p.empty() && sentence_mark(p.back()))
    p.remove_suffix(1);
  if (!p.empty() && p.size() < raw.size() && raw == keys && last_reading == Hint::korean &&
      all_of(p, plain_key) && syllables(p) && !current.korean && settled_class &&
      d.korean_margin(p, p) >= -0.6) {
    Decision r = d.decide_default(p, p, Hint::none, false);
    // The recursion stops after one level because p no longer ends in a mark. The learned entry is
    // not handed on, since it was looked up for the word with its marks.
    refine_partial(d, p, p, context, last_reading, english_flag, r, nullptr);
    // Compared with the typed word: a word that is Korean on its own keeps its Hangul before the marks.
    if (r.korean && r.text != p) {
      std::string_view marks = raw.substr(p.size());
      // The marks go back on both readings, so switching to the alternative keeps them: "dkssud?"
      // can become "안녕?".
      current = Decision(r.text + std::string(marks), r.alternative + std::string(marks), true, r.reason,
                         r.confidence);
      return;
    }
  }

  // The first key may not be a capital even where Shift would give a jamo, although plain_key
  // allows one later in the word.
  if (raw != keys || raw.size() < 3 || raw.size() > 64 || !all_of(raw, plain_key) || ascii_upper(raw[0]))
    return;
  if (!settled_class || current.text == current.alternative)
    return;
  // English words on either list are not turned into Hangul halfway through typing.
  if (!current.korean && (s.is_english(raw) || s.english_words.contains(raw)))
    return;
  if (developer(s, raw))
    return;
  if (current.korean && current.confidence == Confidence::Known)
    return;
  if (undecided(d, raw, keys, context, learned))
    return;
  std::string h = composed(keys);
  std::u16string h16 = u16(h);
  if (current.korean) {
    // A single finished syllable, like a listed Korean word below, keeps its Hangul whatever the
    // margin says.
    if (h16.size() == 1 && syllable(h16[0]))
      return;
    if (core_listed(s, h) || s.context_korean.contains(h))
      return;
  }
  // The result is written as either raw or h, so a decision holding anything else, such as a
  // split, would lose its text here.
  if ((current.text != raw && current.text != h) || (current.alternative != raw && current.alternative != h))
    return;

  bool shape = shape_ok(h16);
  // Three keys suffice only after a Korean reading and outside English text. A reading with
  // unfinished jamo is let through without the margin test.
  bool three_key_support =
      raw.size() == 3 && !english_flag && (!all_of(h16, syllable) || d.korean_margin(raw, keys) >= -0.6);
  // Without a previous Korean reading the demands rise: four keys, complete syllables and a margin
  // of at least 1.0.
  bool korean_possible =
      last_reading == Hint::korean
          ? raw.size() >= 4 || three_key_support
          : raw.size() >= 4 && all_syllables(std::u16string_view(h16)) && d.korean_margin(raw, keys) >= 1.0;
  // An English reading turns only to a Korean one, which needs both.
  if (!current.korean && !(korean_possible && shape))
    return;
  const context::KeyboardModel& model = d.key_model();
  std::optional<double> m = model.margin(keys, false);
  if (!m)
    return;

  double p_korean = model.prefix_thresholds[1], p_english = model.prefix_thresholds[0];
  double t_korean = d.scorer().korean_threshold(), t_english = d.scorer().english_threshold();
  // The bar rises against a change of language. With both thresholds at 3.0 and 1.5, it is 0.25 +
  // 1.5 * 2.0 = 3.25 after an English reading, but 1.5 * 1.5 = 2.25 after a Korean one.
  double up = (last_reading == Hint::english ? 0.25 : 0.0) +
              std::max(0.5 * t_korean, 1.0) * std::max(p_korean, last_reading == Hint::korean ? 0.0 : 2.0);
  // Mirror of the upper bar on the negative side, pushed 0.25 further down after a Korean reading.
  double down = -p_english * std::max(0.5 * t_english, 1.0) - (last_reading == Hint::korean ? 0.25 : 0.0);

  // A reading carried on by habit gets Pattern at most, and an uncertain one stays uncertain.
  Confidence held = current.confidence != Confidence::Uncertain ? Confidence::Pattern : Confidence::Uncertain;
  bool korean;
  Confidence confidence;
  if (korean_possible && shape && *m >= up) {
    korean = true;
    confidence = Confidence::Pattern;
  } else if (*m <= down) {
    korean = false;
    confidence = Confidence::Pattern;
  } else if (last_reading == Hint::english && *m < 0) {
    korean = false;
    confidence = held;
  } else if (last_reading == Hint::korean && *m > 0 && korean_possible && shape) {
    korean = true;
    confidence = held;
  } else {
    return;
  }
  // An unchanged language also leaves the earlier reason and confidence in place.
  if (korean == current.korean)
    return;
  if (korean)
    current = Decision(std::move(h), std::string(raw), true, kStabilised, confidence);
  else
    current = Decision(std::string(raw), std::move(h), false, kStabilised, confidence);
}

Decision Detector::refine_transposed(std::string_view raw, std::string_view keys, Decision current) const {
  internal::refine_transposed(*this, raw, keys, current);
  return current;
}

[[gnu::hot]] void internal::refine_transposed(const Detector& d,
                                              std::string_view raw,
                                              std::string_view keys,
                                              Decision& current) {
  // A swap needs a core of four letters at least.
  if (raw != keys || raw.size() < 4 || !below_personal(current.confidence))
    return;
  if (current.text != raw && current.text != composed(keys))
    return;
  Edges edges = split_edges(raw);
  std::string_view core = edges.core;
  if (core.size() < 4 || !all_of(core, ascii_letter) || has_real_capital(core))
    return;
  // A stray vowel is the sign of a swap. "gktdpy" composes to 핫에ㅛ; swapping "d" and "p" gives
  // "gktpdy", which is 하세요.
  if (!has_lone_vowel(composed(core)))
    return;
  if (d.shared().known_english(core) || developer(d.shared(), core))
    return;
  if (vowel_key(static_cast<unsigned char>(core[0])))
    return;
  // A vowel key struck twice in a row is not treated as a swap, so the word is left alone.
  for (std::size_t i = 0; i + 1 < core.size(); ++i)
    if (core[i] == core[i + 1] && vowel_key(static_cast<unsigned char>(core[i])))
      return;

  // The bar is the scorer's own Korean threshold, but at least 6.0.
  double bar = std::max(d.scorer().korean_threshold(), kSwapMargin);
  struct Swap {
    std::string reading;
    double margin;
  };
  std::vector<Swap> found;
  for (std::size_t i = 1; i < core.size(); ++i) {
    if (core[i - 1] == core[i])
      continue;
    std::string swapped(core);
    std::swap(swapped[i - 1], swapped[i]);
    std::string h = composed(swapped);
    if (unicode::utf16_length(h) < 2 || !all_syllables(std::string_view(h)))
      continue;
    scorer::Score score = d.scorer().score(swapped, swapped, lean(Hint::none));
    if (!score.korean || !(score.margin >= bar))
      continue;
    // Two swaps can compose to the same reading. Kept twice, it would compete with itself and fail
    // the lead test below.
    if (std::any_of(found.begin(), found.end(), [&](const Swap& swap) { return swap.reading == h; }))
      continue;
    found.push_back({std::move(h), score.margin});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Swap& a, const Swap& b) { return a.margin > b.margin; });
  // The best reading must lead by 5.0: margins 12 and 8 change nothing, 12 and 7 accept the first.
  if (found.empty() || (found.size() > 1 && found[0].margin - found[1].margin < kSwapLead))
    return;
  std::string text = std::string(edges.lead) + found[0].reading + std::string(edges.trail);
  current = Decision(std::move(text), std::string(raw), true, kTransposed, Confidence::Pattern);
}

}  // namespace gareum::detector
