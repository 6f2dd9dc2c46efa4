// Opaque JSON values inside the sync files and the settings bundle: read whole, written with sorted members.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"
#include "store_json.h"

namespace gareum::sync {

// Deepest nesting of a value read whole; deeper input is refused.
constexpr std::size_t kMaxValueDepth = 64;

// Reads the value at the cursor whole; a repeated member keeps its last value. Throws
// store::json::Invalid as the cursor does.
json::Value read_value(store::json::Cursor& cursor);

// Appends the value as compact JSON: members in ascending byte order, integers as written, fractions
// in the shortest form that reads back ("1.0" for a whole one).
void append_value(std::string& out, const json::Value& value);

// The same, laid out with two spaces per level, starting at `depth` levels of indentation.
void append_pretty(std::string& out, const json::Value& value, std::size_t depth);

// The value's compact text.
std::string compact(const json::Value& value);

// The value of a text holding one JSON value and nothing but white space after it.
std::optional<json::Value> parse_value(std::string_view text);

}  // namespace gareum::sync
