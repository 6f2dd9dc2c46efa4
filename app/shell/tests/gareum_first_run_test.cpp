// The first-run guide on a fresh home, through the program itself: its three steps on the terminal,
// Return pressing each step's default button, typing once it closed; and a guide closed in any way,
// quitting the program included, never comes back.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "gareum_session.h"
#include "platform/property_list_file.h"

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

// However the program ends while the guide is shown, the guide was seen: it is stored as closed and
// never shown again.
TEST(GareumFirstRun, QuittingWhileTheGuideIsShownClosesIt) {
  struct Quit {
    const char* what;
    std::function<void(Session&)> quit;
  };
  const Quit quits[] = {
      {"Esc, then Ctrl+C",
       [](Session& session) {
         type(session, "\x1b");
         ASSERT_TRUE(readUntil(session, "\x1b[?1049l")) << unseen(session);
         type(session, "\x03");
       }},
      {"Ctrl+C", [](Session& session) { type(session, "\x03"); }},
      {"SIGTERM", [](Session& session) { ASSERT_EQ(kill(session.pid, SIGTERM), 0); }},
      {"SIGHUP", [](Session& session) { ASSERT_EQ(kill(session.pid, SIGHUP), 0); }},
  };
  for (const Quit& each : quits) {
    gareum::test::TempFolder home("gareum-first-run");
    Session session = start(home.path().string());
    ASSERT_TRUE(readUntil(session, "가름 시작하기 1/3")) << each.what << session.screen;
    each.quit(session);
    int status = finish(session);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << each.what << " status " << status;
    std::optional<platform::PropertyValue> stored = platform::parsePropertyList(
        gareum::test::read_file(home / "Library/Preferences" / (std::string(GAREUM_BUNDLE_ID) + ".plist")));
    const auto* domain = stored ? stored->get<platform::PropertyDictionary>() : nullptr;
    ASSERT_NE(domain, nullptr) << each.what;
    auto done = domain->find("setupDone");
    ASSERT_NE(done, domain->end()) << each.what;
    EXPECT_EQ(done->second, platform::PropertyValue(true)) << each.what;

    Session again = start(home.path().string());
    ASSERT_TRUE(readUntil(again, "가름>")) << each.what << again.screen;
    type(again, "rksk ");
    EXPECT_TRUE(readUntil(again, "가름> 가나 ")) << each.what << again.screen;
    EXPECT_EQ(again.screen.find("가름 시작하기"), std::string::npos) << each.what << again.screen;
    quit(again);
  }
}

}  // namespace
}  // namespace gareum::app
