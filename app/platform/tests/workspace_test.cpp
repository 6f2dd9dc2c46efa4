// The workspace: this machine's running programs, the host's front application and screens, open
// requests recorded, and the scripted workspace.
#include <errno.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/workspace.h"
#include "platform/workspace_fake.h"

namespace gareum::platform {
namespace {

TEST(Workspace, MachineListsThisProcessAndRecordsOpenRequests) {
  Workspace& machine = workspace();
  std::optional<RunningApplication> self = machine.runningApplication(::getpid());
  ASSERT_TRUE(self);
  // A process name in the kernel holds at most 15 bytes, so a longer program name has to be cut
  // the same way before the two can match.
  const std::string program = std::string(program_invocation_short_name).substr(0, 15);  // as the kernel keeps it
  EXPECT_EQ(self->localizedName, program);
  EXPECT_FALSE(self->bundleIdentifier);
  EXPECT_EQ(machine.processName(::getpid()), program);
  // Counted beforehand so that the check is on growth by one, whatever this process had already
  // recorded.
  std::size_t before = machine.openRequests().size();
  EXPECT_TRUE(machine.openURL("x-apple.systempreferences:com.apple.Keyboard-Settings.extension"));
  EXPECT_EQ(machine.openRequests().size(), before + 1);
  EXPECT_EQ(machine.openRequests().back(), "x-apple.systempreferences:com.apple.Keyboard-Settings.extension");
  EXPECT_FALSE(machine.secureEventInput());
  EXPECT_FALSE(machine.voiceOverEnabled());
}

TEST(Workspace, MachineReportsWhatTheHostSays) {
  EXPECT_EQ(workspace().mainScreen(), defaultScreen());
  RunningApplication host{::getpid(), "org.gareum.inputmethod.Gareum", std::nullopt, "Gareum"};
  setHostFrontmostApplication(host);
  Screen terminal{{0, 0, 640, 384}, {0, 0, 640, 384}};
  setHostScreens({terminal});
  EXPECT_EQ(workspace().frontmostApplication(), host);
  // It is one of the running applications, so its name can be shown.
  RunningApplication document{::getpid(), "org.example.TerminalDocument", std::nullopt, "Terminal"};
  setHostFrontmostApplication(document);
  // Found by its bundle identifier, although it carries the process identifier of the test itself
  // and was only named as the front application.
  EXPECT_EQ(workspace().runningApplications("org.example.TerminalDocument"),
            std::vector<RunningApplication>{document});
  setHostFrontmostApplication(host);
  EXPECT_EQ(workspace().screens(), std::vector<Screen>{terminal});
  // The host's values are set through free functions and outlast this test body, so the front
  // application is cleared and the default screen put back for whatever runs next.
  setHostFrontmostApplication(std::nullopt);
  setHostScreens({defaultScreen()});
  EXPECT_FALSE(workspace().frontmostApplication());
}

TEST(Workspace, FakeIsScripted) {
  // While the fake lives, workspace() answers from it, so each step below scripts the fake and
  // reads the result through the ordinary interface.
  FakeWorkspace fake;
  fake.launch({10, "com.apple.TextEdit", "/Applications/TextEdit.app", "TextEdit"});
  // The false launches it behind: process 10 stays in front.
  fake.launch({11, "com.apple.Terminal", std::nullopt, "Terminal"}, false);
  EXPECT_EQ(workspace().frontmostApplication()->processIdentifier, 10);
  EXPECT_EQ(workspace().runningApplications("com.apple.Terminal").size(), 1u);
  fake.activate(11);
  EXPECT_EQ(workspace().frontmostApplication()->bundleIdentifier, "com.apple.Terminal");
  // Ending the front application leaves none in front; process 10 still runs but does not move up.
  fake.terminate(11);
  EXPECT_FALSE(workspace().frontmostApplication());
  // Zero means secure input is on with no known owner, so the flag is true while the process is
  // empty.
  fake.setSecureInput(0);
  EXPECT_TRUE(workspace().secureEventInput());
  EXPECT_FALSE(workspace().secureInputProcess());
  fake.setMainScreen(std::nullopt);
  EXPECT_FALSE(workspace().mainScreen());
  fake.acceptOpenRequests(false);
  EXPECT_FALSE(workspace().openFile("/tmp/a.txt"));
  // A refused request is still recorded.
  EXPECT_EQ(fake.openRequests(), std::vector<std::string>{"/tmp/a.txt"});
}

}  // namespace
}  // namespace gareum::platform
