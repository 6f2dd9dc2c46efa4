// The engine's files: reading at construction, saving only what changed, failures, and reloading.
#include <gtest/gtest.h>

#include <algorithm>

#include "adaptive.h"
#include "engine_driver.h"
#include "store.h"

namespace gareum::engine::engine_store_test {
namespace {

using test::EngineHome;
using test::press;
using test::read_file;
using test::type;
using test::write_file;

// Builds a valid learning file in the engine's own format. There are three different words to draw
// on, so a count above 3 would repeat them; the tests that count words stay within that.
std::string learning_file(std::size_t words) {
  std::vector<prefs::LearnedWord> entries;
  const char* raws[] = {"gksrmf", "dkssud", "rkskek"};
  for (std::size_t i = 0; i < words; ++i)
    entries.push_back(
        prefs::LearnedWord{raws[i % 3], raws[i % 3], false, static_cast<std::int64_t>(i + 1), "", 0.0, 1.0});
  return store::serialize(entries);
}

// Types the keys, flips the reading with the switch key and commits with a space. The result of
// the space reports whether the choice was learned, so the order matters. A failed ASSERT_TRUE
// leaves only this helper, and the calling test runs on.
void choose_other_reading(Engine& engine, std::string_view keys) {
  type(engine, keys);
  press(engine, '^');
  ASSERT_TRUE(press(engine, ' ').learned);
}

TEST(EngineStore, MissingFilesGiveAnEmptyEngineAndNothingToSave) {
  EngineHome home;
  auto engine = home.open();
  EXPECT_EQ(engine->store_error(), "");
  EXPECT_EQ(engine->adaptive_error(), "");
  EXPECT_EQ(engine->learned_count(), 0u);
  EXPECT_EQ(engine->adaptive_app_count(), 0u);
  EXPECT_EQ(engine->save(), "");
  EXPECT_EQ(engine->save(), "");
  // Neither opening nor saving leaves a file behind, a lock included, while there is nothing to
  // store.
  EXPECT_EQ(home.files(), std::vector<std::string>{});
}

TEST(EngineStore, LearningFilesUpTo512KBAreRead) {
  // 512 × 1024 = 524288 bytes is the largest file read; one byte more is refused.
  for (std::size_t size : {std::size_t{524288}, std::size_t{524289}}) {
    SCOPED_TRACE(size);
    EngineHome home;
    std::string text = learning_file(1);
    // Trailing spaces are harmless in JSON, so both files hold the same word and size alone
    // decides.
    text.resize(size, ' ');
    write_file(home.store_path(), text);
    auto engine = home.open();
    bool fits = size <= store::kMaxFileBytes;
    EXPECT_EQ(engine->store_error(), fits ? "" : "file larger than 512 KB");
    EXPECT_EQ(engine->learned_count(), fits ? 1u : 0u);
    EXPECT_EQ(engine->save(), "");
    // The file stays as it was in both cases: a file refused for its size must not be replaced by
    // the empty engine's words.
    EXPECT_EQ(read_file(home.store_path()), text);
  }
}

TEST(EngineStore, TurningLearningOffDoesNotReplaceAnUnreadableFile) {
  EngineHome home;
  const std::string damaged = "{\"Format\":2,\"Entries\":[{\"Raw\":";
  write_file(home.store_path(), damaged);
  auto engine = home.open();
  // Kept to show later that a save with nothing to write does not clear the error.
  const std::string error = engine->store_error();
  EXPECT_TRUE(error.starts_with("parse: ")) << error;

  // What the shell does at every start.
  engine->set_learning_enabled(false);
  EXPECT_EQ(engine->save(), "");
  EXPECT_EQ(read_file(home.store_path()), damaged);
  // No copy of the damaged file yet: it is set aside only when a save is about to replace it.
  EXPECT_EQ(home.files(), std::vector<std::string>{"words.json"});
  EXPECT_EQ(engine->store_error(), error);

  // A word learned later is saved, and the unreadable bytes are kept beside it.
  engine->set_learning_enabled(true);
  // The first real change since opening, so the next save has to write.
  choose_other_reading(*engine, "gksrmf");
  EXPECT_EQ(engine->save(), "");
  EXPECT_EQ(engine->store_error(), "");
  EXPECT_EQ(read_file(home.folder() / "words.json.unreadable"), damaged);
  EXPECT_EQ(home.open()->learned_count(), 1u);
}

TEST(EngineStore, ASaveWithoutChangesWritesNothing) {
  EngineHome home;
  auto engine = home.open();
  choose_other_reading(*engine, "gksrmf");
  EXPECT_EQ(engine->save(), "");
  ASSERT_TRUE(std::filesystem::exists(home.store_path()));
  // The markers stand in for both files; a second save that wrote anything would overwrite them.
  write_file(home.store_path(), "marker");
  write_file(home.adaptive_path(), "marker");
  EXPECT_EQ(engine->save(), "");
  EXPECT_EQ(read_file(home.store_path()), "marker");
  EXPECT_EQ(read_file(home.adaptive_path()), "marker");
}

// The application and a settings window started from the command line, each with its own engine.
TEST(EngineStore, TwoEnginesOverOneHomeKeepEachOthersWords) {
  EngineHome home;
  auto application = home.open();
  // Opened before the other engine has saved, so it starts without any words and can learn of them
  // only through the file.
  auto window = home.open();
  auto raws = [](const Engine& engine) {
    std::vector<std::string> out;
    for (const LearnedItem& item : engine.learned_words())
      out.push_back(item.raw);
    // The engine lists words in an order of its own; sorting lets the tests compare which words
    // there are.
    std::sort(out.begin(), out.end());
    return out;
  };

  choose_other_reading(*application, "gksrmf");
  EXPECT_EQ(application->save(), "");
  choose_other_reading(*window, "dkssud");
  // The save has to join the words already in the file with its own. Writing only what this engine
  // has in memory would lose "gksrmf".
  EXPECT_EQ(window->save(), "");
  choose_other_reading(*application, "rkskek");
  EXPECT_EQ(application->save(), "");

  const std::vector<std::string> all = {"dkssud", "gksrmf", "rkskek"};
  EXPECT_EQ(raws(*home.open()), all);
  EXPECT_EQ(raws(*application), all);
  // An engine takes in the other's words when it saves. This one last saved before "rkskek" was
  // stored, so it does not have that word.
  EXPECT_EQ(raws(*window), (std::vector<std::string>{"dkssud", "gksrmf"}));
}

TEST(EngineStore, AFailedSaveIsReportedUntilASaveSucceeds) {
  EngineHome home;
  auto engine = home.open();
  choose_other_reading(*engine, "gksrmf");
  // The learning file's folder becomes a plain file: neither the lock nor the file can be made.
  std::filesystem::remove_all(home.folder());
  write_file(home.folder(), "");

  std::string failure = engine->save();
  // Which message comes depends on the step that meets the obstacle first.
  EXPECT_TRUE(failure.starts_with("lock: ") || failure.starts_with("write: ")) << failure;
  EXPECT_EQ(engine->store_error(), failure);
  // A failed save leaves the change pending, so the next call tries again and reports the same
  // failure instead of an empty success.
  EXPECT_EQ(engine->save(), failure);

  // Only the obstacle goes; the save must make the folder again by itself.
  std::filesystem::remove(home.folder());
  EXPECT_EQ(engine->save(), "");
  EXPECT_EQ(engine->store_error(), "");
  EXPECT_EQ(home.open()->learned_count(), 1u);
}

TEST(EngineStore, AnAdaptationThatCannotBeWrittenFailsAloneAndIsRetried) {
  EngineHome home;
  auto engine = home.open();
  // Adaptation is kept for each application, so one must be active before the choice is made.
  engine->set_active_app("com.example.chat");
  choose_other_reading(*engine, "gksrmf");
  ASSERT_EQ(engine->adaptive_app_count(), 1u);
  // A folder with something in it sits where the file belongs, so it cannot be replaced as an
  // empty one might be.
  std::filesystem::create_directories(home.adaptive_path() / "in-the-way");

  std::string failure = engine->save();
  ASSERT_TRUE(failure.starts_with("adaptive: ")) << failure;
  // The returned text names the part that failed, while adaptive_error() holds the same message
  // without the prefix.
  EXPECT_EQ(engine->adaptive_error(), failure.substr(std::string_view("adaptive: ").size()));
  EXPECT_EQ(engine->store_error(), "");
  // The words were written although the adaptation was not.
  EXPECT_EQ(home.open()->learned_count(), 1u);

  std::filesystem::remove_all(home.adaptive_path());
  // No new choice is made here: the adaptation from the failed save is still pending.
  EXPECT_EQ(engine->save(), "");
  EXPECT_EQ(engine->adaptive_error(), "");
  EXPECT_EQ(home.open()->adaptive_app_count(), 1u);
}

TEST(EngineStore, AnUnreadableAdaptationIsReportedAndLeftAlone) {
  EngineHome home;
  write_file(home.adaptive_path(), "not an adaptation");
  auto engine = home.open();
  EXPECT_FALSE(engine->adaptive_error().empty());
  EXPECT_EQ(engine->adaptive_app_count(), 0u);
  // Nothing was learned, so there is no reason to write, and the unreadable file keeps its bytes.
  EXPECT_EQ(engine->save(), "");
  EXPECT_EQ(read_file(home.adaptive_path()), "not an adaptation");
}

TEST(EngineStore, ALockThatCannotBeTakenIsReported) {
  EngineHome home;
  write_file(home.folder() / "blocker", "");
  // A plain file stands where the store's folder should be, so the lock cannot be made. The engine
  // is still created: it starts empty and carries the error.
  auto engine = Engine::new_(home.home().string(), (home.folder() / "blocker" / "words.json").string());
  EXPECT_TRUE(engine->store_error().starts_with("lock: ")) << engine->store_error();
  EXPECT_EQ(engine->learned_count(), 0u);
}

TEST(EngineStore, ReloadTakesARestoredFileWithoutRewritingIt) {
  EngineHome home;
  auto engine = home.open();
  // Never saved; the reload below must drop it.
  choose_other_reading(*engine, "dkssud");
  // A backup in another spelling of the same format: a rewrite would show.
  const std::string backup =
      "{ \"Format\": 2, \"Entries\": [\n"
      "  {\"Raw\": \"gksrmf\", \"Keys\": \"gksrmf\", \"Korean\": false, \"Sequence\": 1},\n"
      "  {\"Raw\": \"rkskek\", \"Keys\": \"rkskek\", \"Korean\": false, \"Sequence\": 2}\n"
      "] }\n";
  write_file(home.store_path(), backup);
  EXPECT_EQ(engine->reload_learning(), "");
  // Two and not three: a reload replaces the words in memory instead of adding to them.
  EXPECT_EQ(engine->learned_count(), 2u);
  // The newest word comes first: sequence 2 before sequence 1.
  EXPECT_EQ(engine->learned_words()[0].raw, "rkskek");
  EXPECT_EQ(engine->save(), "");
  // The dropped word no longer counts as a change, so the save writes nothing and the backup's own
  // spacing survives.
  EXPECT_EQ(read_file(home.store_path()), backup);
}

TEST(EngineStore, ReloadOfADamagedFileChangesNothing) {
  EngineHome home;
  write_file(home.store_path(), learning_file(3));
  auto engine = home.open();
  ASSERT_EQ(engine->learned_count(), 3u);
  write_file(home.store_path(), "{\"Format\":");
  std::string failure = engine->reload_learning();
  EXPECT_TRUE(failure.starts_with("parse: ")) << failure;
  // The file is read in full before it replaces anything, so a failed reload costs no words. The
  // failure is only returned; store_error() stays empty, unlike after a failed read at
  // construction.
  EXPECT_EQ(engine->learned_count(), 3u);
  EXPECT_EQ(engine->store_error(), "");
}

}  // namespace
}  // namespace gareum::engine::engine_store_test
