// Application profiles: their JSON form, mode names, the built-in lists and the Chromium bundle test.
#include "settings/app_profile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

#include "test_support.h"

namespace gareum::app {
namespace {

using gareum::test::TempFolder;
using gareum::test::write_file;

TEST(AppProfile, ModeNamesAreExact) {
  EXPECT_EQ(AppProfile::modeNamed("korean"), InputMode::korean);
  EXPECT_EQ(AppProfile::modeNamed("Korean"), std::nullopt);
  EXPECT_EQ(AppProfile::nameOf(InputMode::auto_), "auto");
  EXPECT_EQ(AppProfile::nameOf(InputMode::english), "english");
  EXPECT_EQ((AppProfile{"english", std::nullopt, false}.inputMode()), InputMode::english);
  EXPECT_EQ((AppProfile{"aggressive", std::nullopt, false}.inputMode()), std::nullopt);
  EXPECT_EQ(AppProfile().inputMode(), std::nullopt);
}

TEST(AppProfile, JsonFormWritesPresentMembersAndReadsStrictly) {
  EXPECT_EQ(AppProfile().toJson().dump(), R"({"strict":false})");
  EXPECT_EQ((AppProfile{"korean", "aggressive", true}.toJson().dump()),
            R"({"mode":"korean","sensitivity":"aggressive","strict":true})");

  struct Case {
    const char* json;
    std::optional<AppProfile> expected;
  };
  const std::vector<Case> cases = {
      {R"({"strict":true,"other":1})", AppProfile{std::nullopt, std::nullopt, true}},
      {R"({"mode":null,"sensitivity":"balanced","strict":false})",
       AppProfile{std::nullopt, "balanced", false}},
      {R"({"mode":"english"})", std::nullopt},
      {R"({"mode":"english","strict":0})", std::nullopt},
      {R"({"mode":1,"strict":false})", std::nullopt},
      {R"(["strict"])", std::nullopt},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.json);
    EXPECT_EQ(AppProfile::fromJson(nlohmann::json::parse(row.json)), row.expected);
  }
  // One profile that fails fails the whole map.
  EXPECT_EQ(profilesFromJson(nlohmann::json::parse(R"({"a":{"strict":true},"b":{"mode":"korean"}})")),
            std::nullopt);
  AppProfiles two = {{"a", AppProfile{}}, {"b", AppProfile{"korean", std::nullopt, true}}};
  EXPECT_EQ(profilesFromJson(profilesJson(two)), two);
}

TEST(AppProfile, BuiltInListsAndProfiles) {
  EXPECT_EQ(AppProfile::remote().size(), 11u);
  EXPECT_EQ(AppProfile::terminals().size(), 24u);
  EXPECT_EQ(AppProfile::keyTerminals().size(), 6u);
  EXPECT_EQ(AppProfile::xtermHosts().size(), 4u);
  EXPECT_EQ(AppProfile::compositionHosts().size(), 13u);
  EXPECT_EQ(AppProfile::lateReaders().size(), 29u);
  EXPECT_EQ(AppProfile::chromiumFrameworks().size(), 9u);
  for (const auto* list :
       {&AppProfile::remote(), &AppProfile::terminals(), &AppProfile::keyTerminals(),
        &AppProfile::xtermHosts(), &AppProfile::compositionHosts(), &AppProfile::lateReaders()})
    EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), list->size()) << "a repeated entry";
  // The native terminals are terminals too.
  for (const std::string& bundle : AppProfile::keyTerminals())
    EXPECT_EQ(AppProfile::builtIn().count(bundle), 1u) << bundle;

  const auto& builtIn = AppProfile::builtIn();
  EXPECT_EQ(builtIn.size(), 35u);
  EXPECT_EQ(builtIn.at("com.apple.ScreenSharing"), (AppProfile{"english", std::nullopt, false}));
  EXPECT_EQ(builtIn.at("com.apple.Terminal"), (AppProfile{std::nullopt, "conservative", false}));
  EXPECT_EQ(builtIn.at("net.kovidgoyal.kitty"), (AppProfile{std::nullopt, "conservative", false}));
}

TEST(AppProfile, ChromiumBundlesByTheirFrameworks) {
  TempFolder folder("gareum-bundles");
  auto bundle = [&](const char* name, std::vector<std::string> entries) {
    std::filesystem::path path = folder / name;
    std::filesystem::create_directories(path / "Contents");
    for (const std::string& entry : entries)
      std::filesystem::create_directories(path / "Contents/Frameworks" / entry);
    return path;
  };
  EXPECT_TRUE(AppProfile::isChromiumBundle(
      bundle("Electron.app", {"Squirrel.framework", "Electron Framework.framework"})));
  EXPECT_TRUE(AppProfile::isChromiumBundle(bundle("Notes.app", {"Notes Helper (GPU).app"})));
  EXPECT_TRUE(AppProfile::isChromiumBundle(bundle("Chat.app", {"Chat Helper (Renderer).app"})));
  EXPECT_FALSE(AppProfile::isChromiumBundle(bundle("Plain.app", {"Sparkle.framework", "Helper.app"})));
  EXPECT_FALSE(AppProfile::isChromiumBundle(bundle("Bare.app", {})));
  EXPECT_FALSE(AppProfile::isChromiumBundle(folder / "Missing.app"));
  // A file where the folder should be cannot be listed.
  write_file(folder / "File.app/Contents/Frameworks", "");
  EXPECT_FALSE(AppProfile::isChromiumBundle(folder / "File.app"));
}

}  // namespace
}  // namespace gareum::app
