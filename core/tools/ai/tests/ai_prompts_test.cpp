// The exact texts sent to providers, and the call's time limit.
#include <gtest/gtest.h>

#include "prompts.h"
#include "service.h"

namespace gareum_ai::prompts {
namespace {

// Pins the prompt builders to literal text, so one changed space or line break fails a test.
// action_index turns an action name into the number that action_instruction takes, and
// task_message puts the resulting wording above the source text. verify_message builds the
// separate question about two readings of the same keys. Sizes here are bytes, not characters: a
// Korean syllable takes three in UTF-8.
TEST(Prompts, SystemPromptsHaveTheirExactLengths) {
  EXPECT_EQ(REWRITE_SYSTEM_PROMPT.size(), 739u);
  EXPECT_EQ(std::count(REWRITE_SYSTEM_PROMPT.begin(), REWRITE_SYSTEM_PROMPT.end(), '\n'), 6);
  EXPECT_FALSE(REWRITE_SYSTEM_PROMPT.ends_with('\n'));
  EXPECT_EQ(VERIFY_SYSTEM_PROMPT.size(), 293u);
  EXPECT_EQ(VERIFY_SYSTEM_PROMPT.find('\n'), std::string_view::npos);
}

// The order of the names is part of the contract: polish is 0, translate_ko 5, reply 6 and custom
// 7, the numbers used in the cases of ActionInstructions. Nothing is trimmed or case-folded.
TEST(Prompts, ActionsAreMatchedExactly) {
  const char* names[] = {"polish",       "shorten",      "formal", "casual",
                         "translate_en", "translate_ko", "reply",  "custom"};
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(action_index(names[i]), i);
  for (const char* name : {"Polish", " polish", "polish ", "", "translate"})
    EXPECT_FALSE(action_index(name)) << name;
}

TEST(Prompts, ActionInstructions) {
  struct Case {
    std::size_t action;
    std::string instruction, expected;
  } cases[] = {
      {0, "ignored", "맞춤법·띄어쓰기·어색한 표현을 자연스럽게 다듬습니다. 뜻과 길이는 거의 그대로 둡니다."},
      {5, "", "자연스러운 한국어로 옮깁니다. 이름·숫자·고유명사·용어는 보존합니다."},
      {6, " 거절 ",
       "<text>는 내가 받은 글입니다. 그 글에 대한 답장을 씁니다. 답장 의도: 거절. 받은 글을 반복하지 않고 "
       "답장 본문만 씁니다."},
      {6, " \n\u3000",
       "<text>는 내가 받은 글입니다. 그 글에 대한 답장을 씁니다. 답장 의도: 정중하게 확인했다고 알리는 짧은 "
       "답장. "
       "받은 글을 반복하지 않고 답장 본문만 씁니다."},
      {7, "\t존댓말로 ", "다음 지시대로 고칩니다: 존댓말로"},
      {7, "", "지시가 없습니다. 원문을 그대로 출력합니다."},
  };
  // Only actions 6 and 7 show the instruction, trimmed; U+3000 counts as white space, so the
  // fourth case falls back to the default intent.
  for (const Case& c : cases)
    EXPECT_EQ(action_instruction(c.action, c.instruction), c.expected);
}

TEST(Prompts, Messages) {
  EXPECT_EQ(task_message("지시", "본문\n둘째 줄"), "작업: 지시\n<text>\n본문\n둘째 줄\n</text>");
  EXPECT_EQ(verify_message("", " dkssud ", "안녕"),
            "앞 문맥: <text>(없음)</text>\n영어 읽기: <text>dkssud</text>\n한글 읽기: "
            "<text>안녕</text>\n의도한 쪽은?");
  EXPECT_EQ(
      verify_message("  오늘은 ", "a", "ㅁ"),
      "앞 문맥: <text>오늘은</text>\n영어 읽기: <text>a</text>\n한글 읽기: <text>ㅁ</text>\n의도한 쪽은?");
}

TEST(Prompts, TimeLimitFromDeadline) {
  EXPECT_EQ(time_limit(0).count(), 60000);
  EXPECT_EQ(time_limit(1).count(), 1);
  EXPECT_EQ(time_limit(180000).count(), 180000);
  EXPECT_EQ(time_limit(500000).count(), 180000);
  // The cap has to apply to the unsigned value: converted to a signed 64-bit count first,
  // UINT64_MAX would become -1 and pass as a short limit.
  EXPECT_EQ(time_limit(UINT64_MAX).count(), 180000);
}

}  // namespace
}  // namespace gareum_ai::prompts
