// The settings window on a terminal: the tree, clicks by name, alerts and panels answered by lines,
// and the end of the input.
#include "settings/settings_terminal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "platform/application.h"
#include "settings/settings_window.h"
#include "settings_page_fixture.h"

namespace gareum::app::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class TerminalSettingsTest : public SettingsPageTest {
 protected:
  TerminalSettingsTest() {
    SettingsWindow::configure({[this] {
                                 SettingsModel::Neighbours base = fake.neighbours();
                                 return std::make_unique<SettingsModel>(SettingsModel::Neighbours{
                                     base.shell, base.input, base.lists, base.userDictionary, base.sync,
                                     base.dictionary, base.keychain, base.ai, services_});
                               },
                               neighbours_});
  }
  ~TerminalSettingsTest() override { SettingsWindow::reset(); }

  // Runs the window on `lines` as the whole input; what the terminal showed.
  std::string run(std::optional<std::string_view> tab, const std::string& lines) {
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(::write(pipe[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(pipe[1]);
    terminal_ = std::make_unique<TerminalSettings>(pipe[0], out_);
    EXPECT_EQ(terminal_->run(tab), 0);
    ::close(pipe[0]);
    return std::exchange(out_, {}).str();
  }

  std::ostringstream out_;
  std::unique_ptr<TerminalSettings> terminal_;

 private:
  // The window's services while a run lasts.
  struct Forward : SettingsWindowServices {
    explicit Forward(TerminalSettingsTest& test) : test(test) {}
    int alert(const std::string& m, const std::string& i, const std::vector<std::string>& b) override {
      return test.terminal_->alert(m, i, b);
    }
    std::optional<std::filesystem::path> open(const ui::FilePanel& panel) override {
      return test.terminal_->open(panel);
    }
    std::optional<std::filesystem::path> save(const ui::FilePanel& panel) override {
      return test.terminal_->save(panel);
    }
    void reload() override { test.terminal_->reload(); }
    TerminalSettingsTest& test;
  } services_{*this};
};

TEST_F(TerminalSettingsTest, ShowsTheTreeClicksNamedControlsAndEndsWithTheInput) {
  // Each line acts on what the one before it brought on screen.
  const std::string shown = run("ai", "tab-about\n없는 단추\n버전 정보 복사");
  const std::size_t ai = shown.find("label #heading \"AI 글쓰기\"");
  const std::size_t about = shown.find("label #heading \"정보\"");
  const std::size_t missing = shown.find("no control to click: 없는 단추\n");
  const std::size_t copied = shown.find("label \"버전 정보를 복사했습니다\"");
  ASSERT_NE(ai, std::string::npos);
  ASSERT_NE(about, std::string::npos);
  ASSERT_NE(missing, std::string::npos);
  ASSERT_NE(copied, std::string::npos);
  EXPECT_LT(ai, about);
  EXPECT_LT(about, missing);
  EXPECT_LT(missing, copied);
  EXPECT_EQ(platform::application().activationPolicy(), platform::ActivationPolicy::regular);
  EXPECT_FALSE(SettingsWindow::window()->window().shown);
}

TEST_F(TerminalSettingsTest, AWindowThePageOpensIsShownAndClickedToo) {
  const std::string shown = run("correction", "교정표·적용 상태 보기…\n닫기\n");
  const std::size_t opened = shown.find("window \"맞춤법 교정 원천\"");
  ASSERT_NE(opened, std::string::npos);
  // Closed again by its own button: the last trees are the settings window's alone.
  EXPECT_EQ(shown.find("window \"맞춤법 교정 원천\"", shown.rfind("window \"가름 설정\"")),
            std::string::npos);
  EXPECT_THAT(shown, Not(HasSubstr("no control to click")));
}

TEST_F(TerminalSettingsTest, AlertsAndPanelsTakeTheNextLine) {
  struct Case {
    std::string lines;
    bool reset;  // the reset went ahead (sync switched off first)
  } cases[] = {
      {"등록 사전 초기화…\n2\n", false}, {"등록 사전 초기화…\n백업 후 초기화\n", true},
      {"등록 사전 초기화…\n1\n", true},  {"등록 사전 초기화…\n아무 말\n", false},
      {"등록 사전 초기화…\n", false},  // the end of the input cancels
      {"등록 사전 초기화…\n1", true},  // a last line without its line feed
  };
  for (const Case& each : cases) {
    take();
    const std::string shown = run("dictionary", each.lines);
    EXPECT_THAT(shown, HasSubstr("직접 등록 사전을 초기화할까요?\n")) << each.lines;
    EXPECT_THAT(shown, HasSubstr("  1. 백업 후 초기화\n  2. 취소\n> ")) << each.lines;
    if (each.reset)
      EXPECT_THAT(take(), Contains("sync.suspend")) << each.lines;
    else
      EXPECT_THAT(take(), Not(Contains("sync.suspend"))) << each.lines;
  }

  // An empty line cancels the panel; a path is taken as typed.
  EXPECT_THAT(run("dictionary", "백업 복원…\n\n"), HasSubstr("open: "));
  EXPECT_THAT(take(), Not(Contains("sync.suspend")));
  run("dictionary", "백업 복원…\n/tmp/no-such-backup.json\n");
  EXPECT_THAT(take(), Contains("sync.suspend"));
}

}  // namespace
}  // namespace gareum::app::test
