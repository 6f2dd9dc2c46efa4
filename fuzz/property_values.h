// Values compared as readers see them: a NaN equals a NaN, and a date equals itself to a rounding.
#pragma once

#include <cmath>

#include "platform/property_list.h"

namespace gareum::fuzz {

// Walks two property values together and stops at the first difference. The overload for values
// picks the comparison by the kind held, recursing into array elements and, through the dictionary
// overload, into members. It is declared ahead because that overload, defined first, calls it.
// Plain == would reject a NaN, which is unequal to itself.
inline bool equivalent(const platform::PropertyValue& left, const platform::PropertyValue& right);

// Dates written as seconds since 2001 and read as seconds since 1970 are equal to a rounding.
inline bool sameDate(platform::Date first, platform::Date second) {
  double a = first.secondsSince1970, b = second.secondsSince1970;
  // The tolerance is relative with a floor of one: around 1e9 seconds a gap of 1000 passes, near
  // zero only 1e-6. Equal infinities need a == b, as their difference is NaN.
  return a == b || std::fabs(a - b) <= 1e-6 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
}

inline bool equivalentNumbers(double left, double right) {
  return left == right || (std::isnan(left) && std::isnan(right));
}

inline bool equivalent(const platform::PropertyDictionary& left, const platform::PropertyDictionary& right) {
  if (left.size() != right.size())
    return false;
  // The equal sizes checked above keep other from running past the end of right.
  for (auto one = left.begin(), other = right.begin(); one != left.end(); ++one, ++other)
    if (one->first != other->first || !equivalent(one->second, other->second))
      return false;
  return true;
}

inline bool equivalent(const platform::PropertyValue& left, const platform::PropertyValue& right) {
  // Past this check both hold the same alternative, so each get on right below can be
  // dereferenced.
  if (left.storage().index() != right.storage().index())
    return false;
  if (const auto* number = left.get<double>())
    return equivalentNumbers(*number, *right.get<double>());
  if (const auto* date = left.get<platform::Date>())
    return equivalentNumbers(date->secondsSince1970, right.get<platform::Date>()->secondsSince1970);
  if (const auto* array = left.get<platform::PropertyArray>()) {
    const auto& others = *right.get<platform::PropertyArray>();
    if (array->size() != others.size())
      return false;
    for (std::size_t index = 0; index < array->size(); ++index)
      if (!equivalent((*array)[index], others[index]))
        return false;
    return true;
  }
  if (const auto* dictionary = left.get<platform::PropertyDictionary>())
    return equivalent(*dictionary, *right.get<platform::PropertyDictionary>());
  return left == right;
}

}  // namespace gareum::fuzz
