// The one character helper of the front end: the user-perceived characters (extended grapheme clusters)
// of a text, their counts and cuts (Backspace takes the last one), character classes, NFC, lower-casing
// and trimming, all from ICU.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::platform::characters {

// The UTF-16 offsets where the text's extended grapheme clusters begin, then the text's length: a text
// of n characters gives n + 1 offsets.
std::vector<std::size_t> boundaries(std::u16string_view text);

// The number of characters of a UTF-16 or UTF-8 text.
std::size_t characterCount(std::u16string_view text);
std::size_t characterCount(std::string_view utf8);
// The last `count` characters of a text; the whole text when it is no longer.
std::u16string lastCharacters(std::u16string_view text, std::size_t count);
std::string lastCharacters(std::string_view utf8, std::size_t count);
// The text without its last `count` characters; empty when it is no longer.
std::u16string dropLastCharacters(std::u16string_view text, std::size_t count);
// The first `count` characters of a UTF-8 text; the whole text when it is no longer.
std::string firstCharacters(std::string_view utf8, std::size_t count);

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

// The text without the White_Space scalars at its two ends (line breaks among them).
std::u16string_view trimWhitespace(std::u16string_view text);
std::string trimWhitespace(std::string_view utf8);
// The text without space separators and tabs at either end; line breaks stay.
std::string trimSpaces(std::string_view utf8);
bool containsWhitespace(std::string_view utf8);
// Whether the last character is a Hangul syllable without a final consonant.
bool endsWithOpenSyllable(std::string_view utf8);

}  // namespace gareum::platform::characters
