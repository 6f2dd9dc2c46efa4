// The AI writing panel as drawn at its smallest size and at its own: every label whole, the hunk
// summary included, and every symbol drawn.
#include <gtest/gtest.h>

#include "writing/tests/ai_writing_panel_fixture.h"

namespace gareum::app {
namespace {

using namespace fixtures;

class AIWritingPanelPicture : public AIWritingPanelLocal {};

TEST_F(AIWritingPanelPicture, AtTheSmallestSizeTheHunkSummaryAndEveryOtherLabelStayWhole) {
  // More changes than the list shows: the summary at its longest.
  std::u16string text;
  std::string proposal;
  for (int word = 0; word < 301; ++word) {
    text += u"할수 ";
    proposal += "할 수 ";
  }
  Field field(text);
  open(field, proposal);
  ASSERT_TRUE(ui::click(button("로컬 교정")));
  ASSERT_EQ(node("ai-hunk-summary").text,
            "변경 301곳 · 수락 301 · 확인 필요 0 · 제외 0 · 적용됨 0 · 무효 0 (목록에는 앞 300곳만)");
  for (ui::Size size : {panel().window().window().minSize, panel().window().window().contentSize}) {
    SCOPED_TRACE(size.width);
    ui::RenderOptions options;
    options.size = size;
    const char* keep = std::getenv("GAREUM_RENDER_DIR");
    ui::Rendering drawn = keep ? ui::renderToFile(panel().window(),
                                                  std::string(keep) + "/ai-writing-" +
                                                      std::to_string(static_cast<int>(size.width)) + ".png",
                                                  options)
                               : ui::render(panel().window(), options);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(drawn.unknownGlyphs, 0);
    EXPECT_EQ(drawn.placeholderSymbols, std::vector<std::string>{});
    EXPECT_EQ(drawn.cutLabels, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace gareum::app
