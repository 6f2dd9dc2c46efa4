// The input style derived from the switch settings, and the recommended values the settings window
// offers to restore.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace gareum::app {

// Automatic Korean/English detection, or classic manual switching.
class InputStyle {
 public:
  enum Case : std::uint8_t { automatic, manual };
  static constexpr std::size_t count = 2;

  constexpr InputStyle(Case value) : value_(value) {}
  constexpr operator Case() const { return value_; }

  static const std::array<InputStyle, count>& allCases();
  // Manual when the switch kind is toggle and automatic mode is not kept; automatic otherwise.
  static InputStyle current();
  std::string_view title() const;

 private:
  Case value_;
};

// A setting whose recommended value the settings window checks.
class Recommendation {
 public:
  enum Case : std::uint8_t { autoLock, lockSource, escVi, builtInProfiles, keepAwakeStopOnKey };
  static constexpr std::size_t count = 5;

  constexpr Recommendation(Case value) : value_(value) {}
  constexpr operator Case() const { return value_; }

  static const std::array<Recommendation, count>& allCases();
  static std::optional<Recommendation> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;

  // The recommendations not met now, in case order.
  static std::vector<Recommendation> pending();
  bool isMet() const;
  // Stores the recommended value.
  void apply() const;

  std::string_view title() const;
  std::string_view problem() const;
  std::string_view fix() const;

 private:
  Case value_;
};

}  // namespace gareum::app
