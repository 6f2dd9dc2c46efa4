// The process-wide tables built ahead on other threads: an engine made and used meanwhile decides as
// one made after the build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "engine_driver.h"

namespace gareum::engine::test {
namespace {

constexpr std::string_view kTyped = "dkssudgktpdy gksrmf to be dkssud ";
constexpr std::string_view kMisspelt = "웬지 곰곰히 aaccess";
constexpr std::string_view kCorrected = "왠지 곰곰이 access";
constexpr std::string_view kMisused = "품절되셨습니다";
constexpr std::string_view kFixed = "품절되었습니다";

// What an engine in `folder` commits for kTyped and makes of kMisspelt and kMisused.
std::string answers(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::shared_ptr<Engine> engine = Engine::new_(folder.string(), (folder / "words.json").string());
  return committed(*engine, kTyped) + "|" + engine->fix_text(kMisused) + "|" + engine->autocorrect(kMisspelt);
}

// Each check runs in a child process of its own (the test program started again for this test alone),
// where no table is built before the statement, in the folder the test process made.
class EngineTables : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  gareum::test::InheritedFolder home_{"GAREUM_TABLES_TEST_HOME", "gareum-tables"};
};

TEST_F(EngineTables, AnEngineUsedWhileTheTablesBuildDecidesAsOneMadeAfterwards) {
  const std::filesystem::path home = home_.path();
  EXPECT_EXIT(
      {
        std::thread preparing(prepare_tables);
        std::string during = answers(home / "during");
        preparing.join();
        std::string after = answers(home / "after");
        bool corrected = during.ends_with("|" + std::string(kFixed) + "|" + std::string(kCorrected));
        if (during != after || !corrected)
          std::cerr << "during: " << during << "\nafter: " << after << "\n";
        std::exit(during == after && corrected ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace gareum::engine::test
