// Unicode text helpers of the AI tool: white space, character counts and full case mapping.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gareum_ai::text {

// Characters with the Unicode White_Space property.
bool is_white_space(char32_t c);
// The text without white space at either end.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
bool is_blank(std::string_view text);
// Length in Unicode scalar values.
std::size_t length(std::string_view text);
// The first `count` scalar values of the text.
std::string_view prefix(std::string_view text, std::size_t count);
// Full Unicode case mappings (no locale).
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
// Unicode Alphabetic or Numeric (general categories Nd, Nl, No).
bool is_alphanumeric(char32_t c);
bool contains(std::string_view text, std::string_view part);

}  // namespace gareum_ai::text
