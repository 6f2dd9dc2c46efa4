// Small text tests shared by the composition and the typing session.
#pragma once

#include <cstddef>
#include <string_view>

#include "hangul.h"
#include "unicode.h"

namespace gareum::composition::text {

inline bool ascii_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool has_ascii_letter(std::string_view text) {
  for (char c : text)
    if (ascii_letter(static_cast<unsigned char>(c)))
      return true;
  return false;
}

inline bool has_syllable(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (hangul::is_syllable(unicode::next(text, pos)))
      return true;
  return false;
}

// Non-empty and Hangul syllables only.
inline bool all_syllables(std::string_view text) {
  if (text.empty())
    return false;
  for (std::size_t pos = 0; pos < text.size();)
    if (!hangul::is_syllable(unicode::next(text, pos)))
      return false;
  return true;
}

// The number of characters (scalar values).
inline std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count)
    unicode::next(text, pos);
  return count;
}

// The characters after which a word starts as if nothing came before it: ( [ { " ' *
inline bool opening_mark(char32_t c) {
  return c == '(' || c == '[' || c == '{' || c == '"' || c == '\'' || c == '*';
}

}  // namespace gareum::composition::text
