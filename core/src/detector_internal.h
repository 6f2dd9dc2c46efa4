// Helpers shared by the detector's rule files: character classes, edge trimming and word tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detector.h"
#include "hangul.h"
#include "unicode.h"

namespace gareum::detector::internal {

constexpr bool ascii_upper(char32_t c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool ascii_lower(char32_t c) {
  return c >= 'a' && c <= 'z';
}
constexpr bool ascii_letter(char32_t c) {
  return ascii_upper(c) || ascii_lower(c);
}
constexpr bool ascii_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
// The characters of a short ASCII list, tested with one bit look-up.
class AsciiSet {
 public:
  template <std::size_t N>
  consteval explicit AsciiSet(const char (&set)[N]) {
    for (std::size_t i = 0; i + 1 < N; ++i)
      bits_[static_cast<unsigned char>(set[i]) >> 6] |= std::uint64_t{1} << (set[i] & 63);
  }
  constexpr bool contains(char32_t c) const { return c < 0x80 && (bits_[c >> 6] >> (c & 63) & 1) != 0; }

 private:
  std::uint64_t bits_[2] = {};
};

// An ASCII capital that is not one of the seven shifted jamo keys.
constexpr bool real_capital(char32_t c) {
  return ascii_upper(c) && std::u32string_view(U"EOPQRTW").find(c) == std::u32string_view::npos;
}
// The shifted keys whose jamo is a doubled consonant (the vowel keys O and P excluded).
constexpr bool doubled_consonant_key(char32_t c) {
  return std::u32string_view(U"EQRTW").find(c) != std::u32string_view::npos;
}
constexpr bool syllable(char32_t c) {
  return hangul::is_syllable(c);
}

// UTF-16 of a text. The readings the detector converts are ASCII and Hangul, decoded directly, and
// the long ones are remembered for the last few texts.
std::u16string u16(std::string_view text);
// UTF-8 of units; one copy out of line, called from most rules of a key.
std::string str(std::u16string_view units);

// Plain loops: the standard algorithms unroll every test four times, and each test is code that a
// key reads from memory.
template <class Text, class Test>
bool all_of(const Text& text, Test test) {
  for (auto c : text)
    if (!test(static_cast<char32_t>(c)))
      return false;
  return true;
}
template <class Text, class Test>
bool any_of(const Text& text, Test test) {
  for (auto c : text)
    if (test(static_cast<char32_t>(c)))
      return true;
  return false;
}

// `hangul::compose` of the keys, remembered for the last few key texts: the rules of one key ask
// for the reading of the same word many times.
std::string composed(std::string_view keys);

// The longest key sequences of the lexicon's particle and ending lists, so that long words skip the
// lookups that cannot match; found once per lexicon and thread.
struct KeyBounds {
  std::size_t endings = 0;         // `endings`
  std::size_t particles = 0;       // `particles`
  std::size_t long_particles = 0;  // `long_particles`
};
const KeyBounds& key_bounds(const Shared& shared);

// Where the capitals of a word are, to tell in constant time of any slice that `Shared::english_head`
// certainly refuses it: longer than every listed word and without a capital after its first unit.
class Capitals {
 public:
  explicit Capitals(std::u16string_view word) : next_(word.size() + 1, word.size()) {
    for (std::size_t i = word.size(); i-- > 0;) {
      char16_t c = word[i];
      next_[i] = (c < 0x80 ? ascii_upper(c) : unicode::is_upper(c)) ? i : next_[i + 1];
    }
  }
  // Whether `english_head` certainly refuses word[start, end).
  bool beyond_english(const Shared& shared, std::size_t start, std::size_t end) const {
    return end - start > shared.longest_head && next_[std::min(start + 1, end)] >= end;
  }

 private:
  std::vector<std::size_t> next_;  // the first capital at or after each position
};

// Non-empty and every unit a Hangul syllable.
inline bool all_syllables(std::u16string_view units) {
  return !units.empty() && all_of(units, syllable);
}
bool all_syllables(std::string_view text);
bool has_syllable(std::string_view text);
bool has_ascii_letter(std::string_view text);
// Holds both an ASCII letter and a Hangul syllable.
bool mixed(std::string_view text);
bool has_real_capital(std::string_view text);
bool has_lone_jamo(std::string_view text);

// `raw` cut into its leading edge punctuation, the rest, and its trailing edge punctuation.
struct Edges {
  std::string_view lead;
  std::string_view core;
  std::string_view trail;
};
Edges split_edges(std::string_view text);
inline std::string_view trim_edges(std::string_view text) {
  return split_edges(text).core;
}

inline Confidence lowest(Confidence a, Confidence b) {
  return std::min(a, b);
}
inline bool below_personal(Confidence c) {
  return c < Confidence::Personal;
}
inline std::uint8_t lean(Hint hint) {
  return static_cast<std::uint8_t>(hint);
}

// Word tests on the lexicon.
bool developer(const Shared& shared, std::string_view word);
// In `korean`, `morphology` or `korean_words`.
bool core_listed(const Shared& shared, std::string_view word);
// The same, or in `context_korean`, or exactly 양.
bool listed_korean_word(const Shared& shared, std::string_view word);
// The keys of a 2-set vowel: a key that composes on its own to a lone vowel.
bool vowel_key(char32_t key);

// Whether the learned preferences hold an undecided history for the word; `learned` is its entry
// when the caller looked it up already.
bool undecided(const Detector& detector,
               std::string_view raw,
               std::string_view keys,
               std::string_view context,
               const prefs::Lookup* learned = nullptr);

// The context key model's margin, none outside its alphabet.
std::optional<double> key_margin(const Detector& detector, std::string_view keys, bool with_end);

// One-syllable words of the usage refinement, also read by the look-back.
std::span<const std::string_view> open_syllables();
std::span<const std::string_view> closed_syllables();
bool in_list(std::span<const std::string_view> list, std::string_view word);

// A text and its UTF-16 units, converted once by the caller.
struct Units {
  std::string_view text;
  std::u16string_view units;
};
// `Detector::decide_piece` on texts the caller already converted.
Decision decide_piece(const Detector& detector,
                      Units raw,
                      Units keys,
                      Hint hint,
                      std::optional<char16_t> previous_bracket,
                      bool letter_before,
                      bool streaming);

// The inputs of the letter-run decision.
struct Run {
  std::u16string_view raw;     // the run as typed
  std::u16string_view keys;    // the same units of the piece's keys
  std::string_view raw_text;   // `raw` in UTF-8
  std::string_view keys_text;  // `keys` in UTF-8
  Hint hint;
  bool context;
};
// The ordered rules for one run of ASCII letters; `text` and `alternative` are the two pieces.
Decision decide_run(const Detector& detector, const Run& run);

// The refinements and the learned choices of the streaming decision, on the decision in place.
void refine_partial(const Detector& detector,
                    std::string_view raw,
                    std::string_view keys,
                    std::string_view context,
                    Hint last_reading,
                    bool english_flag,
                    Decision& current,
                    const prefs::Lookup* learned);
void refine_commit(const Detector& detector,
                   std::string_view raw,
                   std::string_view keys,
                   std::string_view context,
                   Hint hint,
                   Decision& current,
                   const prefs::Lookup* learned);
void refine_transposed(const Detector& detector,
                       std::string_view raw,
                       std::string_view keys,
                       Decision& current);
void refine_usage(const Detector& detector,
                  std::string_view raw,
                  std::string_view keys,
                  std::string_view context,
                  Hint hint,
                  const LineRecord& line,
                  Decision& current,
                  const prefs::Lookup* learned);
void apply_preferences(const prefs::WordPreferences& preferences,
                       std::string_view raw,
                       std::string_view keys,
                       std::string_view context,
                       Decision& decision,
                       const prefs::Lookup* learned);

}  // namespace gareum::detector::internal
