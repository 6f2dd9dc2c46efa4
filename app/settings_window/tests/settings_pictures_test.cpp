// Every settings page and first-run step as drawn: no symbol is a placeholder square and no label is
// cut off or drawn past its window, at the default size and at the smallest one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "settings_page_fixture.h"
#include "settings_window/correction_sheet.h"
#include "settings_window/settings_view.h"
#include "ui/render.h"
#include "ui/window.h"

namespace gareum::app::test {
namespace {

class SettingsPicturesTest : public SettingsPageTest {
 protected:
  // Draws the window; the picture is kept when GAREUM_RENDER_DIR is set.
  static void check(const std::string& name, ui::Node& window) {
    const char* keep = std::getenv("GAREUM_RENDER_DIR");
    ui::Rendering picture =
        keep ? ui::renderToFile(window, std::string(keep) + "/" + name + ".png") : ui::render(window);
    ASSERT_TRUE(picture.ok) << name << picture.error;
    EXPECT_EQ(picture.unknownGlyphs, 0) << name;
    EXPECT_EQ(picture.placeholderSymbols, std::vector<std::string>{}) << name;
    EXPECT_EQ(picture.cutLabels, std::vector<std::string>{}) << name;
  }
};

TEST_F(SettingsPicturesTest, EveryPageAndSetupStepDrawsEverySymbolAndNoCutLabel) {
  // Every warning, notice and row a page can show at once.
  Settings::setEscVi("all");
  Settings::setKeepAwakeInput(true);
  Settings::setKeyboard(KeyboardKind::sebeolsik390);
  fake.check = {true, true, {InputMode::auto_}};
  fake.storedKey = platform::Secret("sk-ant-never-shown");
  fake.fakeEngine.words = {{"dkssud", "dkssud", "안녕", true, 1}};
  fake.lists.keepList = {"iPhone"};
  Settings::setExcludedApps({"com.example.Zed"});
  for (const ui::Size size : {SettingsView::idealSize, SettingsView::minimumSize}) {
    for (const SettingsGroup& group : SettingsGroup::all()) {
      for (bool all : {false, true}) {
        // The window outlives the view that fills it.
        auto window = ui::window("가름 설정", size);
        SettingsView view(model(), *neighbours_, group.tab, all);
        window->add(view.takeContent());
        view.appear();
        settle();
        check("page-" + std::string(group.tab.rawValue()) + (all ? "-all-" : "-") +
                  std::to_string(static_cast<int>(size.width)),
              *window);
      }
    }
  }
  // The correction tables' sheets.
  fake.fakeEngine.table = "맞춤법·표준어\t켜짐\t않되\t → 안 되\tWord";
  for (CorrectionSource source :
       {CorrectionSource::spelling, CorrectionSource::spacing, CorrectionSource::lookback}) {
    CorrectionSourceView sheet(source, fake, fake, {});
    sheet.shown();
    auto window = ui::window("교정", {740, 540});
    window->add(sheet.body());
    check("correction-" + std::to_string(static_cast<int>(source)), *window);
  }
  // The last setup step both with a macOS setting in the way and without.
  for (bool clear : {false, true}) {
    fake.check = {!clear, !clear, {InputMode::auto_}};
    auto window = ui::window("가름 시작하기", SetupView::size);
    SetupView shown(model(), *neighbours_, {});
    window->add(shown.takeContent());
    shown.forward();
    shown.forward();
    settle();
    check(std::string("setup-ready-") + (clear ? "clear" : "warned"), *window);
  }
  for (int step = 0; step < 3; ++step) {
    auto window = ui::window("가름 시작하기", SetupView::size);
    SetupView shown(model(), *neighbours_, {});
    window->add(shown.takeContent());
    for (int forward = 0; forward < step; ++forward) {
      shown.forward();
      settle();
    }
    settle();
    check("setup-" + std::to_string(step), *window);
  }
}

}  // namespace
}  // namespace gareum::app::test
