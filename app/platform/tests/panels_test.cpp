// Panels: shown at a screen frame in front, moved, hidden, their text, and the recording fake.
#include <gtest/gtest.h>

#include "platform/panels.h"
#include "platform/panels_fake.h"
#include "ui/controls.h"
#include "ui/window.h"

namespace gareum::platform {
namespace {

// Builds small panels of a title and a detail label, then shows, moves and hides them through
// panels() while a FakePanels records each change. The test owns the panels and hands them over by
// reference, so the identity of a panel is its address.
std::unique_ptr<ui::Node> candidatePanel(std::string title, std::string detail, bool detailHidden) {
  auto panel = ui::panel({0, 0});
  auto stack = std::make_unique<ui::Node>(ui::Kind::stack);
  auto first = std::make_unique<ui::Node>(ui::Kind::label);
  first->text = std::move(title);
  auto second = std::make_unique<ui::Node>(ui::Kind::label);
  second->text = std::move(detail);
  second->hidden = detailHidden;
  stack->add(std::move(first));
  stack->add(std::move(second));
  panel->add(std::move(stack));
  return panel;
}

TEST(Panels, ShowMovesAndHidesInFront) {
  FakePanels fake;
  auto first = candidatePanel("안녕", "영어 dkssud", false);
  auto second = candidatePanel("일시정지", "", true);
  int changes = 0;
  panels().onChange([&] { ++changes; });
  panels().show(*first, {92, 748, 80, 40});
  panels().show(*second, {10, 10, 60, 20});
  // Showing a panel that is already up moves it: two panels stay listed and it keeps its place,
  // yet the move counts as a change, so three shows and one hide make 4.
  panels().show(*first, {100, 700, 80, 40});
  ASSERT_EQ(panels().shown().size(), 2u);
  EXPECT_EQ(panels().shown()[0].panel, first.get());
  EXPECT_EQ(panels().frame(*first), (ScreenRect{100, 700, 80, 40}));
  EXPECT_TRUE(first->window().shown);
  EXPECT_EQ(first->window().origin.x, 100);
  panels().hide(*first);
  EXPECT_FALSE(panels().isVisible(*first));
  EXPECT_FALSE(first->window().shown);
  EXPECT_EQ(changes, 4);
  ASSERT_EQ(fake.history().size(), 4u);
  EXPECT_EQ(fake.history()[0].text, "안녕 · 영어 dkssud");
  EXPECT_EQ(fake.history()[1].text, "일시정지");
  EXPECT_FALSE(fake.history()[3].shown);
  // The callback holds a reference to the local counter, so it is taken out before that counter
  // goes away.
  panels().onChange(nullptr);
}

}  // namespace
}  // namespace gareum::platform
