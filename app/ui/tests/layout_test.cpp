// Tests of layout: stacks, spacing and insets, alignment, growth and giving way, hidden nodes and
// measured text.
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dump.h"
#include "ui/text.h"

namespace gareum::ui {
namespace {

// A box of fixed size, so frames do not depend on fonts.
std::unique_ptr<Node> box(double width, double height, std::string identifier) {
  auto node = symbolImage("box", Size{width, height});
  node->identifier = std::move(identifier);
  return node;
}

std::string frames(const Node& root) {
  DumpOptions options;
  options.frames = true;
  return dump(root, options);
}

TEST(Layout, AVerticalStackPlacesChildrenWithItsInsetsAndSpacings) {
  auto root = window("정보", {420, 300});
  Node* column = root->add(stack(Axis::vertical, 6, Alignment::center, {22, 28, 22, 28}));
  column->add(box(96, 96, "icon"))->spacingAfter = 12;
  column->add(box(200, 20, "title"));
  Node* hidden = column->add(box(50, 50, "hidden"));
  hidden->hidden = true;
  column->add(box(364, 10, "wide"))->fill = true;
  column->add(box(40, 10, "last"));
  layout(*root);

  EXPECT_EQ(frames(*root),
            "window \"정보\" content=420x300 style=titled,closable @0,0 420x300\n"
            "  stack vertical spacing=6 align=center insets=22,28,22,28 @0,0 420x300\n"
            "    image #icon symbol=box width=96 height=96 after=12 @162,22 96x96\n"
            "    image #title symbol=box width=200 height=20 @110,130 200x20\n"
            "    image #hidden symbol=box hidden width=50 height=50\n"
            "    image #wide symbol=box width=364 height=10 fill @28,156 364x10\n"
            "    image #last symbol=box width=40 height=10 @190,172 40x10\n");
  EXPECT_EQ(hidden->frame.width, 0);
  Size fitting = fittingSize(*column);
  EXPECT_EQ(fitting.width, 364 + 56);
  EXPECT_EQ(fitting.height, 22 + 96 + 12 + 20 + 6 + 10 + 6 + 10 + 22);
}

TEST(Layout, AlignmentPlacesChildrenAcrossTheAxis) {
  struct Case {
    Axis axis;
    Alignment alignment;
    Rect expected;
  };
  const std::vector<Case> cases = {
      {Axis::vertical, Alignment::leading, {10, 10, 30, 20}},
      {Axis::vertical, Alignment::center, {45, 10, 30, 20}},
      {Axis::vertical, Alignment::trailing, {80, 10, 30, 20}},
      {Axis::vertical, Alignment::fill, {10, 10, 100, 20}},
      {Axis::horizontal, Alignment::leading, {10, 10, 30, 20}},
      {Axis::horizontal, Alignment::center, {10, 40, 30, 20}},
      {Axis::horizontal, Alignment::trailing, {10, 70, 30, 20}},
      {Axis::horizontal, Alignment::fill, {10, 10, 30, 80}},
  };
  for (const auto& each : cases) {
    auto parent = stack(each.axis, 0, each.alignment, uniform(10));
    Node* child = parent->add(box(30, 20, "child"));
    layout(*parent, {0, 0, 120, 100});
    SCOPED_TRACE(frames(*parent));
    EXPECT_EQ(child->frame.x, each.expected.x);
    EXPECT_EQ(child->frame.y, each.expected.y);
    EXPECT_EQ(child->frame.width, each.expected.width);
    EXPECT_EQ(child->frame.height, each.expected.height);
  }
}

TEST(Layout, SpareLengthGoesToGrowingChildrenOrIsSharedEqually) {
  auto row = stack(Axis::horizontal, 8, Alignment::center);
  Node* left = row->add(box(50, 20, "left"));
  row->add(spacer());
  Node* right = row->add(box(60, 20, "right"));
  layout(*row, {0, 0, 300, 20});
  EXPECT_EQ(left->frame.x, 0);
  EXPECT_EQ(right->frame.x, 240);  // pushed to the trailing edge

  auto list = stack(Axis::vertical, 14, Alignment::fill, uniform(22));
  list->add(box(10, 30, "heading"));
  Node* grows = list->add(box(10, 150, "list"));
  grows->height.reset();
  grows->minHeight = 150;
  grows->grows = true;
  Node* status = list->add(box(10, 20, "status"));
  layout(*list, {0, 0, 760, 580});
  EXPECT_EQ(grows->frame.height, 580 - 44 - 30 - 20 - 28);
  EXPECT_EQ(status->frame.maxY(), 580 - 22);

  auto columns = stack(Axis::horizontal, 12, Alignment::fill);
  columns->stack().distribution = Distribution::fillEqually;
  Node* original = columns->add(box(10, 10, "original"));
  Node* proposal = columns->add(box(300, 10, "proposal"));
  layout(*columns, {0, 0, 812, 130});
  EXPECT_EQ(original->frame.width, 400);
  EXPECT_EQ(proposal->frame.x, 412);
  EXPECT_EQ(proposal->frame.width, 400);
  EXPECT_EQ(proposal->frame.height, 130);
}

TEST(Layout, WrappingTextGrowsTallerWhenNarrowerAndKeepsItsPreferredWidth) {
  const std::string note =
      "직접 고른 .txt·.md 문서만 이 기기에서 읽고 단어 수만 남깁니다. 문장은 저장하지 않으며 네트워크나 AI "
      "모델을 쓰지 않습니다.";
  auto text = wrappingLabel(note);
  Size wide = fittingSize(*text, 2000);
  Size narrow = fittingSize(*text, 200);
  EXPECT_GT(wide.width, 200);
  EXPECT_LE(narrow.width, 200);
  EXPECT_GT(narrow.height, 2 * wide.height);

  text->labelStyle().preferredMaxWidth = 364;
  EXPECT_LE(fittingSize(*text).width, 364);
  auto line = label(note);
  EXPECT_EQ(fittingSize(*line, 2000).height, wide.height);  // one line when it fits
  EXPECT_EQ(fittingSize(*line, 100).width, 100);            // a line is cut, never wrapped
  EXPECT_EQ(fittingSize(*line, 100).height, wide.height);

  auto bigger = label("가름", {20, Weight::semibold});
  auto smaller = label("가름", {11});
  EXPECT_GT(fittingSize(*bigger).height, fittingSize(*smaller).height);
  EXPECT_GT(fittingSize(*smaller).width, 0);
  auto empty = label("");
  EXPECT_GT(fittingSize(*empty).height, 0);  // an empty status line keeps its line
}

TEST(Layout, ARowTooNarrowShrinksItsTextButNotItsControls) {
  auto row = stack(Axis::horizontal, 8, Alignment::center);
  Node* text = row->add(
      wrappingLabel("끄면 가름은 네트워크를 전혀 쓰지 않습니다. 켜도 입력한 글자는 보내지 않습니다."));
  Node* save = row->add(button("키 저장"));
  double buttonWidth = fittingSize(*save).width;
  layout(*row, {0, 0, 240, 100});
  EXPECT_EQ(save->frame.width, buttonWidth);
  EXPECT_LE(save->frame.maxX(), 240);
  EXPECT_LE(text->frame.width, 240 - 8 - buttonWidth);
  EXPECT_GT(text->frame.height, fittingSize(*text).height);  // wrapped onto more lines
}

TEST(Layout, ARowTooNarrowSqueezesItsMenusBeforeItsButtonsMove) {
  auto row = stack(Axis::horizontal, 8, Alignment::center);
  Node* mode = row->add(popUp({"편집자(AI) — 자연스럽게·짧게·격식·직접 지시"}, 0));
  Node* provider = row->add(popUp({"자동 — 동의한 제공자 안에서만"}, 0));
  provider->maxWidth = 150;
  Node* run = row->add(button("다듬기"));
  Node* cancel = row->add(button("취소"));
  const double modeWidth = fittingSize(*mode).width, runWidth = fittingSize(*run).width,
               cancelWidth = fittingSize(*cancel).width;
  EXPECT_EQ(fittingSize(*provider).width, 150);  // its longest item is wider

  layout(*row, {0, 0, 2000, 22});
  EXPECT_EQ(mode->frame.width, modeWidth);
  EXPECT_EQ(provider->frame.width, 150);

  layout(*row, {0, 0, 400, 22});
  EXPECT_EQ(run->frame.width, runWidth);
  EXPECT_EQ(cancel->frame.width, cancelWidth);
  EXPECT_LE(cancel->frame.maxX(), 400);
  EXPECT_LT(mode->frame.width, modeWidth);
  EXPECT_LT(provider->frame.width, 150);
  // Each menu gives in proportion to what it can give, and keeps the start of its title.
  const double floor = metrics::kSegmentPadding + metrics::kPopUpArrows + metrics::kMenuTitleKept;
  EXPECT_NEAR((modeWidth - mode->frame.width) / (modeWidth - floor),
              (150 - provider->frame.width) / (150 - floor), 0.01);

  // A pull-down menu is as wide as its face, whatever its items, and keeps that width.
  auto folder =
      popUp({"iCloud Drive — /Users/me/Library/Mobile Documents/com~apple~CloudDocs", "다른 폴더…"}, -1);
  folder->choice().pullsDown = true;
  folder->text = "폴더 고르기";
  const double face = fittingSize(*folder).width;
  EXPECT_EQ(face,
            text::measure("폴더 고르기", {}).width + metrics::kSegmentPadding + metrics::kPullDownArrow);
  folder->text.clear();
  EXPECT_EQ(fittingSize(*folder).width,
            text::measure("…", {}).width + metrics::kSegmentPadding + metrics::kPullDownArrow);
  folder->text = "폴더 고르기";
  auto narrow = stack(Axis::horizontal, 8, Alignment::center);
  Node* path = narrow->add(wrappingLabel("폴더를 아직 고르지 않았습니다."));
  Node* pullDown = narrow->add(std::move(folder));
  layout(*narrow, {0, 0, 300, 40});
  EXPECT_EQ(pullDown->frame.width, face);
  EXPECT_EQ(path->frame.width, fittingSize(*path).width);  // the text keeps the rest of the row
}

TEST(Layout, AColumnTooShortTakesTheLengthFromWhatScrollsAndKeepsItsOtherRows) {
  auto root = window("가름 시작하기", {300, 240});
  Node* column = root->add(stack(Axis::vertical, 10, Alignment::fill, uniform(20)));
  Node* heading = column->add(box(10, 20, "heading"));
  Node* holder = column->add(stack(Axis::vertical, 0, Alignment::fill));
  holder->grows = true;
  Node* page = holder->add(form());
  Node* rows = page->add(section("자판 배열"));
  rows->add(box(10, 400, "keyboard"));
  Node* list = column->add(scrollView(box(10, 300, "document"), true));
  list->minHeight = 40;
  Node* navigation = column->add(stack(Axis::horizontal, 8));
  navigation->add(spacer());
  Node* next = navigation->add(button("다음"));
  layout(*root);
  EXPECT_EQ(heading->frame.y, 20);
  EXPECT_EQ(next->frame.maxY(), 240 - 20);
  EXPECT_EQ(list->frame.height, 40);  // no shorter than it asks
  EXPECT_EQ(page->frame.height, 240 - 40 - 20 - 40 - next->frame.height - 30);
  EXPECT_GT(rows->frame.height, 400);  // the form's own content keeps its length: it scrolls

  // With room to spare nothing gives.
  root->window().contentSize = {300, 1000};
  layout(*root);
  EXPECT_EQ(page->frame.height, fittingSize(*page, 260).height);
  EXPECT_EQ(list->frame.height, 40);
  EXPECT_GT(holder->frame.height, page->frame.height);  // the spare length goes to the holder
}

TEST(Layout, SizeToFitMakesTheWindowAsLargeAsItsContent) {
  auto about = window("가름 정보", {420, 0});
  Node* column = about->add(stack(Axis::vertical, 6, Alignment::center, {22, 28, 22, 28}));
  column->width = 420;
  column->add(box(96, 96, "icon"));
  Node* tagline = column->add(wrappingLabel("한과 A를 잇는 두 고리", {12}, Colour::secondary));
  tagline->labelStyle().preferredMaxWidth = 364;
  sizeToFit(*about);
  EXPECT_EQ(about->window().contentSize.width, 420);
  EXPECT_EQ(about->window().contentSize.height, 22 + 96 + 6 + fittingSize(*tagline, 364).height + 22);
  EXPECT_EQ(tagline->frame.y, 22 + 96 + 6);
}

TEST(Layout, ScrollViewsTakeTheirSizeFromConstraintsAndTheirDocumentFillsThem) {
  auto column = stack(Axis::vertical, 10, Alignment::leading);
  auto rows = table({{"path", "폴더·파일", 640}, {"documents", "읽은 문서", 90}});
  rows->table().rowCount = [] { return 100; };
  Node* list = rows.get();
  Node* scroll = column->add(scrollView(std::move(rows), true));
  scroll->minHeight = 90;
  scroll->fill = true;
  layout(*column, {0, 0, 852, 400});
  EXPECT_EQ(scroll->frame.height, 90);
  EXPECT_EQ(scroll->frame.width, 852);
  EXPECT_EQ(list->frame.width, 850);                                // inside the border
  EXPECT_EQ(list->frame.height, metrics::kTableHeader + 100 * 24);  // all its rows, scrolled in the view
}

TEST(Layout, EveryTabIsPlacedInTheContentAreaAndHiddenContentHasNoFrame) {
  auto tabs = tabView();
  Node* review = tabs->add(tab("review", "학습 후보 검토", box(10, 10, "a")));
  Node* stats = tabs->add(tab("adaptive", "학습 통계", box(10, 10, "b")));
  layout(*tabs, {14, 14, 852, 652});
  Rect expected{14 + metrics::kTabInsets.left, 14 + metrics::kTabInsets.top,
                852 - metrics::kTabInsets.left - metrics::kTabInsets.right,
                652 - metrics::kTabInsets.top - metrics::kTabInsets.bottom};
  for (Node* each : {review, stats}) {
    EXPECT_EQ(each->frame.x, expected.x);
    EXPECT_EQ(each->frame.y, expected.y);
    EXPECT_EQ(each->frame.width, expected.width);
    EXPECT_EQ(each->frame.height, expected.height);
  }

  auto group = disclosure("고급");
  Node* inside = group->add(box(10, 10, "inside"));
  inside->frame = {1, 2, 3, 4};
  layout(*group, {0, 0, 200, 100});
  EXPECT_EQ(inside->frame.width, 0);
  EXPECT_EQ(fittingSize(*group).height, metrics::kDisclosureHeader);
  group->disclosure().expanded = true;
  EXPECT_EQ(fittingSize(*group).height, metrics::kDisclosureHeader + metrics::kDisclosureGap + 10);
}

}  // namespace
}  // namespace gareum::ui
