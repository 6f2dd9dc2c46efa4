// The input menu: its rows and their states, the tools group and its pop-up, the JSON picture, the
// clipboard tools, the expressions panel's guarded insertion and the writing review's guarded target.
#include "input/input_menu.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "framework/tests/terminal_screen_check.h"
#include "input_fixture.h"
#include "platform/key_codes.h"
#include "platform/pasteboard_fake.h"
#include "platform/terminal_menu.h"
#include "platform/utf16.h"

namespace gareum::app::input_menu_test {
namespace {

// Builds the input menu against services that only record, then chooses rows or performs actions
// by name and checks what reached the settings, the clipboard, the services or the document. The
// expressions panel and the writing review hand callbacks to the fixture. Tests call these later,
// after changing the front process, the text or the selection, to exercise the guards behind them.
// A built menu is a snapshot, so tests build another one to see a changed setting or mode. kApp
// must equal the bundle identifier under which the shared fixture opens its document.
constexpr const char* kApp = "com.example.editor";

class InputMenuBuild : public testing::InputFixture {
 protected:
  void SetUp() override {
    typing->focus();
    services.popUp = [this](std::shared_ptr<platform::Menu> menu, platform::ScreenPoint) { popped = menu; };
    services.runTool = [this](int tool, const MenuServices::Client&) { tools.push_back(tool); };
    // Reads the member at each call, so a test can switch the front application after a panel has
    // been opened.
    services.frontProcess = [this] { return front; };
    services.showExpressions = [this](std::optional<std::string> query,
                                      std::function<bool(const std::string&)> insert) {
      expressionQuery = query;
      expressionInsert = insert;
    };
    services.showWriting = [this](const MenuWritingTarget& target, bool) { writing = target; };
    services.keepAwakeTitle = [] { return std::string("깨어 있기"); };
    menu = std::make_shared<InputMenu>(core, services, [this] { return client(); });
  }

  MenuServices::Client client() { return IMKClient::make(typing->client()); }
  // Dereferenced without a check, so call it only while appOf has an application to give for the
  // client.
  InputMenu::App app() { return *InputMenu::appOf(client(), *core); }

  static std::vector<std::string> titles(const platform::Menu& built) {
    std::vector<std::string> all;
    for (const auto& item : built.items())
      all.push_back(item->isSeparator() ? "-" : item->title);
    return all;
  }
  // Matches by prefix and returns the first hit, or null. The pointer belongs to the menu, so keep
  // the menu in a variable when the item is used beyond the current expression.
  static platform::MenuItem* find(const platform::Menu& built, std::string_view start) {
    for (const auto& item : built.items())
      if (item->title.rfind(start, 0) == 0)
        return item.get();
    return nullptr;
  }

  MenuServices services;
  std::shared_ptr<InputMenu> menu;
  std::shared_ptr<platform::Menu> popped;
  std::vector<int> tools;
  std::optional<std::int32_t> front = 42;
  std::optional<std::string> expressionQuery;
  std::function<bool(const std::string&)> expressionInsert;
  // Stays empty until the menu opens the writing review, which is how a refused request is told
  // from a granted one.
  std::optional<MenuWritingTarget> writing;
};

TEST_F(InputMenuBuild, TheRowsInTheirOrder) {
  // Taken from the binding in force, so the expected row follows the default key instead of
  // repeating it.
  std::string undo = "가름 변경 되돌리기  " + Settings::binding(Command::undoTyping)->label();
  std::string name = app().name;
  EXPECT_EQ(titles(*menu->build(app())),
            (std::vector<std::string>{"자동 한/영 판별", "수동 한/영 전환", name + "에서 끄기", "-",
                                      "한글 도구…", "내 표현…", "학습 통계…", "Tab 완성 (내 표현)", undo,
                                      "깨어 있기", "-", "자동 교정…", "사전…", "-", "설정…", "가름 정보"}));
  std::shared_ptr<platform::Menu> built = menu->build(std::nullopt);
  EXPECT_EQ(find(*built, "자동 한/영")->state, platform::MenuItem::State::on);
  EXPECT_FALSE(find(*built, "가름 변경")->enabled);
}

TEST_F(InputMenuBuild, TheControllersMenuActsOnItsClient) {
  // The cast to a reference throws if the server made another kind of controller. The menu below
  // comes from that controller, not from the fixture's own InputMenu.
  auto& controller = dynamic_cast<GareumInputController&>(server.controller(typing->client()));
  std::shared_ptr<platform::Menu> built = controller.menu();
  platform::MenuItem* exclusion = find(*built, app().name + "에서 끄기");
  ASSERT_TRUE(exclusion);
  EXPECT_EQ(exclusion->state, platform::MenuItem::State::off);
  exclusion->choose();
  EXPECT_EQ(Settings::excludedApps(), std::vector<std::string>{kApp});
  EXPECT_EQ(find(*controller.menu(), app().name + "에서 끄기")->state, platform::MenuItem::State::on);
}

TEST_F(InputMenuBuild, StyleAndModeShowInTheFirstRows) {
  engine.setMode(InputMode::korean);
  std::shared_ptr<platform::Menu> built = menu->build(std::nullopt);
  EXPECT_EQ(built->items()[0]->title, "자동 한/영 판별 · 지금 한글 고정");
  EXPECT_EQ(built->items()[1]->title, "수동 한/영 전환");

  // With the toggle style the current mode moves from the first row to the second, and the first
  // row's check goes off.
  Settings::setSwitchKind(SwitchKind::toggle);
  Settings::setAutoLock(false);
  engine.setMode(InputMode::english);
  built = menu->build(std::nullopt);
  EXPECT_EQ(built->items()[0]->title, "자동 한/영 판별");
  EXPECT_EQ(built->items()[0]->state, platform::MenuItem::State::off);
  EXPECT_EQ(built->items()[1]->title, "수동 한/영 전환 · 영문");
  EXPECT_EQ(built->items()[1]->state, platform::MenuItem::State::on);
}

TEST_F(InputMenuBuild, PauseKeptTextAndTheUnboundCompletionUndo) {
  EXPECT_FALSE(find(*menu->build(std::nullopt), "일시정지"));
  engine.setPaused(true);
  std::shared_ptr<platform::Menu> built = menu->build(std::nullopt);
  platform::MenuItem* pause = find(*built, "일시정지 풀기 (지금 그대로 입력 중)");
  ASSERT_TRUE(pause);
  EXPECT_EQ(pause->state, platform::MenuItem::State::on);
  engine.setPaused(false);

  // Sixteen syllables, the longest kept text shown here whole. The seventeenth, added below, is
  // replaced by an ellipsis in the title while the text itself stays complete in the core.
  core->kept = "가나다라마바사아자차카타파하가나";
  EXPECT_TRUE(find(*menu->build(std::nullopt), "보관한 입력 다시 넣기: 가나다라마바사아자차카타파하가나"));
  core->kept += "다";
  EXPECT_EQ(find(*menu->build(std::nullopt), "보관한 입력")->title,
            "보관한 입력 다시 넣기: 가나다라마바사아자차카타파하가나…");

  // Stamped with the core's own clock, so the completion counts as having just happened.
  core->completionUndo = CompletionUndo{nullptr, 0, 0, u"x", core->completionClock()};
  // Even with no key bound to the command, the row is offered and names ⇧Tab.
  Settings::setBindings({{Command::undoCompletion, std::nullopt}});
  EXPECT_TRUE(find(*menu->build(std::nullopt), "이번 Tab 완성 되돌리기  ⇧Tab"));
}

TEST_F(InputMenuBuild, AHaltedAppIsOfferedToBeTurnedOnAgain) {
  Settings::setTabCompletion(true);
  Settings::setTabCompletionApps({kApp});
  // The application is both listed for completion and halted. Choosing the row must clear only the
  // halt, since the listing is what lets the rebuilt row come up as on.
  Settings::setTabCompletionHalted({{kApp, "slowAccept"}});
  std::string title = app().name + "에서 Tab 완성 · 멈춤 (다시 켜기)";
  std::shared_ptr<platform::Menu> built = menu->build(app());
  platform::MenuItem* row = find(*built, title);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->state, platform::MenuItem::State::off);
  row->choose();
  EXPECT_TRUE(Settings::tabCompletionHalted().empty());
  // This prefix would also match the halted title, so it is the state, off before and on now, that
  // tells the two rows apart.
  EXPECT_EQ(find(*menu->build(app()), app().name + "에서 Tab 완성")->state, platform::MenuItem::State::on);
}

TEST_F(InputMenuBuild, ATerminalIsToldItHasNoTabCompletion) {
  Settings::setTabCompletion(true);
  // The application is put together by hand, since the fixture's document is not one of the
  // terminals.
  InputMenu::App terminal{"터미널", false, AppProfile::terminals().front()};
  std::shared_ptr<platform::Menu> built = menu->build(terminal);
  platform::MenuItem* row = find(*built, "터미널: Tab 완성 없음 (터미널·코드·원격) — 내 표현…으로");
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->enabled);
}

TEST_F(InputMenuBuild, TheJSONPictureHoldsTheToolsGroup) {
  services.dictionaryStatus = [] { return std::string("사전 120개"); };
  // Made again because SetUp created the first menu before the dictionary status was there.
  menu = std::make_shared<InputMenu>(core, services, [this] { return client(); });
  nlohmann::json picture = nlohmann::json::parse(menu->json(*menu->build(std::nullopt)));
  ASSERT_TRUE(picture.is_array());
  // Without an application the row for turning it off is left out, so the separator is at index 2
  // and the tools group at 3, one earlier than in TheRowsInTheirOrder.
  EXPECT_EQ(picture[2], (nlohmann::json{{"separator", true}}));
  const nlohmann::json& tools = picture[3];
  EXPECT_EQ(tools["title"], "한글 도구…");
  ASSERT_TRUE(tools.contains("group"));
  EXPECT_EQ(tools["group"].back(),
            (nlohmann::json{{"title", "사전 120개"}, {"on", false}, {"enabled", false}}));
  // The position in the group is not the tool's number: this row is at index 8 but runs tool 6, as
  // the next test shows.
  EXPECT_EQ(tools["group"][8]["title"], "선택한 글: 글자 수 세기");
}

TEST_F(InputMenuBuild, TheToolsPopUpRunsTheChosenTool) {
  std::shared_ptr<platform::Menu> built = menu->build(std::nullopt);
  find(*built, "한글 도구…")->choose();
  // Choosing the row only queues the pop-up on the main queue; it opens once the queue has run.
  EXPECT_FALSE(popped);
  queue.runUntilIdle();
  ASSERT_TRUE(popped);
  find(*popped, "선택한 글: 글자 수 세기")->choose();
  EXPECT_EQ(tools, std::vector<int>{6});
  // A group item with another tag opens nothing.
  popped.reset();
  InputMenuItem other("x", "showGroup:", 2);
  menu->perform("showGroup:", &other);
  queue.runUntilIdle();
  EXPECT_FALSE(popped);
}

TEST_F(InputMenuBuild, OnATerminalEveryRowOfTheMenuAndItsToolsShowsUnderTheTitleAtEitherSize) {
  Settings::setAiEnabled(true);
  std::shared_ptr<platform::Menu> built = menu->build(app());
  find(*built, "한글 도구…")->choose();
  queue.runUntilIdle();
  ASSERT_TRUE(popped);
  popped->title = "한글 도구";  // as the terminal host names it
  for (const std::shared_ptr<platform::Menu>& shown : {built, popped}) {
    const std::string title =
        "── " + (shown->title.empty() ? std::string(platform::terminalMenuTitle) : shown->title) + " ──\n";
    // Each size starts with a fresh overlay, so the highlight is back on the first row that can be
    // chosen.
    for (auto [columns, rows] : {std::pair{80, 24}, std::pair{40, 12}}) {
      std::shared_ptr<platform::TerminalOverlay> overlay = platform::terminalMenu(shown);
      bool first = true;
      for (const auto& item : shown->items()) {
        // The down arrow passes over separators and disabled rows, so these must not use up a key
        // press or the highlight and the expected item would drift apart.
        if (item->isSeparator() || !item->enabled)
          continue;
        // The first selectable row is highlighted from the start: three such rows take two
        // presses.
        if (!std::exchange(first, false))
          overlay->take({platform::TerminalInput::Kind::key, platform::key::downArrow, 0, {}});
        const std::string screen = overlay->screen(columns, rows);
        EXPECT_TRUE(screen.starts_with(title)) << screen;
        terminal_check::expectFits(screen, columns, rows);
        EXPECT_NE(terminal_check::reversedText(screen).find(terminal_check::withoutSpaces(item->title)),
                  std::string::npos)
            << columns << "×" << rows << " " << item->title << "\n"
            << screen;
      }
    }
  }
}

TEST_F(InputMenuBuild, ClipboardToolsReplaceOnlyAChangedText) {
  platform::FakePasteboard board;
  board.setString("abc");
  menu->perform("composeClipboard:", nullptr);
  // The one write is the test's own setString. Composing "abc" changes nothing, so nothing is
  // written back.
  EXPECT_EQ(board.writes().size(), 1u);
  board.setString("\u1100\u1161");
  menu->perform("composeClipboard:", nullptr);
  EXPECT_EQ(board.string(), "가");
  std::size_t before = board.writes().size();
  // Flipping changes the text both times, so each run adds one write.
  menu->perform("flipClipboard:", nullptr);
  menu->perform("flipClipboard:", nullptr);
  EXPECT_EQ(board.writes().size(), before + 2);
}

TEST_F(InputMenuBuild, ThePanelInsertsOnlyWhileTheSameAppIsInFront) {
  // The caret stands after the ninth unit with nothing selected, so the query is the unfinished
  // word before it, "wor".
  document->setTextUTF8("hello wor", platform::Range{9, 0});
  menu->perform("showPersonalExpressions:", nullptr);
  EXPECT_EQ(expressionQuery, "wor");
  ASSERT_TRUE(expressionInsert);
  // The panel was opened while process 42 was in front. Another process refuses the insertion, but
  // only for as long as it stays there.
  front = 7;
  EXPECT_FALSE(expressionInsert("ld"));
  front = 42;
  EXPECT_TRUE(expressionInsert("ld"));
  EXPECT_EQ(document->textUTF8(), "hello world");
}

TEST_F(InputMenuBuild, TheWritingTargetWritesOnlyWhereItReadOrWrote) {
  document->setTextUTF8("one two three four five six seven", platform::Range{4, 3});
  Settings::setAiEnabled(true);
  menu->perform("aiRewrite:", nullptr);
  ASSERT_TRUE(writing);
  std::optional<MenuSelection> selection = writing->read();
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->text, "two");
  EXPECT_TRUE(writing->replace(*selection, "2"));
  EXPECT_TRUE(writing->verified());
  EXPECT_EQ(document->textUTF8(), "one 2 three four five six seven");
  EXPECT_EQ(writing->readRange({0, 3}), "one");
  // The host left the caret after the write: that is the allowed range now.
  EXPECT_TRUE(writing->replaceRange({6, 5}, "three", "3"));
  EXPECT_EQ(document->textUTF8(), "one 2 3 four five six seven");
  // The range {8,4} now holds "four". The expected text differs, so the write is refused and the
  // document stays as it is.
  EXPECT_FALSE(writing->replaceRange({8, 4}, "fuor", "4"));
  // The user moved the selection: nothing is read or written until it is back.
  document->setSelection({0, 0});
  EXPECT_FALSE(writing->readRange({0, 3}));
  document->setSelection({7, 0});
  EXPECT_EQ(writing->readRange({0, 3}), "one");

  // Typing just after the replaced text changes its edges: no more writes.
  document->setTextUTF8("one 2 3x four five six seven", platform::Range{7, 0});
  EXPECT_FALSE(writing->replaceRange({9, 4}, "four", "4"));
  EXPECT_FALSE(writing->readRange({0, 3}));
}

TEST_F(InputMenuBuild, AWriteThatCannotBeReadBackBlocksTheTarget) {
  document->setTextUTF8("one two", platform::Range{4, 3});
  menu->perform("proofreadSelection:", nullptr);
  ASSERT_TRUE(writing);
  std::optional<MenuSelection> selection = writing->read();
  ASSERT_TRUE(selection);
  // While the insertion is handled, the host puts back the old text and selection, so the "2"
  // cannot be found afterwards.
  document->reenter([this] { document->setTextUTF8("one two", platform::Range{4, 3}); }, "insertText");
  // True here does not mean that the text arrived; verified() tells that. From then on reading
  // still works, but a further replace is refused.
  EXPECT_TRUE(writing->replace(*selection, "2"));
  EXPECT_FALSE(writing->verified());
  EXPECT_FALSE(writing->replace(*writing->read(), "2"));
  EXPECT_EQ(document->textUTF8(), "one two");
}

TEST_F(InputMenuBuild, NoTargetWhereTheFieldMayNotBeRead) {
  core->fieldChanged(FieldKind::secure);
  menu->perform("proofreadSelection:", nullptr);
  EXPECT_FALSE(writing);
  // Back to an ordinary field, so that the second refusal can come only from the excluded
  // application.
  core->fieldChanged(FieldKind::standard);
  Settings::setExcludedApps({kApp});
  menu->perform("proofreadSelection:", nullptr);
  EXPECT_FALSE(writing);
}

}  // namespace
}  // namespace gareum::app::input_menu_test
