// The adaptors' own work: the about page's lines taken from the identity record, application names
// and file viewing over the platform's workspace, and the key-handling side's checks and hooks.
#include "shell/settings_adaptors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/input_sources_fake.h"
#include "platform/permissions_fake.h"
#include "platform/workspace_fake.h"

namespace gareum::app {
namespace {

// Checks the small adaptors between the settings window and the rest of the application. One
// function turns an identity record into display lines; the workspace adaptor looks up names and
// opens things; the input-side adaptor answers some questions from the platform and passes others
// to the hooks of its core. The platform fakes are created before the adaptors, which receive no
// platform object as an argument, and the tests then steer the fakes and read back what was asked
// of them.
TEST(SettingsAdaptors, AboutLinesComeFromTheIdentity) {
  OlgaeIdentity identity;
  identity.koreanName = "가름";
  identity.englishName = "Gareum";
  identity.version = "1.2";
  identity.build = "7";
  identity.license = "MIT 라이선스";
  identity.copyright = "Copyright © 2025 Olgae";
  identity.repository = "https://github.com/gareum/gareum";
  identity.issues = "https://github.com/gareum/gareum/issues";
  identity.tagline = "한과 A를 잇는 입력기";
  AppServices::About about = aboutLines(identity);
  EXPECT_EQ(about.displayTitle, "가름 · Gareum");
  EXPECT_EQ(about.versionLine, "판 1.2 (빌드 7)");
  EXPECT_EQ(about.license, "MIT 라이선스 · Copyright © 2025 Olgae");
  // The label is the address without its scheme, while the issues line keeps the full address.
  EXPECT_EQ(about.repositoryLabel, "github.com/gareum/gareum");
  EXPECT_EQ(about.issues, "https://github.com/gareum/gareum/issues");
  EXPECT_EQ(about.releaseNotes, "");
  EXPECT_EQ(about.distributionLine, "이 Mac 전용 설치판 · 업데이트는 빌드 스크립트로 설치합니다");
  EXPECT_EQ(about.summary, identity.summaryLine());

  // With equal Korean and English names the title shows the name once instead of joining it to
  // itself.
  identity.englishName = "가름";
  EXPECT_EQ(aboutLines(identity).displayTitle, "가름");
}

TEST(SettingsAdaptors, NamesComeFromRunningThenInstalledApplications) {
  platform::FakeWorkspace workspace;
  workspace.setInstalled("com.example.Notes", "/Applications/Notes.app");
  // Notes is both installed and running, Editor is installed but not running, and Gone is neither,
  // which gives one identifier for each step of the lookup.
  workspace.launch({41, "com.example.Notes", "/Applications/Notes.app", "메모"});
  workspace.setInstalled("com.example.Editor", "/Applications/Big Editor.app");
  PlatformWorkspaceAdaptor adaptor;
  EXPECT_EQ(adaptor.appName("com.example.Notes"), "메모");
  // The installed name comes from the bundle's file name without its extension, so the running
  // application's "메모" must not appear here.
  EXPECT_EQ(adaptor.installedName("com.example.Notes"), "Notes");
  EXPECT_EQ(adaptor.appName("com.example.Editor"), "Big Editor");
  // appName falls back to the identifier itself, so callers have something to show; installedName
  // reports the same miss as nullopt.
  EXPECT_EQ(adaptor.appName("com.example.Gone"), "com.example.Gone");
  EXPECT_EQ(adaptor.installedName("com.example.Gone"), std::nullopt);
  ASSERT_EQ(adaptor.runningApplications().size(), 1u);
  EXPECT_EQ(adaptor.runningApplications()[0].name, "메모");

  adaptor.reveal({"/data/keep.txt", "/data/convert.txt"});
  adaptor.openURL("https://example.org");
  // Two files in the same folder lead to a single request for that folder.
  EXPECT_THAT(workspace.openRequests(), ::testing::ElementsAre("/data", "https://example.org"));
}

TEST(SettingsAdaptors, TheInputSideReadsTheSystemAndCallsTheCore) {
  platform::FakePrivacyChecks privacy;
  platform::FakeInputSources sources;
  platform::FakeWorkspace workspace;
  std::optional<InputMode> mode;
  std::optional<KeyboardKind> keyboard;
  // The hooks are given by position: set the mode, set the keyboard, whether Caps Lock is
  // monitored, and the access request. The last two return opposite values, so swapping them would
  // fail the checks below.
  InputSideAdaptor::Core core{[&](InputMode chosen) { mode = chosen; },
                              [&](KeyboardKind chosen) { keyboard = chosen; }, [] { return true; },
                              [] { return false; }};
  InputSideAdaptor input(core);

  struct Case {
    long listen;
    InputSide::CapsAccess access;
  } cases[] = {{platform::PrivacyChecks::listenGranted, InputSide::CapsAccess::granted},
               {platform::PrivacyChecks::listenDenied, InputSide::CapsAccess::denied},
               {platform::PrivacyChecks::listenUnknown, InputSide::CapsAccess::unknown}};
  for (const Case& each : cases) {
    // The same adaptor is asked after each change, so an answer kept from an earlier call would
    // fail from the second case on.
    privacy.listen_ = each.listen;
    EXPECT_EQ(input.capsAccess(), each.access) << each.listen;
  }
  EXPECT_FALSE(input.accessibilityTrusted());
  privacy.accessibility_ = true;
  EXPECT_TRUE(input.accessibilityTrusted());
  EXPECT_EQ(input.systemCheck(), InputSide::SystemCheck{});

  input.setMode(InputMode::english);
  input.setKeyboard(KeyboardKind::sebeolsikFinal);
  EXPECT_TRUE(input.capsMonitored());
  EXPECT_FALSE(input.requestCapsAccess());
  EXPECT_EQ(mode, InputMode::english);
  EXPECT_EQ(keyboard, KeyboardKind::sebeolsikFinal);
  input.openSystemSettings(InputSide::keyboardPane);
  EXPECT_THAT(workspace.openRequests(),
              ::testing::ElementsAre("x-apple.systempreferences:com.apple.Keyboard-Settings.extension"));

  // Hooks the root leaves out do nothing.
  InputSideAdaptor bare({});
  // An empty hook must be tested before it is called, since calling an empty std::function throws.
  // The two questions answer false instead.
  bare.setMode(InputMode::korean);
  EXPECT_FALSE(bare.capsMonitored());
  EXPECT_FALSE(bare.requestCapsAccess());
}

}  // namespace
}  // namespace gareum::app
