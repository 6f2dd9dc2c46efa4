// The exception list files against the real engine: their exact text, reloads by modification date,
// the undo of a half-done save, and the user dictionary's words beside the lists.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/fatal_error_fake.h"
#include "platform/logger_fake.h"
#include "shell/lists.h"
#include "test_support.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;
using Words = std::vector<std::string>;

const std::string kHeading = "# 가름 예외 목록 — 한 줄에 한 단어, #으로 시작하면 설명\n";
const std::string kKeepHeading = kHeading + "# 절대 바꾸지 않을 단어(영문 그대로)\n";
const std::string kConvertHeading = kHeading + "# 항상 한글로 바꿀 단어(한글 또는 영타로 적기)\n";

class ListFiles : public ::testing::Test {
 protected:
  // Moves a file's modification date, as an editor's save a while later would.
  static void touchLater(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
  }

  platform::FakeFatalErrorReport fatal_;
  platform::FakeLogSink log_;
  TempFolder home_{"gareum-lists"};
  fs::path data_ = home_ / "Gareum";
  Engine engine_{home_.path().string(), (data_ / "words.json").string()};
  Lists lists_{data_, platform::Logger("org.gareum.inputmethod.Gareum", "shell")};
};

TEST_F(ListFiles, SavedFilesAreByteExactAndNormalisedByTheEngine) {
  ASSERT_TRUE(lists_.save({"iPhone", "Gareum", "iPhone"}, {}, engine_));
  EXPECT_EQ(read_file(data_ / "keep.txt"), kKeepHeading + "iPhone\nGareum\n");
  EXPECT_EQ(read_file(data_ / "convert.txt"), kConvertHeading + "\n");
  EXPECT_EQ(lists_.keep(), (Words{"iPhone", "Gareum"}));
  EXPECT_EQ(engine_.keepList(), (Words{"iPhone", "Gareum"}));
  EXPECT_TRUE(log_.lines().empty());

  // What was written reads back as the same lists.
  Lists reread(data_, platform::Logger("org.gareum.inputmethod.Gareum", "shell"));
  reread.load(engine_);
  EXPECT_EQ(reread.keep(), (Words{"iPhone", "Gareum"}));
  EXPECT_TRUE(reread.convert().empty());
}

TEST_F(ListFiles, AnEntryThatBeginsWithAHashSurvivesASave) {
  // The engine trims the quotes, keeping an entry that would read as a comment if written bare.
  write_file(data_ / "keep.txt", kKeepHeading + "\"#hashtag\"\nGareum\n");
  lists_.load(engine_);
  ASSERT_EQ(engine_.keepList(), (Words{"#hashtag", "Gareum"}));

  ASSERT_TRUE(lists_.save(engine_.keepList(), {"#tag"}, engine_));
  EXPECT_EQ(read_file(data_ / "keep.txt"), kKeepHeading + "\"#hashtag\"\nGareum\n");
  EXPECT_EQ(read_file(data_ / "convert.txt"), kConvertHeading + "\"#tag\"\n");
  engine_.setExceptions({}, {});
  Lists reread(data_, platform::Logger("org.gareum.inputmethod.Gareum", "shell"));
  reread.load(engine_);
  EXPECT_EQ(engine_.keepList(), (Words{"#hashtag", "Gareum"}));
  EXPECT_EQ(engine_.convertList(), Words{"#tag"});
}

TEST_F(ListFiles, LoadSkipsCommentsAndBlankLinesAnywhere) {
  write_file(data_ / "keep.txt", kKeepHeading);
  write_file(data_ / "convert.txt", "dkssud\n\n# later comment\n안녕\n");
  lists_.load(engine_);
  EXPECT_TRUE(lists_.keep().empty());
  EXPECT_EQ(lists_.convert(), (Words{"dkssud", "안녕"}));

  // Unreadable files are empty lists.
  write_file(data_ / "convert.txt", "\xff\xfe");
  fs::remove(data_ / "keep.txt");
  lists_.load(engine_);
  EXPECT_TRUE(lists_.keep().empty());
  EXPECT_TRUE(lists_.convert().empty());
}

TEST_F(ListFiles, ReloadFollowsModificationDatesOnly) {
  ASSERT_TRUE(lists_.save({"iPhone"}, {"dkssud"}, engine_));
  // The application's own write does not reload: the engine keeps what it was given since.
  engine_.setExceptions({"elsewhere"}, {});
  lists_.reloadIfChanged(engine_);
  EXPECT_EQ(engine_.keepList(), Words{"elsewhere"});

  write_file(data_ / "convert.txt", "qwer\n");
  touchLater(data_ / "convert.txt", 5);
  lists_.reloadIfChanged(engine_);
  EXPECT_EQ(lists_.keep(), Words{"iPhone"});  // both files are read again
  EXPECT_EQ(lists_.convert(), Words{"qwer"});
  EXPECT_EQ(engine_.keepList(), Words{"iPhone"});

  fs::remove(data_ / "convert.txt");
  lists_.reloadIfChanged(engine_);
  EXPECT_TRUE(lists_.convert().empty());
  engine_.setExceptions({}, {});
  lists_.reloadIfChanged(engine_);  // a file still missing is no change
  EXPECT_TRUE(engine_.keepList().empty());
}

TEST_F(ListFiles, AFailedConvertWritePutsKeepBack) {
  for (bool keepExisted : {true, false}) {
    TempFolder home("gareum-lists");
    const fs::path data = home / "Gareum";
    Lists lists(data, platform::Logger("org.gareum.inputmethod.Gareum", "shell"));
    if (keepExisted)
      write_file(data / "keep.txt", "old\n");
    fs::create_directories(data / "convert.txt" / "in the way");  // the rename over it fails
    lists.load(engine_);
    log_.clear();

    EXPECT_FALSE(lists.save({"new"}, {"dkssud"}, engine_));
    if (keepExisted)
      EXPECT_EQ(read_file(data / "keep.txt"), "old\n");
    else
      EXPECT_FALSE(fs::exists(data / "keep.txt"));
    EXPECT_EQ(lists.keep(), keepExisted ? Words{"old"} : Words{});
    EXPECT_EQ(engine_.keepList(), keepExisted ? Words{"old"} : Words{});
    ASSERT_EQ(log_.messages(platform::LogLevel::error).size(), 1u);
    EXPECT_EQ(log_.messages(platform::LogLevel::error)[0].rfind("exception lists not saved: ", 0), 0u);
  }
}

TEST_F(ListFiles, TheEngineAlsoGetsTheDictionaryWords) {
  lists_.setDictionaryWords({"Gareum"}, {"dkssud"});
  lists_.load(engine_);
  EXPECT_EQ(engine_.keepList(), Words{"Gareum"});
  EXPECT_EQ(engine_.convertList(), Words{"dkssud"});

  ASSERT_TRUE(lists_.save({"iPhone", "Gareum"}, {}, engine_));
  EXPECT_EQ(engine_.keepList(), (Words{"iPhone", "Gareum"}));  // duplicates left to the engine
  EXPECT_EQ(engine_.convertList(), Words{"dkssud"});
  EXPECT_EQ(read_file(data_ / "convert.txt"), kConvertHeading + "\n");
}

}  // namespace
}  // namespace gareum::app
