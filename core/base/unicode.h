// UTF-8 and UTF-16 walking, and the case folding used to compare words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::unicode {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the scalar value at `pos` and advances past it; an ill-formed sequence yields
// U+FFFD and advances by one byte, so every byte string decodes.
char32_t next(std::string_view text, std::size_t& pos);
// Appends the UTF-8 form of `c` (a surrogate or a value past U+10FFFF is written as U+FFFD).
void append(std::string& out, char32_t c);
std::string encode(char32_t c);
bool valid_utf8(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD.
std::string repair_utf8(std::string_view text);
std::u32string to_utf32(std::string_view text);
std::string from_utf32(std::u32string_view text);
std::u16string to_utf16(std::string_view text);
std::size_t utf16_length(std::string_view text);

// UTF-8 text from UTF-16 code units; a lone surrogate becomes U+FFFD.
std::string string(std::u16string_view units);

char16_t fold(char16_t unit);
char16_t to_lower(char16_t unit);
bool is_upper(char16_t unit);
// The uppercase-folded lookup key of a word: Hello, HELLO and hello share HELLO.
std::string fold_key(std::string_view text);
std::string lower_str(std::string_view text);
// The text with only A–Z lowered; every other byte is kept.
std::string ascii_lower(std::string_view text);

}  // namespace gareum::unicode
