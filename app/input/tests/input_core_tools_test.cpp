// The Korean text tools run on the selection of simulated documents with the real engine: results,
// notices, restricted fields and the word in progress.
#include <gtest/gtest.h>

#include "input_fixture.h"
#include "platform/utf16.h"

namespace gareum::app {
namespace {

// Runs the Korean text tools over text placed in a simulated document and checks what the
// document, the panel and the correction count hold afterwards. Each test sets the text and its
// selection, calls the core directly or through the shell's menu services, and reads the same
// document back. The expected notices begin with "notice " or "sticky " because the recording
// panel adds that prefix.
class InputTools : public testing::InputFixture {
 protected:
  void SetUp() override { typing->focus(); }
  std::shared_ptr<TextClient> client() { return IMKClient::make(document); }
  // Ranges count UTF-16 units, not bytes: the three loose jamo of 한 take 9 bytes in the literal
  // but give a range of length 3.
  void select(const std::string& text) {
    document->setTextUTF8(text,
                          platform::Range{0, static_cast<std::int64_t>(platform::toUTF16(text).size())});
  }
};

TEST_F(InputTools, AToolReplacesTheSelectionOrSaysWhyNot) {
  struct Case {
    HangulTool tool;
    const char* selected;
    const char* text;    // the document afterwards
    const char* notice;  // the last notice, or none
  };
  // For the count row, "두 단어" has 4 characters with its space and 3 without. At two bytes per
  // syllable it is 3×2+1 = 7 bytes, and in UTF-8 it is 3×3+1 = 10.
  const Case cases[] = {
      {HangulTool::numbers, "12345", "만 이천삼백사십오", nullptr},
      {HangulTool::amount, "15000원", "일금 일만오천원정", nullptr},
      {HangulTool::romanize, "종로", "Jongno", nullptr},
      {HangulTool::romanizeName, "홍길동", "Hong Gildong", nullptr},
      {HangulTool::compose, "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "한", nullptr},
      {HangulTool::compose, "한", "한", "notice 풀어진 자모가 없습니다"},
      {HangulTool::numbers, "숫자 없음", "숫자 없음", "notice 바꿀 숫자가 없습니다"},
      {HangulTool::romanize, "Latin", "Latin", "notice 한글이 없습니다"},
      {HangulTool::count, "두 단어", "두 단어",
       "sticky 공백 포함 4자 · 공백 제외 3자 · 단어 2 · 7바이트(한글 2) · UTF-8 10바이트"},
  };
  // Counts the rows without a notice, five here. The core's counter runs on across the loop, so a
  // refused or purely informative tool must add nothing to it.
  std::uint64_t changed = 0;
  for (const Case& test : cases) {
    select(test.selected);
    panel->shown.clear();
    core->runTool(test.tool, client());
    EXPECT_EQ(document->textUTF8(), test.text) << test.tool.title();
    if (test.notice) {
      ASSERT_FALSE(panel->visible().empty()) << test.tool.title();
      ASSERT_FALSE(panel->visible().empty());
      EXPECT_EQ(panel->visible().back(), test.notice) << test.tool.title();
    } else {
      ++changed;
      EXPECT_TRUE(panel->visible().empty()) << test.tool.title();
    }
  }
  EXPECT_EQ(core->diagnostics.corrections("tool"), changed);
}

TEST_F(InputTools, TheMenuRunsAToolByItsIndex) {
  std::shared_ptr<ControllerShell> shell = ControllerShell::standard(core, &latency, [] { return false; });
  select("12345");
  shell->menuServices.runTool(2, client());
  EXPECT_EQ(document->textUTF8(), "만 이천삼백사십오");
  select("dkssud");
  shell->menuServices.runCommand(Command::flip, client());
  EXPECT_EQ(document->textUTF8(), "안녕");
}

TEST_F(InputTools, NothingSelectedOrNothingReadable) {
  document->setTextUTF8("12");
  core->runTool(HangulTool::fix, client());
  ASSERT_FALSE(panel->visible().empty());
  EXPECT_EQ(panel->visible().back(), "notice 글자를 먼저 선택하세요");
  // Set directly on the core, so the text is selected this time and only the kind of field stops
  // the tool.
  core->field = FieldKind::terminal;
  select("12");
  core->runTool(HangulTool::numbers, client());
  ASSERT_FALSE(panel->visible().empty());
  EXPECT_EQ(panel->visible().back(), "notice 선택한 글자를 읽지 못했습니다");
  EXPECT_EQ(document->textUTF8(), "12");
}

TEST_F(InputTools, AWordInProgressIsCommittedFirst) {
  typing->type("dkssud");
  // The user's selection over the committed word, as the host shows it right after the commit.
  document->reenter(
      [this] {
        document->setSelection(platform::Range{0, 2});
      },
      "insertText", platform::SimDocument::Reentry::after);
  core->runTool(HangulTool::romanize, client());
  EXPECT_FALSE(engine.isComposing());
  EXPECT_EQ(document->textUTF8(), "Annyeong");
}

}  // namespace
}  // namespace gareum::app
