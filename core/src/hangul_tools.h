// Romanization, numbers read in Korean and text counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gareum::hangul_tools {

// A Hangul syllable split into its initial, medial and final indices (final 0 = none).
struct SyllableParts {
  int initial = 0;
  int medial = 0;
  int final_ = 0;
};
SyllableParts decompose(char32_t syllable);

// Revised Romanization; with `name`, each word of two or more syllables is read as a personal name.
std::string romanize(std::string_view text, bool name);
// One run of syllables, lowercase, with or without the sound changes between syllables.
std::string romanize_run(const SyllableParts* syllables, std::size_t count, bool sound_changes);
// The first character upper-cased when it is an ASCII letter a-z.
std::string capitalize(std::string_view text);

// Every number of the text read in Korean, or written as a formal amount ("일금 …원정").
std::string numbers_to_korean(std::string_view text, bool formal);
// One number (digits, optionally grouped by commas); none when the digits are not a valid number.
std::optional<std::string> korean_number(std::string_view digits, bool formal);

struct Counts {
  std::uint32_t with_spaces = 0;
  std::uint32_t without_spaces = 0;
  std::uint32_t words = 0;
  std::uint32_t lines = 0;
  std::uint32_t utf8_bytes = 0;
  std::uint32_t legacy_bytes = 0;
  std::uint32_t hangul_syllables = 0;

  bool operator==(const Counts&) const = default;
};
// Character, word, line and byte counts, with every CR LF taken as one LF.
Counts count(std::string_view text);

}  // namespace gareum::hangul_tools
