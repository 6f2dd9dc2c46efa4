// Compact JSON output: strings with the standard escapes, unsigned integers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gareum_assist::json {

// Appends `text` (valid UTF-8) as a JSON string: quotation mark, reverse solidus and characters
// below U+0020 escaped, everything else written as it is.
void append_string(std::string& out, std::string_view text);
void append_number(std::string& out, std::uint64_t value);
// Appends "key": (with the comma before it unless `first`).
void append_key(std::string& out, std::string_view key, bool first = false);

}  // namespace gareum_assist::json
