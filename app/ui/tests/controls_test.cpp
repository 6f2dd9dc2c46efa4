// Tests of driving controls: clicks, check boxes, choices, typing and keys, and what stops them.
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/node.h"
#include "ui/window.h"

namespace gareum::ui {
namespace {

TEST(Controls, ClickRunsTheActionOnlyWhenTheUserCouldReachTheControl) {
  struct Case {
    const char* name;
    std::function<void(Node& root, Node& button)> arrange;
    bool runs;
  };
  const std::vector<Case> cases = {
      {"enabled and shown", [](Node&, Node&) {}, true},
      {"disabled", [](Node&, Node& button) { button.enabled = false; }, false},
      {"hidden", [](Node&, Node& button) { button.hidden = true; }, false},
      {"hidden ancestor", [](Node&, Node& button) { button.parent->parent->hidden = true; }, false},
      {"disabled ancestor", [](Node&, Node& button) { button.parent->enabled = false; }, false},
      {"tab not selected", [](Node& root, Node&) { find(root, "tabs")->tabs().selected = 1; }, false},
      {"disclosure closed", [](Node& root, Node&) { find(root, "more")->disclosure().expanded = false; },
       false},
      {"sheet in front", [](Node& root, Node&) { present(root, alert("?", "", {"확인"}, {})); }, false},
      {"modal alert", [](Node&, Node&) { presentModal(alert("?", "", {"확인"}, {})); }, false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    auto root = window("창", {300, 200});
    Node* tabs = root->add(tabView());
    tabs->identifier = "tabs";
    Node* first = tabs->add(tab("first", "첫째", stack(Axis::vertical)));
    tabs->add(tab("second", "둘째", stack(Axis::vertical)));
    Node* more = first->children[0]->add(disclosure("고급", true));
    more->identifier = "more";
    Node* row = more->add(stack(Axis::horizontal));
    int runs = 0;
    Node* go = row->add(button("가기", [&runs] { ++runs; }));
    each.arrange(*root, *go);

    EXPECT_EQ(click(*go), each.runs);
    EXPECT_EQ(runs, each.runs ? 1 : 0);
    if (Node* modal = sheet(nullptr))
      answer(*modal, 0);
  }
}

TEST(Controls, CheckBoxesToggleBeforeTheirActionRuns) {
  std::vector<bool> seen;
  Node* box = nullptr;
  auto owner = checkBox("학습 일시 중지", false, [&] { seen.push_back(box->check().on); });
  box = owner.get();

  EXPECT_TRUE(click(*box));
  EXPECT_FALSE(setChecked(*box, true));  // already on: no click
  EXPECT_TRUE(setChecked(*box, false));
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  auto group = disclosure("고급");
  int toggles = 0;
  group->action = [&toggles] { ++toggles; };
  EXPECT_TRUE(click(*group));
  EXPECT_TRUE(group->disclosure().expanded);
  EXPECT_EQ(toggles, 1);

  auto text = label("글");
  EXPECT_FALSE(click(*text));
}

TEST(Controls, SelectChoosesOnlyEnabledItemsInRange) {
  int runs = 0;
  auto menu = popUp({"Claude Code", "Codex", "없음"}, 0, [&runs] { ++runs; });
  menu->choice().items[2].enabled = false;

  EXPECT_TRUE(select(*menu, 1));
  EXPECT_EQ(menu->choice().selected, 1);
  EXPECT_FALSE(select(*menu, 2));
  EXPECT_FALSE(select(*menu, 3));
  EXPECT_FALSE(select(*menu, -1));
  EXPECT_TRUE(selectTitle(*menu, "Claude Code"));
  EXPECT_FALSE(selectTitle(*menu, "Gemini"));
  EXPECT_EQ(menu->choice().selected, 0);
  EXPECT_EQ(runs, 2);

  auto sizes = segmented("후보창 글자 크기", {"작게", "보통", "크게"}, 1);
  EXPECT_TRUE(select(*sizes, 2));
  EXPECT_EQ(sizes->choice().selected, 2);
  auto field = textField();
  EXPECT_FALSE(select(*field, 0));
}

TEST(Controls, TypingNotifiesOncePerCharacterAndReplacingOnce) {
  std::vector<std::string> seen;
  auto field = searchField("표현 찾기");
  Node* search = field.get();
  search->field().changed = [&] { seen.push_back(search->text); };

  EXPECT_TRUE(type(*search, "안a녕"));
  EXPECT_EQ(seen, (std::vector<std::string>{"안", "안a", "안a녕"}));
  EXPECT_TRUE(replaceText(*search, "새 글"));
  EXPECT_EQ(seen.back(), "새 글");
  EXPECT_EQ(seen.size(), 4u);

  auto original = textView("원문", false);
  EXPECT_FALSE(type(*original, "x"));
  EXPECT_FALSE(replaceText(*original, "x"));
  EXPECT_EQ(original->text, "원문");
  search->enabled = false;
  EXPECT_FALSE(type(*search, "x"));
}

TEST(Controls, KeysGoToTheFieldThenItsActionThenTheWindowsButtons) {
  auto root = window("내 표현", {400, 300});
  Node* column = root->add(stack(Axis::vertical));
  Node* search = column->add(searchField());
  Node* other = column->add(textField());
  std::vector<std::string> log;
  Node* use = column->add(button("커서에 넣기", [&log] { log.push_back("insert"); }));
  use->button().keyEquivalent = Key::return_;
  search->field().command = [&log](Key key) {
    if (key != Key::down)
      return false;
    log.push_back("down");
    return true;
  };
  other->action = [&log] { log.push_back("field"); };

  EXPECT_TRUE(pressKey(*search, Key::down));
  EXPECT_TRUE(pressKey(*search, Key::return_));  // not handled: the default button
  EXPECT_TRUE(pressKey(*other, Key::return_));   // the field's own action
  EXPECT_FALSE(pressKey(*search, Key::escape));  // no cancel anywhere
  use->enabled = false;
  EXPECT_FALSE(pressKey(*root, Key::return_));
  EXPECT_EQ(log, (std::vector<std::string>{"down", "insert", "field"}));

  int cancels = 0;
  root->window().cancel = [&cancels] { ++cancels; };
  EXPECT_TRUE(pressKey(*root, Key::escape));
  int closes = 0;
  Node* stop = column->add(button("취소", [&closes] { ++closes; }));
  stop->button().keyEquivalent = Key::escape;
  EXPECT_TRUE(pressKey(*search, Key::escape));
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(closes, 1);

  auto notes = textView();
  EXPECT_TRUE(pressKey(*notes, Key::return_));
  EXPECT_EQ(notes->text, "\n");
}

TEST(Controls, SecureValuesShowAsOneBulletPerCharacter) {
  EXPECT_EQ(bullets(""), "");
  EXPECT_EQ(bullets("ab"), "\u2022\u2022");
  EXPECT_EQ(bullets("키1"), "\u2022\u2022");
}

}  // namespace
}  // namespace gareum::ui
