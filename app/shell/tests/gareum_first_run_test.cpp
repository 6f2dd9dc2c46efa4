// The first-run guide on a fresh home, through the program itself: its three steps on the terminal,
// Return pressing each step's default button, typing once it closed; and a guide nobody finished is
// shown again on the next start, while a finished one never comes back.
#include <gtest/gtest.h>

#include <string>

#include "gareum_session.h"

namespace gareum::app {
namespace {

using namespace testing;

void quit(Session& session) {
  type(session, "\x03");
  int status = finish(session);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(GareumFirstRun, TheGuideShowsItsStepsAnswersReturnAndTypingBeginsAfterIt) {
  gareum::test::TempFolder home("gareum-first-run");
  Session session = start(home.path().string());
  ASSERT_GT(session.pid, 0);
  ASSERT_TRUE(readUntil(session, "가름 시작하기 1/3 — 입력 방식과 전환 키를 고르세요")) << session.screen;
  ASSERT_TRUE(readUntil(session, "[다음]")) << unseen(session);
  type(session, "\r");
  ASSERT_TRUE(readUntil(session, "가름 시작하기 2/3 — 자판과 후보창을 고르세요")) << unseen(session);
  ASSERT_TRUE(readUntil(session, "[이전]")) << unseen(session);
  type(session, "\r");
  ASSERT_TRUE(readUntil(session, "가름 시작하기 3/3 — 확인할 것")) << unseen(session);
  ASSERT_TRUE(readUntil(session, "[시작하기]")) << unseen(session);
  type(session, "\r");
  // The line comes back and takes the keys.
  ASSERT_TRUE(readUntil(session, "\x1b[?1049l")) << unseen(session);
  type(session, "dkssud ");
  EXPECT_TRUE(readUntil(session, "가름> 안녕 ")) << unseen(session);
  quit(session);

  Session again = start(home.path().string());
  ASSERT_TRUE(readUntil(again, "가름>")) << again.screen;
  type(again, "gksrmf ");
  EXPECT_TRUE(readUntil(again, "가름> 한글 ")) << again.screen;
  EXPECT_EQ(again.screen.find("가름 시작하기"), std::string::npos) << again.screen;
  quit(again);
}

TEST(GareumFirstRun, AGuideNotClosedIsShownAgainOnTheNextStart) {
  gareum::test::TempFolder home("gareum-first-run");
  Session session = start(home.path().string());
  ASSERT_TRUE(readUntil(session, "가름 시작하기 1/3")) << session.screen;
  quit(session);

  Session again = start(home.path().string());
  ASSERT_TRUE(readUntil(again, "가름 시작하기 1/3")) << again.screen;
  // Esc closes it: it was seen, and typing begins.
  type(again, "\x1b");
  ASSERT_TRUE(readUntil(again, "\x1b[?1049l")) << unseen(again);
  type(again, "gksrmf ");
  EXPECT_TRUE(readUntil(again, "가름> 한글 ")) << unseen(again);
  quit(again);

  Session last = start(home.path().string());
  ASSERT_TRUE(readUntil(last, "가름>")) << last.screen;
  type(last, "rksk ");
  EXPECT_TRUE(readUntil(last, "가름> 가나 ")) << last.screen;
  EXPECT_EQ(last.screen.find("가름 시작하기"), std::string::npos) << last.screen;
  quit(last);
}

}  // namespace
}  // namespace gareum::app
