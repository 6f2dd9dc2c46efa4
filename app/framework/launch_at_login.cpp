// The login item through the platform's service, and the captions of its states.
#include "framework/launch_at_login.h"

#include <array>

#include "framework/case_table.h"
#include "platform/bundle.h"

namespace gareum::app::OlgaeLaunchAtLogin {

namespace {

// Reads and changes the application's login item through the platform service and turns the
// outcome into words. Reading the state and changing it both test first for an application bundle,
// so outside one the service is asked for neither. One table indexed by the state's value supplies
// raw names and captions.
struct StatusFacts {
  std::string_view name;
  std::string_view caption;
};

// Rows follow the order of Status::Case, because the value is the index: notFound is 3 and takes
// the fourth row. A new case needs its row at the same position.
constexpr std::array<StatusFacts, Status::count> kStatuses = {{
    {"enabled", "로그인할 때 자동으로 시작합니다."},
    {"disabled", "로그인할 때 자동으로 시작하지 않습니다."},
    {"requiresApproval", "시스템 설정 › 일반 › 로그인 항목에서 허용해야 켜집니다."},
    {"notFound", "앱을 /Applications 또는 ~/Applications로 옮긴 뒤 다시 켜 주세요."},
    {"unsupported", "설치된 앱 번들에서만 바꿀 수 있습니다."},
}};

}  // namespace

std::optional<Status> Status::fromRawValue(std::string_view raw) {
  return caseNamed<Status>(kStatuses, raw);
}

std::string_view Status::rawValue() const {
  return kStatuses[value_].name;
}

std::string description(const Failure& failure) {
  if (const auto* error = std::get_if<OlgaeError>(&failure))
    return error->errorDescription();
  return std::get<platform::LoginItemError>(failure).description;
}

bool isSupported() {
  return platform::mainBundle().folder().extension() == ".app";
}

Status status() {
  if (!isSupported())
    return Status::unsupported;
  switch (platform::loginItems().status()) {
    case platform::LoginItems::enabled:
      return Status::enabled;
    case platform::LoginItems::requiresApproval:
      return Status::requiresApproval;
    case platform::LoginItems::notFound:
      return Status::notFound;
    // Whatever the service reports beyond the three states above counts as disabled.
    default:
      return Status::disabled;
  }
}

bool isEnabled() {
  return status() == Status::enabled;
}

// The bundle test comes before the service is touched, so a refusal leaves the login item as it
// was. Success means only that the service returned no error; the resulting state has to be read
// with status().
std::optional<Failure> set(bool enabled) {
  if (!isSupported())
    return OlgaeError::unsupported("앱 번들로 실행 중일 때만 로그인 항목을 바꿀 수 있습니다.");
  platform::LoginItems& items = platform::loginItems();
  std::optional<platform::LoginItemError> error =
      enabled ? items.registerApplication() : items.unregisterApplication();
  if (error)
    return *error;
  return std::nullopt;
}

void openSystemSettings() {
  platform::loginItems().openSystemSettings();
}

std::string_view caption(Status status) {
  return kStatuses[status].caption;
}

}  // namespace gareum::app::OlgaeLaunchAtLogin
