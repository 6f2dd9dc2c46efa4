// The AI writing panel over a text field of the test's: a rewrite through the real gareum-ai against a
// provider played on the loopback address, consent and what is sent through a scripted tool, and the
// review, the guarded writes and the restore window on virtual time.
#include "writing/ai_writing_panel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../core/tools/ai/tests/ai_fake_http.h"
#include "ui/dump.h"
#include "writing/tests/ai_tool_home.h"
#include "writing/tests/ai_writing_panel_fixture.h"

namespace gareum::app {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace fixtures;

// Runs the bundled tool with the environment of `home`, which can also tell whether the tool's
// work folders have been removed.
class AIWritingPanelWithTool : public AIWritingPanelTest {
 protected:
  fixtures::AIToolHome home;
};

// One panel is taken through its whole life: listing, consent, review, apply, restore, a second
// apply and a refused restore. Each step starts from the state the one before it left, so their
// order matters.
TEST_F(AIWritingPanelWithTool, RewriteIsConsentedReviewedAppliedAndRestoredWithinItsWindow) {
  // Two differences from the proposal, chosen to be treated differently: the number 3 becomes 4,
  // which needs the user's decision, and "꼭 보낼께요" becomes "보낼게요", which is accepted from the
  // start.
  const std::u16string original = u"회의는 3시에 시작합니다. 자료는 내일 꼭 보낼께요.";
  const std::string proposal = "회의는 4시에 시작합니다. 자료는 내일 보낼게요.";
  // Gives the same proposal to every request, so the number of requests received shows how often
  // text was sent.
  gareum_ai::testing::FakeHttpServer server(
      [&](const gareum_ai::testing::HttpRequest&) { return gareum_ai::testing::chat_answer(proposal); });
  ASSERT_TRUE(server.listening());
  AIWritingClient client(kTool, home.environment());
  Field field(u"안건: " + original + u" 끝");
  // "안건: " is 4 UTF-16 units, so the selection starts at 4 and covers `original` alone. The text
  // on both sides is there to show that a write leaves it as it was.
  field.select({4, original.size()});
  AIWritingConfig settings = config();
  settings.model = "m";
  settings.baseURL = server.base();
  settings.apiKey = platform::Secret(std::string(kKey));
  settings.provider = "openai_compatible";

  AIWritingPanel::show(field.target(), settings, client);
  EXPECT_EQ(status(), "제공자를 찾는 중…");
  // The selected text is on screen at once, while the providers are still being looked up.
  EXPECT_EQ(node("ai-original").text, utf8(original));
  ASSERT_TRUE(eventually([&] { return status() != "제공자를 찾는 중…"; }));
  EXPECT_EQ(status(), "제공자 2개 사용 가능. 작업을 고르고 ‘다듬기’를 누르세요.");  // and the key's own
  EXPECT_THAT(node("ai-where").text,
              StartsWith("처리 위치 미확인 · OpenAI 호환 API (내 주소·키) 127.0.0.1:"));
  // Listing the providers and showing the chosen one has not contacted the server.
  EXPECT_TRUE(server.requests().empty());

  // Nothing leaves before the user agrees to this provider.
  ASSERT_TRUE(ui::click(button("다듬기")));
  // The question and its buttons share a parent, and it is the parent that is shown or hidden.
  EXPECT_FALSE(node("ai-consent").parent->hidden);
  // The panel counts Unicode scalars, not bytes: the original is 29, although its UTF-8 form is
  // much longer.
  const std::string count = std::to_string(EditDiff::scalarCount(original));
  EXPECT_THAT(node("ai-consent").text,
              HasSubstr("\n보내는 것: 선택한 글 " + count + "자 · 가름의 고정 편집 규칙\n"));
  EXPECT_EQ(status(), "보내기 전에 동의가 필요합니다: OpenAI 호환 API (내 주소·키) · 처리 위치 미확인");
  ASSERT_TRUE(ui::click(button("동의하고 보내기")));
  EXPECT_THAT(consents, ElementsAre("openai_compatible +"));
  // The action and provider are remembered when the request is really sent; the first press, which
  // only raised the question, left no entry.
  EXPECT_THAT(remembered, ElementsAre("polish openai_compatible"));
  EXPECT_TRUE(panel().running());
  EXPECT_FALSE(button("다듬기").enabled);
  EXPECT_TRUE(button("취소").enabled);
  EXPECT_EQ(status(), "다듬는 중… OpenAI 호환 API (내 주소·키) · 처리 위치 미확인");
  ASSERT_TRUE(eventually([&] { return !panel().running(); }));
  EXPECT_THAT(status(), StartsWith("완료 · openai_compatible · 처리 위치 미확인 · served-model · "));
  EXPECT_THAT(status(), HasSubstr(" · 확인이 필요한 변경 1곳은 직접 수락해야 들어갑니다"));
  // The count is asserted before the first request is read, since reading it needs one to be
  // there.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_THAT(server.requests()[0].body, HasSubstr(utf8(original)));
  EXPECT_EQ(node("ai-flags").text, "확인하세요: 숫자가 달라졌습니다");

  // The changed number waits for the user; the spelling fix is in.
  EXPECT_THAT(hunkRows(), ElementsAre("다시 씀 · ‘3시에’ → ‘4시에’ · 확인: 숫자·날짜·시간",
                                      "다시 씀 · ‘꼭␣보낼께요.’ → ‘보낼게요.’"));
  EXPECT_EQ(node("ai-hunk-summary").text, "변경 2곳 · 수락 1 · 확인 필요 1 · 제외 0 · 적용됨 0 · 무효 0");
  // The field shows the text as it would be applied now: the accepted spelling change is in, while
  // the pending number still reads 3시.
  EXPECT_EQ(node("ai-proposal").text, "회의는 3시에 시작합니다. 자료는 내일 보낼게요.");
  EXPECT_EQ(node("ai-hunk-0").colour, ui::Colour::orange);
  // Accepting the pending change completes the set, so the shown text becomes the whole proposal.
  ASSERT_TRUE(ui::click(labelled("변경 1 수락")));
  EXPECT_EQ(node("ai-proposal").text, proposal);

  ASSERT_TRUE(ui::click(button("문서에 적용")));
  EXPECT_EQ(panel().outcome(), AIWritingOutcome::applied);
  // The text around the selection has to come through unchanged, so the whole field is compared
  // and not just the part written.
  EXPECT_EQ(utf8(field.text()), "안건: " + proposal + " 끝");
  EXPECT_THAT(status(), StartsWith("문서에 적용됨 · 변경 2곳."));
  EXPECT_THAT(hunkRows(), ElementsAre(HasSubstr(" · 적용됨"), HasSubstr(" · 적용됨")));
  EXPECT_FALSE(button("문서에 적용").enabled);

  // What a next run would send is the applied text, and the consent asked for counts it.
  ASSERT_TRUE(ui::click(button("동의 철회: OpenAI 호환 API (내 주소·키)")));
  EXPECT_THAT(consents, ElementsAre("openai_compatible +", "openai_compatible -"));
  ASSERT_TRUE(ui::click(button("다듬기")));
  // The applied text is 27 scalars, because "꼭 " is gone from the original's 29. The question must
  // give the new number, as the applied text is now what a run would send.
  const std::string applied = std::to_string(EditDiff::scalarCount(unicode::to_utf16(proposal)));
  EXPECT_THAT(node("ai-consent").text, HasSubstr("\n보내는 것: 선택한 글 " + applied + "자 · "));
  EXPECT_THAT(node("ai-send").text, StartsWith("보내는 것: 선택한 글 " + applied + "자 · "));
  ASSERT_TRUE(ui::click(button("보내지 않기")));
  // Declining after the withdrawal sent nothing: the count is still the one from the first run.
  EXPECT_EQ(server.requests().size(), 1u);

  // Within the window the edit goes back, and the proposal is offered again.
  queue.advance(899);
  // 899 s after the write is the last whole second inside the 900 s window.
  ASSERT_TRUE(ui::click(button("이번 편집 되돌리기")));
  EXPECT_EQ(panel().outcome(), AIWritingOutcome::restored);
  EXPECT_EQ(field.text(), u"안건: " + original + u" 끝");
  EXPECT_EQ(status(), "되돌렸습니다 — 이번 편집 전의 원문으로 돌아갔습니다.");
  // The restore also resets the review: the number change accepted by hand is pending again, so
  // the next apply puts in only the spelling change.
  EXPECT_EQ(node("ai-hunk-summary").text, "변경 2곳 · 수락 1 · 확인 필요 1 · 제외 0 · 적용됨 0 · 무효 0");

  // Applied again, then changed in the document: the restore is refused, the text before can be copied.
  ASSERT_TRUE(ui::click(button("문서에 적용")));
  // Position 6 lies inside the applied range, which starts at 4, so the text to be restored over
  // is no longer the text that was written.
  field.typeAt(6, "all ");
  ASSERT_TRUE(ui::click(button("이번 편집 되돌리기")));
  EXPECT_EQ(panel().outcome(), AIWritingOutcome::restoreRefused);
  EXPECT_EQ(status(),
            "되돌리지 않았습니다 — 적용한 뒤 그 자리의 글이 바뀌었습니다. ‘원문 복사’로 이번 편집 전 원문을 "
            "복사할 수 "
            "있습니다.");
  // The copy closure is replaced so that the text can be inspected and the system clipboard is
  // left alone; returning true reports a successful copy.
  std::vector<std::string> copies;
  panel().copyText = [&](const std::string& text) {
    copies.push_back(text);
    return true;
  };
  ASSERT_TRUE(ui::click(button("원문 복사")));
  // What is offered after a refused restore is the text from before the edit, without the prefix
  // and suffix that were outside the selection.
  EXPECT_THAT(copies, ElementsAre(utf8(original)));
  EXPECT_EQ(panel().outcome(), AIWritingOutcome::copied);

  // The key goes to the tool but is never shown.
  EXPECT_EQ(ui::dump(panel().window()).find(kKey), std::string::npos);
  ui::Rendering drawn = picture("ai-writing-panel");
  ASSERT_TRUE(drawn.ok) << drawn.error;
  EXPECT_EQ(drawn.unknownGlyphs, 0);
  // Polled, because the tool may still be removing its folders after its answer has arrived.
  EXPECT_TRUE(eventually([&] { return home.workFoldersGone(); }));
}

// A tool that keeps every request line in request-<id> and answers with reply-<command>, where @ID@
// stands for the request's id; while hold-<command> exists it does not answer.
TEST_F(AIWritingPanelScripted, ConsentDecidesWhatIsSentAndWithdrawingItCancelsTheRun) {
  // One provider that is available without consent, one that is available with it, and one that is
  // not available. Their order matters, since the menu indices below follow it with the automatic
  // choice at 0.
  listProviders({provider("local_a", "A 서버", "unverified", true, "127.0.0.1:1234 모델", "local"),
                 provider("cloud_b", "B API", "remote", true, "model-b"),
                 provider("gone_c", "C", "remote", false)});
  Field field(u"초안입니다");
  AIWritingConfig settings = config();
  // A remembered provider that is no longer available: the panel falls back to the automatic
  // choice at index 0.
  settings.provider = "gone_c";
  settings.probeLocal = true;
  // "alpha_x" is not in the list at all. Its consent is kept and still goes out in the request
  // below.
  settings.consented = {"cloud_b", "alpha_x"};
  open(field, settings);
  EXPECT_EQ(
      request(1),
      (json{{"command", "providers"}, {"probe_local", true}, {"request_id", "1"}, {"schema_version", 1}}));
  // Two of the three entries count, because C is listed but not available.
  EXPECT_EQ(status(), "제공자 2개 사용 가능. 작업을 고르고 ‘다듬기’를 누르세요.");
  EXPECT_THAT(items("ai-provider"),
              ElementsAre("자동 — 동의한 제공자 안에서만", "A 서버 · 처리 위치 미확인 · 127.0.0.1:1234 모델",
                          "B API · 원격 처리 · model-b", "C · 없음 (disabled)"));
  EXPECT_EQ(node("ai-provider").choice().selected, 0);
  // The automatic choice is the consented provider, though another comes first.
  EXPECT_EQ(node("ai-where").text, "자동 → 원격 처리 · B API (model-b) · 내 키로 사용량 과금");
  EXPECT_EQ(node("ai-send").text,
            "보내는 것: 선택한 글 5자 · 가름의 고정 편집 규칙  |  보내지 않는 것: 내 말투·개인 표현·사용자 "
            "사전 (동반 "
            "전송 꺼짐)");
  EXPECT_EQ(button("동의 철회: B API").hidden, false);

  // The proposal equals the selected text, which makes this a successful run with no change to
  // review.
  answer("rewrite", {{"proposal", "초안입니다"},
                     {"provider_id", "cloud_b"},
                     {"location", "remote"},
                     {"model_id", "model-b"},
                     {"elapsed_ms", 1250}});
  // No question comes up here: the automatic choice resolves to cloud_b, which already has
  // consent.
  ASSERT_TRUE(ui::click(button("다듬기")));
  ASSERT_TRUE(eventually([&] { return !panel().running(); }));
  // The whole request is compared, so an extra field would fail too. The consented providers go
  // out sorted, not in the order of the settings, and no model, address or key appears because
  // none was set.
  EXPECT_EQ(request(2), (json{{"action", "polish"},
                              {"allowed_providers", {"alpha_x", "cloud_b"}},
                              {"command", "rewrite"},
                              {"deadline_ms", 90000},
                              {"probe_local", true},
                              {"provider", "auto"},
                              {"request_id", "2"},
                              {"schema_version", 1},
                              {"text", "초안입니다"}}));
  // 1250 ms is shown as 1.2초.
  EXPECT_EQ(status(), "완료 · cloud_b · 원격 처리 · model-b · 1.2초 · 고칠 곳이 없다고 합니다");
  EXPECT_EQ(node("ai-hunk-summary").text, "변경 0곳 · 수락 0 · 확인 필요 0 · 제외 0 · 적용됨 0 · 무효 0");
  EXPECT_FALSE(button("문서에 적용").enabled);

  // A provider not consented to: the question, and no request.
  ASSERT_TRUE(ui::select(node("ai-provider"), 1));
  EXPECT_EQ(
      node("ai-where").text,
      "처리 위치 미확인 · A 서버 127.0.0.1:1234 — 127.0.0.1 주소만으로는 이 기기에서 처리하는지 확인할 수 "
      "없습니다(다른 곳으로 중계할 수 있음). 원격과 같이 동의해야 보냅니다");
  // The withdraw button follows the provider shown, so B's is hidden while A is selected, although
  // B's consent still stands.
  EXPECT_TRUE(button("동의 철회: B API").hidden);
  panel().revokeShown();  // never given: nothing changes
  EXPECT_TRUE(consents.empty());
  ASSERT_TRUE(ui::click(button("다듬기")));
  EXPECT_EQ(status(), "보내기 전에 동의가 필요합니다: A 서버 · 처리 위치 미확인");
  // The question repeats the location text of the panel word for word, so what the user agrees to
  // and what the panel shows cannot differ unnoticed.
  EXPECT_EQ(
      node("ai-consent").text,
      "처음 쓰는 제공자입니다. 보내기 전에 확인하세요.\n제공자: A 서버\n처리 위치: " + node("ai-where").text +
          "\n보내는 것: 선택한 글 5자 · 가름의 고정 편집 규칙\n보내지 않는 것: 내 말투·개인 표현·사용자 사전 "
          "(동반 전송 꺼짐)\n동의는 이 제공자에만 적용되고, ‘동의 철회’로 언제든 거둘 수 있습니다.");
  ui::Rendering asking = picture("ai-writing-consent");
  ASSERT_TRUE(asking.ok) << asking.error;
  EXPECT_EQ(asking.unknownGlyphs, 0);
  ASSERT_TRUE(ui::click(button("보내지 않기")));
  EXPECT_EQ(status(), "보내지 않았습니다.");
  EXPECT_TRUE(node("ai-consent").parent->hidden);
  // Switching to the basic mode forgets the question.
  ASSERT_TRUE(ui::click(button("다듬기")));
  // Index 1 is the basic mode and 0 the editor's.
  ASSERT_TRUE(ui::select(node("ai-mode"), 1));
  EXPECT_TRUE(node("ai-consent").parent->hidden);
  ASSERT_TRUE(ui::select(node("ai-mode"), 0));
  // With the question gone there is nothing to agree to, so the direct call must not start a run.
  // Requests 1 and 2 were the listing and the first rewrite, so a run would show up as request 3.
  panel().grantConsent();
  EXPECT_FALSE(request(3));

  // The action that takes an instruction sends it, to the one provider chosen.
  ASSERT_TRUE(ui::select(node("ai-action"), 7));
  // Index 7 is the custom action, and the instruction field appears with it.
  EXPECT_FALSE(node("ai-instruction").hidden);
  ASSERT_TRUE(ui::type(node("ai-instruction"), "짧게"));
  answer("rewrite", {{"proposal", "초안이에요"}, {"provider_id", "local_a"}, {"location", "unverified"}});
  // Held so that the run is still going when consent is withdrawn below; otherwise the reply could
  // arrive first.
  hold("rewrite", true);
  ASSERT_TRUE(ui::click(button("다듬기")));
  EXPECT_THAT(node("ai-consent").text,
              HasSubstr("보내는 것: 선택한 글 5자 · 내가 쓴 지시 · 가름의 고정 편집 규칙"));
  ASSERT_TRUE(ui::click(button("동의하고 보내기")));
  EXPECT_THAT(consents, ElementsAre("local_a +"));
  // The first run was remembered as "auto", the menu's choice, and not as cloud_b, the provider it
  // resolved to.
  EXPECT_THAT(remembered, ElementsAre("polish auto", "custom local_a"));
  ASSERT_TRUE(panel().running());
  // The provider cannot be changed during a run, so the choice on screen stays the one the request
  // was sent with.
  EXPECT_FALSE(node("ai-provider").enabled);
  panel().run();  // already running: nothing more is sent
  ASSERT_TRUE(eventually([&] { return request(3).has_value(); }));
  // A provider chosen by name narrows the list to itself, although cloud_b has consent as well.
  EXPECT_EQ(request(3)->at("allowed_providers"), json({"local_a"}));
  EXPECT_EQ(request(3)->at("provider"), "local_a");
  EXPECT_EQ(request(3)->at("instruction"), "짧게");

  // Withdrawing consent for the provider the run may use cancels it and drops its result.
  ASSERT_TRUE(ui::click(button("동의 철회: A 서버")));
  EXPECT_THAT(consents, ElementsAre("local_a +", "local_a -"));
  // The hold is still in place here, so the run ends through the cancellation and not through a
  // reply.
  ASSERT_TRUE(eventually([&] { return !panel().running(); }));
  hold("rewrite", false);
  EXPECT_EQ(status(), "‘A 서버’ 동의를 철회해 요청을 취소했고 결과를 쓰지 않습니다.");
  EXPECT_FALSE(request(4));
  // Still the result of the first run: the held reply "초안이에요" never reaches the panel.
  EXPECT_EQ(node("ai-proposal").text, "초안입니다");
}

// A reply draft is new text and not an edit of the selection, so it is shown without a list of
// changes and can only be copied. The failures around it check what the panel keeps.
TEST_F(AIWritingPanelScripted, RepliesFailuresAndTheReplyDraft) {
  listProviders({provider("cloud_b", "B API", "remote", true)});
  Field field(u"받은 글");
  AIWritingConfig settings = config();
  settings.consented = {"cloud_b"};
  settings.action = "reply";
  settings.model = "m1";
  open(field, settings);
  // "reply" is at index 6 of the action menu, and it changes the title of the apply button.
  EXPECT_EQ(node("ai-action").choice().selected, 6);
  EXPECT_EQ(button("문서에 적용 (답장은 복사해서 쓰세요)").enabled, false);
  // The instruction is named even while its field is empty, since this action sends one either
  // way; request 2 below carries it as an empty string.
  EXPECT_THAT(node("ai-send").text, StartsWith("보내는 것: 선택한 글 4자 · 내가 쓴 지시 · "));

  // A failure the tool reports itself: the error code becomes a sentence, followed by the id of
  // the provider that answered.
  answer("rewrite", {{"ok", false}, {"error", "provider_rate_limited"}, {"provider_id", "cloud_b"}});
  ASSERT_TRUE(ui::click(button("다듬기")));
  ASSERT_TRUE(eventually([&] { return !panel().running(); }));
  EXPECT_EQ(status(), "요청 한도에 걸렸습니다. 잠시 뒤 다시 시도하세요. (cloud_b)");
  EXPECT_EQ(request(2)->at("instruction"), "");
  // A model that was set is sent, while an address or key that was not set is left out entirely
  // instead of being sent empty.
  EXPECT_EQ(request(2)->at("model"), "m1");
  EXPECT_FALSE(request(2)->contains("base_url") || request(2)->contains("api_key"));

  answer("rewrite", {{"proposal", "고맙습니다. 확인했어요."},
                     {"provider_id", "cloud_b"},
                     {"location", "remote"},
                     {"flags", {"length_ratio", "language_changed"}}});
  ASSERT_TRUE(ui::click(button("다듬기")));
  ASSERT_TRUE(eventually([&] { return !panel().running(); }));
  EXPECT_EQ(node("ai-proposal").text, "고맙습니다. 확인했어요.");
  // No rows and an empty summary, unlike the "변경 0곳" of a rewrite that changed nothing: for a
  // draft there is no comparison.
  EXPECT_TRUE(node("ai-hunks").children.empty());
  EXPECT_EQ(node("ai-hunk-summary").text, "");
  EXPECT_EQ(node("ai-flags").text, "확인하세요: 길이가 크게 달라졌습니다 · 언어가 바뀌었습니다");
  EXPECT_FALSE(button("문서에 적용 (답장은 복사해서 쓰세요)").enabled);
  EXPECT_TRUE(button("복사").enabled);
  // Called directly, past the disabled button, to show that the method refuses by itself.
  panel().apply();
  EXPECT_EQ(field.text(), u"받은 글");

  // A tool that cannot be reached keeps what is under review.
  std::filesystem::remove(client->executable());
  // The executable has just been removed, so this run fails before any reply; the earlier draft
  // must still be there afterwards.
  ASSERT_TRUE(ui::click(button("다듬기")));
  ASSERT_TRUE(eventually([&] { return !panel().running(); }));
  EXPECT_EQ(status(), "AI 서비스에 연결하지 못했습니다. 서비스가 포함된 빌드인지 확인하세요. (0초)");
  EXPECT_EQ(node("ai-proposal").text, "고맙습니다. 확인했어요.");
}

TEST_F(AIWritingPanelScripted, ProvidersMenuFollowsAvailabilityAndTheListingCanFail) {
  // Longer than a menu item can show: the menu cuts it to 90 characters, while the location line
  // keeps all 100.
  const std::string longLabel(100, 'L');
  listProviders({provider("gone", "G", "remote", false), provider("long", longLabel, "on_device", true)});
  Field field(u"글");
  AIWritingConfig settings = config();
  // An action the panel does not know falls back to the first one instead of leaving the menu
  // without a selection.
  settings.action = "unknown";
  settings.provider = "long";
  open(field, settings);
  EXPECT_EQ(node("ai-action").choice().selected, 0);
  // Index 2, because the automatic choice and the unavailable provider come before it.
  EXPECT_EQ(node("ai-provider").choice().selected, 2);
  EXPECT_EQ(items("ai-provider")[2], std::string(90, 'L'));
  EXPECT_EQ(node("ai-where").text,
            "기기 내 처리 · " + longLabel + " — 확인한 기기 내 런타임과 모델이 처리합니다");

  listProviders({provider("gone", "G", "remote", false)});
  AIWritingPanel::show(field.target(), config(), *client);
  // The new panel starts with the searching status of its own, so this waits for the second
  // listing and cannot pass on the old panel's result.
  ASSERT_TRUE(eventually([&] { return status() != "제공자를 찾는 중…"; }));
  EXPECT_EQ(status(), AIWritingClient::message("no_provider"));
  EXPECT_EQ(node("ai-where").text, "처리 위치: 제공자를 고르면 표시합니다");
  EXPECT_TRUE(button("이 제공자 동의 철회").hidden);
  // With no provider available a press only repeats the message; there is nobody to ask consent
  // for.
  ASSERT_TRUE(ui::click(button("다듬기")));
  EXPECT_EQ(status(), AIWritingClient::message("no_provider"));

  // The listing itself fails. The code appears in the message, and the menu keeps only the
  // automatic choice.
  answer("providers", {{"ok", false}, {"error", "invalid_request"}});
  AIWritingPanel::show(field.target(), config(), *client);
  ASSERT_TRUE(eventually([&] { return status() != "제공자를 찾는 중…"; }));
  EXPECT_EQ(status(), "요청을 처리하지 못했습니다 (invalid_request).");
  EXPECT_THAT(items("ai-provider"), ElementsAre("자동 — 동의한 제공자 안에서만"));
}

// The reply stays held throughout, so both ways of ending a run, opening another panel and
// closing, happen while a request is unanswered.
TEST_F(AIWritingPanelScripted, OpeningAgainOrClosingStopsTheRunningRequest) {
  listProviders({provider("cloud_b", "B API", "remote", true)});
  answer("rewrite", {{"proposal", "늦은 답"}});
  hold("rewrite", true);
  Field field(u"글");
  AIWritingConfig settings = config();
  settings.consented = {"cloud_b"};
  open(field, settings);
  ASSERT_TRUE(ui::click(button("다듬기")));
  // Waits until the tool has noted the request, so that a started process is interrupted and not
  // merely a queued one.
  ASSERT_TRUE(eventually([&] { return request(2).has_value(); }));
  // A weak reference, so the test does not keep the first panel alive; it has to be gone as soon
  // as the second show() returns, which a request still owning its panel would prevent.
  std::weak_ptr<AIWritingPanel> watch = panel().weak_from_this();
  AIWritingPanel::show(field.target(), settings, *client);
  EXPECT_NE(AIWritingPanel::current(), nullptr);
  EXPECT_TRUE(watch.expired());

  // The cancelled tool is gone; the new panel is idle and starts its own listing.
  ASSERT_TRUE(eventually([&] { return request(3).has_value() && status() != "제공자를 찾는 중…"; }));
  // The ids go on because both panels use one client: 3 is the new panel's listing and 4 its
  // rewrite.
  EXPECT_FALSE(panel().running());
  ASSERT_TRUE(ui::click(button("다듬기")));
  ASSERT_TRUE(eventually([&] { return request(4).has_value(); }));
  ASSERT_TRUE(ui::click(button("닫기")));
  EXPECT_EQ(AIWritingPanel::current(), nullptr);
  hold("rewrite", false);
  // Half a second in which a late reply could still arrive after the hold is lifted; the field
  // must stay as it was.
  queue.runUntil([] { return false; }, 0.5);
  EXPECT_EQ(field.text(), u"글");
}

// The basic mode runs only the local rules: no tool, and the review on virtual time.
TEST_F(AIWritingPanelLocal, BasicOnlyPanelChecksOnThisDeviceAndSendsNothing) {
  Field field(u"할수 있다 그렇게");
  open(field, "할 수 있다 그렇게");
  EXPECT_EQ(panel().window().text, "선택한 글 교정 · 이 기기에서 처리");
  EXPECT_EQ(node("ai-mode").choice().selected, 1);
  // Item 0, the editor's mode, stays visible but cannot be chosen in a panel opened for basic
  // checks only.
  EXPECT_FALSE(node("ai-mode").choice().items[0].enabled);
  EXPECT_TRUE(node("ai-action").hidden && node("ai-provider").hidden && node("ai-instruction").hidden);
  EXPECT_EQ(status(),
            "‘로컬 교정’을 누르면 변경을 비교합니다. 수락한 부분만 문서에 적용하며 되돌릴 수 있습니다.");
  EXPECT_EQ(node("ai-where").text,
            "기기 내 처리 · 가름의 띄어쓰기·맞춤법 규칙과 사전 — 모델과 네트워크를 쓰지 않습니다");
  // The 9 counts the two spaces as well: 2 + 1 + 2 + 1 + 3.
  EXPECT_EQ(node("ai-send").text, "보내는 것: 없음 — 선택한 글 9자를 이 기기에서만 검사합니다");
  ASSERT_TRUE(ui::click(button("로컬 교정")));
  EXPECT_THAT(checked, ElementsAre("할수 있다 그렇게"));
  EXPECT_EQ(status(), "기본 교정(로컬) 완료 · 전송 없음");
  // A pure insertion has nothing on its left side, which is written as (없음), and the inserted
  // space is made visible as ␣.
  EXPECT_THAT(hunkRows(), ElementsAre("띄어쓰기 · ‘(없음)’ → ‘␣’"));
  ASSERT_TRUE(ui::click(button("문서에 적용")));
  EXPECT_EQ(field.text(), u"할 수 있다 그렇게");
  // Gives a tool started by mistake time to leave its file before the check below.
  queue.runUntil([] { return false; }, 0.2);
  EXPECT_FALSE(std::filesystem::exists(tools.folder() / "started"));

  // The check now runs on the applied text. The same proposal equals it, so no change is found.
  proposed = "할 수 있다 그렇게";
  ASSERT_TRUE(ui::click(button("로컬 교정")));
  EXPECT_EQ(status(), "기본 교정(로컬) 완료 · 전송 없음 · 고칠 곳을 찾지 못했습니다");
}

TEST_F(AIWritingPanelLocal, AnInvisibleChangeIsShownAndWaitsForTheUser) {
  // A zero-width space, a right-to-left override and a NUL. The last proposal is joined from
  // std::string parts because a plain literal would end at the NUL.
  const struct {
    std::string proposal, row;
  } cases[] = {
      {"오늘 3시에 만나\u200B요", "다시 씀 · ‘만나요’ → ‘만나⟨U+200B⟩요’ · 확인: 보이지 않는 문자"},
      {"오늘 3시에 만나\u202E요", "다시 씀 · ‘만나요’ → ‘만나⟨U+202E⟩요’ · 확인: 보이지 않는 문자"},
      {std::string("오늘 3시에 만나") + '\0' + "요",
       "다시 씀 · ‘만나요’ → ‘만나⟨U+0000⟩요’ · 확인: 보이지 않는 문자"},
  };
  for (const auto& c : cases) {
    Field field(u"오늘 3시에 만나요");
    open(field, c.proposal);
    ASSERT_TRUE(ui::click(button("로컬 교정")));
    EXPECT_THAT(hunkRows(), ElementsAre(c.row));
    EXPECT_EQ(node("ai-hunk-0").colour, ui::Colour::orange);
    ASSERT_TRUE(panel().session());
    // The change waits for a decision, so the shown text stays the original and there is nothing
    // to apply.
    EXPECT_EQ(panel().session()->hunks().front().state, HunkState::pending);
    EXPECT_EQ(node("ai-proposal").text, "오늘 3시에 만나요");
    EXPECT_FALSE(button("문서에 적용").enabled);
    // The call goes round the disabled button: a pending change must not be written even then, and
    // the outcome stays at none.
    panel().apply();
    EXPECT_EQ(field.text(), u"오늘 3시에 만나요");
    EXPECT_EQ(panel().outcome(), AIWritingOutcome::none);

    // Once the user accepts it, it goes in.
    ASSERT_TRUE(ui::click(labelled("변경 1 수락")));
    ASSERT_TRUE(ui::click(button("문서에 적용")));
    // The comparison includes the invisible character, so the change went in as proposed, without
    // being stripped on the way.
    EXPECT_EQ(fixtures::utf8(field.text()), c.proposal);
  }
}

// The same two changes go through exclusion, accepting all, accepting one, a hand edit and a new
// list of terms; each step relies on the states left by the one before.
TEST_F(AIWritingPanelLocal, LockedHunksHandEditsAndProtectedTerms) {
  Field field(u"Use GitHub and gti");
  // The proposal alters the protected "GitHub", which locks that change, and corrects "gti", which
  // is accepted at once.
  open(field, "Use Github and git", {"GitHub"});
  EXPECT_EQ(node("ai-protected").text, "GitHub");
  ASSERT_TRUE(ui::click(button("로컬 교정")));
  EXPECT_THAT(hunkRows(), ElementsAre("맞춤법 · ‘GitHub’ → ‘Github’ · 잠김 (보호 용어 — 직접 수락만)",
                                      "맞춤법 · ‘gti’ → ‘git’"));
  EXPECT_EQ(node("ai-hunk-0").colour, ui::Colour::orange);
  EXPECT_EQ(status(), "기본 교정(로컬) 완료 · 전송 없음 · 확인이 필요한 변경 1곳은 직접 수락해야 들어갑니다");
  ASSERT_TRUE(ui::click(labelled("변경 2 제외")));
  // Equal to the original: the locked change was never in, and the other has just been excluded.
  EXPECT_EQ(node("ai-proposal").text, "Use GitHub and gti");
  // Accepting all brings back the change excluded before but passes over the locked one, which
  // only its own control can accept.
  ASSERT_TRUE(ui::click(button("전체 수락")));
  EXPECT_EQ(node("ai-proposal").text, "Use GitHub and git");  // the locked one is left
  EXPECT_FALSE(button("전체 수락").enabled);
  ASSERT_TRUE(ui::click(labelled("변경 1 수락")));
  EXPECT_EQ(node("ai-proposal").text, "Use Github and git");

  // A hand edit accepts all of its own diff, locked hunks included; new terms go back to the proposal.
  ASSERT_TRUE(ui::replaceText(node("ai-proposal"), "Use Gitlab and git"));
  // The hand edit is compared with the original again: GitHub to Gitlab and gti to git, both
  // accepted because the user typed them.
  EXPECT_EQ(node("ai-hunk-summary").text, "변경 2곳 · 수락 2 · 확인 필요 0 · 제외 0 · 적용됨 0 · 무효 0");
  // Only the ASCII comma separates terms. Spaces around a term are trimmed, the ideographic space
  // U+3000 included, and empty pieces are dropped, while the tab inside "and\tmore" and the
  // fullwidth comma U+FF0C stay part of their terms. Four terms remain.
  ASSERT_TRUE(ui::replaceText(node("ai-protected"), " Use , ,GitHub,\u3000 ,  and\tmore ,a\uFF0Cb"));
  // The new terms take effect when Return is pressed in the field.
  ASSERT_TRUE(ui::pressKey(node("ai-protected"), ui::Key::return_));
  ASSERT_TRUE(panel().session());
  EXPECT_THAT(panel().session()->protectedTerms(), ElementsAre(u"Use", u"GitHub", u"and\tmore", u"a\uFF0Cb"));
  // The hand edit is gone. The proposal is compared again under the new terms, so GitHub is locked
  // once more and only the correction of gti is in.
  EXPECT_EQ(node("ai-proposal").text, "Use GitHub and git");

  // More than 300 changes: 300 rows, every change counted; exactly 300 need no note.
  for (std::size_t words : {301u, 300u}) {
    // The unchanged "x" between two changed words keeps neighbouring changes from merging, so the
    // number of changes equals the number of words.
    std::u16string text, changed;
    for (std::size_t word = 0; word < words; ++word) {
      text += u"a x ";
      changed += u"b x ";
    }
    Field many(text);
    open(many, utf8(changed));
    ASSERT_TRUE(ui::click(button("로컬 교정")));
    ASSERT_EQ(panel().session()->hunks().size(), words);
    // Only the rows stop at 300; the session and the summary still count every change, 301 in the
    // first round.
    EXPECT_EQ(node("ai-hunks").children.size(), 300u);
    const std::string count = std::to_string(words);
    EXPECT_EQ(node("ai-hunk-summary").text, "변경 " + count + "곳 · 수락 " + count +
                                                " · 확인 필요 0 · 제외 0 · 적용됨 0 · 무효 0" +
                                                (words > 300 ? " (목록에는 앞 300곳만)" : ""));
  }
}

// The test walks one record of writes through refusal, success, a second write, restore and
// expiry. The clock moves forward along the way, so the times add up from one step to the next.
TEST_F(AIWritingPanelLocal, WritesHappenOnlyWhereTheFieldStillHoldsTheExpectedText) {
  Field field(u"사과 3개를 사러 갑니다 그리고 옵니다");
  // The first 13 units are "사과 3개를 사러 갑니다"; the rest of the field has to survive every write.
  field.select({0, 13});
  open(field, "사과 3개를 사러 감니다");
  ASSERT_TRUE(ui::click(button("로컬 교정")));

  // The first write needs the very selection the panel opened on.
  field.select({0, 12});
  // The selection is one unit shorter than the one the panel read, so the write is refused
  // although the text itself has not changed.
  ASSERT_TRUE(ui::click(button("문서에 적용")));
  EXPECT_EQ(panel().outcome(), AIWritingOutcome::notApplied);
  EXPECT_EQ(status(),
            "적용 안 함(원문이 바뀜) — 선택이 풀렸거나 그 자리의 글이 바뀌어 넣지 않았습니다. ‘복사’해서 "
            "붙여 넣으세요.");
  field.select({0, 13});
  // The selection matches again and the app is what refuses, which gets a message of its own.
  field.refuses = true;
  ASSERT_TRUE(ui::click(button("문서에 적용")));
  EXPECT_EQ(status(), "적용 안 함(앱이 받지 않음) — ‘복사’해서 붙여 넣으세요.");
  EXPECT_EQ(field.text(), u"사과 3개를 사러 갑니다 그리고 옵니다");
  field.refuses = false;
  ASSERT_TRUE(ui::click(button("문서에 적용")));
  EXPECT_EQ(field.text(), u"사과 3개를 사러 감니다 그리고 옵니다");

  // Later writes check only the applied text: a moved selection does not matter.
  field.select({20, 3});
  // 600 s pass between the first write and the second, which matters for the window below.
  queue.advance(600);
  proposed = "사과 4개를 사러 감니다";
  ASSERT_TRUE(ui::click(button("로컬 교정")));
  // The new check changes 3 to 4, and a changed number is not accepted without the user.
  ASSERT_TRUE(ui::click(labelled("변경 1 수락")));
  ASSERT_TRUE(ui::click(button("문서에 적용")));
  EXPECT_EQ(field.text(), u"사과 4개를 사러 감니다 그리고 옵니다");
  EXPECT_EQ(node("ai-send").text, "보내는 것: 없음 — 선택한 글 13자를 이 기기에서만 검사합니다");

  // Both writes go back at once, within 900 s of the first.
  queue.advance(299);
  // 600 + 299 = 899 s since the first write: the window is counted from there and the second write
  // did not restart it.
  ASSERT_TRUE(button("이번 편집 되돌리기").enabled);
  ASSERT_TRUE(ui::click(button("이번 편집 되돌리기")));
  // One restore undoes both writes and returns to the text before the first, not to the one
  // between them.
  EXPECT_EQ(field.text(), u"사과 3개를 사러 갑니다 그리고 옵니다");
  // The restore used up the record, so there is no earlier text left to copy.
  EXPECT_FALSE(button("원문 복사").enabled);

  // After 900 s the record is gone; a clock that jumped ahead finds it expired.
  ASSERT_TRUE(ui::click(button("문서에 적용")));
  ASSERT_TRUE(button("원문 복사").enabled);
  queue.advance(900);
  // Advancing the clock by the full 900 s disables both buttons without a press, so 900 is already
  // outside the window.
  EXPECT_FALSE(button("이번 편집 되돌리기").enabled);
  EXPECT_FALSE(button("원문 복사").enabled);
  proposed = "사과 3개를 사러 갑니다";
  ASSERT_TRUE(ui::click(button("로컬 교정")));
  ASSERT_TRUE(ui::click(button("문서에 적용")));
  // This moves the clock alone, so the button keeps its state and the press has to check the age
  // of the record itself.
  queue.setNow(platform::now() + 900);
  ASSERT_TRUE(ui::click(button("이번 편집 되돌리기")));  // still enabled: its state is from the apply
  EXPECT_EQ(panel().outcome(), AIWritingOutcome::restoreRefused);
  EXPECT_EQ(status(), "되돌리지 않았습니다 — 되돌리기 기록이 만료되었습니다(15분).");

  // Canonically equal is not equal: a restore over the same text in jamo is refused.
  queue.setNow(platform::now() - 900);
  proposed = "사과 3개를 사러 감니다";
  ASSERT_TRUE(ui::click(button("로컬 교정")));
  ASSERT_TRUE(ui::click(button("문서에 적용")));
  // Index 10 is the syllable 감. Its three jamo look the same and are canonically equivalent, but
  // they are three units in place of one.
  field.document->setText(field.text().substr(0, 10) + u"\u1100\u1161\u11B7" +
                          field.text().substr(11));  // 감 as jamo
  ASSERT_TRUE(ui::click(button("이번 편집 되돌리기")));
  EXPECT_EQ(panel().outcome(), AIWritingOutcome::restoreRefused);
  // A refused restore keeps the record, so the original can still be copied.
  EXPECT_TRUE(button("원문 복사").enabled);

  std::vector<std::string> copies;
  panel().copyText = [&](const std::string& text) {
    copies.push_back(text);
    // Reports a failed copy, which the status has to admit even though the text was handed over.
    return false;
  };
  ASSERT_TRUE(ui::click(button("복사")));
  EXPECT_EQ(status(), "복사하지 못했습니다.");
  // ‘복사’ hands over the proposed text, whereas ‘원문 복사’ hands over the original.
  EXPECT_THAT(copies, ElementsAre("사과 3개를 사러 감니다"));
}

TEST_F(AIWritingPanelLocal, SelectionsThatCannotBeRewritten) {
  // An empty field has an empty selection, which the panel answers with instructions instead of a
  // review.
  Field empty(u"");
  open(empty, "");
  EXPECT_EQ(status(), "글을 먼저 선택하세요 (4,096자까지). 선택한 뒤 입력 메뉴에서 다시 여세요.");
  EXPECT_EQ(node("ai-original").text, "");
  EXPECT_FALSE(button("다듬기").enabled);  // not retitled: nothing was read

  // Exactly the limit is accepted; the next field has one scalar more and is refused.
  Field most(std::u16string(4096, u'가'));
  open(most, "");
  EXPECT_TRUE(button("로컬 교정").enabled);
  Field over(std::u16string(4096, u'가') + u"나");
  open(over, "");
  EXPECT_EQ(status(),
            "선택한 글이 4097자(Unicode scalar)로 한도 4,096자를 넘습니다. 잘라서 보내거나 고치지 않습니다 — "
            "선택은 그대로 "
            "두었으니 4,096자 이하로 줄여 다시 여세요.");
  EXPECT_FALSE(button("다듬기").enabled);
  // The text over the limit is shown in full, so the user sees that nothing was cut.
  EXPECT_EQ(node("ai-original").text, utf8(over.text()));
  // The direct call goes past the disabled button and must refuse as well; `checked` is still
  // empty because none of the panels so far ran a check.
  panel().run();
  EXPECT_TRUE(checked.empty());

  // Without local rules the basic mode cannot run.
  Field some(u"글");
  // The settings come straight from config(), without a localProofread closure, so the basic mode
  // has no rules to run.
  AIWritingConfig settings = config();
  settings.basicOnly = true;
  AIWritingPanel::show(some.target(), settings, client);
  EXPECT_FALSE(button("로컬 교정").enabled);
  EXPECT_EQ(
      status(),
      "이 창에서는 로컬 규칙 엔진을 쓸 수 없습니다. 입력 메뉴의 ‘선택한 글: 한국어 표기 검사’로 이 기기에서 "
      "검사하세요.");
}

}  // namespace
}  // namespace gareum::app
