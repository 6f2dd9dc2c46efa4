// The Korean text tools of the input menu: what each does to a text, its menu title and its notice
// when the text stays as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gareum::app {

class Engine;

class HangulTool {
 public:
  enum Case : std::uint8_t { fix, compose, numbers, amount, romanize, romanizeName, count };
  static constexpr std::size_t caseCount = 7;

  constexpr HangulTool(Case value) : value_(value) {}
  constexpr operator Case() const { return value_; }

  // The tools in menu order; the menu names a tool by its index here.
  static const std::array<HangulTool, caseCount>& allCases();
  std::string_view title() const;
  // Empty for count, which changes nothing.
  std::string_view unchanged() const;
  // The tool's result for a text (UTF-8).
  std::string apply(const std::string& text, Engine& engine) const;

 private:
  Case value_;
};

}  // namespace gareum::app
