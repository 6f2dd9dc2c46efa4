// Whole-file writes: planted links at temporary and lock paths, and saves killed at any moment.
#include "io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "adaptive.h"
#include "crash.h"
#include "store.h"
#include "sync.h"
#include "test_support.h"

namespace gareum::io {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempFolder;
using test::word_for;
using test::write_file;

// Names this device's snapshot file. The planted link in the sync row below spells the same text
// out, so the two must change together.
constexpr const char* kDevice = "0123456789abcdef";

// One complete save with fresh preferences: open, remember, flush. Returns an empty text when the
// flush reports written, otherwise the store's error, which starts with "lock: " when the lock
// path is a link.
std::string learn_and_save(const fs::path& home, int n) {
  prefs::WordPreferences preferences;
  store::Store store = store::Store::open(home / "words.json", preferences);
  preferences.remember_global(word_for(n), word_for(n), true);
  store::Saved saved = store.flush(preferences);
  return saved.status == store::Saved::Status::written ? "" : saved.error;
}

// Runs one sync without adaptation data and turns its result into an empty text or the error. The
// time comes from the caller, so a test can move the clock forward without waiting.
std::string run_sync(const fs::path& home, prefs::WordPreferences& preferences, std::uint64_t now) {
  sync::Local local{.preferences = preferences,
                    .device = kDevice,
                    .label = "Mac",
                    .platform = "macOS",
                    .keep = {},
                    .convert = {},
                    .settings = "{}",
                    .adaptation = nullptr,
                    .adaptation_lock = nullptr,
                    .learning_error = {}};
  auto result = sync::run(home / "cloud" / "Gareum" / "sync", home / "sync-state.json", local, now);
  auto* error = std::get_if<std::string>(&result);
  return error ? *error : "";
}

TEST(Io, SavesNeverFollowAPlantedLink) {
  // A kind of save and the paths it is expected to write on the way.
  struct Saver {
    const char* name;
    std::vector<std::string> links;  // where a link is planted, from the home folder
    bool locked;                     // a link at the lock path makes the save fail with "lock: "
    // Runs the save once in the given folder and returns its error, empty on success.
    std::function<std::string(const fs::path& home)> save;
  };
  const Saver savers[] = {
      {"learning file",
       {"words.json.tmp", "words.json.lock"},
       true,
       [](const fs::path& home) { return learn_and_save(home, 1); }},
      {"adaptation",
       {"adaptive.json.tmp"},
       false,
       [](const fs::path& home) {
         adaptive::Adaptation adaptation;
         adaptation.record("app", true, 1);
         // An empty optional from the adaptation's store means success.
         return adaptation.store(home / "adaptive.json").value_or("");
       }},
      {"sync files",
       {"sync-state.json.tmp", "sync-state.json.lock", "cloud/Gareum/sync/0123456789abcdef.json.tmp"},
       true,
       [](const fs::path& home) {
         prefs::WordPreferences preferences;
         preferences.remember_global("gksrmf", "gksrmf", true);
         return run_sync(home, preferences, 1000);
       }},
  };
  for (const Saver& saver : savers) {
    // The two kinds of link catch different mistakes: a link to a file shows writing over its
    // target, a dangling one shows creating a file through the link.
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(saver.name) + (dangling ? ", dangling links" : ", links to a file"));
      TempFolder home;
      fs::create_directory(home / "cloud");
      const fs::path victim = home / "victim";
      // The mode is set explicitly so that a permission change made through a link would show as
      // well.
      write_file(victim, "victim", fs::perms(0644));
      const fs::path target = dangling ? home / "made-through-a-link" : victim;
      for (const std::string& link : saver.links) {
        // The sync folder does not exist before the first sync, so the link's parents have to be
        // made here.
        fs::create_directories((home / link).parent_path());
        fs::create_symlink(target, home / link);
      }

      std::string first = saver.save(home.path());
      if (saver.locked)
        EXPECT_TRUE(first.starts_with("lock: ")) << first;
      else
        EXPECT_EQ(first, "");
      // Only the lock links are taken away. The test leaves those at temporary paths, and the
      // second save has to succeed in spite of them.
      for (const std::string& link : saver.links)
        if (link.ends_with(".lock"))
          fs::remove(home / link);
      EXPECT_EQ(saver.save(home.path()), "");

      EXPECT_EQ(read_file(victim), "victim");
      EXPECT_EQ(test::mode_of(victim), 0644u);
      EXPECT_FALSE(fs::exists(home / "made-through-a-link"));
    }
  }

  // A writer given a fixed temporary path refuses a link there rather than write through it.
  TempFolder folder;
  write_file(folder / "victim", "victim");
  fs::create_symlink(folder / "victim", folder / "file.tmp");
  // With a fixed temporary path there is no other name to turn to, so the call fails and neither
  // the link's target nor the destination is touched.
  auto refused = replace_through(folder / "file", folder / "file.tmp", "new");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->describe(), "create temporary file: File exists");
  EXPECT_EQ(read_file(folder / "victim"), "victim");
  EXPECT_FALSE(fs::exists(folder / "file"));
}

// Every file left by a save that was killed is the old or the new one whole.
TEST(Io, SavesKilledAtAnyMomentLoseNoAcknowledgedWord) {
  TempFolder home;
  fs::create_directory(home / "cloud");
  const fs::path words = home / "words.json";
  const fs::path snapshot = home / "cloud" / "Gareum" / "sync" / (std::string(kDevice) + ".json");
  const fs::path state = home / "sync-state.json";

  // Saves 200 consecutive words. A number is acknowledged after both the flush and the sync have
  // reported success, and that is what lets the check demand the word in both files. The exit
  // codes tell a failed flush (1) from a failed sync (2), and _exit leaves without running
  // destructors.
  auto save = [&](int first, const test::Acknowledge& acknowledge) {
    prefs::WordPreferences preferences;
    store::Store store = store::Store::open(words, preferences);
    for (int n = first; n < first + 200; ++n) {
      preferences.remember_global(word_for(n), word_for(n), true);
      if (store.flush(preferences).status != store::Saved::Status::written)
        ::_exit(1);
      if (!run_sync(home.path(), preferences, sync::now()).empty())
        ::_exit(2);
      acknowledge(n);
    }
  };
  auto check = [&](const std::vector<int>& acknowledged) {
    // A run killed before its first acknowledgement promises nothing, and its files may not exist
    // yet.
    if (acknowledged.empty())
      return;
    std::set<std::string> learned;
    auto read = store::read(words);
    ASSERT_TRUE((std::holds_alternative<std::vector<prefs::LearnedWord>>(read)));
    for (const prefs::LearnedWord& word : std::get<std::vector<prefs::LearnedWord>>(read))
      learned.insert(word.raw);
    std::set<std::string> published;
    auto own = sync::read_snapshot(snapshot);
    ASSERT_TRUE(own);
    for (const sync::SyncWord& word : own->words)
      published.insert(word.raw);
    ASSERT_TRUE(sync::parse_state(read_file(state)));
    // The check goes one way: a word that was saved but not yet acknowledged at the kill may be
    // present too.
    for (int n : acknowledged) {
      ASSERT_TRUE(learned.contains(word_for(n))) << n;
      ASSERT_TRUE(published.contains(word_for(n))) << n;
    }
  };
  test::kill_while_saving(60, std::chrono::milliseconds(40), save, check);

  // The next run, a while later, takes away what the killed saves left behind.
  ASSERT_EQ(learn_and_save(home.path(), 5000), "");
  prefs::WordPreferences preferences;
  store::Store::open(words, preferences);
  // Twice the stale limit ahead, the temporaries of the killed saves count as abandoned. A sync at
  // the present time could take fresh ones for another writer's and keep them.
  ASSERT_EQ(run_sync(home.path(), preferences, sync::now() + 2 * kStaleSeconds), "");
  // Both folders are searched, since the learning file and sync state lie in one and the snapshot
  // in the other.
  for (const fs::path& folder : {home.path(), snapshot.parent_path()})
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
}

}  // namespace
}  // namespace gareum::io
