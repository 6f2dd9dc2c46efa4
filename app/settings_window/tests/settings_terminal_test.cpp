// The settings window on a terminal: the tree, clicks by name, alerts and panels answered by lines,
// and the end of the input.
#include "settings_window/settings_terminal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "framework/key_combo.h"
#include "platform/application.h"
#include "settings_page_fixture.h"
#include "settings_window/settings_window.h"
#include "test_support.h"

namespace gareum::app::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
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
    void alert(const std::string& m,
               const std::string& i,
               const std::vector<std::string>& b,
               std::function<void(int)> answered) override {
      test.terminal_->alert(m, i, b, std::move(answered));
    }
    void open(const ui::FilePanel& panel, PathAnswer answered) override {
      test.terminal_->open(panel, std::move(answered));
    }
    void save(const ui::FilePanel& panel, PathAnswer answered) override {
      test.terminal_->save(panel, std::move(answered));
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
  const std::size_t missing = shown.find("no control to click: 없는 단추 (");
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

  // An empty line cancels the panel; a path is taken once it names a file the panel could choose.
  EXPECT_THAT(run("dictionary", "백업 복원…\n\n"), HasSubstr("open: "));
  EXPECT_THAT(take(), Not(Contains("sync.suspend")));
  gareum::test::TempFolder folder("gareum-settings-terminal");
  gareum::test::write_file(folder / "backup.json", "{}");
  const std::string missing = (folder / "no-such-backup.json").string();
  EXPECT_THAT(run("dictionary", "백업 복원…\n" + missing + "\n"), HasSubstr("no such file: " + missing));
  EXPECT_THAT(take(), Not(Contains("sync.suspend")));
  run("dictionary", "백업 복원…\n" + (folder / "backup.json").string() + "\n");
  EXPECT_THAT(take(), Contains("sync.suspend"));
}

TEST_F(TerminalSettingsTest, TheFolderPromptTakesAnExistingFolderByItsAbsolutePathAndSaysWhyOtherwise) {
  gareum::test::TempFolder home("gareum-settings-terminal");
  std::filesystem::create_directory(home / "Cloud");
  gareum::test::write_file(home / "notes.txt", "");
  const std::string cloud = (home / "Cloud").string();
  const struct {
    std::string answer;
    std::string reason;
  } refused[] = {
      {(home / "notes.txt").string(), (home / "notes.txt").string() + " is not a folder"},
      {(home / "Missing").string(), "no such folder: " + (home / "Missing").string()},
      {"Cloud", "Cloud is not an absolute path (one that starts with /)"},
  };
  for (const auto& each : refused) {
    // Refused, then the end of the input cancels: the reason is the last thing written.
    const std::string shown = run("sync", "다른 폴더…\n" + each.answer + "\n");
    EXPECT_THAT(shown, HasSubstr("이 폴더로 동기화: \n" + each.reason +
                                 "; type another path, or an empty line to cancel\n이 폴더로 동기화: "))
        << each.answer;
    EXPECT_EQ(shown.find("window", shown.find(each.reason)), std::string::npos) << each.answer;
    EXPECT_EQ(Settings::syncFolder(), "") << each.answer;
    // An empty line after a refusal cancels too.
    run("sync", "다른 폴더…\n" + each.answer + "\n\n");
    EXPECT_EQ(Settings::syncFolder(), "") << each.answer;
  }
  // After the refusals, a folder given with a trailing slash is stored as the folder; sync stays off.
  run("sync", "다른 폴더…\n" + refused[0].answer + "\nCloud\n" + cloud + "/\n");
  EXPECT_EQ(Settings::syncFolder(), cloud);
  EXPECT_FALSE(Settings::syncEnabled());
}

TEST_F(TerminalSettingsTest, LinesChooseSegmentsAndItemsAndReachAGroupOnceItIsOpen) {
  struct Step {
    std::string line;
    std::string shown;  // what the terminal says of it; empty: nothing but the tree
    std::function<bool()> done;
  };
  const std::vector<Step> steps = {
      {"세벌식 390", "", [] { return Settings::keyboard() == KeyboardKind::sebeolsik390; }},
      {"keyboard = 세벌식 최종", "", [] { return Settings::keyboard() == KeyboardKind::sebeolsikFinal; }},
      {"keyboard = 네벌식", "keyboard has no item 네벌식 (두벌식, 세벌식 390, 세벌식 최종)\n",
       [] { return Settings::keyboard() == KeyboardKind::sebeolsikFinal; }},
      {"keyboard", "keyboard is a menu: choose with keyboard = <item> (두벌식, 세벌식 390, 세벌식 최종)\n",
       [] { return true; }},
      // The sensitivity lies in the closed advanced group.
      {"적극", "cannot use 적극 now: it is inside the closed group 고급 (name 고급 to open it)\n",
       [] { return Settings::sensitivity() == "balanced"; }},
      {"고급", "", [] { return true; }},
      {"적극", "", [] { return Settings::sensitivity() == "aggressive"; }},
      {"sensitivity = 보수", "", [] { return Settings::sensitivity() == "conservative"; }},
      {"없는 줄 = 무엇", "no control to click: 없는 줄 = 무엇 (", [] { return true; }},
  };
  std::string lines;
  for (const Step& each : steps)
    lines += each.line + "\n";
  const std::string shown = run("input", lines);
  for (const Step& each : steps)
    if (!each.shown.empty())
      EXPECT_THAT(shown, HasSubstr(each.shown)) << each.line;
  // Each line's effect, replayed one line at a time from the defaults.
  Settings::setKeyboard(KeyboardKind::dubeolsik);
  Settings::setSensitivity("balanced");
  std::string replay;
  for (const Step& each : steps) {
    replay += each.line + "\n";
    take();
    run("input", replay);
    EXPECT_TRUE(each.done()) << each.line;
    Settings::setKeyboard(KeyboardKind::dubeolsik);
    Settings::setSensitivity("balanced");
  }
}

TEST_F(TerminalSettingsTest, FieldsTakeTheirTextFromTheLineOrTheNextAndASecureOneOnlyFromTheNext) {
  // A word registered through the add row: its field, its menu and its button.
  run("dictionary", "word: iPhone\nside = 영문 그대로\n등록\n");
  EXPECT_THAT(fake.lists.keepList, ElementsAre("iPhone"));
  // A list editor in the closed group: opened, filled with two lines, saved.
  run("dictionary", "고급\nkeepText: GitHub\\nmacOS\n예외 목록 저장\n");
  EXPECT_THAT(fake.lists.keepList, ElementsAre("GitHub", "macOS"));
  // A field named alone asks for its text on the next line; a menu item is chosen by its title too.
  run("dictionary", "word\nLaTeX\n영문 그대로\n등록\n");
  EXPECT_THAT(fake.lists.keepList, Contains("LaTeX"));

  const std::string shown =
      run("ai", "고급\naiAPIKey: sk-typed-in-the-line\naiAPIKey\nsk-from-the-next\n키 저장\n");
  EXPECT_THAT(shown, HasSubstr("not stored: aiAPIKey is a secure field; name it alone and type its text on "
                               "the next line\n"));
  EXPECT_THAT(shown, HasSubstr("text for aiAPIKey (not shown): "));
  EXPECT_THAT(shown, Not(HasSubstr("sk-from-the-next")));
  ASSERT_TRUE(fake.storedKey);
  EXPECT_EQ(fake.storedKey->reveal(), "sk-from-the-next");
}

TEST_F(TerminalSettingsTest, TheLineAfterASecureFieldsNameIsItsTextAndIsNeverWrittenBack) {
  const std::string placeholder = "API 키 (Anthropic 또는 OpenAI 호환 · 키체인에만 저장)";
  const struct {
    std::string lines;
    std::string said;  // why it was not stored
  } cases[] = {
      // In the closed group: the next line is still the key's, not a line of its own.
      {"aiAPIKey\nsk-live-secret\n",
       "not stored: cannot use aiAPIKey now: it is inside the closed group 고급"},
      {placeholder + "\nsk-live-secret\n",
       "not stored: cannot use aiAPIKey now: it is inside the closed group"},
      {"고급\naiAPIKey: sk-live-secret\n", "not stored: aiAPIKey is a secure field"},
      // A misspelt field's name: what follows the colon is not written back either.
      {"고급\naiApiKey: sk-live-secret\n", "no field to fill: aiApiKey (nearest names: aiAPIKey"},
  };
  for (const auto& each : cases) {
    const std::string shown = run("ai", each.lines + "tab-about\n");
    EXPECT_THAT(shown, HasSubstr(each.said)) << each.lines;
    EXPECT_THAT(shown, Not(HasSubstr("sk-live"))) << each.lines;
    // The line after the key is taken as a line again.
    EXPECT_THAT(shown, HasSubstr("label #heading \"정보\"")) << each.lines;
    EXPECT_FALSE(fake.storedKey) << each.lines;
  }
}

TEST_F(TerminalSettingsTest, AControlIsNamedByTheTextBesideItAndAnErrorIsTheLastThingWritten) {
  // Named by what a person reads: a switch's title, the title beside a segmented control, a field's
  // placeholder.
  run("switchKeys", "⇧Space\n");
  EXPECT_FALSE(Settings::shiftSpace());
  run("input", "자판 = 세벌식 390\n");
  EXPECT_EQ(Settings::keyboard(), KeyboardKind::sebeolsik390);
  run("sync", "고급\n다른 기기에 보일 이 기기 이름: 작업실 맥\n");
  EXPECT_EQ(Settings::syncLabel(), "작업실 맥");

  const struct {
    std::string tab;
    std::string line;
    std::string error;
  } cases[] = {
      {"switchKeys", "⇧Spase", "no control to click: ⇧Spase (nearest names: ⇧Space; "},
      {"switchKeys", "shift space", "no control to click: shift space (nearest names: shiftSpace; "},
      {"about", "tab-abot", "no control to click: tab-abot (nearest names: tab-about, tab-apps"},
      {"input", "keybord = 두벌식", "no control to click: keybord = 두벌식 (nearest names: keyboard; "},
      {"ai", "고급\naiModle: haiku", "no field to fill: aiModle (nearest names: aiModel"},
      {"input", "keyboard = 네벌식", "keyboard has no item 네벌식 (두벌식, 세벌식 390, 세벌식 최종)"},
      {"input", "적극", "cannot use 적극 now: it is inside the closed group 고급 (name 고급 to open it)"},
      {"ai", "제공자", "제공자 is a menu: choose with 제공자 = <item> (자동 — "},
  };
  for (const auto& each : cases) {
    const std::string shown = run(each.tab, each.line + "\n");
    const std::size_t error = shown.rfind(each.error);
    ASSERT_NE(error, std::string::npos) << each.line << "\n" << shown.substr(shown.rfind("window"));
    // One line, and nothing after it.
    EXPECT_EQ(shown.find('\n', error), shown.size() - 1) << each.line;
  }
}

TEST_F(TerminalSettingsTest, ARecorderTakesTheKeyTheNextLineNamesAndAsksAgainAfterARefusal) {
  const std::string shown = run("keys", "recorder-recent-button\nQ\n⌥F5\nrecorder-pause-button\nF13\n");
  EXPECT_THAT(shown, HasSubstr("name the key to record, such as ⌥F5 (Esc cancels, ⌫ clears): "));
  EXPECT_THAT(shown, HasSubstr("not recorded; try another key\n"));
  // The last tree shows both keys recorded.
  const std::string last = shown.substr(shown.rfind("window \"가름 설정\""));
  EXPECT_THAT(last, HasSubstr("button #recorder-recent-button \"⌥F5\""));
  EXPECT_THAT(last, HasSubstr("button #recorder-pause-button \"F13\""));
  // A line that names no key ends the recording with nothing recorded.
  const std::string refused = run("keys", "recorder-flip-button\nnot a key\n");
  EXPECT_THAT(refused, HasSubstr("not a key: not a key; nothing recorded"));
  EXPECT_THAT(refused.substr(refused.rfind("window \"가름 설정\"")),
              HasSubstr("button #recorder-flip-button \"⇧F2\""));
}

TEST(TerminalSettingsKeys, KeyLabelsNameKeysAndTheirModifiers) {
  using platform::MonitoredKey;
  const struct {
    std::string label;
    std::optional<std::pair<std::uint16_t, std::uint64_t>> key;
  } cases[] = {
      {"F5", std::pair{96, 0}},
      {"⌥F5", std::pair{96, OlgaeKeyCombo::option}},
      {"⇧⌃k", std::pair{40, OlgaeKeyCombo::control | OlgaeKeyCombo::shift}},
      {"⌘⌥Z", std::pair{6, OlgaeKeyCombo::command | OlgaeKeyCombo::option}},
      {"esc", std::pair{53, 0}},
      {"⌫", std::pair{51, 0}},
      {"space", std::pair{49, 0}},
      {"↩", std::pair{36, 0}},
      {"", std::nullopt},
      {"⌥", std::nullopt},
      {"F99", std::nullopt},
      {"키 200", std::nullopt},
  };
  for (const auto& each : cases) {
    std::optional<MonitoredKey> key = TerminalSettings::keyNamed(each.label);
    ASSERT_EQ(key.has_value(), each.key.has_value()) << each.label;
    if (key) {
      EXPECT_EQ(key->keyCode, each.key->first) << each.label;
      EXPECT_EQ(key->modifierFlags, each.key->second) << each.label;
    }
  }
}

}  // namespace
}  // namespace gareum::app::test
