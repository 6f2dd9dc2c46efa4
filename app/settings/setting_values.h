// Conversions between stored property-list values and JSON, shared by the settings sources.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/property_list.h"

namespace gareum::app::values {

// A stored number that is exactly an integer: an integer, or a real with no fraction in range.
std::optional<std::int64_t> exactInteger(const platform::PropertyValue& value);

// The JSON form of a stored value; none when it holds what JSON cannot (a date, data, a number that
// is not finite). With `describe`, such parts stand as texts describing them instead.
std::optional<nlohmann::json> jsonOf(const platform::PropertyValue& value, bool describe = false);
// The stored form of a JSON value; none when it holds what the store cannot (null, an integer beyond
// 64 signed bits).
std::optional<platform::PropertyValue> propertyOf(const nlohmann::json& value);

// The JSON value of a text, nested no deeper than settings ever are; none when it does not parse.
std::optional<nlohmann::json> parseJson(std::string_view text);
// The compact text of a value, members sorted, ill-formed UTF-8 replaced.
std::string compactJson(const nlohmann::json& value);

}  // namespace gareum::app::values
