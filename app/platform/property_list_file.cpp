// Conversion between property-list values and libplist's nodes.
#include "platform/property_list_file.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "unicode.h"

namespace gareum::platform {

namespace {

// libplist counts dates from 2001-01-01 UTC.
constexpr double kReferenceDate = 978307200;

struct NodeDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// Nested deeper than this, a list is refused rather than read by deep recursion.
constexpr int kMaximumDepth = 512;

std::optional<PropertyValue> valueOf(plist_t node, int depth) {
  if (depth > kMaximumDepth)
    return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return PropertyValue(flag != 0);
    }
    case PLIST_UINT: {
      std::uint64_t number = 0;
      plist_get_uint_val(node, &number);
      return PropertyValue(static_cast<std::int64_t>(number));
    }
    case PLIST_REAL: {
      double number = 0;
      plist_get_real_val(node, &number);
      return PropertyValue(number);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      std::uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return PropertyValue(unicode::repair_utf8(std::string_view(text ? text : "", text ? length : 0)));
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0, microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return PropertyValue(Date{kReferenceDate + seconds + microseconds / 1e6});
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      return PropertyValue(Data{std::string(bytes ? bytes : "", bytes ? length : 0)});
    }
    case PLIST_ARRAY: {
      PropertyArray array;
      std::uint32_t size = plist_array_get_size(node);
      array.reserve(size);
      for (std::uint32_t index = 0; index < size; ++index) {
        std::optional<PropertyValue> element = valueOf(plist_array_get_item(node, index), depth + 1);
        if (!element)
          return std::nullopt;
        array.push_back(std::move(*element));
      }
      return PropertyValue(std::move(array));
    }
    case PLIST_DICT: {
      PropertyDictionary dictionary;
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        std::string name = unicode::repair_utf8(key ? key : "");
        std::free(key);
        std::optional<PropertyValue> element = valueOf(item, depth + 1);
        if (!element) {
          std::free(iterator);
          return std::nullopt;
        }
        dictionary.insert_or_assign(std::move(name), std::move(*element));
      }
      std::free(iterator);
      return PropertyValue(std::move(dictionary));
    }
    default:
      return std::nullopt;
  }
}

// A text as libplist takes it: valid UTF-8 up to the first NUL.
std::string plistText(std::string_view text) {
  std::string repaired = unicode::repair_utf8(text);
  if (std::size_t nul = repaired.find('\0'); nul != std::string::npos)
    repaired.resize(nul);
  return repaired;
}

plist_t nodeOf(const PropertyValue& value) {
  const PropertyValue::Storage& storage = value.storage();
  if (const auto* flag = std::get_if<bool>(&storage))
    return plist_new_bool(*flag ? 1 : 0);
  if (const auto* integer = std::get_if<std::int64_t>(&storage))
    return plist_new_uint(static_cast<std::uint64_t>(*integer));
  if (const auto* number = std::get_if<double>(&storage))
    return plist_new_real(*number);
  if (const auto* text = std::get_if<std::string>(&storage))
    return plist_new_string(plistText(*text).c_str());
  if (const auto* date = std::get_if<Date>(&storage)) {
    double since = date->secondsSince1970 - kReferenceDate;
    double whole = std::floor(since);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // libplist holds 32-bit seconds: a date beyond them is written as the nearest one it holds.
    if (!(whole >= lowest && whole <= highest))
      return plist_new_date(static_cast<std::int32_t>(since < 0 ? lowest : highest), 0);
    auto microseconds = static_cast<std::int32_t>(std::lround((since - whole) * 1e6));
    return plist_new_date(static_cast<std::int32_t>(whole), std::min(microseconds, 999999));
  }
  if (const auto* data = std::get_if<Data>(&storage))
    return plist_new_data(data->bytes.data(), data->bytes.size());
  if (const auto* array = std::get_if<PropertyArray>(&storage)) {
    plist_t node = plist_new_array();
    for (const PropertyValue& element : *array)
      plist_array_append_item(node, nodeOf(element));
    return node;
  }
  plist_t node = plist_new_dict();
  for (const auto& [key, element] : std::get<PropertyDictionary>(storage))
    plist_dict_set_item(node, plistText(key).c_str(), nodeOf(element));
  return node;
}

}  // namespace

std::optional<PropertyValue> parsePropertyList(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  if (!root)
    return std::nullopt;
  Node owner(root);
  return valueOf(root, 0);
}

std::string serializePropertyList(const PropertyValue& value, PropertyListFormat format) {
  Node root(nodeOf(value));
  char* bytes = nullptr;
  std::uint32_t length = 0;
  std::string result;
  if (format == PropertyListFormat::xml) {
    plist_to_xml(static_cast<plist_t>(root.get()), &bytes, &length);
    if (bytes)
      result.assign(bytes, length);
    plist_to_xml_free(bytes);
  } else {
    plist_to_bin(static_cast<plist_t>(root.get()), &bytes, &length);
    if (bytes)
      result.assign(bytes, length);
    plist_to_bin_free(bytes);
  }
  return result;
}

}  // namespace gareum::platform
