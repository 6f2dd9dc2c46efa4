// The settings window: the view's search and selection, the one window and its first-run form, the
// three setup steps, and every page rendered to PNG files.
#include "settings_window/settings_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "platform/application.h"
#include "settings_page_fixture.h"
#include "test_support.h"
#include "ui/dump.h"

namespace gareum::app::test {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class SettingsWindowTest : public SettingsPageTest {
 protected:
  SettingsWindowTest() {
    SettingsWindow::configure({[this] {
                                 ++models_;
                                 return std::make_unique<SettingsModel>(fake.neighbours());
                               },
                               neighbours_});
  }
  ~SettingsWindowTest() override {
    view_.reset();
    SettingsWindow::reset();
  }
  SettingsView& view(SettingsTab tab, bool advancedOpen = false) {
    view_ = std::make_unique<SettingsView>(model(), *neighbours_, tab, advancedOpen);
    view_->appear();
    settle();
    return *view_;
  }
  // The sidebar as the dump shows it: one line per entry, the selected one marked.
  std::string sidebar() {
    std::string lines;
    for (const auto& entry : ui::find(view_->content(), "pages")->children)
      lines += ui::dump(*entry, {});
    return lines;
  }
  std::vector<bool> advancedGroups(ui::Node& root) {
    std::vector<bool> open;
    ui::forEach(root, [&](const ui::Node& each) {
      if (each.kind == ui::Kind::disclosure)
        open.push_back(each.disclosure().expanded);
    });
    return open;
  }
  std::string heading() { return ui::find(view_->content(), "heading")->text; }

  int models_ = 0;
  std::unique_ptr<SettingsView> view_;
};

TEST_F(SettingsWindowTest, SearchFiltersTheSidebarMovesTheSelectionAndOpensAdvancedGroups) {
  SettingsView& shown = view(SettingsTab::input);
  EXPECT_EQ(shown.selection(), SettingsTab::input);
  EXPECT_EQ(heading(), "입력");
  EXPECT_THAT(advancedGroups(shown.content()), ElementsAre(false));

  shown.setQuery("한영");
  settle();
  EXPECT_EQ(sidebar(),
            "button #tab-switchKeys \"시작\" bezel=borderless symbol=power height=28 fill\n"
            "button #tab-keys \"단축키\" bezel=borderless symbol=keyboard height=28 fill\n");
  EXPECT_EQ(shown.current(), SettingsTab::switchKeys);
  EXPECT_EQ(heading(), "시작");
  EXPECT_THAT(advancedGroups(shown.content()), ElementsAre(true));

  // A click in the sidebar selects its page.
  ASSERT_TRUE(ui::click(*ui::find(shown.content(), "tab-keys")));
  settle();
  EXPECT_EQ(shown.current(), SettingsTab::keys);
  EXPECT_EQ(ui::find(shown.content(), "tab-keys")->background, ui::Colour::selection);

  shown.setQuery("모드");
  settle();
  EXPECT_EQ(shown.current(), SettingsTab::keys);  // among the four matches

  shown.setQuery(" 없는 말 ");
  settle();
  EXPECT_EQ(sidebar(), "label #noMatch \"‘ 없는 말 ’에 맞는 설정이 없습니다.\"\n");
  EXPECT_EQ(shown.current(), SettingsTab::keys);
  EXPECT_THAT(advancedGroups(shown.content()), ElementsAre(true));

  shown.setQuery("   ");
  settle();
  EXPECT_EQ(ui::find(shown.content(), "pages")->children.size(), 11u);
  EXPECT_THAT(advancedGroups(shown.content()), ElementsAre(true));
  shown.setQuery("");
  settle();
  EXPECT_THAT(advancedGroups(shown.content()), ElementsAre(false));
  EXPECT_EQ(shown.current(), SettingsTab::keys);

  // Every group open without a search; the status line only while there is a status.
  SettingsView& all = view(SettingsTab::dictionary, true);
  EXPECT_THAT(advancedGroups(all.content()), ElementsAre(true));
  EXPECT_EQ(ui::find(all.content(), "pages")->children.size(), 11u);
  EXPECT_TRUE(ui::find(all.content(), "status")->hidden);
  model().status = "백업했습니다: backup-1.json";
  settle();
  ui::Node& status = *ui::find(all.content(), "status");
  EXPECT_FALSE(status.hidden);
  EXPECT_EQ(status.children[0]->text, "백업했습니다: backup-1.json");
  model().status = "";
  settle();
  EXPECT_TRUE(ui::find(all.content(), "status")->hidden);

  // Coming back to the application refreshes the model once.
  take();
  platform::defaultNotificationCenter().post(platform::notice::applicationDidBecomeActive);
  settle();
  EXPECT_THAT(take(), ElementsAre("shell.updateCapsMonitor"));
  platform::defaultNotificationCenter().post(platform::notice::applicationDidBecomeActive);
  settle();
  EXPECT_THAT(take(), ElementsAre("shell.updateCapsMonitor"));
}

TEST_F(SettingsWindowTest, OneWindowTakesNewContentAndANewModelAtEveryShow) {
  SettingsWindow::show(false, SettingsTab::ai);
  settle();
  ui::Node* first = SettingsWindow::window();
  ASSERT_NE(first, nullptr);
  SettingsWindow::show(false, SettingsTab::about);
  settle();
  EXPECT_EQ(SettingsWindow::window(), first);
  EXPECT_EQ(models_, 2);
  EXPECT_EQ(first->text, "가름 설정");
  EXPECT_EQ(SettingsWindow::view()->current(), SettingsTab::about);
  EXPECT_EQ(ui::find(*first, "heading")->text, "정보");
  const ui::Window& frame = first->window();
  EXPECT_TRUE(frame.shown && frame.key && frame.centred && frame.resizable && !frame.miniaturizable);
  EXPECT_EQ(frame.autosaveName, "GareumSettings");
  EXPECT_EQ(ui::keyWindow(), first);
  EXPECT_THAT(take(), ::testing::Contains("workspace.activate"));

  // The first-run form, whose last button closes the window; the next show reuses the window.
  SettingsWindow::show(true, SettingsTab::keys);
  settle();
  EXPECT_EQ(first->text, "가름 시작하기");
  ASSERT_NE(SettingsWindow::setup(), nullptr);
  EXPECT_EQ(SettingsWindow::view(), nullptr);
  SettingsWindow::setup()->forward();
  SettingsWindow::setup()->forward();
  settle();
  int closed = 0;
  first->window().willClose = [&closed] { ++closed; };
  ASSERT_TRUE(ui::pressKey(*first, ui::Key::return_));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(first->window().shown);

  // Hidden, a reload does nothing; shown, it rebuilds on the first page on the next turn.
  SettingsWindow::reload();
  settle();
  EXPECT_EQ(models_, 3);
  SettingsWindow::open("sync");
  EXPECT_EQ(SettingsWindow::window(), first);
  SettingsWindow::reload();
  EXPECT_EQ(SettingsWindow::view()->current(), SettingsTab::sync);
  settle();
  EXPECT_EQ(SettingsWindow::view()->current(), SettingsTab::switchKeys);
  EXPECT_EQ(models_, 5);

  // The command line's page: a raw value exactly, else the first page.
  SettingsWindow::open("Sync");
  EXPECT_EQ(SettingsWindow::view()->current(), SettingsTab::switchKeys);
  SettingsWindow::open("dictionary");
  EXPECT_EQ(SettingsWindow::view()->current(), SettingsTab::dictionary);
  SettingsWindow::open(std::nullopt);
  EXPECT_EQ(SettingsWindow::view()->current(), SettingsTab::switchKeys);
}

TEST_F(SettingsWindowTest, AClosedWindowTakesNoKeyOfItsRecorder) {
  SettingsWindow::open("keys");
  settle();
  ui::Node& window = *SettingsWindow::window();
  ASSERT_TRUE(ui::click(*ui::find(window, KeyRecorder::identifier(Command::recent) + "-button")));
  settle();
  ASSERT_EQ(platform::eventMonitors().installedMonitors(), 1u);
  SettingsWindow::close();
  // F5 reaches the application, not the hidden row.
  EXPECT_FALSE(platform::eventMonitors().deliverKeyDown({96, 0}));
  settle();
  EXPECT_EQ(platform::eventMonitors().installedMonitors(), 0u);
  EXPECT_FALSE(Settings::bindings().contains(Command::recent));
}

TEST_F(SettingsWindowTest, SetupWalksThreeStepsAndFinishesOnce) {
  int finished = 0;
  SetupView setup(model(), *neighbours_, [&finished] { ++finished; });
  auto window = ui::window("가름 시작하기", SetupView::size);
  window->add(setup.takeContent());
  ui::show(*window);
  auto buttons = [&] {
    std::vector<std::string> titles;
    for (const auto& each : ui::find(*window, "setupNavigation")->children)
      if (each->kind == ui::Kind::button)
        titles.push_back(each->text);
    return titles;
  };
  EXPECT_EQ(setup.heading(), "가름 시작하기 1/3 — 입력 방식과 전환 키를 고르세요");
  EXPECT_EQ(ui::find(*window, "setupHeading")->text, setup.heading());
  EXPECT_THAT(buttons(), ElementsAre("다음"));
  EXPECT_EQ(ui::findText(*window, "권장 설정", ui::Kind::section), nullptr);
  EXPECT_NE(ui::findText(*window, "한/영 전환 키", ui::Kind::section), nullptr);

  take();
  ASSERT_TRUE(ui::pressKey(*window, ui::Key::return_));
  settle();
  EXPECT_THAT(take(), ElementsAre("shell.updateCapsMonitor"));
  EXPECT_EQ(setup.heading(), "가름 시작하기 2/3 — 자판과 후보창을 고르세요");
  EXPECT_THAT(buttons(), ElementsAre("이전", "다음"));
  EXPECT_NE(ui::findText(*window, "자판 배열", ui::Kind::section), nullptr);

  setup.forward();
  settle();
  EXPECT_EQ(setup.heading(), "가름 시작하기 3/3 — 확인할 것");
  EXPECT_THAT(buttons(), ElementsAre("이전", "시작하기"));
  ui::Node& ready = *ui::findText(*window, "준비", ui::Kind::section);
  EXPECT_EQ(ready.children.size(), 2u);  // the check line and the note
  EXPECT_NE(ui::find(ready, "systemClear"), nullptr);
  EXPECT_NE(ui::findText(*window, "메뉴 막대 모드 아이콘", ui::Kind::section), nullptr);

  // Back from the system settings with a conflict: the check line turns into the warning.
  fake.check.shiftSpaceTaken = true;
  platform::defaultNotificationCenter().post(platform::notice::applicationDidBecomeActive);
  settle();
  EXPECT_NE(ui::findText(*window, "1단계의 주황색 안내를 처리해야 그 전환 키가 동작합니다."), nullptr);

  setup.back();
  settle();
  take();
  setup.forward();
  settle();
  EXPECT_EQ(setup.step(), 2);
  EXPECT_THAT(take(), ElementsAre("shell.updateCapsMonitor"));
  ASSERT_TRUE(ui::pressKey(*window, ui::Key::return_));
  settle();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(setup.step(), 2);

  // With public releases the update switch stands between the check line and the note.
  pages.releases = true;
  SetupView offered(model(), *neighbours_, {});
  offered.forward();
  offered.forward();
  settle();
  ui::Node& withUpdates = *ui::findText(offered.content(), "준비", ui::Kind::section);
  ASSERT_EQ(withUpdates.children.size(), 3u);
  EXPECT_NE(ui::find(*withUpdates.children[1], "updateCheck"), nullptr);
}

TEST_F(SettingsWindowTest, EveryPageRendersTwiceWithEveryGlyphAndNoKey) {
  Settings::setEscVi("all");
  Settings::setKeepAwakeInput(true);
  fake.check = {true, true, {InputMode::auto_}};
  fake.storedKey = platform::Secret("sk-ant-never-shown");
  fake.fakeEngine.words = {{"dkssud", "dkssud", "안녕", true, 1}};
  fake.lists.keepList = {"iPhone"};
  Settings::setExcludedApps({"com.example.Zed"});

  const char* keep = std::getenv("GAREUM_RENDER_DIR");
  TempFolder scratch("gareum-settings-render");
  const fs::path folder = keep ? fs::path(keep) : scratch / "out" / "pages";
  std::vector<SettingsWindow::Picture> pictures;
  std::vector<std::string> written = SettingsWindow::render(folder, 560, &pictures);
  ASSERT_EQ(written.size(), 22u);
  EXPECT_EQ(written.front(), (folder / "settings-switchKeys.png").string());
  EXPECT_EQ(written[1], (folder / "settings-switchKeys-all.png").string());
  EXPECT_EQ(written.back(), (folder / "settings-about-all.png").string());
  for (const SettingsWindow::Picture& picture : pictures) {
    EXPECT_EQ(picture.unknownGlyphs, 0) << picture.path;
    EXPECT_EQ(picture.outsideControls, std::vector<std::string>{}) << picture.path;
    const std::string png = read_file(picture.path);
    ASSERT_GT(png.size(), 24u);
    // The header's width and height: 880 × 560.
    auto number = [&](std::size_t at) {
      return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
             (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(number(16), 880) << picture.path;
    EXPECT_EQ(number(20), 560) << picture.path;
  }
  EXPECT_THAT(take(), ::testing::Contains("ai.send providers 20"));
  EXPECT_EQ(SettingsWindow::window(), nullptr);

  // A second run replaces the pictures; a file in place of the folder writes none.
  std::ostringstream out;
  EXPECT_EQ(renderSettingsPages(folder, 560, out), 0);
  EXPECT_EQ(platform::application().activationPolicy(), platform::ActivationPolicy::accessory);
  EXPECT_EQ(out.str().substr(0, written[0].size() + 1), written[0] + "\n");
  const fs::path file = scratch / "a-file";
  write_file(file, "x");
  std::ostringstream none;
  EXPECT_EQ(renderSettingsPages(file, 560, none), 1);
  EXPECT_EQ(none.str(), "");

  // The key is in no dump of the AI page either.
  SettingsView& ai = view(SettingsTab::ai, true);
  EXPECT_THAT(ui::dump(ai.content()), Not(HasSubstr("sk-ant")));
  EXPECT_THAT(ui::dump(ai.content()), HasSubstr("•••"));
}

}  // namespace
}  // namespace gareum::app::test
