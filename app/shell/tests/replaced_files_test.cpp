// Files the application replaces: the temporary files that crashed writers left beside them go at
// the first write, while one another process is writing right now stays.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "clients/dictionary_storage.h"
#include "input/diagnostics.h"
#include "platform/defaults.h"
#include "platform/process_info_fake.h"
#include "test_support.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;

// Runs three writers in a temporary home: the preferences, the diagnostics and a dictionary
// backup. For each kind the loop plants temporaries dated an hour back and one dated now, calls
// the writer once, then checks that the old ones are gone and the recent one is still there. The
// table holds folder, names and writing lambda, so a further kind of file needs one more row and
// no new checks.
TEST(ReplacedFiles, TheFirstWriteRemovesStaleTemporariesAndSparesAFreshOne) {
  test::TempFolder home("gareum-replaced");
  platform::FakeProcessInfo process;
  // The home has to be replaced before the first writer runs, since the preferences row names no
  // folder of its own when it writes.
  process.home_ = home.path().string();
  const fs::path data = home / "Library/Application Support/Gareum";
  const fs::path preferences = home / "Library/Preferences";
  const std::string domain = std::string(GAREUM_BUNDLE_ID) + ".plist";
  const std::string oldBackup = "dictionary-2024-03-05T14-07-09Z-0A1B2C3D.json";

  const struct {
    const char* what;
    fs::path folder;
    std::vector<std::string> stale;
    std::string fresh;
    std::function<void()> write;
  } kinds[] = {
      {"preferences",
       preferences,
       {domain + ".0123456789ab.tmp", domain + ".tmp"},
       domain + ".ba9876543210.tmp",
       [] { platform::standardDefaults(GAREUM_BUNDLE_ID)->set("setupDone", true); }},
      {"diagnostics",
       data,
       {"diagnostics.json.00000000aaaa.tmp", "diagnostics.json.tmp"},
       "diagnostics.json.ffffffffffff.tmp",
       [&] {
         Diagnostics diagnostics;
         diagnostics.key("com.example.editor");
         // The result of save converts to true on failure, hence the inverted check.
         ASSERT_FALSE(diagnostics.save(data / "diagnostics.json"));
       }},
      // A backup is written once, under a new name: those of earlier backups go.
      {"dictionary backup",
       data / "Dictionary Backups",
       {oldBackup + ".123456abcdef.tmp"},
       oldBackup + ".fedcba654321.tmp",
       [&] {
         DictionaryStorage storage(data);
         storage.record("keep:hello", platform::Date{1.7e9});
         ASSERT_TRUE(std::holds_alternative<fs::path>(storage.backup()));
       }},
  };
  const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    for (const std::string& name : kind.stale) {
      test::write_file(kind.folder / name, "left by a crash");
      // Writing the file dated it now, so the age is set afterwards; the other order would lose
      // it.
      fs::last_write_time(kind.folder / name, anHourAgo);
    }
    test::write_file(kind.folder / kind.fresh, "being written");
    kind.write();
    for (const std::string& name : kind.stale)
      EXPECT_FALSE(fs::exists(kind.folder / name)) << name;
    EXPECT_TRUE(fs::exists(kind.folder / kind.fresh));
  }
}

}  // namespace
}  // namespace gareum::app
