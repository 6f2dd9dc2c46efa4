// The correction source sheet: titles, loading only the spelling table, filtering, paging and the
// personal file button.
#include "settings_window/correction_sheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings_model_fixture.h"

namespace gareum::app::test {
namespace {

using ::testing::ElementsAre;

// Drives the correction sheet against a fake engine, first through its page data and then through
// the drawn controls. A test sets the table text before opening the spelling sheet, because the
// sheet asks the engine for it while being opened. The fake logs engine, dictionary and shell
// calls along with the dismissal, so take can check what happened and in which order.
class CorrectionSheet : public SettingsModelTest {
 protected:
  // n lines "그룹\t켜짐\ta<i> → b<i>\tWord", the odd ones of a group that is off.
  void table(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
      text += (i ? "\n" : "") + std::string(i % 2 ? "외래어\t꺼짐\t" : "맞춤법·표준어\t켜짐\t") + "Ab" +
              std::to_string(i) + " → b\tWord";
    fake.fakeEngine.table = text;
  }
  CorrectionSourceView open(CorrectionSource source) {
    CorrectionSourceView view(source, fake, fake, [this] { fake.log("dismissed"); });
    view.shown();
    return view;
  }
};

TEST_F(CorrectionSheet, SourcesAreKnownByTheirTitlesOnly) {
  EXPECT_EQ(CorrectionSource::fromRawValue("띄어쓰기 원천"), CorrectionSource(CorrectionSource::spacing));
  EXPECT_EQ(CorrectionSource(CorrectionSource::lookback).id(), "앞 단어 판별 원천");
  EXPECT_EQ(CorrectionSource::fromRawValue("spelling"), std::nullopt);
}

TEST_F(CorrectionSheet, OnlyTheSpellingSheetAsksTheEngineAndIsTaller) {
  table(3);
  for (CorrectionSource source : {CorrectionSource::spacing, CorrectionSource::lookback}) {
    CorrectionSourceView view = open(source);
    auto body = view.body();
    EXPECT_EQ(body->height, 370);
    EXPECT_EQ(ui::find(*body, "correction-filter"), nullptr);
  }
  // Checked after both sheets were opened and drawn, so neither step may reach the engine.
  EXPECT_THAT(take(), ::testing::IsEmpty());
  CorrectionSourceView spelling = open(CorrectionSource::spelling);
  EXPECT_EQ(take(), (Calls{"engine.autocorrectSource"}));
  EXPECT_EQ(spelling.body()->height, 540);
  EXPECT_EQ(spelling.page().matches, 3u);
}

TEST_F(CorrectionSheet, PagesHoldAHundredLinesAndTheSearchReturnsToTheFirst) {
  struct Case {
    int lines;
    std::string filter;
    std::size_t page;
    std::size_t matches, shown, last, onPage;
  };
  // Pages count from 0 and a request past the end is clamped: 250 lines end at page (250 - 1) /
  // 100 = 2, so asking for 9 shows page 2 with its 50 lines. "꺼짐" keeps the 125 odd lines, hence
  // last page 1.
  const std::vector<Case> cases = {
      {0, "", 0, 1, 0, 0, 1},  // an empty table is one empty line
      {100, "", 5, 100, 0, 0, 100},     {101, "", 1, 101, 1, 1, 1},     {250, "", 9, 250, 2, 2, 50},
      {250, "꺼짐", 0, 125, 0, 1, 100}, {250, "ab24", 0, 11, 0, 0, 11},  // ab24, ab240…ab249, case ignored
      {250, "없는 말", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    table(c.lines);
    CorrectionSourceView view = open(CorrectionSource::spelling);
    view.setPage(c.page);
    view.setFilter(c.filter);
    // A new filter goes back to the first page, so the wanted page is asked for again before
    // reading.
    view.setPage(c.page);
    CorrectionSourceView::Page page = view.page();
    EXPECT_EQ(page.matches, c.matches) << c.lines << c.filter;
    EXPECT_EQ(page.shown, c.shown) << c.lines << c.filter;
    EXPECT_EQ(page.last, c.last) << c.lines << c.filter;
    EXPECT_EQ(page.lines.size(), c.onPage) << c.lines << c.filter;
  }
}

TEST_F(CorrectionSheet, TheDrawnSheetPagesAndSearchesAsAUserWould) {
  table(250);
  CorrectionSourceView view = open(CorrectionSource::spelling);
  std::unique_ptr<ui::Node> body = view.body();
  // As a window does: the drawing is replaced after the control's action, not during it.
  view.redraw = [&] { platform::mainQueue().async([&] { body = view.body(); }); };
  // Draining the queue lets the redraw replace body before the next lookup. Nodes of the old
  // drawing are gone by then, so each step searches body anew.
  auto press = [&](std::string_view title) {
    bool pressed = ui::click(*ui::findText(*body, title));
    queue_.runUntilIdle();
    return pressed;
  };
  ASSERT_NE(ui::findText(*body, "일치 250개 · 1/3쪽"), nullptr);
  EXPECT_FALSE(ui::findText(*body, "이전")->enabled);
  ASSERT_TRUE(press("다음"));
  ASSERT_TRUE(press("다음"));
  ASSERT_NE(ui::findText(*body, "일치 250개 · 3/3쪽"), nullptr);
  EXPECT_FALSE(ui::findText(*body, "다음")->enabled);
  // The third page starts at index 2 * 100 = 200, an even one, hence the group that is on.
  EXPECT_THAT(ui::find(*body, "correction-table")->text,
              ::testing::StartsWith("맞춤법·표준어\t켜짐\tAb200 → b"));

  // Typed on the third page: the match ignores case and finds 1, 10 to 19 and 100 to 199, which is
  // 1 + 10 + 100 = 111 lines, and the sheet returns to page 1 of 2.
  ASSERT_TRUE(ui::type(*ui::find(*body, "correction-filter"), "AB1"));
  queue_.runUntilIdle();
  ASSERT_NE(ui::findText(*body, "일치 111개 · 1/2쪽"), nullptr);

  ASSERT_TRUE(press("개인 교정 파일 편집"));
  ASSERT_TRUE(press("닫기"));
  // The single engine call shows that paging and searching work on the text already loaded.
  EXPECT_THAT(take(), ElementsAre("engine.autocorrectSource", "dictionary.openLocal",
                                  "shell.open /home/user/dictionary.txt", "dismissed"));
}

}  // namespace
}  // namespace gareum::app::test
