// The key recorder rows driven by synthetic key-down events: what each key does to the binding and the
// status line, the menu of each row, and recording that ends when its row is out of sight.
#include "settings_window/key_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/key_combo.h"
#include "settings_page_fixture.h"

namespace gareum::app::test {
namespace {

using ::testing::ElementsAre;

constexpr std::uint64_t kShift = OlgaeKeyCombo::shift;
constexpr std::uint64_t kOption = OlgaeKeyCombo::option;
constexpr std::uint64_t kCommand = OlgaeKeyCombo::command;
// A stored entry without a binding.
const std::optional<std::optional<KeyBinding>> kDisabled(std::in_place, std::nullopt);

class KeyRecorderRows : public SettingsPageTest {
 protected:
  ui::Node& button(Command command) { return *node(KeyRecorder::identifier(command) + "-button"); }
  ui::Node& menu(Command command) { return *node(KeyRecorder::identifier(command) + "-menu"); }
  void startRecording(Command command) {
    ASSERT_TRUE(ui::click(button(command)));
    settle();
  }
  // A key-down as the application's event loop hands it on; true when it was swallowed.
  bool key(std::uint16_t code, std::uint64_t flags = 0) {
    bool swallowed = platform::eventMonitors().deliverKeyDown({code, flags});
    settle();
    return swallowed;
  }
  std::vector<std::string> menuItems(Command command) {
    std::vector<std::string> titles;
    for (const ui::ChoiceItem& item : menu(command).choice().items)
      titles.push_back(item.title);
    return titles;
  }
  std::optional<std::optional<KeyBinding>> entry(Command command) {
    Settings::Bindings stored = Settings::bindings();
    auto found = stored.find(command);
    if (found == stored.end())
      return std::nullopt;
    return found->second;
  }
};

TEST_F(KeyRecorderRows, EachKeyPressSetsRefusesDisablesOrCancels) {
  enum class Outcome { set, removed, disabled, unchanged, refused };
  struct Case {
    std::string what;
    Command command;
    std::uint16_t code;
    std::uint64_t flags;
    Outcome outcome;
    std::string shown;  // the button afterwards
    std::optional<KeyBinding> stored = std::nullopt;
    std::string reason = "";
  };
  const std::string letters = "글자·숫자는 검색 입력에 사용합니다. ⌘·⌃·⌥과 함께 지정하세요.";
  const std::string navigation = "Esc·Tab·방향키는 기본 탐색용으로 유지합니다.";
  const std::string recordHint = "키를 누르세요 (Esc 취소 · ⌫ 해제)";
  const std::vector<Case> cases = {
      {"F5 alone", Command::recent, 96, 0, Outcome::set, "F5", KeyBinding(96, 0)},
      {"F5 with Caps Lock and fn", Command::recent, 96, OlgaeKeyCombo::capsLock | OlgaeKeyCombo::function,
       Outcome::set, "F5", KeyBinding(96, 0)},
      {"the default F2", Command::candidate, 120, 0, Outcome::removed, "F2"},
      {"a letter", Command::flip, 0, 0, Outcome::refused, recordHint, std::nullopt, letters},
      {"a shifted letter", Command::flip, 0, kShift, Outcome::refused, recordHint, std::nullopt, letters},
      {"Tab", Command::pause, 48, 0, Outcome::refused, recordHint, std::nullopt, navigation},
      {"Shift+Tab", Command::pause, 48, kShift, Outcome::refused, recordHint, std::nullopt, navigation},
      {"Option+Tab", Command::pause, 48, kOption, Outcome::set, "⌥⇥", KeyBinding(48, KeyBinding::option)},
      {"⌘Q", Command::hanja, 12, kCommand, Outcome::refused, recordHint, std::nullopt,
       "⌘Q는 종료의 표준 단축키입니다."},
      {"⌥⌘Q", Command::hanja, 12, kOption | kCommand, Outcome::set, "⌥⌘Q",
       KeyBinding(12, KeyBinding::option | KeyBinding::command)},
      {"Esc", Command::flip, 53, 0, Outcome::unchanged, "⇧F2"},
      {"Delete", Command::undoTyping, 51, 0, Outcome::disabled, "없음"},
      {"forward delete", Command::pause, 117, 0, Outcome::disabled, "없음"},
      {"Shift+Delete", Command::undoTyping, 51, kShift, Outcome::set, "⇧⌫",
       KeyBinding(51, KeyBinding::shift)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings::setBindings({});
    host_.reset();
    model_.reset();
    model().status = "";
    page(SettingsTab::keys);
    const int beeps = beeper_.beeps_;
    startRecording(c.command);
    EXPECT_EQ(button(c.command).text, recordHint);
    EXPECT_TRUE(key(c.code, c.flags));  // swallowed either way
    EXPECT_EQ(button(c.command).text, c.shown);
    const bool refused = c.outcome == Outcome::refused;
    EXPECT_EQ(page_->recording().recording().has_value(), refused);
    EXPECT_EQ(beeper_.beeps_ - beeps, refused ? 1 : 0);
    EXPECT_EQ(model().status.get(), c.reason);
    switch (c.outcome) {
      case Outcome::set:
        EXPECT_EQ(entry(c.command), std::optional<std::optional<KeyBinding>>(c.stored));
        break;
      case Outcome::disabled:
        EXPECT_EQ(entry(c.command), kDisabled);
        break;
      default:
        EXPECT_EQ(entry(c.command), std::nullopt);
    }
    if (refused) {  // recording goes on: the next key is taken
      EXPECT_TRUE(key(96, kOption));
      EXPECT_FALSE(page_->recording().recording());
    }
  }
}

TEST_F(KeyRecorderRows, MenusOfferTheDefaultF13AndNone) {
  page(SettingsTab::keys);
  EXPECT_THAT(menuItems(Command::candidate),
              ElementsAre("기본값 복원 (F2)", "F13 (키가 있는 키보드)", "없음"));
  EXPECT_THAT(menuItems(Command::undoTyping), ElementsAre("기본값 복원 (⌥⌘Z)", "없음"));
  ui::click(advanced());
  settle();
  for (Command command :
       {Command::modeAuto, Command::modeKorean, Command::modeEnglish, Command::undoCompletion})
    EXPECT_THAT(menuItems(command), ElementsAre("없음"));

  ASSERT_TRUE(ui::select(menu(Command::candidate), 1));
  settle();
  EXPECT_EQ(entry(Command::candidate), std::optional<std::optional<KeyBinding>>(KeyBinding(105, 0)));
  EXPECT_EQ(button(Command::candidate).text, "F13");
  ASSERT_TRUE(ui::select(menu(Command::candidate), 0));
  settle();
  EXPECT_EQ(entry(Command::candidate), std::nullopt);

  // "없음" on a command without a default stores an empty entry, which the advanced group counts.
  EXPECT_EQ(advanced().disclosure().detail, "");
  ASSERT_TRUE(ui::select(menu(Command::modeAuto), 0));
  settle();
  EXPECT_EQ(entry(Command::modeAuto), kDisabled);
  EXPECT_EQ(button(Command::modeAuto).text, "없음");
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 1개");

  // A menu item while recording changes the binding and recording goes on.
  startRecording(Command::recent);
  ASSERT_TRUE(ui::select(menu(Command::recent), 1));
  settle();
  EXPECT_EQ(entry(Command::recent), kDisabled);
  EXPECT_EQ(page_->recording().recording(), Command::recent);
  ASSERT_TRUE(ui::click(button(Command::recent)));  // a second click ends it
  settle();
  EXPECT_FALSE(page_->recording().recording());
  EXPECT_EQ(button(Command::recent).text, "없음");

  // Binding "한글 고정으로" and the extended hanja make two differences.
  startRecording(Command::modeKorean);
  key(40, kOption | kCommand);
  ASSERT_TRUE(ui::setChecked(*node("hanjaExtended"), true));
  settle();
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 3개");
  EXPECT_EQ(button(Command::modeKorean).text, "⌥⌘K");
}

TEST_F(KeyRecorderRows, NoKeyGoesToARowOutOfSight) {
  page(SettingsTab::keys);
  ui::click(advanced());
  settle();
  // One row at a time: starting another ends the first.
  startRecording(Command::modeAuto);
  startRecording(Command::recent);
  EXPECT_EQ(page_->recording().recording(), Command::recent);
  EXPECT_EQ(platform::eventMonitors().installedMonitors(), 1u);
  EXPECT_EQ(button(Command::modeAuto).text, "없음");

  // Closing the group hides the recording row: recording ends and the key goes to the window.
  startRecording(Command::modeAuto);
  ASSERT_TRUE(ui::click(advanced()));
  settle();
  EXPECT_FALSE(page_->recording().recording());
  EXPECT_FALSE(key(96));
  EXPECT_EQ(entry(Command::modeAuto), std::nullopt);
  EXPECT_EQ(platform::eventMonitors().installedMonitors(), 0u);

  // A row on the switch-key page records too; leaving the page ends it.
  page(SettingsTab::switchKeys);
  ui::click(advanced());
  settle();
  startRecording(Command::switchKey);
  EXPECT_EQ(platform::eventMonitors().installedMonitors(), 1u);
  page(SettingsTab::keys);
  EXPECT_EQ(platform::eventMonitors().installedMonitors(), 0u);
  EXPECT_FALSE(key(96));
  EXPECT_EQ(entry(Command::switchKey), std::nullopt);
}

// The platform may give no monitor: the row stays as it was.
class RefusingMonitors : public platform::EventMonitors {
 public:
  RefusingMonitors() : replaced_(platform::installEventMonitors(this)) {}
  ~RefusingMonitors() override { platform::installEventMonitors(replaced_); }
  std::optional<Token> addLocalKeyDownMonitor(Handler) override { return std::nullopt; }
  void removeMonitor(Token) override {}
  bool deliverKeyDown(const platform::MonitoredKey&) override { return false; }
  std::size_t installedMonitors() const override { return 0; }

 private:
  platform::EventMonitors* replaced_;
};

TEST_F(KeyRecorderRows, WithoutAMonitorTheRowStaysIdle) {
  RefusingMonitors refusing;
  page(SettingsTab::keys);
  startRecording(Command::recent);
  EXPECT_FALSE(page_->recording().recording());
  EXPECT_EQ(button(Command::recent).text, "⌥F2");
}

}  // namespace
}  // namespace gareum::app::test
