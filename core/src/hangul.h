// Hangul composition on the 2-set and 3-set layouts, and its inverse.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "types.h"

namespace gareum::hangul {

// 2-set composition of a whole key sequence; every character that is not a key is copied.
std::string compose(std::string_view keys);
// The same when it gives Hangul syllables only (and at least one); it stops at the first other character.
std::optional<std::string> compose_syllables(std::string_view keys);
// `dubeolsik` is exactly compose; the 3-set kinds compose with their own tables.
std::string compose_layout(KeyboardKind kind, std::string_view keys);
// The canonical 2-set keys of Hangul text; other characters are copied.
std::string to_keys(std::string_view text);
// Letter runs composed, Hangul runs turned into keys, everything else kept.
std::string flip(std::string_view text);
// Adjacent compatibility consonant pairs merged into cluster jamo.
std::string ms_clusters(std::string_view text);
// Language of the last 40 characters: true = Korean, false = English, none = undecided.
std::optional<bool> dominant_language(std::string_view text);

// One key through a 3-set table (kind is sebeolsik390 or sebeolsikFinal).
char32_t sebeol_jamo(KeyboardKind kind, char32_t key);
// The 3-set doubling and compound rules over conjoining jamo.
std::optional<char32_t> sebeol_combine(char32_t first, char32_t second);

// Writes one pending 2-set syllable (indices; -1 = absent, final 0 = none) or its lone jamo.
void flush(std::string& out, int initial, int medial, int final_);

// The 3-set composition state: conjoining jamo, 0 = absent.
struct Syllable {
  char32_t initial = 0;
  char32_t medial = 0;
  char32_t final_ = 0;

  bool empty() const { return !initial && !medial && !final_; }
  // Writes the syllable (or its parts as compatibility jamo) and clears it.
  void flush(std::string& out);
};

enum class RunKind { none, letters, hangul };
// Writes one run of flip (composed or turned into keys) and empties it.
void flush_run(std::string& out, std::string& run, RunKind kind);

// Syllable arithmetic shared by the text tools.
constexpr char32_t kSyllableFirst = 0xAC00;
constexpr char32_t kSyllableLast = 0xD7A3;
constexpr bool is_syllable(char32_t c) {
  return c >= kSyllableFirst && c <= kSyllableLast;
}

}  // namespace gareum::hangul
