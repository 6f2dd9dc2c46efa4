// The program Gareum with damaged or planted files in its home folder: it serves all the same, keeps
// what it cannot read, and refuses to serve only when it cannot tell whether another copy does.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "gareum_session.h"
#include "platform/property_list_file.h"
#include "test_support.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace testing;

// {"é\0": true} as a Python script writes it: a key that holds U+0000.
const std::string kDamaged = std::string("bplist00\xd1\x01\x02\x62\x00\xe9\x00\x00\x09\x08\x0b\x10", 20) +
                             std::string(6, '\0') + std::string("\x01\x01\0\0\0\0\0\0\0\x03", 10) +
                             std::string(15, '\0') + "\x11";

const std::string kPreferences = "Library/Preferences/" + std::string(GAREUM_BUNDLE_ID) + ".plist";

// Gareum started in a fresh home: its first-run guide closed, a word typed.
void serveOneWord(Session& session) {
  ASSERT_GT(session.pid, 0);
  ASSERT_TRUE(closeFirstRun(session)) << session.screen;
  type(session, "gksrmf ");
  EXPECT_TRUE(readUntil(session, "한글 ")) << session.screen;
}

void endWithCtrlC(Session& session) {
  type(session, "\x03");
  int status = finish(session);
  ASSERT_TRUE(WIFEXITED(status)) << status << session.screen;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(GareumFiles, APreferencesFileTheLibraryCannotReadIsKeptAsideAndGareumServes) {
  test::TempFolder home("gareum-files");
  test::write_file(home / kPreferences, kDamaged);
  Session session = start(home.path().string());
  serveOneWord(session);
  endWithCtrlC(session);
  EXPECT_EQ(test::read_file(home / (kPreferences + ".unreadable")), kDamaged);
  std::optional<platform::PropertyValue> now =
      platform::parsePropertyList(test::read_file(home / kPreferences));
  ASSERT_TRUE(now);
  EXPECT_TRUE(now->is<platform::PropertyDictionary>());
}

TEST(GareumFiles, AFifoAtTheLogIsPassedOverAndTheLogStaysOnStandardError) {
  test::TempFolder home("gareum-files");
  const fs::path log = home / "Library/Logs/Gareum.log";
  fs::create_directories(log.parent_path());
  ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
  Session session = start(home.path().string());
  serveOneWord(session);
  EXPECT_THAT(session.screen, HasSubstr("log file not used: " + log.string()));
  endWithCtrlC(session);
  EXPECT_TRUE(fs::is_fifo(log));
}

TEST(GareumFiles, APreferencesWriteThatFailsIsLoggedOnceAndWrittenAtExit) {
  test::TempFolder home("gareum-files");
  const fs::path lock = home / (kPreferences + ".lock");
  fs::create_directories(lock.parent_path());
  fs::create_symlink(home / "nowhere", lock);
  Session session = start(home.path().string());
  serveOneWord(session);
  EXPECT_FALSE(fs::exists(home / kPreferences));
  fs::remove(lock);
  endWithCtrlC(session);

  const std::string logged = test::read_file(home / "Library/Logs/Gareum.log");
  const std::string line = "preferences not saved: open lock file: Too many levels of symbolic links";
  EXPECT_NE(logged.find(line), std::string::npos) << logged;
  EXPECT_EQ(logged.find(line), logged.rfind(line)) << logged;
  std::optional<platform::PropertyValue> saved =
      platform::parsePropertyList(test::read_file(home / kPreferences));
  ASSERT_TRUE(saved) << "written when Gareum ended";
  EXPECT_EQ(saved->get<platform::PropertyDictionary>()->at("setupDone"), platform::PropertyValue(true));
}

TEST(GareumFiles, AServingLockThatCannotBeTakenKeepsTheCopyFromServing) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> plant;
    const char* reason;
  } cases[] = {
      {"a dangling link", [](const fs::path& at) { fs::create_symlink(at.parent_path() / "nowhere", at); },
       "Too many levels of symbolic links"},
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, "not a regular file"},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder home("gareum-files");
    const fs::path lock = home / "Library/Application Support/Gareum/.serving.lock";
    fs::create_directories(lock.parent_path());
    c.plant(lock);
    test::Result copy = runCopy(home.path().string(), {});
    EXPECT_EQ(copy.status, 1);
    EXPECT_EQ(copy.out, "");
    EXPECT_THAT(copy.err, HasSubstr("serving lock not taken: " + lock.string() + ": open lock file"));
    EXPECT_THAT(copy.err, HasSubstr("Gareum cannot take its serving lock " + lock.string() + " ("));
    EXPECT_THAT(copy.err, HasSubstr(c.reason));
    EXPECT_THAT(copy.err, HasSubstr("); this copy exits without serving input.\n"));
  }
}

TEST(GareumFiles, AKeychainFileTheLibraryCannotReadLeavesTheAIPageOpen) {
  test::TempFolder home("gareum-files");
  const fs::path keychain = home / "Library/Keychains/gareum";
  fs::create_directories(keychain);
  fs::permissions(keychain, fs::perms(0700));
  test::write_file(keychain / "generic-passwords.plist", kDamaged, fs::perms(0600));
  test::ChildOptions options;
  options.environment = {"HOME=" + home.path().string()};
  test::Result settings = test::run({kProgram, "--settings", "ai"}, {}, options);
  EXPECT_EQ(settings.status, 0) << settings.err;
  EXPECT_THAT(settings.out, HasSubstr("#aiAPIKey"));
  EXPECT_EQ(test::read_file(keychain / "generic-passwords.plist"), kDamaged);
}

}  // namespace
}  // namespace gareum::app
