// Tests of launch at login over the login-item service, and of the framework's errors.
#include "framework/launch_at_login.h"

#include <gtest/gtest.h>

#include "platform/bundle_fake.h"
#include "platform/login_items_fake.h"

namespace gareum::app {
namespace {

namespace Login = OlgaeLaunchAtLogin;
using platform::LoginItemError;

// Drives launch at login through a fake login-item service and a fake bundle, then checks the
// captions and the error type. The bundle's folder decides first whether the setting is supported;
// only then do status() and set() turn to the service. A failure is either the framework's own
// error or the service's, and description() gives the text of both. In the table here, unknown
// values such as 42 and -1 count as disabled, and only 1 counts as enabled.
TEST(LaunchAtLogin, StatusMapsTheSystemsValues) {
  platform::FakeBundle bundle;
  platform::FakeLoginItems items;
  const std::vector<std::pair<long, Login::Status>> cases = {
      {0, Login::Status::disabled}, {1, Login::Status::enabled},   {2, Login::Status::requiresApproval},
      {3, Login::Status::notFound}, {42, Login::Status::disabled}, {-1, Login::Status::disabled},
  };
  for (const auto& [value, status] : cases) {
    items.status_ = value;
    EXPECT_EQ(Login::status(), status) << value;
    EXPECT_EQ(Login::isEnabled(), value == 1);
  }
}

TEST(LaunchAtLogin, OnlyAnApplicationBundleMayChangeIt) {
  platform::FakeLoginItems items;
  // The service reports enabled, yet the status must be unsupported, which shows that the bundle
  // is checked before the service is believed.
  items.status_ = platform::LoginItems::enabled;
  // The folder must end in ".app" exactly: upper case, a plain folder and a longer ending all
  // fail.
  for (const char* folder : {"/Applications/Gareum.APP", "/usr/local/bin", "/Applications/Gareum.app.zip"}) {
    platform::FakeBundle bundle;
    bundle.folder_ = folder;
    EXPECT_FALSE(Login::isSupported()) << folder;
    EXPECT_EQ(Login::status(), Login::Status::unsupported);
    std::optional<Login::Failure> failure = Login::set(true);
    ASSERT_TRUE(failure);
    EXPECT_EQ(std::get<OlgaeError>(*failure),
              OlgaeError::unsupported("앱 번들로 실행 중일 때만 로그인 항목을 바꿀 수 있습니다."));
    EXPECT_EQ(Login::description(*failure), "앱 번들로 실행 중일 때만 로그인 항목을 바꿀 수 있습니다.");
  }
  // The fake service outlives the loop, so this total covers all three folders: a refused change
  // never reaches the service.
  EXPECT_EQ(items.registrations_ + items.unregistrations_, 0);
}

TEST(LaunchAtLogin, SetAsksTheSystemEveryTimeAndPassesItsErrorOn) {
  platform::FakeBundle bundle;
  platform::FakeLoginItems items;
  // Sets the status that the fake takes on after a registration. A pending approval is no failure,
  // so set() still returns nullopt and only status() tells the difference.
  items.afterRegister_ = platform::LoginItems::requiresApproval;
  EXPECT_EQ(Login::set(true), std::nullopt);
  EXPECT_EQ(Login::status(), Login::Status::requiresApproval);
  EXPECT_EQ(Login::set(true), std::nullopt);
  // The second call registered again, although the first had already succeeded.
  EXPECT_EQ(items.registrations_, 2);
  EXPECT_EQ(Login::set(false), std::nullopt);
  EXPECT_EQ(Login::status(), Login::Status::disabled);

  items.failure_ = LoginItemError{1, "Operation not permitted"};
  std::optional<Login::Failure> failure = Login::set(true);
  ASSERT_TRUE(failure);
  EXPECT_EQ(std::get<LoginItemError>(*failure), *items.failure_);
  EXPECT_EQ(Login::description(*failure), "Operation not permitted");
  Login::openSystemSettings();
  EXPECT_EQ(items.settings_opened_, 1);
}

TEST(LaunchAtLogin, OnLinuxTheServiceSaysItCannotFindTheApplication) {
  platform::FakeBundle bundle;
  // No fake service is installed in this test, so the platform's own one answers.
  EXPECT_EQ(Login::status(), Login::Status::notFound);
  std::optional<Login::Failure> failure = Login::set(true);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(std::holds_alternative<LoginItemError>(*failure));
  EXPECT_FALSE(Login::description(*failure).empty());
}

TEST(LaunchAtLogin, CaptionsAndNames) {
  const std::vector<std::pair<std::string, std::string>> captions = {
      {"enabled", "로그인할 때 자동으로 시작합니다."},
      {"disabled", "로그인할 때 자동으로 시작하지 않습니다."},
      {"requiresApproval", "시스템 설정 \u203A 일반 \u203A 로그인 항목에서 허용해야 켜집니다."},
      {"notFound", "앱을 /Applications 또는 ~/Applications로 옮긴 뒤 다시 켜 주세요."},
      {"unsupported", "설치된 앱 번들에서만 바꿀 수 있습니다."},
  };
  for (const auto& [name, caption] : captions) {
    // The raw names are matched exactly, so "Enabled" at the end gives nullopt.
    std::optional<Login::Status> status = Login::Status::fromRawValue(name);
    ASSERT_TRUE(status) << name;
    EXPECT_EQ(status->rawValue(), name);
    EXPECT_EQ(Login::caption(*status), caption);
  }
  EXPECT_EQ(Login::Status::fromRawValue("Enabled"), std::nullopt);
}

TEST(FrameworkError, DescriptionIsTheCarriedMessage) {
  OlgaeError error = OlgaeError::network("서버 응답 " + std::to_string(503));
  EXPECT_EQ(error.kind(), OlgaeError::Kind::network);
  EXPECT_EQ(error.errorDescription(), "서버 응답 503");
  EXPECT_EQ(OlgaeError::invalidShortcut("x").kind(), OlgaeError::Kind::invalidShortcut);
}

}  // namespace
}  // namespace gareum::app
