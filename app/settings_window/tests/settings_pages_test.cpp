// The settings pages: raw values, the fixed sidebar entries and the search test.
#include "settings_window/settings_pages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace gareum::app {
namespace {

using ::testing::ElementsAreArray;

TEST(SettingsPages, RawValuesNameExactlyTheElevenTabs) {
  std::vector<std::string> raw;
  for (SettingsTab tab : SettingsTab::allCases())
    raw.emplace_back(tab.rawValue());
  EXPECT_THAT(raw, ElementsAreArray({"switchKeys", "input", "correction", "keys", "apps", "dictionary",
                                     "sync", "ai", "tools", "display", "about"}));
  EXPECT_EQ(SettingsTab::fromRawValue("ai"), SettingsTab::ai);
  for (std::string_view refused : {"AI", " ai", "", "ai "})
    EXPECT_EQ(SettingsTab::fromRawValue(refused), std::nullopt) << refused;

  ASSERT_EQ(SettingsGroup::all().size(), SettingsTab::count);
  for (std::size_t index = 0; index < SettingsTab::count; ++index)
    EXPECT_EQ(SettingsGroup::all()[index].tab, SettingsTab::allCases()[index]);
  EXPECT_EQ(SettingsGroup::of(SettingsTab::keys).icon, "keyboard");
  EXPECT_EQ(SettingsGroup::of(SettingsTab::about).icon, "info.circle");
  EXPECT_EQ(SettingsGroup::of(SettingsTab::ai).title, "AI 글쓰기");
}

TEST(SettingsPages, SearchTrimsLowerCasesAndFindsWholeRuns) {
  struct Case {
    std::string query;
    std::vector<std::string> matching;
  };
  const std::vector<std::string> every = {"switchKeys", "input",      "correction", "keys",
                                          "apps",       "dictionary", "sync",       "ai",
                                          "tools",      "display",    "about"};
  const std::vector<Case> cases = {
      {"", every},
      {"   ", every},
      {"\t ", every},
      {" AI ", {"ai"}},
      {"Caps Lock", {"switchKeys"}},
      {"lock caps", {}},
      {"한영", {"switchKeys", "keys"}},
      {"모드", {"input", "keys", "apps", "display"}},
      {"판별 수동", {"switchKeys"}},
      {"판별  수동", {}},
      {"동기화", {"sync"}},
      {"정보", {"about"}},
      {"ai\n", {}},
      {"WordPress", {"correction"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (const SettingsGroup& group : SettingsGroup::all())
      if (group.matches(c.query))
        found.emplace_back(group.tab.rawValue());
    EXPECT_EQ(found, c.matching) << '"' << c.query << '"';
  }
}

}  // namespace
}  // namespace gareum::app
