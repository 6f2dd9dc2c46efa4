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

// Relative on purpose: each test joins it to its own temporary home, and the tests append
// ".unreadable" or ".lock" to the full name, after ".plist".
const std::string kPreferences = "Library/Preferences/" + std::string(GAREUM_BUNDLE_ID) + ".plist";

// Gareum started in a fresh home: its first-run guide closed, a word typed.
void serveOneWord(Session& session) {
  ASSERT_GT(session.pid, 0);
  // A failed ASSERT here leaves only this helper; the calling test goes on with its next
  // statement.
  ASSERT_TRUE(closeFirstRun(session)) << session.screen;
  // Keys of the two-set keyboard: g k s compose 한, r m f compose 글, and the space ends the word.
  type(session, "gksrmf ");
  EXPECT_TRUE(readUntil(session, "한글 ")) << session.screen;
}

// Sends the byte of Ctrl+C and waits for the end, so files read afterwards are in their final
// state. WEXITSTATUS means something only for a process that exited by itself, hence the ASSERT on
// WIFEXITED before it.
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
  // Compared byte for byte: the damaged file has to survive under the new name, while a readable
  // dictionary takes its old place.
  EXPECT_EQ(test::read_file(home / (kPreferences + ".unreadable")), kDamaged);
  std::optional<platform::PropertyValue> now =
      platform::parsePropertyList(test::read_file(home / kPreferences));
  ASSERT_TRUE(now);
  EXPECT_TRUE(now->is<platform::PropertyDictionary>());
}

TEST(GareumFiles, AFifoAtTheLogIsPassedOverAndTheLogStaysOnStandardError) {
  test::TempFolder home("gareum-files");
  const fs::path log = home / "Library/Logs/Gareum.log";
  // Only the parent folder is made, so that the name of the log itself is free for the FIFO.
  fs::create_directories(log.parent_path());
  // Opening a FIFO just for writing blocks until a reader comes, and nothing here reads this one:
  // a session that waited on it would never get to the typed word.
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
  // The link's target is never created. The link stands where the lock file belongs, so saving
  // fails for as long as it is there.
  fs::create_symlink(home / "nowhere", lock);
  Session session = start(home.path().string());
  serveOneWord(session);
  EXPECT_FALSE(fs::exists(home / kPreferences));
  // Removes the link itself, not its target. This has to come before Ctrl+C, since the write at
  // exit is the one expected to succeed.
  fs::remove(lock);
  endWithCtrlC(session);

  const std::string logged = test::read_file(home / "Library/Logs/Gareum.log");
  const std::string line = "preferences not saved: open lock file: Too many levels of symbolic links";
  EXPECT_NE(logged.find(line), std::string::npos) << logged;
  // The first and the last match at one position mean a single occurrence. Two missing matches
  // would be equal as well, so the check before this one is needed.
  EXPECT_EQ(logged.find(line), logged.rfind(line)) << logged;
  std::optional<platform::PropertyValue> saved =
      platform::parsePropertyList(test::read_file(home / kPreferences));
  ASSERT_TRUE(saved) << "written when Gareum ended";
  // Closing the guide set this value while saving was still blocked; finding it here shows that
  // the change was held until the exit.
  EXPECT_EQ(saved->get<platform::PropertyDictionary>()->at("setupDone"), platform::PropertyValue(true));
}

TEST(GareumFiles, AServingLockThatCannotBeTakenKeepsTheCopyFromServing) {
  const struct {
    const char* what;
    // Returns void because ASSERT_EQ, used by the FIFO case, can only stand in a function without
    // a result.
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
    // A new home for each case, so that no planted lock meets the next one.
    test::TempFolder home("gareum-files");
    const fs::path lock = home / "Library/Application Support/Gareum/.serving.lock";
    fs::create_directories(lock.parent_path());
    c.plant(lock);
    test::Result copy = runCopy(home.path().string(), {});
    EXPECT_EQ(copy.status, 1);
    EXPECT_EQ(copy.out, "");
    EXPECT_THAT(copy.err, HasSubstr("serving lock not taken: " + lock.string() + ": open lock file"));
    // The message is matched in three pieces, opening, reason and ending, so the full wording
    // between the brackets is not fixed.
    EXPECT_THAT(copy.err, HasSubstr("Gareum cannot take its serving lock " + lock.string() + " ("));
    EXPECT_THAT(copy.err, HasSubstr(c.reason));
    EXPECT_THAT(copy.err, HasSubstr("); this copy exits without serving input.\n"));
  }
}

// A session of every kind, under a umask that would leave new files readable to others: what it
// writes into the data folder is private, and the log it started with was kept aside.
TEST(GareumFiles, EveryFileASessionWritesIsPrivateAndTheLogStaysBounded) {
  test::TempFolder home("gareum-files");
  const fs::path data = home / "Library/Application Support/Gareum";
  const fs::path log = home / "Library/Logs/Gareum.log";
  // 1,048,576 dots and a newline, 1,048,577 bytes: large enough that the session starts a new log
  // and keeps this one as ".1".
  const std::string logged = std::string(1u << 20, '.') + "\n";
  test::write_file(log, logged, fs::perms(0644));
  // Planted in the Dorudez folder but looked for below in the Gareum one: the session has to carry
  // it over, and its mode has to go from 0644 to 0600.
  test::write_file(home / "Library/Application Support/Dorudez/keep.txt", "dkssud\n", fs::perms(0644));
  // With setupDone stored no guide appears, so this test waits for the prompt itself instead of
  // calling serveOneWord.
  writePreferences(home.path(), {{"setupDone", "<true/>"},
                                 {"syncEnabled", "<true/>"},
                                 {"syncFolder", "<string>" + (home / "Sync").string() + "</string>"}});
  fs::create_directories(home / "Sync");
  // Child processes inherit the umask, so it is set before the first start. Under 022 a file
  // created with 0666 ends up as 0644, which the mode check below would catch.
  const mode_t saved = ::umask(022);
  Session serving = start(home.path().string());
  ASSERT_TRUE(readUntil(serving, "가름>")) << serving.screen;
  type(serving, "gksrmf ");
  EXPECT_TRUE(readUntil(serving, "한글 ")) << serving.screen;
  // Sync runs a few seconds after the start; the limit only bounds a failure.
  for (int waited = 0; waited < 600 && !fs::exists(data / "sync-state.json"); ++waited)
    ::usleep(100'000);
  endWithCtrlC(serving);
  // A setting changed and a word put while no copy serves: the next start records the change.
  test::ChildOptions options;
  options.environment = {"HOME=" + home.path().string()};
  EXPECT_EQ(test::run({kProgram, "--settings", "input"}, "deleteSyllable\n", options).status, 0);
  EXPECT_EQ(test::run({kProgram, "--settings", "dictionary"}, "word: gksrmf\nputWord\n", options).status, 0);
  Session again = start(home.path().string());
  ASSERT_TRUE(readUntil(again, "가름>")) << again.screen;
  endWithCtrlC(again);
  EXPECT_EQ(test::run({kProgram, "--diagnose", "reset"}, {}, options).status, 0);
  ::umask(saved);

  // The mode check below passes on files that do not exist, so their presence is checked first.
  // This also catches a sync that never ran, as the wait above ends silently after 600 × 0.1 s =
  // 60 s.
  for (const char* name : {"keep.txt", "convert.txt", "words.json", "sync-state.json", "diagnostics.json",
                           "diagnostics-history.jsonl", "settings-history.jsonl", "settings-snapshot.json"})
    EXPECT_TRUE(fs::exists(data / name)) << name;
  std::vector<std::string> open;
  // Collects the offending names instead of stopping at the first, so a failure lists them all.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data))
    if (entry.is_regular_file() && test::mode_of(entry.path()) != 0600)
      open.push_back(fs::relative(entry.path(), data).string());
  EXPECT_THAT(open, ::testing::IsEmpty());

  EXPECT_EQ(test::read_file(log.string() + ".1"), logged);
  // The new log must be shorter than the planted one, which shows that it was begun afresh and not
  // appended to.
  EXPECT_LT(fs::file_size(log), logged.size());
  EXPECT_EQ(test::mode_of(log), 0600u);
  EXPECT_EQ(test::mode_of(log.string() + ".1"), 0600u);
}

TEST(GareumFiles, AKeychainFileTheLibraryCannotReadLeavesTheAIPageOpen) {
  test::TempFolder home("gareum-files");
  const fs::path keychain = home / "Library/Keychains/gareum";
  fs::create_directories(keychain);
  // create_directories leaves the mode to the umask, so it is set explicitly.
  fs::permissions(keychain, fs::perms(0700));
  test::write_file(keychain / "generic-passwords.plist", kDamaged, fs::perms(0600));
  test::ChildOptions options;
  options.environment = {"HOME=" + home.path().string()};
  test::Result settings = test::run({kProgram, "--settings", "ai"}, {}, options);
  EXPECT_EQ(settings.status, 0) << settings.err;
  EXPECT_THAT(settings.out, HasSubstr("#aiAPIKey"));
  // Unlike damaged preferences, this file stays under its own name with its bytes unchanged.
  EXPECT_EQ(test::read_file(keychain / "generic-passwords.plist"), kDamaged);
}

}  // namespace
}  // namespace gareum::app
