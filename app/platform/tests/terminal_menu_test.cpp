// The menu on the terminal host: rows with their keys and marks, disabled rows marked and passed over,
// ↑↓ and Return, a row's key, Esc, and the menu closed before the chosen action runs.
#include "platform/terminal_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/key_codes.h"

namespace gareum::platform::terminal_menu_test {
namespace {

using Kind = TerminalInput::Kind;

TerminalInput press(std::uint16_t keyCode, std::uint64_t flags = 0) {
  return {Kind::key, keyCode, flags, {}};
}

class TerminalMenuTest : public ::testing::Test {
 protected:
  TerminalMenuTest() {
    menu->title = "도구";
    add("켜기", true, MenuItem::State::on);
    menu->addItem(MenuItem::separator());
    add("지금은 안 됨", false);
    add("보기", true);
    add("닫기", true);
    overlay = terminalMenu(menu);
  }

  void add(const std::string& title, bool enabled, MenuItem::State state = MenuItem::State::off) {
    auto item = std::make_shared<MenuItem>(title, nullptr, "");
    item->enabled = enabled;
    item->state = state;
    MenuItem* sender = item.get();
    item->action = [this, sender] {
      // The menu is closed before the action runs, so that what it opens comes in front.
      chosen.push_back(sender->title + (overlay->isOpen() ? " (open)" : ""));
    };
    menu->addItem(std::move(item));
  }

  std::shared_ptr<Menu> menu = std::make_shared<Menu>();
  std::shared_ptr<TerminalOverlay> overlay;
  std::vector<std::string> chosen;
};

TEST_F(TerminalMenuTest, RowsShowTheirKeysMarksAndWhatCannotRunNow) {
  EXPECT_EQ(overlay->screen(60, 20),
            "── 도구 ──\n"
            "\x1b[7m 1  ✓ 켜기\x1b[0m\n"
            "   ------------------------------\n"
            "\x1b[2m 2    지금은 안 됨  (지금은 쓸 수 없음)\x1b[0m\n"
            " 3    보기\n"
            " 4    닫기\n"
            "↑↓ 고르기 · Return 또는 줄의 키: 실행 · Esc 닫기");
}

TEST_F(TerminalMenuTest, ArrowsPassOverSeparatorsAndDisabledRowsAndReturnRunsTheRow) {
  overlay->take(press(key::downArrow));
  EXPECT_NE(overlay->screen(60, 20).find("\x1b[7m 3    보기"), std::string::npos);
  overlay->take(press(key::downArrow));
  overlay->take(press(key::downArrow));  // past the last row: stays
  overlay->take(press(key::upArrow));
  overlay->take(press(key::upArrow));
  overlay->take(press(key::upArrow));  // before the first: stays
  overlay->take(press(key::downArrow));
  overlay->take(press(key::return_));
  EXPECT_EQ(chosen, std::vector<std::string>{"보기"});
  EXPECT_FALSE(overlay->isOpen());
}

TEST_F(TerminalMenuTest, ARowsKeyRunsItButNotWhenItCannotRun) {
  struct Case {
    std::uint16_t keyCode;
    std::vector<std::string> chosen;
    bool open;
  };
  const Case cases[] = {
      {key::four, {"닫기"}, false},
      {key::two, {}, true},      // the disabled row
      {key::nine, {}, true},     // no such row
      {key::escape, {}, false},  // closes without running anything
  };
  for (const Case& c : cases) {
    chosen.clear();
    overlay = terminalMenu(menu);
    overlay->take(press(c.keyCode));
    EXPECT_EQ(chosen, c.chosen) << c.keyCode;
    EXPECT_EQ(overlay->isOpen(), c.open) << c.keyCode;
  }
  // The menu key again closes it too.
  overlay = terminalMenu(menu);
  overlay->take({Kind::menu, 0, 0, {}});
  EXPECT_FALSE(overlay->isOpen());
}

TEST_F(TerminalMenuTest, AMenuTallerThanTheTerminalShowsTheRowsAroundTheSelectedOne) {
  for (int row = 0; row < 30; ++row)
    add("줄 " + std::to_string(row), true);
  overlay = terminalMenu(menu);
  for (int step = 0; step < 20; ++step)
    overlay->take(press(key::downArrow));
  std::string screen = overlay->screen(60, 10);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 9);
  EXPECT_NE(screen.find("\x1b[7m m    줄 17"), std::string::npos) << screen;
  EXPECT_TRUE(screen.starts_with("── 도구 ──\n")) << screen;
  EXPECT_TRUE(screen.ends_with("Esc 닫기")) << screen;
}

TEST_F(TerminalMenuTest, ALongRowGoesOnUnderItsTitleAndStaysInViewWithTheMenusTitle) {
  add("아주 긴 줄이 좁은 터미널에서 여러 줄로 넘어갑니다", true);
  overlay = terminalMenu(menu);
  for (int step = 0; step < 3; ++step)
    overlay->take(press(key::downArrow));
  // Every line is narrower than the terminal, cut between words; the selected row's style is begun
  // again on each of its lines, and the keys take the room they need.
  EXPECT_EQ(overlay->screen(24, 8),
            "── 도구 ──\n"
            " 4    닫기\n"
            "\x1b[7m 5    아주 긴 줄이 좁은\x1b[0m\n"
            "\x1b[7m      터미널에서 여러\x1b[0m\n"
            "\x1b[7m      줄로 넘어갑니다\x1b[0m\n"
            "↑↓ 고르기 · Return 또는\n"
            "줄의 키: 실행 · Esc\n"
            "닫기");
  // Moving up within the rows shown keeps them where they are.
  overlay->take(press(key::upArrow));
  EXPECT_NE(overlay->screen(24, 8).find("── 도구 ──\n\x1b[7m 4    닫기\x1b[0m\n"), std::string::npos);
}

}  // namespace
}  // namespace gareum::platform::terminal_menu_test
