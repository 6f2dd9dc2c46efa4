// Tests of the shared texts built from a name and of the settings groups and their order rule.
#include "framework/olgae.h"

#include <gtest/gtest.h>

namespace gareum::app::Olgae {
namespace {

// The name goes in front of the fixed words as it stands: an empty name still leaves the
// separating space, so about("") begins with a blank.
TEST(Olgae, TextsBuiltFromAName) {
  EXPECT_EQ(Text::about("가름"), "가름 정보");
  EXPECT_EQ(Text::about(""), " 정보");
  EXPECT_EQ(Text::quit("가름"), "가름 종료");
  EXPECT_EQ(Text::settingsWindowTitle("가름"), "가름 설정");
  EXPECT_EQ(Text::settings, "설정\u2026");
}

// A group's title doubles as its raw value, so title() and fromRawValue() have to undo each other.
// Symbols are gathered in the order of allCases(), which makes a reordering of the groups fail
// here too.
TEST(Olgae, SettingsGroupsFromTheirTitles) {
  std::vector<std::string_view> symbols;
  for (SettingsGroup group : SettingsGroup::allCases()) {
    EXPECT_EQ(SettingsGroup::fromRawValue(group.title()), group);
    symbols.push_back(group.symbol());
  }
  EXPECT_EQ(symbols, (std::vector<std::string_view>{"gearshape", "macwindow", "keyboard", "hand.raised",
                                                    "stethoscope", "info.circle"}));
  EXPECT_EQ(SettingsGroup::fromRawValue("개인정보"), SettingsGroup::privacy);
  // The longer title is no raw value, although violations() below accepts it as another spelling
  // of the privacy group.
  EXPECT_EQ(SettingsGroup::fromRawValue("개인정보·권한"), std::nullopt);
}

TEST(Olgae, ViolationsOfTheGroupOrder) {
  struct Case {
    std::vector<std::string> titles;
    std::vector<std::string> messages;
  };
  // Two rules are at work. Titles that belong to no common group, such as 입력, are left out of the
  // order check but still count for the last place, so 정보 followed by 입력 breaks only the second
  // rule. The expected order names a group once, which makes a doubled 일반 a violation. The longer
  // privacy title is reported in its short form, and an empty list breaks neither rule.
  const std::vector<Case> cases = {
      {{}, {}},
      {{"일반", "입력", "개인정보·권한", "정보"}, {}},
      {{"일반", "표시", "단축키", "개인정보", "진단", "정보"}, {}},
      {{"일반", "정보", "진단"},
       {"공통 그룹 순서가 [\"일반\", \"정보\", \"진단\"]이며 기대값은 [\"일반\", \"진단\", \"정보\"]입니다.",
        "마지막 그룹은 '정보'여야 하는데 '진단'입니다."}},
      {{"일반", "일반", "정보"},
       {"공통 그룹 순서가 [\"일반\", \"일반\", \"정보\"]이며 기대값은 [\"일반\", \"정보\"]입니다."}},
      {{"정보", "입력"}, {"마지막 그룹은 '정보'여야 하는데 '입력'입니다."}},
      {{"개인정보·권한", "일반", "정보"},
       {"공통 그룹 순서가 [\"개인정보\", \"일반\", \"정보\"]이며 기대값은 [\"일반\", \"개인정보\", "
        "\"정보\"]입니다."}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::PrintToString(test.titles));
    EXPECT_EQ(SettingsGroup::violations(test.titles), test.messages);
  }
}

}  // namespace
}  // namespace gareum::app::Olgae
