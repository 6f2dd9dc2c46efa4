// Character classes, NFC and offset counting used by the checker.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gareum_proofread {

// One of the 23 punctuation characters that may stand around and between Korean words.
bool punctuation(char32_t c);

namespace text {

// Unicode canonical composition; ill-formed bytes become U+FFFD first.
std::string nfc(std::string_view text);

// The Unicode White_Space characters.
bool whitespace(char32_t c);
bool hangul_syllable(char32_t c);
// A Hangul syllable, a conjoining or compatibility jamo, or punctuation.
bool korean(char32_t c);
// U+0000–U+001F and U+007F–U+009F.
bool control(char32_t c);

std::size_t characters(std::string_view text);
// UTF-16 code units before byte offset `end` of a valid UTF-8 text.
std::size_t utf16_offset(std::string_view text, std::size_t end);

}  // namespace text
}  // namespace gareum_proofread
