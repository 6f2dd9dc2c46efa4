// Permissions read through the platform's privacy checks, and the permission row.
#include "framework/permission.h"

#include "framework/address.h"
#include "framework/case_table.h"
#include "framework/olgae.h"
#include "platform/permissions.h"

namespace gareum::app {

namespace {

// Maps each permission to its names, symbol and settings pane, reads its state through the
// platform's privacy checks, and shows it as a row. The differing answers of those checks are
// reduced to four states, which a second table turns into a label and a dot colour. The row builds
// its nodes once, then refresh() reads the state again and rewrites only the parts that depend on
// it.
struct PermissionFacts {
  std::string_view name;
  std::string_view title;
  std::string_view symbol;
  std::string_view anchor;
};

// Rows follow OlgaePermission::Case, because the accessors index with the value: camera is 3 and
// takes the fourth row. The last column is the part of the settings address that selects the pane.
constexpr std::array<PermissionFacts, OlgaePermission::count> kPermissions = {{
    {"accessibility", "손쉬운 사용", "figure.wave", "Privacy_Accessibility"},
    {"inputMonitoring", "입력 모니터링", "keyboard", "Privacy_ListenEvent"},
    {"screenRecording", "화면 기록", "rectangle.dashed.badge.record", "Privacy_ScreenCapture"},
    {"camera", "카메라", "video", "Privacy_Camera"},
    {"microphone", "마이크", "mic", "Privacy_Microphone"},
}};

// Kept in the order of Status::Case, which indexes it both for the texts and for the row's dot.
struct StatusFacts {
  std::string_view name;
  std::string_view label;
  ui::Colour dot;
};

// The status dot: green, orange, or a neutral grey for the two unknown states.
constexpr std::array<StatusFacts, OlgaePermission::Status::count> kStatuses = {{
    {"granted", "허용됨", ui::Colour::green},
    {"denied", "허용 안 됨", ui::Colour::orange},
    {"notDetermined", "아직 묻지 않음", ui::Colour::secondary},
    {"unknown", "확인 불가", ui::Colour::secondary},
}};

// Camera and microphone share this mapping. A restricted permission is shown as denied, and a
// number outside the four known ones becomes unknown instead of being taken for a refusal.
OlgaePermission::Status captureStatus(long authorization) {
  using platform::PrivacyChecks;
  switch (authorization) {
    case PrivacyChecks::notDetermined:
      return OlgaePermission::Status::notDetermined;
    case PrivacyChecks::restricted:
    case PrivacyChecks::denied:
      return OlgaePermission::Status::denied;
    case PrivacyChecks::authorized:
      return OlgaePermission::Status::granted;
    default:
      return OlgaePermission::Status::unknown;
  }
}

// The size is set here rather than left to the text, so a status label created empty already has
// its full width and a longer status does not shift its neighbours.
std::unique_ptr<ui::Node> fixedLabel(std::string_view text,
                                     ui::Font font,
                                     ui::Colour colour,
                                     double width,
                                     double height) {
  auto node = ui::label(std::string(text), font, colour);
  node->width = width;
  node->height = height;
  return node;
}

}  // namespace

std::optional<OlgaePermission::Status> OlgaePermission::Status::fromRawValue(std::string_view raw) {
  return caseNamed<Status>(kStatuses, raw);
}

std::string_view OlgaePermission::Status::rawValue() const {
  return kStatuses[value_].name;
}

std::string_view OlgaePermission::Status::label() const {
  return kStatuses[value_].label;
}

const std::array<OlgaePermission, OlgaePermission::count>& OlgaePermission::allCases() {
  static constexpr std::array<OlgaePermission, count> cases = {accessibility, inputMonitoring,
                                                               screenRecording, camera, microphone};
  return cases;
}

std::optional<OlgaePermission> OlgaePermission::fromRawValue(std::string_view raw) {
  return caseNamed<OlgaePermission>(kPermissions, raw);
}

std::string_view OlgaePermission::rawValue() const {
  return kPermissions[value_].name;
}

std::string_view OlgaePermission::title() const {
  return kPermissions[value_].title;
}

std::string_view OlgaePermission::symbol() const {
  return kPermissions[value_].symbol;
}

OlgaePermission::Status OlgaePermission::status() const {
  using platform::PrivacyChecks;
  const PrivacyChecks& checks = platform::privacyChecks();
  switch (value_) {
    case accessibility:
      // This check answers only yes or no, so a permission that was never requested also reads as
      // denied. Screen recording below behaves the same way.
      return checks.accessibilityTrusted() ? Status::granted : Status::denied;
    case inputMonitoring:
      switch (checks.listenEventAccess()) {
        case PrivacyChecks::listenGranted:
          return Status::granted;
        case PrivacyChecks::listenDenied:
          return Status::denied;
        // Any answer other than granted or denied counts as not asked yet.
        default:
          return Status::notDetermined;
      }
    case screenRecording:
      return checks.screenCaptureAllowed() ? Status::granted : Status::denied;
    case camera:
      return captureStatus(checks.captureAuthorization(PrivacyChecks::Media::video));
    case microphone:
      return captureStatus(checks.captureAuthorization(PrivacyChecks::Media::audio));
  }
  // Reached only when the value is none of the enumerators, as each case above returns.
  return Status::unknown;
}

// The anchor follows the question mark, so for the camera the result ends in "?Privacy_Camera".
std::string OlgaePermission::settingsURL() const {
  return "x-apple.systempreferences:com.apple.preference.security?" +
         std::string(kPermissions[value_].anchor);
}

void OlgaePermission::openSystemSettings() const {
  openURL(settingsURL());
}

OlgaePermissionRow::OlgaePermissionRow(OlgaePermission permission, std::string reason)
    : permission_(permission) {
  // Two lines beside the button: the dot, title and status over the reason.
  view_ = ui::stack(ui::Axis::horizontal, 0, ui::Alignment::center);
  // The row keeps plain pointers to nodes that the view tree owns. Handing over the view moves
  // only the owning pointer, not the nodes, so these pointers stay good as long as the tree
  // exists.
  row_ = view_.get();
  row_->width = 520;
  row_->height = 44;
  ui::Node* lines = row_->add(ui::stack(ui::Axis::vertical, 4, ui::Alignment::leading));
  ui::Node* top = lines->add(ui::stack(ui::Axis::horizontal, 0, ui::Alignment::center, {0, 2, 0, 0}));
  dot_ = top->add(ui::make(ui::Kind::image));
  dot_->width = 10;
  dot_->height = 10;
  // Half of the 10-point side, which makes the square a circle.
  dot_->cornerRadius = 5;
  dot_->spacingAfter = 8;
  // The fixed title width of 120 lets the status texts line up when several rows are stacked.
  top->add(fixedLabel(permission.title(), {13, ui::Weight::medium}, ui::Colour::label, 120, 17));
  // Starts empty; the refresh() at the end of the constructor fills it.
  statusLabel_ = top->add(fixedLabel("", {12}, ui::Colour::secondary, 200, 17));
  ui::Node* because = lines->add(ui::wrappingLabel(std::move(reason), {11}, ui::Colour::secondary));
  because->width = 340;
  because->height = 18;
  because->labelStyle().preferredMaxWidth = 340;
  row_->add(ui::spacer());

  // The closure holds its own copy of the address, so the button works without referring to the
  // row object.
  const std::string settingsPage = permission.settingsURL();
  ui::Node* open = row_->add(
      ui::button(std::string(Olgae::Text::openSystemSettings), [settingsPage] { openURL(settingsPage); }));
  open->button().size = ui::ControlSize::small;
  // The button's visible text is the same in every row, so its label puts the permission's title
  // in front.
  open->label = std::string(permission.title()) + " " + std::string(Olgae::Text::openSystemSettings);
  // Has to come last, since it writes through the row, dot and status pointers set above.
  refresh();
}

// The state is read once and used for all three updates, so the text, the dot and the row's label
// cannot disagree. A granted camera gives the label "카메라 허용됨".
void OlgaePermissionRow::refresh() {
  OlgaePermission::Status status = permission_.status();
  statusLabel_->text = std::string(status.label());
  dot_->background = kStatuses[status].dot;
  row_->label = std::string(permission_.title()) + " " + std::string(status.label());
}

}  // namespace gareum::app
