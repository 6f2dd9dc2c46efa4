// Conversions between stored property-list values and JSON.
#include "settings/setting_values.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace gareum::app::values {

namespace {

// Deeper JSON is refused: no setting nests more than a few levels, and writing is recursive.
constexpr int kMaxDepth = 64;

// Writes two lowercase digits for each byte, high half first: the bytes 0x0A 0xFF give "0aff".
std::string hexOf(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // Read as unsigned char, because a negative char would shift to a negative index into digits.
  for (unsigned char byte : bytes) {
    hex.push_back(digits[byte >> 4]);
    hex.push_back(digits[byte & 15]);
  }
  return hex;
}

// jsonOf() calls this only for values that are not finite, so the result is a short text such as
// "<real inf>" or "<real nan>".
std::string describeReal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "<real %g>", value);
  return text;
}

}  // namespace

// A real counts only when it is a whole number in range: 3.0 gives 3, while 3.5 and NaN give none.
std::optional<std::int64_t> exactInteger(const platform::PropertyValue& value) {
  if (const auto* integer = value.get<std::int64_t>())
    return *integer;
  if (const auto* real = value.get<double>()) {
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The range has to be tested before the cast, since converting a double that does not fit is
    // undefined behaviour. The lower bound is inclusive because -2^63 is itself a valid
    // std::int64_t.
    if (std::isfinite(*real) && std::trunc(*real) == *real && *real >= -limit && *real < limit)
      return static_cast<std::int64_t>(*real);
  }
  return std::nullopt;
}

// Tries the storage types one after another and calls itself for the elements of containers.
// describe is passed down, so without it a single date deep inside makes the whole value none.
std::optional<nlohmann::json> jsonOf(const platform::PropertyValue& value, bool describe) {
  using platform::PropertyArray;
  using platform::PropertyDictionary;
  const platform::PropertyValue::Storage& storage = value.storage();
  if (const auto* flag = std::get_if<bool>(&storage))
    return nlohmann::json(*flag);
  if (const auto* integer = std::get_if<std::int64_t>(&storage))
    return nlohmann::json(*integer);
  if (const auto* real = std::get_if<double>(&storage)) {
    // JSON has no infinity or NaN, and the library would write them as null.
    if (std::isfinite(*real))
      return nlohmann::json(*real);
    return describe ? std::optional<nlohmann::json>(describeReal(*real)) : std::nullopt;
  }
  if (const auto* text = std::get_if<std::string>(&storage))
    return nlohmann::json(*text);
  if (const auto* date = std::get_if<platform::Date>(&storage)) {
    if (!describe)
      return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "<date %.6f>", date->secondsSince1970);
    return nlohmann::json(text);
  }
  if (const auto* data = std::get_if<platform::Data>(&storage))
    return describe ? std::optional<nlohmann::json>("<data " + hexOf(data->bytes) + ">") : std::nullopt;
  nlohmann::json container;
  if (const auto* array = std::get_if<PropertyArray>(&storage)) {
    container = nlohmann::json::array();
    for (const platform::PropertyValue& element : *array) {
      std::optional<nlohmann::json> converted = jsonOf(element, describe);
      if (!converted)
        return std::nullopt;
      container.push_back(std::move(*converted));
    }
    return container;
  }
  container = nlohmann::json::object();
  // The other types have returned above, so a dictionary is expected here. std::get throws if a
  // storage type without its own branch gets this far.
  for (const auto& [key, element] : std::get<PropertyDictionary>(storage)) {
    std::optional<nlohmann::json> converted = jsonOf(element, describe);
    if (!converted)
      return std::nullopt;
    container[key] = std::move(*converted);
  }
  return container;
}

// Reverses jsonOf() for plain values only: a described value, such as "<data 0aff>", comes back as
// ordinary text.
std::optional<platform::PropertyValue> propertyOf(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::boolean:
      return platform::PropertyValue(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return platform::PropertyValue(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      auto number = value.get<std::uint64_t>();
      // The parser yields non-negative integers as unsigned, so a plain 5 takes this path too.
      // 9223372036854775807 still fits, and one more is refused rather than wrapped to a negative
      // number.
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
      return platform::PropertyValue(static_cast<std::int64_t>(number));
    }
    case nlohmann::json::value_t::number_float:
      return platform::PropertyValue(value.get<double>());
    case nlohmann::json::value_t::string:
      return platform::PropertyValue(value.get<std::string>());
    case nlohmann::json::value_t::array: {
      platform::PropertyArray array;
      for (const nlohmann::json& element : value) {
        std::optional<platform::PropertyValue> converted = propertyOf(element);
        // One element without a property form, such as a null, refuses the whole list, so a list
        // is never stored shortened.
        if (!converted)
          return std::nullopt;
        array.push_back(std::move(*converted));
      }
      return platform::PropertyValue(std::move(array));
    }
    case nlohmann::json::value_t::object: {
      platform::PropertyDictionary dictionary;
      for (const auto& [key, element] : value.items()) {
        std::optional<platform::PropertyValue> converted = propertyOf(element);
        if (!converted)
          return std::nullopt;
        dictionary.insert_or_assign(key, std::move(*converted));
      }
      return platform::PropertyValue(std::move(dictionary));
    }
    default:
      // Null ends up here, which is how imported() comes to pass over a null member.
      return std::nullopt;
  }
}

std::optional<nlohmann::json> parseJson(std::string_view text) {
  bool tooDeep = false;
  // The callback drops what lies too deep without building it; the flag then refuses the whole text.
  auto limit = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > kMaxDepth)
      tooDeep = true;
    return !tooDeep;
  };
  // The final false turns off exceptions: malformed text gives a discarded value, which is refused
  // below along with text that is too deep.
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), limit, false);
  if (tooDeep || value.is_discarded())
    return std::nullopt;
  return value;
}

std::string compactJson(const nlohmann::json& value) {
  // The indent of -1 puts everything on one line without spaces, and non-ASCII text stays as
  // UTF-8. Invalid UTF-8 is written as the replacement character, where the default handler would
  // throw. Fingerprints are compared as this text, so both sides must be written with the same
  // options.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace gareum::app::values
