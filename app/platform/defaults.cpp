// The typed readers that every defaults domain shares.
#include "platform/defaults.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace gareum::platform {

namespace {

// The shortest decimal text that reads back as the same real number.
std::string decimalText(double value) {
  char text[64];
  // Seventeen significant digits are enough for any double to read back exactly, so the loop ends
  // with a faithful text. It seeks the fewest digits: 0.5 gives "0.5" and 100 gives "1e+02", both
  // at precision 1. A NaN equals nothing, so it runs through all precisions and keeps the last
  // text.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value)
      break;
  }
  return text;
}

}  // namespace

std::uint64_t Defaults::freshGeneration() {
  // The first number given is 1, because 0 means that an object cannot tell. Relaxed order is
  // enough: the atomic addition alone makes the numbers unique.
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::optional<PropertyValue> Defaults::layered(const PropertyDictionary& arguments,
                                               const PropertyDictionary& stored,
                                               std::string_view key) {
  // Presence alone decides, not type: an argument of the wrong type still hides the stored value,
  // and a typed reader then finds nothing usable.
  if (auto found = arguments.find(key); found != arguments.end())
    return found->second;
  if (auto found = stored.find(key); found != stored.end())
    return found->second;
  return std::nullopt;
}

std::optional<std::string> Defaults::string(std::string_view key) const {
  std::optional<PropertyValue> value = object(key);
  if (!value)
    return std::nullopt;
  if (const auto* text = value->get<std::string>())
    return *text;
  if (const auto* integer = value->get<std::int64_t>())
    return std::to_string(*integer);
  if (const auto* number = value->get<double>())
    return decimalText(*number);
  // A Boolean ends here as none, although real() reads it as 0 or 1.
  return std::nullopt;
}

std::optional<std::vector<std::string>> Defaults::stringArray(std::string_view key) const {
  std::optional<PropertyValue> value = object(key);
  const auto* array = value ? value->get<PropertyArray>() : nullptr;
  if (!array)
    return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(array->size());
  // One element that is not a text rejects the whole array rather than being skipped. An empty
  // array gives an empty list, not none.
  for (const PropertyValue& element : *array) {
    const auto* text = element.get<std::string>();
    if (!text)
      return std::nullopt;
    texts.push_back(*text);
  }
  return texts;
}

std::optional<PropertyDictionary> Defaults::dictionary(std::string_view key) const {
  std::optional<PropertyValue> value = object(key);
  if (const auto* map = value ? value->get<PropertyDictionary>() : nullptr)
    return *map;
  return std::nullopt;
}

std::optional<Data> Defaults::data(std::string_view key) const {
  std::optional<PropertyValue> value = object(key);
  if (const auto* bytes = value ? value->get<Data>() : nullptr)
    return *bytes;
  return std::nullopt;
}

double Defaults::real(std::string_view key) const {
  std::optional<PropertyValue> value = object(key);
  if (!value)
    return 0;
  if (const auto* number = value->get<double>())
    return *number;
  if (const auto* integer = value->get<std::int64_t>())
    return static_cast<double>(*integer);
  if (const auto* flag = value->get<bool>())
    return *flag ? 1 : 0;
  // Texts are not parsed, so a stored "12" gives 0, the same as a missing key.
  return 0;
}

}  // namespace gareum::platform
