// Typed reading of the members of a tool's JSON reply object: required and optional members, exact
// JSON types, integers in the range of their type, lists and nested records. Every reader of a tool's
// reply in the front end reads through it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json.h"

namespace gareum::app {

// Reads members of one JSON object. Unnamed members are ignored. A required member must be present,
// not null and of its type; an optional one may be absent or null. The first broken rule makes ok()
// false for good. A nested record type R is read through `static std::optional<R> decode(const
// json::Value&)`, or through a reader handed to required().
class ReplyFields {
 public:
  // How an integer member may be written: as any JSON number with an integral value, or only as a JSON
  // integer.
  enum class Numbers { integral, exact };

  explicit ReplyFields(const json::Value& object, Numbers numbers = Numbers::integral)
      : object_(object), numbers_(numbers), ok_(object.is_object()) {}

  bool ok() const { return ok_; }

  template <class T>
  ReplyFields& required(std::string_view key, T& out) {
    return required(key, out, [this](const json::Value& value, T& into) { return read(value, into); });
  }

  // The member read by `read(value, out)`, which answers whether it could.
  template <class T, class Read>
  ReplyFields& required(std::string_view key, T& out, Read&& read) {
    const json::Value* value = member(key);
    if (value == nullptr || value->is_null() || !read(*value, out))
      ok_ = false;
    return *this;
  }

  template <class T>
  ReplyFields& optional(std::string_view key, std::optional<T>& out) {
    out.reset();
    const json::Value* value = member(key);
    if (value == nullptr || value->is_null())
      return *this;
    T read_value{};
    if (!read(*value, read_value))
      ok_ = false;
    else
      out = std::move(read_value);
    return *this;
  }

  // An array whose every element `read(element, item)` reads.
  template <class T, class Read>
  static bool list(const json::Value& value, std::vector<T>& out, Read&& read) {
    if (!value.is_array())
      return false;
    out.clear();
    for (const json::Value& element : value)
      if (!read(element, out.emplace_back()))
        return false;
    return true;
  }

  // An integer of type T given as a JSON number with an integral value in T's range.
  template <class T>
  static bool readInteger(const json::Value& value, T& out) {
    if (value.is_number_unsigned()) {
      std::uint64_t number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return false;
      out = static_cast<T>(number);
      return true;
    }
    if (value.is_number_integer()) {
      std::int64_t number = value.get<std::int64_t>();
      if (number < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (number > 0 &&
           static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        return false;
      out = static_cast<T>(number);
      return true;
    }
    if (value.is_number_float()) {
      double number = value.get<double>();
      // Bounds as doubles, both exact powers of two; a value at `above` is already out of range.
      const double below = static_cast<double>(std::numeric_limits<T>::min());
      const double above =
          std::is_signed_v<T> ? -below : 2.0 * (static_cast<double>(std::numeric_limits<T>::max() / 2) + 1.0);
      if (!std::isfinite(number) || std::trunc(number) != number || number < below || number >= above)
        return false;
      out = static_cast<T>(number);
      return true;
    }
    return false;
  }

 private:
  const json::Value* member(std::string_view key) const {
    if (!ok_)
      return nullptr;
    auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
  }

  bool read(const json::Value& value, bool& out) const {
    if (!value.is_boolean())
      return false;
    out = value.get<bool>();
    return true;
  }
  bool read(const json::Value& value, std::string& out) const {
    if (!value.is_string())
      return false;
    out = value.get<std::string>();
    return true;
  }
  template <class T>
  bool read(const json::Value& value, T& out) const requires std::is_integral_v<T> {
    if (numbers_ == Numbers::exact && value.is_number_float())
      return false;
    return readInteger(value, out);
  }
  template <class T>
  bool read(const json::Value& value, std::vector<T>& out) const {
    if (!value.is_array())
      return false;
    out.clear();
    out.reserve(value.size());
    for (const json::Value& element : value) {
      T item{};
      if (element.is_null() || !read(element, item))
        return false;
      out.push_back(std::move(item));
    }
    return true;
  }
  template <class T>
  bool read(const json::Value& value, T& out) const requires requires {
    T::decode(value);
  }
  {
    std::optional<T> decoded = T::decode(value);
    if (!decoded)
      return false;
    out = std::move(*decoded);
    return true;
  }

  const json::Value& object_;
  Numbers numbers_;
  bool ok_;
};

}  // namespace gareum::app
