// Tests of the permissions: status mappings, settings addresses and the permission row.
#include "framework/permission.h"

#include <gtest/gtest.h>

#include "framework/address.h"
#include "platform/permissions_fake.h"
#include "ui/controls.h"
#include "ui/dump.h"

namespace gareum::app {
namespace {

using Checks = platform::PrivacyChecks;
using Status = OlgaePermission::Status;

TEST(Permission, NamesTitlesAndSettingsAddresses) {
  // A row holds the raw value, the title, the symbol and the end of the settings address. Rows
  // stand in the order of allCases(), because the loop pairs them by index.
  const std::vector<std::vector<std::string>> expected = {
      {"accessibility", "손쉬운 사용", "figure.wave", "Privacy_Accessibility"},
      {"inputMonitoring", "입력 모니터링", "keyboard", "Privacy_ListenEvent"},
      {"screenRecording", "화면 기록", "rectangle.dashed.badge.record", "Privacy_ScreenCapture"},
      {"camera", "카메라", "video", "Privacy_Camera"},
      {"microphone", "마이크", "mic", "Privacy_Microphone"},
  };
  // A fatal check, since the loop below would index past the end of allCases() if it were shorter
  // than the table.
  ASSERT_EQ(OlgaePermission::allCases().size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    OlgaePermission permission = OlgaePermission::allCases()[index];
    EXPECT_EQ(permission.rawValue(), expected[index][0]);
    EXPECT_EQ(OlgaePermission::fromRawValue(expected[index][0]), permission);
    EXPECT_EQ(permission.title(), expected[index][1]);
    EXPECT_EQ(permission.symbol(), expected[index][2]);
    EXPECT_EQ(permission.settingsURL(),
              "x-apple.systempreferences:com.apple.preference.security?" + expected[index][3]);
    EXPECT_TRUE(isAddress(permission.settingsURL()));
  }
  // Raw values are matched with their case: "camera" is one, "Camera" is not.
  EXPECT_EQ(OlgaePermission::fromRawValue("Camera"), std::nullopt);
  EXPECT_EQ(Status::fromRawValue("notDetermined"), Status::notDetermined);
  EXPECT_EQ(Status::fromRawValue("none"), std::nullopt);
}

// The fake is never handed to status(), yet its answers are what status() reads, so it has to
// exist before the first call and stay alive through the last.
TEST(Permission, StatusMapsWhatTheSystemAnswers) {
  platform::FakePrivacyChecks checks;
  // The parameter type turns a bare constant such as OlgaePermission::camera into an
  // OlgaePermission, the class that has status().
  auto status = [](OlgaePermission permission) { return permission.status(); };

  // These two permissions are answered with a plain yes or no, so a no reads as denied and
  // notDetermined cannot be told apart from it.
  for (bool trusted : {true, false}) {
    checks.accessibility_ = trusted;
    checks.screen_ = trusted;
    EXPECT_EQ(status(OlgaePermission::accessibility), trusted ? Status::granted : Status::denied);
    EXPECT_EQ(status(OlgaePermission::screenRecording), trusted ? Status::granted : Status::denied);
  }
  // The 7 is an answer outside the three named ones. For input monitoring it falls back to
  // notDetermined, unlike the capture answers below, where a number out of range gives unknown.
  const std::vector<std::pair<long, Status>> listen = {{Checks::listenGranted, Status::granted},
                                                       {Checks::listenDenied, Status::denied},
                                                       {Checks::listenUnknown, Status::notDetermined},
                                                       {7, Status::notDetermined}};
  for (const auto& [answer, expected] : listen) {
    checks.listen_ = answer;
    EXPECT_EQ(status(OlgaePermission::inputMonitoring), expected) << answer;
  }
  // Restricted and denied fold into one status. The values 4 and -1 lie on either side of the
  // named answers and check that neither end is taken for one of them. Camera and microphone share
  // this mapping, so both are set to the same answer.
  const std::vector<std::pair<long, Status>> capture = {{Checks::notDetermined, Status::notDetermined},
                                                        {Checks::restricted, Status::denied},
                                                        {Checks::denied, Status::denied},
                                                        {Checks::authorized, Status::granted},
                                                        {4, Status::unknown},
                                                        {-1, Status::unknown}};
  for (const auto& [answer, expected] : capture) {
    checks.camera_ = answer;
    checks.microphone_ = answer;
    EXPECT_EQ(status(OlgaePermission::camera), expected) << answer;
    EXPECT_EQ(status(OlgaePermission::microphone), expected) << answer;
  }
  EXPECT_EQ(Status(Status::granted).label(), "허용됨");
  EXPECT_EQ(Status(Status::denied).label(), "허용 안 됨");
  EXPECT_EQ(Status(Status::notDetermined).label(), "아직 묻지 않음");
  EXPECT_EQ(Status(Status::unknown).label(), "확인 불가");
}

TEST(Permission, RowShowsWhatItReadUntilRefreshed) {
  platform::FakePrivacyChecks checks;
  // Set before the row is built, because the row reads the status in its constructor and keeps it
  // until refresh().
  checks.camera_ = Checks::notDetermined;
  std::vector<std::string> opened;
  // The opener collects addresses instead of opening System Settings. It holds a reference to the
  // local list, so the earlier opener, which the call returns, is kept to be put back before the
  // list goes away.
  OlgaeURLOpener previous = installURLOpener([&opened](const std::string& address) {
    opened.push_back(address);
    return true;
  });

  OlgaePermissionRow row(OlgaePermission::camera, "화상 회의 중 입력 상태를 보여 줄 때 씁니다.");
  // The full dump pins the layout once, in the notDetermined state. The row's own label joins
  // title and status for accessibility, and the button's label adds the title, since its visible
  // text does not say which permission it opens. The small image is the status dot: 10 by 10 with
  // radius 5 makes it a circle.
  EXPECT_EQ(ui::dump(row.view(), {.styles = true}),
            "stack label=\"카메라 아직 묻지 않음\" horizontal spacing=0 align=center width=520 height=44\n"
            "  stack vertical spacing=4 align=leading\n"
            "    stack horizontal spacing=0 align=center insets=0,2,0,0\n"
            "      image width=10 height=10 after=8 background=secondary radius=5\n"
            "      label \"카메라\" width=120 height=17 font=13,medium\n"
            "      label \"아직 묻지 않음\" width=200 height=17 font=12 colour=secondary\n"
            "    label \"화상 회의 중 입력 상태를 보여 줄 때 씁니다.\" width=340 height=18 font=11 "
            "colour=secondary wraps maxWidth=340\n"
            "  spacer\n"
            "  button \"시스템 설정 열기\" label=\"카메라 시스템 설정 열기\" small\n");

  checks.camera_ = Checks::restricted;
  EXPECT_EQ(row.view().label, "카메라 아직 묻지 않음");  // nothing changes before a refresh
  row.refresh();
  EXPECT_EQ(row.view().label, "카메라 허용 안 됨");
  // Only the dot's colour is looked for from here on: secondary before, orange for denied, green
  // for granted.
  EXPECT_NE(ui::dump(row.view(), {.styles = true}).find("background=orange"), std::string::npos);
  checks.camera_ = Checks::authorized;
  row.refresh();
  EXPECT_NE(ui::dump(row.view(), {.styles = true}).find("background=green"), std::string::npos);

  // The press runs through the view tree to the opener installed above, and the direct call after
  // it takes the same way, so the list holds both addresses in the order of the calls.
  ui::click(*ui::findText(row.view(), "시스템 설정 열기", ui::Kind::button));
  OlgaePermission(OlgaePermission::microphone).openSystemSettings();
  EXPECT_EQ(opened, (std::vector<std::string>{
                        "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera",
                        "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"}));
  // Without this the installed opener would outlive the list it refers to, and a later test that
  // opens an address would write to a dead object.
  installURLOpener(std::move(previous));
}

}  // namespace
}  // namespace gareum::app
