// Every settings page, sheet and first-run step as drawn: no symbol is a placeholder square, no label
// is cut off or drawn past its window and every control lies inside it, at the default size and at the
// smallest one.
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
    EXPECT_EQ(picture.outsideControls, std::vector<std::string>{}) << name;
  }
};

TEST_F(SettingsPicturesTest, EveryPageSheetAndSetupStepDrawsEverySymbolAndEveryControlInside) {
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
  // Every guide step at each choice of its page, with its advanced group closed and open, with a
  // macOS setting in the way and without: the navigation row stays in the window whatever the step's
  // form grows to (the 3-set layouts add a note and a button above the keyboard).
  struct Choices {
    int step;
    std::string control;  // a segmented choice of the step's page, each of its items tried
    int items;
  };
  for (const Choices& choices : {Choices{0, "style", 2}, Choices{1, "keyboard", 3}, Choices{2, "", 1}}) {
    for (int item = 0; item < choices.items; ++item) {
      for (bool open : {false, true}) {
        for (bool clear : {false, true}) {
          if (choices.step == 2 && open)
            continue;  // the last step has no advanced group
          fake.check = {!clear, !clear, {InputMode::auto_}};
          auto window = ui::window("가름 시작하기", SetupView::size);
          SetupView shown(model(), *neighbours_, {});
          window->add(shown.takeContent());
          for (int forward = 0; forward < choices.step; ++forward) {
            shown.forward();
            settle();
          }
          if (!choices.control.empty())
            ASSERT_TRUE(ui::select(*ui::find(*window, choices.control), item)) << choices.control;
          settle();
          if (open) {
            ASSERT_TRUE(ui::click(*ui::findText(*window, "고급", ui::Kind::disclosure)));
            settle();
          }
          check("setup-" + std::to_string(choices.step) + "-" + choices.control + std::to_string(item) +
                    (open ? "-open" : "") + (clear ? "-clear" : "-warned"),
                *window);
        }
      }
    }
  }
}

}  // namespace
}  // namespace gareum::app::test
