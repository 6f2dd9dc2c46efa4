// Character counts over grapheme clusters and the white-space tests of the core.
#include "input/input_core_support.h"

#include "writing/characters.h"

namespace gareum::app::support {

std::u16string lastCharacters(std::u16string_view text, std::size_t count) {
  std::vector<std::size_t> bounds = characters::boundaries(text);
  std::size_t characters = bounds.size() - 1;
  if (characters <= count)
    return std::u16string(text);
  return std::u16string(text.substr(bounds[characters - count]));
}

std::size_t characterCount(std::u16string_view text) {
  return characters::boundaries(text).size() - 1;
}

std::u16string dropLastCharacters(std::u16string_view text, std::size_t count) {
  std::vector<std::size_t> bounds = characters::boundaries(text);
  std::size_t characters = bounds.size() - 1;
  if (characters <= count)
    return std::u16string();
  return std::u16string(text.substr(0, bounds[characters - count]));
}

bool isLineBreak(char16_t unit) {
  return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

bool isWhitespaceUnit(char16_t unit) {
  return isLineBreak(unit) || characters::isWhitespace(unit);
}

std::u16string trimmed(std::u16string_view text) {
  return std::u16string(characters::trimWhitespace(text));
}

}  // namespace gareum::app::support
