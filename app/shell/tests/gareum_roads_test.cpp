// The program Gareum in a fresh home, road by road: every road takes over the earlier input method's
// data while no copy serves input, none touches it while one does, and the roads that only read leave
// no preferences behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "digest.h"
#include "test_support.h"

namespace gareum::app::gareum_roads_test {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(GAREUM_BUNDLE_DIR) + "/Contents/MacOS/Gareum";
using Arguments = std::vector<std::string>;

std::string words(const Arguments& arguments) {
  std::string text = "Gareum";
  for (const std::string& argument : arguments)
    text += " " + argument;
  return text;
}

class GareumRoads : public ::testing::Test {
 protected:
  test::ChildOptions options() const {
    test::ChildOptions given;
    given.environment = {"HOME=" + home.path().string()};
    return given;
  }
  // One run to its end, with standard input empty.
  test::Result run(const Arguments& arguments) {
    return test::run(test::command_line(kProgram, arguments), {}, options());
  }
  fs::path support() const { return home.path() / "Library/Application Support"; }

  test::TempFolder home{"gareum-roads"};
};

// Reads the serving copy's screen until its prompt shows: by then it holds the serving lock and has
// built the engine.
bool prompted(test::Child& serving) {
  while (std::optional<std::string> line = serving.line(test::kProcessWait))
    if (line->find("가름>") != std::string::npos)
      return true;
  return false;
}

TEST_F(GareumRoads, WhileACopyServesNoRoadTakesOverTheEarlierInputMethodsDataAndAfterwardsAnyRoadDoes) {
  const fs::path marker = support() / "Gareum/.migrated-from-dorudez";
  const fs::path copied = support() / "Gareum/notes.txt";
  // A copy serves in a home where the earlier input method has left nothing yet.
  test::Child serving(test::command_line(kProgram, {}), options());
  ASSERT_TRUE(prompted(serving)) << serving.err();
  test::write_file(support() / "Dorudez/notes.txt", "메모");

  // Neither the other roads nor a second copy that refuses to serve touch the data meanwhile: the
  // serving copy's engine may be saving the very files.
  const Arguments roads[] = {{"--check"},    {"--dump-menu"}, {"--settings"}, {"--settings-history"},
                             {"--diagnose"}, {"--register"}};
  for (const Arguments& arguments : roads) {
    run(arguments);
    EXPECT_FALSE(fs::exists(marker)) << words(arguments);
    EXPECT_FALSE(fs::exists(copied)) << words(arguments);
  }
  test::Result second = run({});
  EXPECT_EQ(second.err, "Gareum is already running; this copy exits without serving input.\n");
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(serving.finish(), 0) << serving.err();
  EXPECT_FALSE(fs::exists(marker));

  // Once none serves, the next road takes the data over, and leaves the serving lock free.
  test::Result next = run({"--settings-history"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(test::read_file(copied), "메모");
  const std::string recorded = test::read_file(marker);
  EXPECT_NE(recorded.find("notes.txt\t" + digest::sha256_hex("메모")), std::string::npos) << recorded;
  test::Child again(test::command_line(kProgram, {}), options());
  EXPECT_TRUE(prompted(again)) << again.err();
  EXPECT_EQ(again.finish(), 0) << again.err();
}

// A settings window opened before the first serving start: it finds the earlier input method's
// lists and words already taken over, so what it writes adds to them.
TEST_F(GareumRoads, ASettingsWindowBeforeTheFirstServingStartWritesOverTheTakenOverData) {
  const fs::path data = support() / "Gareum";
  const std::string learned =
      R"({"Format":2,"Entries":[{"Raw":"qwerty","Keys":"qwerty","Korean":false,"Sequence":1,"Context":"",)"
      R"("KoreanWeight":0,"EnglishWeight":1}]})";
  test::write_file(support() / "Dorudez/keep.txt", "# old\ndkssud\n");
  test::write_file(support() / "Dorudez/words.json", learned);
  test::Result settings = test::run(test::command_line(kProgram, {"--settings", "dictionary"}),
                                    "word: gksrmf\nputWord\n", options());
  EXPECT_EQ(settings.status, 0) << settings.err;
  test::Child serving(test::command_line(kProgram, {}), options());
  ASSERT_TRUE(prompted(serving)) << serving.err();
  EXPECT_EQ(serving.finish(), 0) << serving.err();

  const std::string keep = test::read_file(data / "keep.txt");
  EXPECT_NE(keep.find("\ndkssud\n"), std::string::npos) << keep;
  const std::string convert = test::read_file(data / "convert.txt");  // the word put in the window
  EXPECT_NE(convert.find("\ngksrmf\n"), std::string::npos) << convert;
  const std::string words = test::read_file(data / "words.json");
  EXPECT_NE(words.find(R"("Raw":"qwerty")"), std::string::npos) << words;
  // Both are recorded as taken over, as they were copied.
  const std::string recorded = test::read_file(data / ".migrated-from-dorudez");
  EXPECT_NE(recorded.find("keep.txt\t" + digest::sha256_hex("# old\ndkssud\n")), std::string::npos)
      << recorded;
  EXPECT_NE(recorded.find("words.json\t" + digest::sha256_hex(learned)), std::string::npos) << recorded;
}

TEST_F(GareumRoads, RoadsThatOnlyReadLeaveNoPreferencesInAFreshHome) {
  const fs::path preferences = home.path() / "Library/Preferences/org.gareum.inputmethod.Gareum.plist";
  const Arguments roads[] = {
      {"--dump-menu"}, {"--dump-menu", "manual-korean"}, {"--check"}, {"--settings-history"}};
  for (const Arguments& arguments : roads) {
    test::Result result = run(arguments);
    EXPECT_EQ(result.status, 0) << words(arguments) << result.err;
    EXPECT_FALSE(fs::exists(preferences)) << words(arguments);
  }
}

}  // namespace
}  // namespace gareum::app::gareum_roads_test
