// Reading the tools' JSON objects field by field: a present, non-null key of exactly its type.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json.h"

namespace gareum::app::json_fields {

using json = nlohmann::json;

// The core's exact-type readers, over a value that is there.
inline bool read(const json& value, std::string& into) {
  return ::gareum::json::read(&value, into);
}

inline bool read(const json& value, bool& into) {
  return ::gareum::json::read(&value, into);
}

inline bool read(const json& value, std::int64_t& into) {
  return ::gareum::json::read(&value, into);
}

inline bool read(const json& value, std::uint64_t& into) {
  return ::gareum::json::read(&value, into);
}

// An array whose every entry `entry` reads.
template <class Value, class Read>
bool readArray(const json& value, std::vector<Value>& into, Read entry) {
  if (!value.is_array())
    return false;
  into.clear();
  for (const json& each : value)
    if (!entry(each, into.emplace_back()))
      return false;
  return true;
}

inline bool read(const json& value, std::vector<std::string>& into) {
  return readArray(value, into, [](const json& each, std::string& text) { return read(each, text); });
}

// The fields of one object.
class Fields {
 public:
  explicit Fields(const json& object) : object_(object) {}

  // The key, present, not null and read by `entry`.
  template <class Value, class Read>
  bool take(const char* key, Value& into, Read entry) const {
    auto found = object_.find(key);
    return found != object_.end() && !found->is_null() && entry(*found, into);
  }
  template <class Value>
  bool take(const char* key, Value& into) const {
    return take(key, into, [](const json& value, Value& held) { return read(value, held); });
  }

 private:
  const json& object_;
};

}  // namespace gareum::app::json_fields
