// The eleven pages of the settings window and their sidebar entries, with the search test that filters
// the sidebar.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::app {

class SettingsTab {
 public:
  enum Case : std::uint8_t {
    switchKeys,
    input,
    correction,
    keys,
    apps,
    dictionary,
    sync,
    ai,
    tools,
    display,
    about
  };
  static constexpr std::size_t count = 11;

  constexpr SettingsTab(Case value) : value_(value) {}
  constexpr operator Case() const { return value_; }

  // In page order: the sidebar's, the pages' and the rendered pictures'.
  static const std::array<SettingsTab, count>& allCases();
  // The case named exactly `raw` (no trimming, case-sensitive); none for any other text.
  static std::optional<SettingsTab> fromRawValue(std::string_view raw);
  std::string_view rawValue() const;

 private:
  Case value_;
};

// One sidebar entry: the page it opens, its title, its symbol and its search words.
struct SettingsGroup {
  SettingsGroup(SettingsTab tab, std::string title, std::string icon, std::string keywords);

  SettingsTab tab;
  std::string title;
  std::string icon;
  // Separated by single blanks; Latin letters in lower case.
  std::string keywords;

  // One entry per tab, in tab order; built once.
  static const std::vector<SettingsGroup>& all();
  // The entry of a tab.
  static const SettingsGroup& of(SettingsTab tab);
  // The query trimmed of horizontal whitespace and lower-cased: empty matches; else found whole in the
  // lower-cased title or in the keywords.
  bool matches(std::string_view query) const;

  bool operator==(const SettingsGroup&) const = default;
};

}  // namespace gareum::app
