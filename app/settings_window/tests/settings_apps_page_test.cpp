// The applications page's menu of running applications to give a profile to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "input/mode_id.h"
#include "settings_page_fixture.h"

namespace gareum::app::test {
namespace {

using ::testing::ElementsAre;

class SettingsAppsPage : public SettingsPageTest {};

TEST_F(SettingsAppsPage, TheInputMethodItselfIsNeverOfferedAProfile) {
  // A settings window of the input method runs as a regular application beside the others.
  pages.running = {{std::string(ModeID::base), "가름", true},
                   {"com.example.Zed", "Zed", true},
                   {std::string(ModeID::base), "Gareum", true}};
  page(SettingsTab::apps);
  ui::click(advanced());
  settle();
  std::vector<std::string> offered;
  for (const ui::ChoiceItem& item : node("addProfile")->choice().items)
    offered.push_back(item.title);
  EXPECT_THAT(offered, ElementsAre("Zed"));
}

}  // namespace
}  // namespace gareum::app::test
