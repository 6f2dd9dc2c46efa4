// Text helpers of the settings model: trimming, whitespace and counting user-perceived characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gareum::app {

// The text without space separators and tabs at either end; line breaks stay.
std::string trimSpaces(std::string_view text);
// The text without whitespace and line breaks at either end.
std::string trimWhitespace(std::string_view text);
bool containsWhitespace(std::string_view text);
// The number of user-perceived characters (grapheme clusters).
std::size_t characterCount(std::string_view text);
// Whether the last character is a Hangul syllable without a final consonant.
bool endsWithOpenSyllable(std::string_view text);

}  // namespace gareum::app
