// Property-list values: what the user's defaults and Info.plist hold.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gareum::platform {

// A point in time, in seconds since 1970-01-01 UTC.
struct Date {
  double secondsSince1970 = 0;
  bool operator==(const Date&) const = default;
};

// Raw bytes.
struct Data {
  std::string bytes;
  bool operator==(const Data&) const = default;
};

class PropertyValue;
using PropertyArray = std::vector<PropertyValue>;
using PropertyDictionary = std::map<std::string, PropertyValue, std::less<>>;

// One value of a property list: a Boolean, an integer, a real number, a text, a date, data, an array or
// a dictionary. Booleans and numbers stay apart: true is never the integer 1.
class PropertyValue {
 public:
  using Storage =
      std::variant<bool, std::int64_t, double, std::string, Date, Data, PropertyArray, PropertyDictionary>;

  PropertyValue() : storage_(false) {}
  PropertyValue(bool value) : storage_(value) {}
  PropertyValue(int value) : storage_(std::int64_t{value}) {}
  PropertyValue(std::int64_t value) : storage_(value) {}
  PropertyValue(double value) : storage_(value) {}
  PropertyValue(const char* value) : storage_(std::string(value)) {}
  PropertyValue(std::string_view value) : storage_(std::string(value)) {}
  PropertyValue(std::string value) : storage_(std::move(value)) {}
  PropertyValue(Date value) : storage_(value) {}
  PropertyValue(Data value) : storage_(std::move(value)) {}
  PropertyValue(PropertyArray value) : storage_(std::move(value)) {}
  PropertyValue(PropertyDictionary value) : storage_(std::move(value)) {}

  const Storage& storage() const { return storage_; }

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(storage_);
  }
  // The value when it holds a T, else nullptr.
  template <class T>
  const T* get() const {
    return std::get_if<T>(&storage_);
  }

  bool operator==(const PropertyValue&) const = default;

 private:
  Storage storage_;
};

// A list of texts as an array value.
PropertyArray propertyArray(const std::vector<std::string>& texts);

}  // namespace gareum::platform
