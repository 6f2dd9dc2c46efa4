// The AI writing panel's automatic provider with and without a base address and a key: the provider
// its location line, its consent question and its request name is the one the tool will use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "writing/ai_writing_client.h"
#include "writing/tests/ai_writing_panel_fixture.h"

namespace gareum::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace fixtures;

constexpr std::string_view kBase = "http://127.0.0.1:8000/v1";
constexpr std::string_view kUnverified =
    " — 127.0.0.1 주소만으로는 이 기기에서 처리하는지 확인할 수 없습니다(다른 곳으로 중계할 수 있음). 원격과 "
    "같이 동의해야 보냅니다";

class AIWritingProviderChoice : public AIWritingPanelScripted {
 protected:
  // The catalogue the tool gives for the settings: the keyed API with a key, the server with an
  // address, both at the address's location.
  void list(bool base, bool key) {
    const std::string location = base ? "unverified" : "remote";
    listProviders({provider("claude_cli", "Claude Code (구독)", "remote", false, "", "cli"),
                   provider("anthropic_api", "Anthropic API (내 키)", location, key,
                            key ? "키 있음 · claude" : "", "remote"),
                   provider("openai_compatible", "OpenAI 호환 API (내 주소·키)", location, base,
                            base ? "127.0.0.1:8000" : "", "remote")});
  }
  AIWritingConfig settings(bool base, bool key) {
    AIWritingConfig made = config();
    made.baseURL = base ? std::string(kBase) : "";
    made.apiKey = platform::Secret(key ? "my-key" : "");
    return made;
  }
};

TEST_F(AIWritingProviderChoice, AutomaticChoiceWithAndWithoutABaseAddressAndAKey) {
  struct Case {
    bool base, key;
    std::set<std::string> consented;
    std::string chosen;  // the label of the provider asked about; empty: none can serve
    std::string where;
  } cases[] = {
      {false, false, {}, "", "처리 위치: 제공자를 고르면 표시합니다"},
      {false,
       true,
       {},
       "Anthropic API (내 키)",
       "자동 → 원격 처리 · Anthropic API (내 키) (키 있음 · claude) · 내 키로 사용량 과금"},
      {true,
       false,
       {},
       "OpenAI 호환 API (내 주소·키)",
       "자동 → 처리 위치 미확인 · OpenAI 호환 API (내 주소·키) 127.0.0.1:8000" + std::string(kUnverified)},
      {true,
       true,
       {},
       "OpenAI 호환 API (내 주소·키)",
       "자동 → 처리 위치 미확인 · OpenAI 호환 API (내 주소·키) 127.0.0.1:8000" + std::string(kUnverified)},
      // Consent given to the Anthropic API before the address was set does not bring it back.
      {true,
       true,
       {"anthropic_api"},
       "OpenAI 호환 API (내 주소·키)",
       "자동 → 처리 위치 미확인 · OpenAI 호환 API (내 주소·키) 127.0.0.1:8000" + std::string(kUnverified)},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(std::to_string(each.base) + std::to_string(each.key) +
                 std::to_string(each.consented.size()));
    list(each.base, each.key);
    Field field(u"초안입니다");
    AIWritingConfig made = settings(each.base, each.key);
    made.consented = each.consented;
    open(field, made);
    EXPECT_EQ(node("ai-where").text, each.where);
    ASSERT_TRUE(ui::click(button("다듬기")));
    if (each.chosen.empty()) {
      EXPECT_EQ(status(), AIWritingClient::message("no_provider"));
      EXPECT_TRUE(node("ai-consent").parent->hidden);
    } else {
      EXPECT_FALSE(node("ai-consent").parent->hidden);
      EXPECT_THAT(node("ai-consent").text, HasSubstr("\n제공자: " + each.chosen + "\n처리 위치: " +
                                                     each.where.substr(each.where.find("→ ") + 4) + "\n"));
      EXPECT_THAT(status(), HasSubstr("보내기 전에 동의가 필요합니다: " + each.chosen + " · "));
    }
    ui::close(panel().window());
  }
}

TEST_F(AIWritingProviderChoice, TheAnthropicAPIChosenByNameNamesNoStrayWordWhereItIsProcessed) {
  list(true, true);
  Field field(u"초안입니다");
  open(field, settings(true, true));
  ASSERT_TRUE(ui::select(node("ai-provider"), 2));
  EXPECT_EQ(node("ai-where").text, "처리 위치 미확인 · Anthropic API (내 키)" + std::string(kUnverified));
  EXPECT_THAT(node("ai-where").text, Not(HasSubstr("키 —")));
}

}  // namespace
}  // namespace gareum::app
