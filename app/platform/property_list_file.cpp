// Conversion between property-list values and libplist's nodes, with the checks that keep libplist
// from ever meeting a list it cannot read safely and faithfully.
#include "platform/property_list_file.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "unicode.h"

namespace gareum::platform {

namespace {

// libplist counts dates from 2001-01-01 UTC.
constexpr double kReferenceDate = 978307200;

struct NodeDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;
// Beyond the values, an XML list holds its header, its <plist> and one closing tag per value.
constexpr std::size_t kXmlTags = 2 * kPropertyListValues + 8;

// A big-endian number of `size` bytes; of a longer one, libplist takes the last eight bytes.
std::uint64_t bigEndian(const unsigned char* at, std::uint64_t size) {
  if (size > 8) {
    at += size - 8;
    size = 8;
  }
  std::uint64_t value = 0;
  for (std::uint64_t index = 0; index < size; ++index)
    value = value << 8 | at[index];
  return value;
}

// A binary list walked as libplist would build it, before it does. libplist builds an object once for
// every reference to it, so shared objects multiply; it nests by recursion; and it asserts on a key
// that holds U+0000 and cuts other texts short there. A list that would do any of that, or that
// libplist would refuse anyway, is unusable.
class BinaryList {
 public:
  explicit BinaryList(std::string_view bytes)
      : bytes_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

  bool usable() {
    if (size_ < kBinaryMagic.size() + kTrailerSize)
      return false;
    const unsigned char* trailer = bytes_ + size_ - kTrailerSize;
    offset_size_ = trailer[6];
    reference_size_ = trailer[7];
    count_ = bigEndian(trailer + 8, 8);
    const std::uint64_t root = bigEndian(trailer + 16, 8);
    table_ = bigEndian(trailer + 24, 8);
    const std::uint64_t end = size_ - kTrailerSize;
    if (offset_size_ == 0 || offset_size_ > 8 || reference_size_ == 0 || reference_size_ > 8 || count_ == 0 ||
        root >= count_ || table_ < kBinaryMagic.size() || table_ >= end ||
        count_ > (end - table_) / offset_size_)
      return false;
    return object(root, 0).has_value();
  }

 private:
  // What libplist builds from one object: how many values, how deeply nested, and whether it is a text.
  struct Built {
    std::size_t values = 1;
    int height = 0;
    bool text = false;
  };

  static bool holdsLength(unsigned type) {
    return type == 0x40 || type == 0x50 || type == 0x60 || type == 0xA0 || type == 0xC0 || type == 0xD0;
  }

  std::uint64_t reference(std::uint64_t at) const { return bigEndian(bytes_ + at, reference_size_); }

  // Adds the object `index` below `built`; false when it makes the list unusable.
  bool add(Built& built, std::uint64_t index, int depth, bool key = false) {
    if (index >= count_)
      return false;
    std::optional<Built> child = object(index, depth + 1);
    // A shared object was walked where it was first met: libplist nests it as deeply as it is here.
    if (!child || (key && !child->text) || depth + 1 + child->height > kPropertyListDepth)
      return false;
    built.values += child->values;
    built.height = std::max(built.height, child->height + 1);
    return built.values <= kPropertyListValues;
  }

  std::optional<Built> object(std::uint64_t index, int depth) {
    if (depth > kPropertyListDepth)
      return std::nullopt;
    if (auto found = seen_.find(index); found != seen_.end())
      return found->second;  // none while the object is being walked: a cycle, which libplist refuses
    seen_.emplace(index, std::nullopt);

    std::uint64_t at = bigEndian(bytes_ + table_ + index * offset_size_, offset_size_);
    if (at >= table_)
      return std::nullopt;
    const unsigned type = bytes_[at] & 0xF0;
    std::uint64_t length = bytes_[at] & 0x0F;
    ++at;
    if (length == 0x0F && holdsLength(type)) {
      if (at >= table_ || (bytes_[at] & 0xF0) != 0x10)
        return std::nullopt;
      const std::uint64_t width = std::uint64_t{1} << (bytes_[at] & 0x0F);
      ++at;
      if (width > table_ - at)
        return std::nullopt;
      length = bigEndian(bytes_ + at, width);
      at += width;
    }
    const std::uint64_t room = table_ - at;
    Built built;
    switch (type) {
      case 0x50:  // ASCII text
        if (length > room || std::memchr(bytes_ + at, 0, length) != nullptr)
          return std::nullopt;
        built.text = true;
        break;
      case 0x60:  // UTF-16 text
        if (length > room / 2)
          return std::nullopt;
        for (std::uint64_t unit = 0; unit < length; ++unit)
          if (bytes_[at + 2 * unit] == 0 && bytes_[at + 2 * unit + 1] == 0)
            return std::nullopt;
        built.text = true;
        break;
      case 0xA0:  // array
      case 0xC0:  // set, read as an array
        if (length > room / reference_size_)
          return std::nullopt;
        for (std::uint64_t item = 0; item < length; ++item)
          if (!add(built, reference(at + item * reference_size_), depth))
            return std::nullopt;
        break;
      case 0xD0:  // dictionary: the keys' references, then the values'
        if (length > room / reference_size_ / 2)
          return std::nullopt;
        for (std::uint64_t item = 0; item < length; ++item)
          if (!add(built, reference(at + item * reference_size_), depth, true) ||
              !add(built, reference(at + (length + item) * reference_size_), depth))
            return std::nullopt;
        break;
      default:  // other objects hold no text and no references; libplist checks them itself
        break;
    }
    seen_.insert_or_assign(index, built);
    return built;
  }

  const unsigned char* bytes_;
  std::size_t size_;
  std::uint64_t offset_size_ = 0;
  std::uint64_t reference_size_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t table_ = 0;
  std::unordered_map<std::uint64_t, std::optional<Built>> seen_;
};

// libplist's XML reader keeps U+0000 in texts (and cuts keys short there), and frees what it built by
// recursion: no NUL, and no more tags or arrays and dictionaries than the bounds let through.
bool usableXml(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos ||
      static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '<')) > kXmlTags)
    return false;
  std::size_t containers = 0;
  for (std::size_t at = bytes.find('<'); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
    std::string_view tag = bytes.substr(at + 1, 5);
    if ((tag.starts_with("array") || tag.starts_with("dict")) && ++containers > kPropertyListXmlContainers)
      return false;
  }
  return true;
}

std::optional<PropertyValue> valueOf(plist_t node, int depth) {
  if (depth > kPropertyListDepth)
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
    case PLIST_STRING: {
      std::uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      if (!text)
        return PropertyValue(std::string());
      if (std::strlen(text) != length)
        return std::nullopt;  // holds U+0000
      return PropertyValue(unicode::repair_utf8(std::string_view(text, length)));
    }
    case PLIST_DATE: {
      // libplist cuts both parts toward zero; the fraction of a date before 2001 takes its sign.
      std::int32_t seconds = 0, microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      const double fraction = microseconds / 1e6;
      return PropertyValue(Date{kReferenceDate + seconds + (seconds < 0 ? -fraction : fraction)});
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
        // Keys are whole texts here: the checks above refused every key that holds U+0000.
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

struct Census {
  std::size_t values = 0;
  std::size_t containers = 0;
};

std::optional<std::string> unwritable(const PropertyValue& value, int depth, Census& census) {
  if (depth > kPropertyListDepth)
    return "nested deeper than " + std::to_string(kPropertyListDepth);
  if (++census.values > kPropertyListValues)
    return "more than " + std::to_string(kPropertyListValues) + " values";
  if (const auto* text = value.get<std::string>(); text && text->find('\0') != std::string::npos)
    return std::string("a text holds U+0000");
  if (const auto* array = value.get<PropertyArray>()) {
    ++census.containers;
    for (const PropertyValue& element : *array)
      if (std::optional<std::string> reason = unwritable(element, depth + 1, census))
        return reason;
  }
  if (const auto* dictionary = value.get<PropertyDictionary>()) {
    ++census.containers;
    for (const auto& [key, element] : *dictionary) {
      if (key.find('\0') != std::string::npos)
        return std::string("a key holds U+0000");
      if (++census.values > kPropertyListValues)
        return "more than " + std::to_string(kPropertyListValues) + " values";
      if (std::optional<std::string> reason = unwritable(element, depth + 1, census))
        return reason;
    }
  }
  return std::nullopt;
}

// The parts libplist reads from the date it keeps for (seconds, microseconds): their sum as a real
// number, cut apart toward zero.
std::pair<std::int32_t, std::int32_t> libraryReading(std::int32_t seconds, std::int32_t microseconds) {
  const double sum = static_cast<double>(seconds) + static_cast<double>(microseconds) / 1000000;
  return {static_cast<std::int32_t>(sum),
          static_cast<std::int32_t>(
              std::fabs((sum - static_cast<double>(static_cast<std::int64_t>(sum))) * 1000000))};
}

// The parts to give libplist for a date `since` seconds after 2001, to the microsecond, so that its
// reading gives the same date back: seconds toward zero, microseconds with the date's sign. Beyond 32-bit
// seconds, and within the second before 2001 (which libplist reads as after it), the nearest date it holds.
std::pair<std::int32_t, std::int32_t> dateParts(double since) {
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  constexpr double highest = std::numeric_limits<std::int32_t>::max();
  if (!(since > lowest && since < highest))
    return {static_cast<std::int32_t>(since < 0 ? lowest : highest), 0};
  if (since < 0 && since > -1)
    since = since <= -0.5 ? -1 : 0;
  double whole = std::trunc(since);
  long microseconds = std::lround((since - whole) * 1e6);
  if (microseconds >= 1000000 || microseconds <= -1000000) {
    whole += microseconds > 0 ? 1 : -1;
    microseconds = 0;
  }
  if (!(whole >= lowest && whole <= highest))
    return {static_cast<std::int32_t>(whole < 0 ? lowest : highest), 0};
  const auto seconds = static_cast<std::int32_t>(whole);
  // The sum may fall just short of the microsecond, which the cut then loses: one more makes up for
  // it. The microseconds given for `target`, when some give it back.
  auto giving = [seconds](long target) -> std::optional<std::int32_t> {
    for (long nudge : {0L, 1L, -1L}) {
      const long given = target + (target < 0 ? -nudge : nudge);
      if (std::labs(given) <= 999999 && libraryReading(seconds, static_cast<std::int32_t>(given)) ==
                                            std::pair{seconds, static_cast<std::int32_t>(std::labs(target))})
        return static_cast<std::int32_t>(given);
    }
    return std::nullopt;
  };
  if (std::optional<std::int32_t> given = giving(microseconds))
    return {seconds, *given};
  // Far from 2001 not every microsecond is held: then the one libplist reads instead, given so that it
  // reads back as itself.
  const long read = libraryReading(seconds, static_cast<std::int32_t>(microseconds)).second;
  if (std::optional<std::int32_t> given = giving(microseconds < 0 ? -read : read))
    return {seconds, *given};
  return {seconds, static_cast<std::int32_t>(microseconds)};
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
    return plist_new_string(unicode::repair_utf8(*text).c_str());
  if (const auto* date = std::get_if<Date>(&storage)) {
    auto [seconds, microseconds] = dateParts(date->secondsSince1970 - kReferenceDate);
    return plist_new_date(seconds, microseconds);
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
    plist_dict_set_item(node, unicode::repair_utf8(key).c_str(), nodeOf(element));
  return node;
}

}  // namespace

std::optional<PropertyValue> parsePropertyList(std::string_view bytes) {
  if (bytes.size() < kBinaryMagic.size() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  if (bytes.starts_with(kBinaryMagic) ? !BinaryList(bytes).usable() : !usableXml(bytes))
    return std::nullopt;
  // libplist's XML reader compares a few bytes past what it was given: a copy ends in NUL.
  const std::string copy(bytes);
  plist_t root = nullptr;
  plist_from_memory(copy.data(), static_cast<std::uint32_t>(copy.size()), &root);
  if (!root)
    return std::nullopt;
  Node owner(root);
  return valueOf(root, 0);
}

std::optional<std::string> unwritablePropertyList(const PropertyValue& value, PropertyListFormat format) {
  Census census;
  if (std::optional<std::string> reason = unwritable(value, 0, census))
    return reason;
  if (format == PropertyListFormat::xml && census.containers > kPropertyListXmlContainers)
    return "more than " + std::to_string(kPropertyListXmlContainers) + " arrays and dictionaries";
  return std::nullopt;
}

std::optional<std::string> serializePropertyList(const PropertyValue& value, PropertyListFormat format) {
  if (unwritablePropertyList(value, format))
    return std::nullopt;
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
