// Characters of UTF-16 text for the writing review: grapheme boundaries, character classes, NFC and
// lower-casing, all from ICU.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::app::characters {

// The UTF-16 offsets where the text's extended grapheme clusters begin, then the text's length: a text
// of n characters gives n + 1 offsets.
std::vector<std::size_t> boundaries(std::u16string_view text);

// The first Unicode scalar of a character (U+FFFD for an empty one).
char32_t firstScalar(std::u16string_view character);

bool isWhitespace(char32_t scalar);    // the White_Space property
bool isPunctuation(char32_t scalar);   // general category Pc, Pd, Ps, Pe, Pi, Pf or Po
bool isDecimalDigit(char32_t scalar);  // general category Nd

// Unicode normalisation form C, and whether a text is in it already.
std::u16string nfc(std::u16string_view text);
bool isNFC(std::u16string_view text);
// The Unicode default lower-casing, independent of locale.
std::u16string lower(std::u16string_view text);

// The text without the White_Space scalars at its two ends.
std::u16string_view trimWhitespace(std::u16string_view text);

// The first `count` characters (grapheme clusters) of a UTF-8 text; the whole text when it is no longer.
std::string firstCharacters(std::string_view utf8, std::size_t count);

}  // namespace gareum::app::characters
