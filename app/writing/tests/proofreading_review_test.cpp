// The proofreading review over the built tool: the reason line says why for every rule's finding and
// nothing for a word the dictionary does not know, and the panel and its editor draw whole.
#include <gtest/gtest.h>

#include "platform/main_queue_fake.h"
#include "platform/process_info_fake.h"
#include "ui/render.h"
#include "ui/window.h"
#include "writing/proofreading_panel.h"
#include "writing/tests/proofreading_tools.h"

namespace gareum::app {
namespace {

// Drives the proofreading panel through its interface with the built tool: it presents the demo,
// presses the check button, waits for the status to announce candidates, then selects each
// expected choice by title. A selection updates the reason line, which carries an explanation for
// a rule's finding and stays empty for a dictionary candidate. Worker threads and the real tool
// answer while the fake queue runs, so the panel is read after that wait.
TEST(ProofreadingReason, EachRuleSuggestionShowsTheToolsReasonAndADictionaryCandidateNone) {
  platform::FakeMainQueue queue{{.workers = platform::FakeMainQueue::Workers::threads}};
  platform::FakeProcessInfo processInfo;
  fixtures::ToolBundle tools;
  ProofreadingDemo demo;
  tools.realTool();
  demo.present();
  ASSERT_TRUE(ui::click(*ui::findText(demo.window(), "선택한 글 검사", ui::Kind::button)));
  ui::Node& window = ProofreadingPanel::current()->window();
  ASSERT_TRUE(queue.runUntil(
      [&] { return ui::find(window, "proofreading-status")->text.starts_with("확인 후보 "); }, 60.0));
  ui::Node& choices = *ui::find(window, "proofreading-choices");
  // A reference, not a copy: each selection below changes this node's text, and the loop compares
  // the current value without finding the node again.
  const std::string& reason = ui::find(window, "proofreading-reason")->text;
  struct Expected {
    std::string item;
    std::string reason;
  } expected[] = {
      {"됬다 → 됐다 · 사전 후보", ""},
      {"할수있다 → 할 수 있다 · 규칙 제안", "‘수’는 의존 명사이므로 앞말과 띄어 씁니다(한글 맞춤법 제42항)."},
      {"되요 → 돼요 · 규칙 제안",
       "‘되어요’가 줄면 ‘돼요’로 적습니다. ‘되-’ 뒤에는 ‘-요’가 바로 붙지 않습니다(한글 맞춤법 제35항 붙임 "
       "2)."},
  };
  for (const Expected& each : expected) {
    ASSERT_TRUE(ui::selectTitle(choices, each.item)) << each.item;
    EXPECT_EQ(reason, each.reason) << each.item;
    // Drawn after each selection, since a longer reason can change which labels fit in the window.
    for (ui::Node* drawn : {&window, &demo.window()}) {
      ui::Rendering picture = ui::render(*drawn);
      ASSERT_TRUE(picture.ok) << picture.error;
      EXPECT_EQ(picture.unknownGlyphs, 0);
      EXPECT_EQ(picture.placeholderSymbols, std::vector<std::string>{});
      EXPECT_EQ(picture.cutLabels, std::vector<std::string>{}) << each.item;
    }
  }
  // The window closes before the wait because the tool is expected to end once its panel is gone.
  ui::close(window);
  EXPECT_TRUE(queue.runUntil([&] { return tools.allEnded(); }, 60.0));
}

}  // namespace
}  // namespace gareum::app
