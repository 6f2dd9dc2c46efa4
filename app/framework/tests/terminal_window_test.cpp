// A window on the terminal: its controls as lines with the focus and the disabled ones shown, Tab over
// what can be used, the keys on the focused control, Return and Esc on the window, its alerts, the
// focus kept when the window builds its content anew, and a changed notice kept in view.
#include "framework/terminal_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/tests/terminal_screen_check.h"
#include "platform/key_codes.h"
#include "platform/utf16.h"
#include "test_support.h"
#include "ui/controls.h"
#include "ui/window.h"

namespace gareum::app {
namespace {

namespace key = platform::key;
using Kind = platform::TerminalInput::Kind;

platform::TerminalInput press(std::uint16_t keyCode, std::uint64_t flags = 0) {
  return {Kind::key, keyCode, flags, {}};
}

class TerminalWindowTest : public ::testing::Test {
 protected:
  TerminalWindowTest() {
    window = ui::window("창", {400, 300});
    build();
    ui::show(*window);
    overlay = std::make_unique<TerminalWindow>([this] { return window.get(); });
  }

  // The content, made anew each time, as windows that rebuild do.
  void build() {
    window->clear();
    auto content = ui::stack(ui::Axis::vertical);
    content->add(ui::label("안내 글"));
    auto row = ui::stack(ui::Axis::horizontal);
    ui::Node* choice = row->add(ui::popUp({"하나", "둘", "셋"}, 0, [this] { log.push_back("choice"); }));
    choice->label = "고르기";
    choice->choice().items[1].enabled = false;
    row->add(ui::checkBox("켜기", false, [this] { log.push_back("check"); }));
    content->add(std::move(row));
    ui::Node* name = content->add(ui::textField("", "이름을 넣으세요"));
    name->label = "이름";
    auto buttons = ui::stack(ui::Axis::horizontal);
    buttons->add(ui::button("다시", [this] {
      log.push_back("again");
      build();
    }));
    ui::Node* run = buttons->add(ui::button("실행", [this] { log.push_back("run"); }));
    run->button().keyEquivalent = ui::Key::return_;
    buttons->add(ui::button("못 씀"))->enabled = false;
    content->add(std::move(buttons));
    window->add(std::move(content));
  }

  std::string focusedText() {
    ui::Node* focus = overlay->focused();
    return focus ? focus->text + focus->label : "";
  }

  std::unique_ptr<ui::Node> window;
  std::unique_ptr<TerminalWindow> overlay;
  std::vector<std::string> log;
};

TEST_F(TerminalWindowTest, ItsControlsAreLinesWithTheDefaultButtonFocusedAndDisabledOnesDim) {
  EXPECT_TRUE(overlay->isOpen());
  EXPECT_EQ(overlay->screen(80, 24),
            "── 창 ──\n"
            "안내 글\n"
            "고르기: ‹하나›  [ ] 켜기\n"
            "이름: 〔\x1b[2m이름을 넣으세요\x1b[0m〕\n"
            "[다시]  \x1b[7m[실행]\x1b[0m  \x1b[2m[못 씀]\x1b[0m\n"
            "\x1b[2m" +
                std::string(TerminalWindow::keys) + "\x1b[0m");
}

TEST_F(TerminalWindowTest, TabGoesOverWhatCanBeUsedAndKeysActOnTheFocusedControl) {
  std::vector<std::string> order;
  for (int step = 0; step < 5; ++step) {
    overlay->take(press(key::tab));
    order.push_back(focusedText());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"고르기", "켜기", "이름", "다시", "실행"}));
  overlay->take(press(key::tab, platform::modifier::shift));
  EXPECT_EQ(focusedText(), "다시");

  overlay->take(press(key::upArrow));
  overlay->take(press(key::upArrow));
  overlay->take(press(key::upArrow));
  ASSERT_EQ(focusedText(), "고르기");
  overlay->take(press(key::rightArrow));  // the second item cannot be chosen
  overlay->take(press(key::downArrow));
  overlay->take(press(key::space));
  EXPECT_EQ(log, (std::vector<std::string>{"choice", "check"}));
  EXPECT_NE(overlay->screen(80, 24).find("고르기: ‹셋›  \x1b[7m[✓] 켜기\x1b[0m"), std::string::npos);

  // Typed text, pasted text and Backspace, one whole character at a time.
  overlay->take(press(key::downArrow));
  overlay->take(press(key::h, platform::modifier::shift));
  overlay->take(press(key::i));
  overlay->take({Kind::text, 0, 0, u"👍🏽🇰🇷"});
  overlay->take(press(key::space));
  ui::Node* name = overlay->focused();
  ASSERT_EQ(name->label, "이름");
  EXPECT_EQ(name->text, "Hi👍🏽🇰🇷 ");
  overlay->take(press(key::delete_));
  overlay->take(press(key::delete_));
  EXPECT_EQ(name->text, "Hi👍🏽");
  overlay->take(press(key::delete_));
  EXPECT_EQ(name->text, "Hi");

  // Return in the field presses the default button; on a button it presses that button.
  overlay->take(press(key::return_));
  EXPECT_EQ(log.back(), "run");
  overlay->take(press(key::tab));
  overlay->take(press(key::return_));
  EXPECT_EQ(log.back(), "again");
}

TEST_F(TerminalWindowTest, TheFocusStaysOnItsControlWhenTheContentIsBuiltAnew) {
  overlay->take(press(key::tab, platform::modifier::shift));
  ASSERT_EQ(focusedText(), "다시");
  overlay->take(press(key::space));
  EXPECT_EQ(log, std::vector<std::string>{"again"});
  EXPECT_EQ(focusedText(), "다시");
  EXPECT_NE(overlay->screen(80, 24).find("\x1b[7m[다시]"), std::string::npos);
}

TEST_F(TerminalWindowTest, AnAlertIsAnsweredByItsNumbersAndEscClosesTheWindow) {
  int answer = -1;
  ui::present(*window, ui::alert("지울까요?", "되돌릴 수 없습니다.", {"지우기", "그만두기"},
                                 [&](int button) { answer = button; }));
  EXPECT_EQ(overlay->screen(80, 24),
            "── 창 ──\n지울까요?\n되돌릴 수 없습니다.\n  1 지우기\n  2 그만두기\n\x1b[2m" +
                std::string(TerminalWindow::keys) + "\x1b[0m");
  overlay->take(press(key::tab));
  EXPECT_EQ(answer, -1);
  overlay->take(press(key::two));
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(ui::sheet(window.get()), nullptr);

  overlay->take(press(key::escape));
  EXPECT_FALSE(window->window().shown);
  EXPECT_FALSE(overlay->isOpen());
  EXPECT_EQ(overlay->screen(80, 24), "");
}

TEST_F(TerminalWindowTest, AFolderPanelTakesATypedPathOnceItNamesAFolder) {
  gareum::test::TempFolder folder("gareum-terminal-panel");
  gareum::test::write_file(folder / "notes.txt", "");
  std::vector<std::optional<std::vector<std::string>>> answers;
  auto choose = [&] {
    ui::FilePanel panel;
    panel.chooseFiles = false;
    panel.chooseDirectories = true;
    panel.message = "폴더를 고르세요";
    panel.prompt = "이 폴더로 동기화";
    panel.answered = [&](std::optional<std::vector<std::string>> paths) { answers.push_back(paths); };
    ui::present(*window, ui::openPanel(std::move(panel)));
  };
  auto type = [&](const std::string& text) { overlay->take({Kind::text, 0, 0, platform::toUTF16(text)}); };
  choose();
  // A file is refused, with the reason under the path, and Return leaves the panel up.
  const std::string file = (folder / "notes.txt").string();
  type(file);
  EXPECT_NE(
      overlay->screen(200, 24).find("이 폴더로 동기화: " + file + "\n\x1b[2m" + file + " is not a folder"),
      std::string::npos)
      << overlay->screen(200, 24);
  overlay->take(press(key::return_));
  EXPECT_TRUE(answers.empty());
  // Backspace takes the typed path back to the folder; Return answers with it.
  for (int count = 0; count < 10; ++count)
    overlay->take(press(key::delete_));
  overlay->take(press(key::return_));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], std::vector<std::string>{folder.path().string()});
  // Return with nothing typed cancels, as Esc does.
  choose();
  overlay->take(press(key::return_));
  choose();
  overlay->take(press(key::c));
  overlay->take(press(key::escape));
  EXPECT_EQ(answers, (std::vector<std::optional<std::vector<std::string>>>{
                         std::vector<std::string>{folder.path().string()}, std::nullopt, std::nullopt}));
  EXPECT_TRUE(window->window().shown);
}

TEST_F(TerminalWindowTest, ASavePanelShowsTheNameItSuggestsAndTakesAFileInAFolder) {
  gareum::test::TempFolder folder("gareum-terminal-panel");
  std::optional<std::vector<std::string>> answer;
  ui::FilePanel panel;
  panel.name = "gareum-2026-12-19.json";
  panel.answered = [&](std::optional<std::vector<std::string>> paths) { answer = paths; };
  ui::present(*window, ui::savePanel(std::move(panel)));
  const std::string file = (folder / "gareum-2026-12-19.json").string();
  overlay->take({Kind::text, 0, 0, platform::toUTF16(file)});
  EXPECT_NE(overlay->screen(200, 24).find("경로 (gareum-2026-12-19.json): " + file + "\n"), std::string::npos)
      << overlay->screen(200, 24);
  overlay->take(press(key::return_));
  EXPECT_EQ(answer, std::vector<std::string>{file});
}

TEST_F(TerminalWindowTest, WhileBusyAButtonIsPressedAtOnceAndAFieldsOwnReturnWaitsForItsField) {
  bool busy = false;
  TerminalWindow waiting([this] { return window.get(); }, [&] { return busy; });
  ui::Node* name = ui::findText(*window, "", ui::Kind::textField);
  ASSERT_NE(name, nullptr);
  name->action = [this] { log.push_back("name"); };
  ui::Node* run = ui::findText(*window, "실행", ui::Kind::button);
  ASSERT_EQ(waiting.focused(), run);

  // The button the request disabled keeps the focus, and a press on it goes nowhere.
  busy = true;
  run->enabled = false;
  EXPECT_EQ(waiting.focused(), run);
  EXPECT_NE(waiting.screen(80, 24).find("\x1b[7m\x1b[2m[실행]"), std::string::npos);
  for (std::uint16_t code : {key::return_, key::space, key::keypadEnter}) {
    EXPECT_FALSE(waiting.holds(press(code)));
    waiting.take(press(code));
  }
  EXPECT_TRUE(log.empty());
  // Tab leaves it for the controls in use; one enabled while busy is pressed at once.
  waiting.take(press(key::tab));
  EXPECT_EQ(waiting.focused()->label, "고르기");
  waiting.take(press(key::tab, platform::modifier::shift));
  ASSERT_EQ(waiting.focused()->text, "다시");
  EXPECT_FALSE(waiting.holds(press(key::space)));

  // A field's own Return waits, and goes to its field once the window is idle.
  waiting.take(press(key::tab, platform::modifier::shift));
  ASSERT_EQ(waiting.focused(), name);
  EXPECT_FALSE(waiting.holds(press(key::space)));  // a space typed
  EXPECT_TRUE(waiting.holds(press(key::return_)));
  busy = false;
  EXPECT_FALSE(waiting.holds(press(key::return_)));
  waiting.take(press(key::return_));
  EXPECT_EQ(log, std::vector<std::string>{"name"});

  // One that waited while its field was disabled is dropped, not handed to another control.
  busy = true;
  EXPECT_TRUE(waiting.holds(press(key::return_)));
  name->enabled = false;
  run->enabled = true;
  busy = false;
  waiting.take(press(key::return_));
  EXPECT_EQ(log, std::vector<std::string>{"name"});
}

TEST_F(TerminalWindowTest, TheFocusFollowsTheDefaultButtonFromWhereItStood) {
  ui::Node* run = ui::findText(*window, "실행", ui::Kind::button);
  ui::Node* again = ui::findText(*window, "다시", ui::Kind::button);
  ASSERT_EQ(overlay->focused(), run);
  // A question's answer takes Return: the focus goes with it.
  run->button().keyEquivalent = ui::Key::none;
  again->button().keyEquivalent = ui::Key::return_;
  EXPECT_EQ(overlay->focused(), again);
  // Not when the focus stood elsewhere.
  overlay->take(press(key::tab));
  ASSERT_EQ(overlay->focused(), run);
  overlay->take(press(key::tab));
  ASSERT_EQ(overlay->focused()->label, "고르기");
  again->button().keyEquivalent = ui::Key::none;
  run->button().keyEquivalent = ui::Key::return_;
  EXPECT_EQ(overlay->focused()->label, "고르기");
}

TEST_F(TerminalWindowTest, ControlCharactersOfTheContentCannotReachTheTerminal) {
  auto& content = *window->children.front();
  content.insert(0, ui::label("a\x1b[2Jb\tc\x07\u0085d"));
  std::string screen = overlay->screen(80, 24);
  EXPECT_NE(screen.find("\na?[2Jb    c??d\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\x1b[2J"), std::string::npos);
}

TEST_F(TerminalWindowTest, ALongWindowShowsTheLinesAroundTheFocus) {
  auto& content = *window->children.front();
  for (int line = 0; line < 30; ++line)
    content.insert(0, ui::label("줄 " + std::to_string(line)));
  overlay->take(press(key::tab, platform::modifier::shift));
  std::string screen = overlay->screen(80, 10);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 9);
  EXPECT_TRUE(screen.starts_with("── 창 ──\n")) << screen;
  EXPECT_NE(screen.find("\x1b[7m[다시]"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n줄 3\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("줄 4\n"), std::string::npos) << screen;
}

TEST_F(TerminalWindowTest, ALiveNoticeThatChangedStaysInViewUntilTheNextKey) {
  // The notice alone on its lines, or in a row.
  for (bool inRow : {false, true}) {
    SCOPED_TRACE(inRow);
    build();
    overlay = std::make_unique<TerminalWindow>([this] { return window.get(); });
    auto& content = *window->children.front();
    for (int line = 0; line < 20; ++line)
      content.add(ui::label("줄 " + std::to_string(line)));
    auto label = ui::wrappingLabel("처음 글");
    ui::Node* notice = label.get();
    notice->labelStyle().live = true;
    if (inRow) {
      auto row = ui::stack(ui::Axis::horizontal);
      row->add(ui::label("결과:"));
      row->add(std::move(label));
      content.add(std::move(row));
    } else {
      content.add(std::move(label));
    }
    const std::string shown = inRow ? "\n결과:  실행했습니다.\n" : "\n실행했습니다.\n";
    ui::findText(*window, "실행", ui::Kind::button)->action = [notice] { notice->text = "실행했습니다."; };

    // Its text when first drawn is no news: the focus shows.
    std::string screen = overlay->screen(80, 10);
    EXPECT_NE(screen.find("\x1b[7m[실행]"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("처음 글"), std::string::npos) << screen;
    // Changed by a press, it comes into view, and stays there when the window changes above it.
    overlay->take(press(key::return_));
    screen = overlay->screen(80, 10);
    EXPECT_NE(screen.find(shown), std::string::npos) << screen;
    EXPECT_EQ(terminal_check::reversedText(screen), "") << screen;
    content.insert(0, ui::label("새 줄"));
    screen = overlay->screen(80, 10);
    EXPECT_NE(screen.find(shown), std::string::npos) << screen;
    EXPECT_EQ(overlay->screen(80, 10), screen);
    // The next key brings the focus back; emptied, the notice stays out of view.
    overlay->take(press(key::tab, platform::modifier::shift));
    screen = overlay->screen(80, 10);
    EXPECT_NE(screen.find("\x1b[7m[다시]"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("실행했습니다."), std::string::npos) << screen;
    notice->text.clear();
    EXPECT_NE(overlay->screen(80, 10).find("\x1b[7m[다시]"), std::string::npos);
  }
}

}  // namespace
}  // namespace gareum::app
