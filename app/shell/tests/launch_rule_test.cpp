// Tests of the command-line rules: unknown options, the single-instance rule, argument lookup, the
// option values and the preview styles.
#include "shell/launch_rule.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/defaults_fake.h"
#include "settings/settings.h"

namespace gareum::app {
namespace {

using Arguments = std::vector<std::string>;

TEST(LaunchRule, UnknownOptionIsTheFirstUnrecognisedDoubleDashWord) {
  struct Case {
    Arguments arguments;
    std::optional<std::string> unknown;
  };
  const Case cases[] = {
      {{"/x/Gareum"}, std::nullopt},
      {{"--bogus"}, std::nullopt},  // element 0 is the program path
      {{"Gareum", "--check", "--bogus", "--other"}, "--bogus"},
      {{"Gareum", "--settings-history", "5"}, std::nullopt},
      {{"Gareum", "reset", "tab", "-x"}, std::nullopt},
      {{"Gareum", "--Help"}, "--Help"},
      {{"Gareum", "--"}, "--"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(LaunchRule::unknownOption(test.arguments), test.unknown) << test.arguments.back();
  EXPECT_EQ(LaunchRule::options().size(), 13u);
  EXPECT_FALSE(LaunchRule::options().contains("--settings-history"));
}

TEST(LaunchRule, ServesWhenNoOtherProcessIsListed) {
  EXPECT_TRUE(LaunchRule::serves(7, {}));
  EXPECT_TRUE(LaunchRule::serves(7, {7}));
  EXPECT_TRUE(LaunchRule::serves(7, {7, 7}));
  EXPECT_FALSE(LaunchRule::serves(7, {7, 8}));
  EXPECT_FALSE(LaunchRule::serves(7, {9}));
}

TEST(LaunchRule, ValuesFollowTheFirstMatchingArgument) {
  Arguments arguments{"Gareum", "--render-settings", "out", "900", "automatic", "--render-settings", "b"};
  EXPECT_TRUE(LaunchRule::has(arguments, "--render-settings"));
  EXPECT_FALSE(LaunchRule::has(arguments, "--render"));
  EXPECT_EQ(LaunchRule::value(arguments, "--render-settings"), "out");
  EXPECT_EQ(LaunchRule::valueAfter(arguments, "--render-settings", 2), "900");
  EXPECT_EQ(LaunchRule::valueAfter(arguments, "--render-settings", 3), "automatic");
  EXPECT_EQ(LaunchRule::value({"Gareum", "--render-about"}, "--render-about"), std::nullopt);
  EXPECT_EQ(LaunchRule::value({"Gareum"}, "--render-about"), std::nullopt);
}

TEST(LaunchRule, OptionValuesFallBackToTheirDefaults) {
  EXPECT_EQ(LaunchRule::historyCount(std::nullopt), 50);
  EXPECT_EQ(LaunchRule::historyCount("2"), 2);
  EXPECT_EQ(LaunchRule::historyCount("-3"), -3);
  EXPECT_EQ(LaunchRule::historyCount("two"), 50);
  EXPECT_EQ(LaunchRule::historyCount("2.5"), 50);
  EXPECT_EQ(LaunchRule::historyCount("99999999999999999999999"), 50);

  EXPECT_EQ(LaunchRule::inspectDelay(std::nullopt), 3);
  EXPECT_EQ(LaunchRule::inspectDelay("0.5"), 0.5);
  EXPECT_EQ(LaunchRule::inspectDelay("soon"), 3);
  EXPECT_EQ(LaunchRule::inspectDelay("inf"), 3);
  EXPECT_EQ(LaunchRule::inspectDelay("nan"), 3);
  EXPECT_EQ(LaunchRule::inspectDelay("1e300"), 3);
  EXPECT_EQ(LaunchRule::inspectDelay("-2"), 3);

  EXPECT_EQ(LaunchRule::renderHeight(std::nullopt), 760);
  EXPECT_EQ(LaunchRule::renderHeight("900"), 900);
  EXPECT_EQ(LaunchRule::renderHeight("tall"), 760);
}

TEST(LaunchRule, PreviewStyleWritesOnlyTheArgumentLayer) {
  auto store = std::make_shared<platform::FakeDefaults>();
  std::shared_ptr<platform::Defaults> replaced = Settings::replaceDefaults(store);
  store->setVolatileArguments({{"other", std::string("kept")}});

  previewStyle("manual-english");
  EXPECT_EQ(Settings::switchKind(), SwitchKind::toggle);
  EXPECT_FALSE(Settings::autoLock());
  EXPECT_EQ(Settings::mode(), InputMode::english);
  EXPECT_TRUE(store->persistentDomain().empty());
  EXPECT_EQ(store->volatileArguments().at("other"), platform::PropertyValue(std::string("kept")));

  previewStyle("automatic");
  EXPECT_EQ(Settings::mode(), InputMode::auto_);
  EXPECT_TRUE(Settings::autoLock());
  platform::PropertyDictionary before = store->volatileArguments();
  previewStyle("sideways");
  previewStyle(std::nullopt);
  EXPECT_EQ(store->volatileArguments(), before);
  Settings::replaceDefaults(replaced);
}

}  // namespace
}  // namespace gareum::app
