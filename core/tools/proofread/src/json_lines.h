// JSON for the tool's lines: the shared strict reader and the compact writer every mode uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace gareum_proofread::json {

// Objects keep their keys in ascending byte order, which is the order every line is written in.
using Value = gareum::json::Value;

// One JSON value with only whitespace around it; a repeated key in any object, ill-formed UTF-8
// or nesting deeper than 64 levels refuses the whole text. Numbers keep their exact kind
// (unsigned, signed or floating).
std::optional<Value> parse_strict(std::string_view bytes);

// Compact text with only the quotation mark, the backslash and controls below U+0020 escaped
// (short forms where JSON has them); nothing when a string is not valid UTF-8.
std::optional<std::string> dump(const Value& value);
std::optional<std::string> dump(const nlohmann::ordered_json& value);

}  // namespace gareum_proofread::json
