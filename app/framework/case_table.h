// Enumerations whose cases each have a row of facts: the case named by a row's name.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace gareum::app {

// The case at the index of the first row whose `name` is `raw`.
template <class Enumeration, class Row, std::size_t N>
std::optional<Enumeration> caseNamed(const std::array<Row, N>& rows, std::string_view raw) {
  for (std::size_t index = 0; index < N; ++index)
    if (rows[index].name == raw)
      return Enumeration(static_cast<typename Enumeration::Case>(index));
  return std::nullopt;
}

}  // namespace gareum::app
