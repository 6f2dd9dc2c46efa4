// The first-run guide is used up only once it was shown and closed: by its last button or by the
// window's own closing, not by its showing, and not by a normal settings window.
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "settings_page_fixture.h"
#include "settings_window/settings_window.h"
#include "ui/window.h"

namespace gareum::app::test {
namespace {

class FirstRunGuideTest : public SettingsPageTest {
 protected:
  FirstRunGuideTest() {
    SettingsWindow::configure(
        {[this] { return std::make_unique<SettingsModel>(fake.neighbours()); }, neighbours_});
  }
  ~FirstRunGuideTest() override { SettingsWindow::reset(); }
};

TEST_F(FirstRunGuideTest, TheGuideIsDoneOnceClosedByItsLastButtonOrTheWindow) {
  enum class Ending { lastButton, windowClosed, settingsClosed };
  for (Ending ending : {Ending::lastButton, Ending::windowClosed, Ending::settingsClosed}) {
    Settings::setSetupDone(false);
    SettingsWindow::show(ending != Ending::settingsClosed, SettingsTab::switchKeys);
    settle();
    EXPECT_FALSE(Settings::setupDone());
    ui::Node& window = *SettingsWindow::window();
    if (ending == Ending::lastButton) {
      SettingsWindow::setup()->forward();
      SettingsWindow::setup()->forward();
      settle();
      EXPECT_FALSE(Settings::setupDone());
      ASSERT_TRUE(ui::pressKey(window, ui::Key::return_));
    } else {
      ui::close(window);
    }
    EXPECT_FALSE(window.window().shown);
    EXPECT_EQ(Settings::setupDone(), ending != Ending::settingsClosed) << static_cast<int>(ending);
  }
}

}  // namespace
}  // namespace gareum::app::test
