// The punctuation cut from both ends of a word before the exception lists hold or meet it.
#pragma once

#include <string_view>

namespace gareum::edges {

// The 14 characters cut from both ends of a listed or typed word.
constexpr std::string_view kPunctuation = ".,!?;:()[]{}\"'";

// The text without edge punctuation at either end.
std::string_view trim(std::string_view text);

}  // namespace gareum::edges
