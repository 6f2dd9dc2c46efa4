// The program Gareum serving on a terminal while another copy changes its settings with --settings: each
// change shows in the next word typed, without a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gareum_session.h"

namespace gareum::app::gareum_outside_settings_test {
namespace {

using namespace testing;

// Clicks `lines` in the settings window of another copy, on page `tab`.
void changeElsewhere(const gareum::test::TempFolder& home, const std::string& tab, const std::string& lines) {
  gareum::test::ChildOptions options;
  options.environment = {"HOME=" + home.path().string()};
  gareum::test::Result result = gareum::test::run({kProgram, "--settings", tab}, lines, options);
  ASSERT_EQ(result.status, 0) << result.err;
}

// Waits until the serving copy's history notes each of `keys` as changed by another process: it notes a
// change just before it applies it, on the queue that takes the keys. The limit only bounds a failure.
bool noted(const gareum::test::TempFolder& home, const std::vector<std::string>& keys) {
  const std::filesystem::path history = home / "Library/Application Support/Gareum/settings-history.jsonl";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const std::string text = std::filesystem::exists(history) ? gareum::test::read_file(history) : "";
    bool all = true;
    for (const std::string& key : keys)
      all = all && text.find("\"key\":\"" + key + "\",\"source\":\"다른 프로세스") != std::string::npos;
    if (all)
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(GareumOutsideSettings, EachChangeOfAnotherCopyShowsInTheNextWord) {
  gareum::test::TempFolder home("gareum-outside-settings");
  skipFirstRun(home.path());
  Session session = start(home.path().string());
  ASSERT_GT(session.pid, 0);
  ASSERT_TRUE(readUntil(session, "가름>")) << session.screen;
  type(session, "dkssud ");
  ASSERT_TRUE(readUntil(session, "가름> 안녕 ")) << unseen(session);

  // The 3-set 390 keyboard: k and f are ㄱ and ㅏ.
  changeElsewhere(home, "input", "세벌식 390\n");
  ASSERT_TRUE(noted(home, {"keyboard"}));
  type(session, "kf ");
  ASSERT_TRUE(readUntil(session, "가름> 안녕 가 ")) << unseen(session);

  // Manual switching: the switch key (Ctrl+Space) turns to English for every word until it is pressed
  // again, where the automatic style would switch the first word only.
  changeElsewhere(home, "switchKeys", "수동 한/영 전환\n");
  ASSERT_TRUE(noted(home, {"switchKind", "autoLock"}));
  type(session, std::string(1, '\0') + "hello world " + std::string(1, '\0'));
  ASSERT_TRUE(readUntil(session, "가름> 안녕 가 hello world ")) << unseen(session);

  // Backspace by syllable takes the whole 가 away; by letter it would leave its ㄱ.
  changeElsewhere(home, "input", "deleteSyllable\n");
  ASSERT_TRUE(noted(home, {"deleteSyllable"}));
  type(session,
       "kf\x7f"
       "kf ");
  EXPECT_TRUE(readUntil(session, "가름> 안녕 가 hello world 가 ")) << unseen(session);

  type(session, "\x03");
  int status = finish(session);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace gareum::app::gareum_outside_settings_test
