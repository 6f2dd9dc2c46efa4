// The settings window's questions as its sheets: the answer goes to the model that asked, a folder
// without the slash typed after it, and a reload asked for meanwhile waits for the answer.
#include "settings_window/settings_sheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings_page_fixture.h"
#include "settings_window/settings_window.h"
#include "test_support.h"
#include "ui/window.h"

namespace gareum::app::test {
namespace {

class SettingsSheetsTest : public SettingsPageTest {
 protected:
  SettingsSheetsTest() {
    SettingsWindow::configure({[this] {
                                 SettingsModel::Neighbours base = fake.neighbours();
                                 return std::make_unique<SettingsModel>(SettingsModel::Neighbours{
                                     base.shell, base.input, base.lists, base.userDictionary, base.sync,
                                     base.dictionary, base.keychain, base.ai, sheets_});
                               },
                               neighbours_});
  }
  ~SettingsSheetsTest() override { SettingsWindow::reset(); }

  ui::Node& window() { return *SettingsWindow::window(); }
  std::string heading() { return ui::find(window(), "heading")->text; }
  // Chooses the item of the menu by its title.
  bool choose(std::string_view menu, std::string_view title) {
    ui::Node* node = ui::find(window(), menu);
    if (node == nullptr)
      return false;
    const auto& items = node->choice().items;
    auto item = std::find_if(items.begin(), items.end(),
                             [&](const ui::ChoiceItem& each) { return each.title == title; });
    return item != items.end() && ui::select(*node, static_cast<int>(item - items.begin()));
  }

  SettingsSheets sheets_;
};

TEST_F(SettingsSheetsTest, TheAnswerReachesTheModelThatAskedAndAReloadWaitsForIt) {
  gareum::test::TempFolder folder;
  SettingsWindow::show(false, SettingsTab::sync);
  settle();
  ASSERT_TRUE(choose("chooseSyncFolder", "다른 폴더…"));
  ui::Node* panel = ui::sheet(&window());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->kind, ui::Kind::openPanel);
  EXPECT_EQ(panel->filePanel().prompt, "이 폴더로 동기화");

  // Settings another process wrote would show the window again, around a new model.
  sheets_.reload();
  settle();
  EXPECT_EQ(ui::sheet(&window()), panel);
  EXPECT_EQ(heading(), "동기화");
  ASSERT_TRUE(ui::answer(*panel, std::vector<std::string>{folder.path().string() + "/"}));
  EXPECT_EQ(Settings::syncFolder(), folder.path().string());
  settle();
  EXPECT_EQ(heading(), "시작");

  // An alert's first button acts; with no question shown a reload comes at once.
  SettingsWindow::show(false, SettingsTab::dictionary);
  settle();
  take();
  ASSERT_TRUE(ui::click(*ui::findText(window(), "사용 횟수 초기화…", ui::Kind::button)));
  ui::Node* alert = ui::sheet(&window());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->alert().message, "사용 횟수를 초기화할까요?");
  EXPECT_TRUE(take().empty());
  ASSERT_TRUE(ui::answer(*alert, 0));
  EXPECT_EQ(take().front(), "engine.save");
  sheets_.reload();
  settle();
  EXPECT_EQ(heading(), "시작");
}

}  // namespace
}  // namespace gareum::app::test
