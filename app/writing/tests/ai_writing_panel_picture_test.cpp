// The AI writing panel as drawn at its smallest size and at its own, in the basic mode and the
// editor's: every label whole, the hunk summary included, every symbol drawn and every control inside
// the window.
#include <gtest/gtest.h>

#include "ui/layout.h"
#include "writing/tests/ai_writing_panel_fixture.h"

namespace gareum::app {
namespace {

using namespace fixtures;

// The panel drawn at the size, kept as <name>-<width>.png when GAREUM_RENDER_DIR names a folder: every
// glyph and symbol drawn, no label cut and every control inside the window.
void expectWhole(ui::Node& window, ui::Size size, const std::string& name) {
  SCOPED_TRACE(size.width);
  ui::RenderOptions options;
  options.size = size;
  const char* keep = std::getenv("GAREUM_RENDER_DIR");
  ui::Rendering drawn = keep ? ui::renderToFile(window,
                                                std::string(keep) + "/" + name + "-" +
                                                    std::to_string(static_cast<int>(size.width)) + ".png",
                                                options)
                             : ui::render(window, options);
  ASSERT_TRUE(drawn.ok) << drawn.error;
  EXPECT_EQ(drawn.unknownGlyphs, 0);
  EXPECT_EQ(drawn.placeholderSymbols, std::vector<std::string>{});
  EXPECT_EQ(drawn.cutLabels, std::vector<std::string>{});
  EXPECT_EQ(drawn.outsideControls, std::vector<std::string>{});
}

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
  for (ui::Size size : {panel().window().window().minSize, panel().window().window().contentSize})
    expectWhole(panel().window(), size, "ai-writing");
}

class AIWritingPanelEditorPicture : public AIWritingPanelScripted {};

TEST_F(AIWritingPanelEditorPicture, FromTheSmallestSizeEveryControlOfTheEditorIsInsideTheWindow) {
  // Every control of the editor at once: the three menus, the instruction field and the revoke button.
  listProviders(
      {provider("anthropic_api", "Anthropic API (내 키)", "remote", true, "키 있음 · claude"),
       provider("openai_compatible", "OpenAI 호환 API (내 주소·키)", "unverified", true, "127.0.0.1:8000")});
  Field field(u"오늘 3시에 만나요");
  AIWritingConfig settings = config();
  settings.action = "custom";
  settings.provider = "anthropic_api";
  settings.consented = {"anthropic_api"};
  open(field, settings);
  ASSERT_FALSE(node("ai-instruction").hidden);
  ASSERT_FALSE(node("ai-action").hidden);
  ASSERT_FALSE(node("ai-provider").hidden);
  ASSERT_TRUE(ui::reachable(button("동의 철회: Anthropic API (내 키)")));
  for (ui::Size size :
       {panel().window().window().minSize, ui::Size{800, 700}, panel().window().window().contentSize}) {
    expectWhole(panel().window(), size, "ai-writing-editor");
    // The buttons keep their titles whole; the menus are what gave way.
    for (std::string_view title : {"다듬기", "취소"})
      EXPECT_GE(button(title).frame.width, ui::fittingSize(button(title)).width) << title;
  }
}

}  // namespace
}  // namespace gareum::app
