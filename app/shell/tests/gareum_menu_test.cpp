// The input menu on the terminal, through the program itself: Ctrl+G opens it over the line, a row's
// key runs its action on the text selected with Shift+←, and the review panel the action opens runs in
// front of the line until Esc brings the line back: the AI writing panel over a provider played on the
// loopback address, and the selection's proofreading with the local rules alone.
#include <gtest/gtest.h>

#include <string>

#include "../../../core/tools/ai/tests/ai_fake_http.h"
#include "gareum_session.h"

namespace gareum::app {
namespace {

using namespace testing;

// Selects the last `count` characters of the line, as Shift+← does.
void selectBack(Session& session, int count) {
  std::string keys;
  for (int step = 0; step < count; ++step)
    keys += "\x1b[1;2D";
  type(session, keys);
}

class GareumMenu : public ::testing::Test {
 protected:
  GareumMenu() {
    for (const char* folder : {"bin", "tmp"})
      std::filesystem::create_directories(home.path() / folder);
  }

  // The program with no agent on its PATH and its temporary files inside the home.
  Session serve() {
    Session session =
        start(home.path().string(), {},
              {"PATH=" + (home.path() / "bin").string(), "TMPDIR=" + (home.path() / "tmp").string()});
    EXPECT_GT(session.pid, 0);
    EXPECT_TRUE(readUntil(session, "가름>")) << session.screen;
    return session;
  }

  void quit(Session& session) {
    type(session, "\x03");
    int status = finish(session);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  gareum::test::TempFolder home{"gareum-menu"};
};

TEST_F(GareumMenu, TheMenuKeyOpensTheAIWritingPanelWhoseResultGoesIntoTheLine) {
  gareum_ai::testing::FakeHttpServer server([](const gareum_ai::testing::HttpRequest&) {
    return gareum_ai::testing::chat_answer("내일 보낼게요.");
  });
  ASSERT_TRUE(server.listening());
  writePreferences(home.path(),
                   {{"setupDone", "<true/>"},
                    {"aiEnabled", "<true/>"},
                    {"aiProvider", "<string>openai_compatible</string>"},
                    {"aiBaseURL", "<string>" + server.base() + "</string>"},
                    {"aiModel", "<string>m</string>"},
                    {"aiProbeLocal", "<false/>"},
                    {"aiConsentedProviders", "<array><string>openai_compatible</string></array>"}});
  Session session = serve();
  type(session, "내일 보낼께요.");
  ASSERT_TRUE(readUntil(session, "가름> 내일 보낼께요.")) << session.screen;
  selectBack(session, 8);

  type(session, "\x07");
  ASSERT_TRUE(readUntil(session, "── 입력 메뉴 ──")) << unseen(session);
  ASSERT_TRUE(drawn(session));
  const std::string key = rowKey(session, "AI로 다듬기 (선택한 글)…");
  ASSERT_FALSE(key.empty()) << lastScreen(session);
  type(session, key);
  ASSERT_TRUE(readUntil(session, "── 다듬기 · 선택한 글 ──")) << unseen(session);
  ASSERT_TRUE(readUntil(session, "사용 가능")) << unseen(session);
  ASSERT_TRUE(drawn(session));

  // Return presses the default button: the selection goes to the provider consented to.
  type(session, "\r");
  ASSERT_TRUE(readUntil(session, "완료 · openai_compatible")) << unseen(session);
  ASSERT_TRUE(drawn(session));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_NE(server.requests()[0].body.find("내일 보낼께요."), std::string::npos);
  EXPECT_NE(lastScreen(session).find("‘보낼께요.’ → ‘보낼게요.’"), std::string::npos) << lastScreen(session);

  ASSERT_TRUE(focusButton(session, "문서에 적용")) << lastScreen(session);
  type(session, " ");
  ASSERT_TRUE(readUntil(session, "문서에 적용됨")) << unseen(session);
  type(session, "\x1b");
  EXPECT_TRUE(readUntil(session, "가름> 내일 보낼게요.")) << unseen(session);
  quit(session);
}

TEST_F(GareumMenu, TheSelectionsProofreadingRunsTheLocalRulesOnlyAndFixesTheLine) {
  skipFirstRun(home.path());
  Session session = serve();
  type(session, "할수있다");
  ASSERT_TRUE(readUntil(session, "가름> 할수있다")) << session.screen;
  selectBack(session, 4);

  type(session, "\x07");
  ASSERT_TRUE(readUntil(session, "── 입력 메뉴 ──")) << unseen(session);
  ASSERT_TRUE(drawn(session));
  // A row that cannot run now is marked, and its key does nothing.
  const std::string menu = lastScreen(session);
  const std::size_t undo = menu.find("되돌리기");
  ASSERT_NE(undo, std::string::npos) << menu;
  EXPECT_NE(menu.substr(undo, menu.find('\n', undo) - undo).find("(지금은 쓸 수 없음)"), std::string::npos)
      << menu;
  EXPECT_EQ(menu.find("AI로 다듬기"), std::string::npos) << menu;
  type(session, rowKey(session, "한글 도구…"));
  ASSERT_TRUE(readUntil(session, "── 한글 도구 ──")) << unseen(session);
  ASSERT_TRUE(drawn(session));
  type(session, rowKey(session, "선택한 글: 맞춤법·띄어쓰기 비교…"));

  ASSERT_TRUE(readUntil(session, "── 선택한 글 교정 · 이 기기에서 처리 ──")) << unseen(session);
  ASSERT_TRUE(drawn(session));
  const std::string panel = lastScreen(session);
  EXPECT_NE(panel.find("‹기본 교정(로컬) — 띄어쓰기·맞춤법 규칙, 전송 없음›"), std::string::npos) << panel;
  EXPECT_NE(panel.find("[로컬 교정]"), std::string::npos) << panel;
  EXPECT_NE(panel.find("기기 내 처리 · 가름의 띄어쓰기·맞춤법 규칙과 사전"), std::string::npos) << panel;
  type(session, "\r");
  ASSERT_TRUE(readUntil(session, "기본 교정(로컬) 완료 · 전송 없음")) << unseen(session);
  ASSERT_TRUE(drawn(session));
  ASSERT_TRUE(focusButton(session, "문서에 적용")) << lastScreen(session);
  type(session, " ");
  ASSERT_TRUE(readUntil(session, "문서에 적용됨")) << unseen(session);
  type(session, "\x1b");
  EXPECT_TRUE(readUntil(session, "가름> 할 수 있다")) << unseen(session);
  // Nothing was left for a tool: no work folder in the temporary folder.
  EXPECT_TRUE(std::filesystem::is_empty(home.path() / "tmp"));
  quit(session);
}

}  // namespace
}  // namespace gareum::app
