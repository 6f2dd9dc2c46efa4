// The learning window as the terminal host shows it: with a long status and six candidates, the notice
// of an action is on the screen of either size until the next key brings the focus back.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "clients/tests/learning_panel_fixture.h"
#include "framework/terminal_window.h"
#include "framework/tests/terminal_screen_check.h"
#include "platform/key_codes.h"

namespace gareum::app::learning_panel_terminal_test {

using namespace learning_fixtures;
namespace key = platform::key;

class LearningWindowOnTerminal : public LearningWindow {
 protected:
  void type(std::uint16_t code) { overlay->take({platform::TerminalInput::Kind::key, code, 0, {}}); }
  // Tab until the focus is on the control with the title or identifier.
  void focus(std::string_view name) {
    for (int step = 0; step < 40; ++step) {
      ui::Node* focused = overlay->focused();
      if (focused != nullptr && (focused->text == name || focused->identifier == name))
        return;
      type(key::tab);
    }
    ADD_FAILURE() << "never focused: " << name;
  }
  // The replies answered, the screen drawn again on the way as the host's timer does.
  bool settleDrawing() {
    return queue.runUntil([&] {
      overlay->screen(columns, rows);
      return control("지금 학습").enabled;
    });
  }
  std::string screen() {
    std::string shown = overlay->screen(columns, rows);
    terminal_check::expectFits(shown, columns, rows);
    return shown;
  }
  // The next key shows the focus again, with the title of a button or a check box.
  void expectFocusShownAfterTab() {
    type(key::tab);
    ui::Node* focused = overlay->focused();
    ASSERT_NE(focused, nullptr);
    const std::string shown = screen();
    EXPECT_NE(terminal_check::reversedText(shown).find(terminal_check::withoutSpaces(focused->text)),
              std::string::npos)
        << focused->text << "\n"
        << shown;
  }

  std::unique_ptr<TerminalWindow> overlay;
  int columns = 80, rows = 24;
};

TEST_F(LearningWindowOnTerminal, TheNoticeOfAnActionShowsUntilTheNextKey) {
  reply("status", longStatusReply());
  json::Value candidates = json::Value::array();
  for (int number = 1; number <= 6; ++number)
    candidates.push_back(candidate("c" + std::to_string(number), "keep", "word" + std::to_string(number)));
  reply("candidates-list", {{"candidates", candidates}, {"registered", 0}, {"rejected", 0}});
  reply("run", {{"status", "completed"}});
  reply("candidates-register", {{"id", "c1"}, {"kind", "keep"}, {"word", "word1"}});
  for (auto [width, height] : {std::pair{80, 24}, std::pair{40, 12}}) {
    SCOPED_TRACE(std::to_string(width) + "×" + std::to_string(height));
    columns = width;
    rows = height;
    open();
    ui::show(panel->window());
    overlay = std::make_unique<TerminalWindow>([this] { return panel ? &panel->window() : nullptr; });
    ASSERT_EQ(screen().find("학습을 마쳤습니다."), std::string::npos);

    // 지금 학습: the notice while it runs, then its outcome, while the replies fill the window above it.
    focus("지금 학습");
    type(key::return_);
    EXPECT_NE(screen().find("학습하는 중…"), std::string::npos) << screen();
    ASSERT_TRUE(settleDrawing());
    EXPECT_NE(screen().find("학습을 마쳤습니다."), std::string::npos) << screen();
    expectFocusShownAfterTab();

    // 등록 on the first candidate, chosen with the keys.
    focus("learning-candidates");
    type(key::downArrow);
    focus("등록");
    type(key::return_);
    ASSERT_TRUE(settleDrawing());
    EXPECT_NE(screen().find("‘word1’을(를)"), std::string::npos) << screen();
    expectFocusShownAfterTab();

    overlay.reset();
    ui::close(panel->window());
    panel.reset();
  }
}

}  // namespace gareum::app::learning_panel_terminal_test
