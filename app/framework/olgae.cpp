// The texts built from a name, the settings groups and their order rule.
#include "framework/olgae.h"

#include <algorithm>

#include "framework/case_table.h"

namespace gareum::app::Olgae {

namespace {

// Supplies the texts that contain an application's name and the standard settings groups, and
// checks a window's group titles against the standard order. Titles and symbols come from one
// table indexed by the group's value. The check maps given titles to known groups, derives the
// expected sequence from allCases() and compares the two.
struct GroupFacts {
  std::string_view name;  // the title
  std::string_view symbol;
};

// Rows follow SettingsGroup::Case, since title() and symbol() index with the value.
constexpr std::array<GroupFacts, SettingsGroup::count> kGroups = {{
    {"일반", "gearshape"},
    {"표시", "macwindow"},
    {"단축키", "keyboard"},
    {"개인정보", "hand.raised"},
    {"진단", "stethoscope"},
    {"정보", "info.circle"},
}};

// A tab of privacy and permissions counts as the privacy group.
constexpr std::string_view kPrivacyAndPermissions = "개인정보·권한";

// ["a", "b"]: the titles in double quotes, separated by a comma and a blank, in square brackets.
std::string listed(const std::vector<std::string_view>& titles) {
  std::string text = "[";
  for (std::size_t index = 0; index < titles.size(); ++index) {
    if (index > 0)
      text += ", ";
    text += "\"";
    text += titles[index];
    text += "\"";
  }
  return text + "]";
}

}  // namespace

namespace Text {

std::string about(std::string_view name) {
  return std::string(name) + " 정보";
}

std::string quit(std::string_view name) {
  return std::string(name) + " 종료";
}

std::string settingsWindowTitle(std::string_view name) {
  return std::string(name) + " 설정";
}

}  // namespace Text

const std::array<SettingsGroup, SettingsGroup::count>& SettingsGroup::allCases() {
  static constexpr std::array<SettingsGroup, count> cases = {general, display,     shortcuts,
                                                             privacy, diagnostics, about};
  return cases;
}

std::optional<SettingsGroup> SettingsGroup::fromRawValue(std::string_view raw) {
  return caseNamed<SettingsGroup>(kGroups, raw);
}

std::string_view SettingsGroup::title() const {
  return kGroups[value_].name;
}

std::string_view SettingsGroup::symbol() const {
  return kGroups[value_].symbol;
}

// Titles that are no standard group are ignored for the order but still count as the last title.
// For 표시, 일반, 정보 the expected order is 일반, 표시, 정보, so one message results. A repeated group is
// reported as well, because the expected list holds each group once.
std::vector<std::string> SettingsGroup::violations(const std::vector<std::string>& titles) {
  std::vector<std::string_view> present;
  for (const std::string& given : titles) {
    // The views point into `titles` or the static table, both of which outlive the lists built
    // here.
    std::string_view title = given == kPrivacyAndPermissions ? SettingsGroup(privacy).title() : given;
    if (fromRawValue(title))
      present.push_back(title);
  }
  std::vector<std::string_view> expected;
  for (SettingsGroup group : allCases())
    if (std::find(present.begin(), present.end(), group.title()) != present.end())
      expected.push_back(group.title());

  std::vector<std::string> messages;
  if (present != expected)
    messages.push_back("공통 그룹 순서가 " + listed(present) + "이며 기대값은 " + listed(expected) +
                       "입니다.");
  // An empty list passes: there is no last title to test, and both lists above are empty and
  // equal.
  if (!titles.empty() && titles.back() != SettingsGroup(about).title())
    messages.push_back("마지막 그룹은 '정보'여야 하는데 '" + titles.back() + "'입니다.");
  return messages;
}

}  // namespace gareum::app::Olgae
