// The settings window that the serving copy opens on its terminal asks its questions there: a folder
// panel takes a typed path that names a folder, an alert the number of a button, Esc cancels either,
// and each answer acts as it does in the window; a quit while a question is shown ends the program
// cleanly with what was chosen kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "gareum_session.h"
#include "platform/property_list_file.h"

namespace gareum::app {
namespace {

using namespace testing;
namespace fs = std::filesystem;

std::size_t backups(const fs::path& home) {
  std::error_code error;
  std::size_t count = 0;
  for (fs::directory_iterator each(home / "Library/Application Support/Gareum/Dictionary Backups", error);
       !error && each != fs::directory_iterator(); each.increment(error))
    ++count;
  return count;
}

// Shows the page of a sidebar entry, once its text `shown` is drawn.
bool openPage(Session& session, const std::string& entry, const std::string& shown) {
  if (!focusButton(session, entry))
    return false;
  type(session, " ");
  return readUntil(session, shown) && drawn(session);
}

TEST(GareumSettingsQuestions, TheWindowAsksOnTheTerminalAndTheAnswersAct) {
  gareum::test::TempFolder home("gareum-questions");
  skipFirstRun(home.path());
  const fs::path shared = home / "Shared";
  fs::create_directories(shared);
  Session session = start(home.path().string());
  ASSERT_GT(session.pid, 0);
  ASSERT_TRUE(readUntil(session, "가름>")) << session.screen;
  type(session, "\x07");
  ASSERT_TRUE(readUntil(session, "── 입력 메뉴 ──")) << unseen(session);
  ASSERT_TRUE(drawn(session));
  type(session, rowKey(session, "설정…"));
  ASSERT_TRUE(readUntil(session, "── 가름 설정 ──")) << unseen(session);
  ASSERT_TRUE(drawn(session));

  // The sync page's other folder: a path that names no folder is refused, Esc cancels, a folder is
  // stored.
  ASSERT_TRUE(openPage(session, "동기화", "폴더를 아직 고르지 않았습니다.")) << lastScreen(session);
  ASSERT_TRUE(focusOn(session, "폴더 고르기")) << lastScreen(session);
  type(session, "\x1b[C");  // the one item in use: 다른 폴더…
  ASSERT_TRUE(readUntil(session, "이 폴더로 동기화: ")) << unseen(session);
  const std::string missing = (home / "missing").string();
  type(session, missing + "\r");
  ASSERT_TRUE(readUntil(session, "no such folder: " + missing)) << unseen(session);
  type(session, "\x1b");
  ASSERT_TRUE(readUntil(session, "폴더를 아직 고르지 않았습니다.")) << unseen(session);
  ASSERT_TRUE(drawn(session));
  ASSERT_TRUE(focusOn(session, "폴더 고르기")) << lastScreen(session);
  type(session, "\x1b[C");
  ASSERT_TRUE(readUntil(session, "이 폴더로 동기화: ")) << unseen(session);
  type(session, shared.string() + "/\r");
  // The page drawn again with the folder, without the slash typed after it, beside the menu.
  ASSERT_TRUE(readUntil(session, shared.string() + "  ")) << unseen(session);
  ASSERT_TRUE(drawn(session));
  EXPECT_NE(lastScreen(session).find(shared.string() + "  폴더 고르기"), std::string::npos)
      << lastScreen(session);

  // The reset question: Esc takes the last button, 1 the first, which backs up and resets.
  ASSERT_TRUE(openPage(session, "사전", "내 표현과 Tab 완성")) << lastScreen(session);
  ASSERT_TRUE(focusButton(session, "사용 횟수 초기화…")) << lastScreen(session);
  for (const char* answer : {"\x1b", "1"}) {
    type(session, " ");
    ASSERT_TRUE(readUntil(session, "사용 횟수를 초기화할까요?")) << unseen(session);
    ASSERT_TRUE(drawn(session));
    EXPECT_NE(lastScreen(session).find("  1 백업 후 초기화\n  2 취소\n"), std::string::npos)
        << lastScreen(session);
    EXPECT_EQ(backups(home.path()), 0u);
    type(session, answer);
    ASSERT_TRUE(readUntil(session, "[사용 횟수 초기화…]")) << unseen(session);
  }
  EXPECT_EQ(backups(home.path()), 1u);

  // Ctrl+C while the question is shown.
  type(session, " ");
  ASSERT_TRUE(readUntil(session, "사용 횟수를 초기화할까요?")) << unseen(session);
  ASSERT_TRUE(drawn(session));
  type(session, "\x03");
  int status = finish(session);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(backups(home.path()), 1u);
  EXPECT_TRUE(fs::exists(home / "Library/Application Support/Gareum/settings-snapshot.json"));
  std::optional<platform::PropertyValue> preferences = platform::parsePropertyList(
      gareum::test::read_file(home / "Library/Preferences" / (std::string(GAREUM_BUNDLE_ID) + ".plist")));
  ASSERT_TRUE(preferences && preferences->is<platform::PropertyDictionary>());
  EXPECT_EQ(preferences->get<platform::PropertyDictionary>()->at("syncFolder"),
            platform::PropertyValue(shared.string()));
}

}  // namespace
}  // namespace gareum::app
