// What a rendering reports beside its picture: symbols drawn as placeholder squares, labels a user
// would see cut off, and controls a user could not reach.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/layout.h"
#include "ui/render.h"
#include "ui/render_canvas.h"
#include "ui/tests/picture.h"

namespace gareum::ui {
namespace {

// The symbol in a 32-point square, 4 points inside a 40-point window.
Rendering drawn(std::string_view name) {
  auto root = window("", {40, 40});
  root->add(stack(Axis::vertical, 0, Alignment::leading, uniform(4)))
      ->add(symbolImage(std::string(name), Size{32, 32}));
  return render(*root);
}

TEST(RenderAudit, EveryKnownSymbolHasADrawingOfItsOwnAndAnyOtherNameIsCounted) {
  const std::string placeholder = drawn("no.such.symbol").png;
  std::vector<std::string> pictures;
  for (std::string_view name : paint::drawnSymbols()) {
    Rendering symbol = drawn(name);
    ASSERT_TRUE(symbol.ok) << name;
    EXPECT_TRUE(symbol.placeholderSymbols.empty()) << name;
    EXPECT_NE(symbol.png, placeholder) << name;
    // Ink inside the symbol's square, and no two names drawn alike.
    EXPECT_GT(ink(Picture(symbol.png), {4, 4, 32, 32}, 200).width, 8) << name;
    for (const std::string& earlier : pictures)
      EXPECT_NE(symbol.png, earlier) << name;
    pictures.push_back(symbol.png);
  }

  // Unknown names are counted wherever a symbol is drawn: an image, a button, a table cell.
  auto root = window("", {300, 80});
  Node* column = root->add(stack(Axis::vertical, 4, Alignment::leading, uniform(4)));
  column->add(symbolImage("no.such.symbol", Size{16, 16}));
  column->add(button("단추"))->button().symbol = "another.unknown";
  auto list = table({{"name", "이름", 200}});
  list->table().headerVisible = false;
  list->table().rowCount = [] { return 1; };
  list->table().cell = [](const std::string&, int) {
    return Cell{"한 줄", "", Truncation::tail, "third.one"};
  };
  list->height = 24;
  column->add(std::move(list));
  Rendering picture = render(*root);
  EXPECT_EQ(picture.placeholderSymbols,
            (std::vector<std::string>{"no.such.symbol", "another.unknown", "third.one"}));
}

TEST(RenderAudit, LabelsCutByTheirFrameOrTheWindowAreReportedUnlessTheyScrollOrAskToBeCut) {
  const std::string sentence = "보내지 않는 것: 내 말투·개인 표현·사용자 사전 (동반 전송 꺼짐)";
  struct Case {
    std::string what;
    std::function<void(Node&)> build;  // into a 300 × 120 window's vertical stack
    bool cut;
  };
  const std::vector<Case> cases = {
      {"fits", [&](Node& column) { column.add(label("한 줄")); }, false},
      {"squeezed by its row",
       [&](Node& column) {
         Node* row = column.add(stack(Axis::horizontal, 8));
         row->add(label(sentence));
         row->add(button("전체 수락"));
       },
       true},
      {"wraps in its row",
       [&](Node& column) {
         Node* row = column.add(stack(Axis::horizontal, 8));
         row->add(wrappingLabel(sentence));
         row->add(button("전체 수락"));
       },
       false},
      {"cut by its own rule",
       [&](Node& column) { column.add(label(sentence))->labelStyle().truncation = Truncation::tail; }, false},
      {"wrapping in a fixed height", [&](Node& column) { column.add(wrappingLabel(sentence))->height = 16; },
       true},
      {"below the window",
       [&](Node& column) {
         column.add(stack(Axis::vertical))->height = 110;
         column.add(label("아래"));
       },
       true},
      {"below what a scroll view shows",
       [&](Node& column) {
         auto document = stack(Axis::vertical);
         document->add(stack(Axis::vertical))->height = 300;
         document->add(label("아래"));
         column.add(scrollView(std::move(document)))->height = 100;
       },
       false},
      {"past a scroll view's side",
       [&](Node& column) {
         auto document = stack(Axis::horizontal, 8);
         document->add(button("단추"))->width = 150;
         document->add(label("옆"))->width = 150;
         column.add(scrollView(std::move(document)))->width = 200;
       },
       true},
      {"inside a closed group",
       [&](Node& column) {
         Node* group = column.add(disclosure("고급"));
         group->add(stack(Axis::vertical))->height = 300;
         group->add(label("아래"));
       },
       false},
      {"empty", [&](Node& column) { column.add(label(""))->width = 0; }, false},
  };
  for (const Case& each : cases) {
    auto root = window("", {300, 120});
    each.build(*root->add(stack(Axis::vertical, 4, Alignment::leading)));
    Rendering picture = render(*root);
    ASSERT_TRUE(picture.ok) << each.what;
    EXPECT_EQ(!picture.cutLabels.empty(), each.cut) << each.what;
  }
}

TEST(RenderAudit, ControlsPastTheWindowOrBesideTheirScrollViewAreReportedUnlessTheyScrollOrAreOutOfReach) {
  struct Case {
    std::string what;
    std::function<void(Node&)> build;  // into a 300 × 120 window's vertical stack
    std::vector<std::string> outside;
  };
  const std::vector<Case> cases = {
      {"fits", [](Node& column) { column.add(button("다음")); }, {}},
      {"below the window",
       [](Node& column) {
         column.add(stack(Axis::vertical))->height = 110;
         column.add(button("다음"))->identifier = "setupForward";
       },
       {"setupForward"}},
      {"a row wider than the window",
       [](Node& column) {
         Node* row = column.add(stack(Axis::horizontal, 8));
         row->add(popUp({"편집자(AI) — 자연스럽게·짧게·격식·직접 지시"}, 0))->width = 260;
         row->add(button("다듬기"));
         row->add(checkBox("켜기"));
       },
       {"다듬기", "켜기"}},
      {"below what a scroll view or a form shows",
       [](Node& column) {
         auto document = stack(Axis::vertical);
         document->add(stack(Axis::vertical))->height = 300;
         document->add(textField())->identifier = "word";
         column.add(scrollView(std::move(document)))->height = 50;
         Node* page = column.add(form());
         page->height = 50;
         page->add(section())->add(stack(Axis::vertical))->height = 300;
         page->add(section())->add(button("아래"));
       },
       {}},
      {"past a scroll view's side",
       [](Node& column) {
         auto document = stack(Axis::horizontal, 8);
         document->add(label("옆"))->width = 150;
         auto menu = popUp({"하나"}, 0);
         menu->label = "작업";
         menu->width = 150;
         document->add(std::move(menu));
         column.add(scrollView(std::move(document)))->width = 200;
       },
       {"작업"}},
      {"a group's header below the window",
       [](Node& column) {
         column.add(stack(Axis::vertical))->height = 110;
         column.add(disclosure("고급"));
       },
       {"고급"}},
      {"inside a closed group or hidden",
       [](Node& column) {
         Node* group = column.add(disclosure("고급"));
         group->add(stack(Axis::vertical))->height = 300;
         group->add(button("아래"));
         column.add(stack(Axis::vertical))->height = 80;
         column.add(secureField())->hidden = true;
       },
       {}},
  };
  for (const Case& each : cases) {
    auto root = window("", {300, 120});
    each.build(*root->add(stack(Axis::vertical, 4, Alignment::leading)));
    Rendering picture = render(*root);
    ASSERT_TRUE(picture.ok) << each.what;
    EXPECT_EQ(picture.outsideControls, each.outside) << each.what;
  }
}

}  // namespace
}  // namespace gareum::ui
