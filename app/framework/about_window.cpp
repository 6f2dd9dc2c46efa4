// The about window's content as a view tree, its shared slot and its copy button.
#include "framework/about_window.h"

#include "framework/address.h"
#include "framework/olgae.h"
#include "platform/pasteboard.h"
#include "ui/layout.h"
#include "ui/window.h"

namespace gareum::app {

namespace {

// Builds the about window's view tree and manages the one shared instance. show() fills the shared
// slot when it is empty and then centres and shows the window, while makeForRendering() builds an
// identical one that never enters the slot. The constructor sets the window's callbacks, lets
// build() add the rows from top to bottom, and sizes the window last. The close callback empties
// the slot if it holds this window. The copy button writes its confirmation into statusLabel_, a
// plain pointer to a node that the window's tree owns.
constexpr double kWidth = 420;
constexpr ui::Insets kInsets{22, 28, 22, 28};
// Derived from the width and the insets, so text keeps wrapping inside the padding when either of
// them changes.
constexpr double kLineWidth = kWidth - kInsets.left - kInsets.right;

// The slot owns the shown window. It is returned by reference so that show() can fill it and the
// close callback can reset it.
std::unique_ptr<OlgaeAboutWindow>& sharedSlot() {
  static std::unique_ptr<OlgaeAboutWindow> window;
  return window;
}

// A wrapping, centred line of text at most as wide as the content.
std::unique_ptr<ui::Node> line(std::string text, ui::Font font, ui::Colour colour, int lines) {
  auto node = ui::wrappingLabel(std::move(text), font, colour);
  ui::LabelStyle& style = node->labelStyle();
  style.alignment = ui::TextAlign::center;
  style.maxLines = lines;
  style.truncation = ui::Truncation::tail;
  style.preferredMaxWidth = kLineWidth;
  return node;
}

}  // namespace

std::unique_ptr<ui::Node> OlgaeLinkButton::make(std::string title, std::string url) {
  // The click handler needs its own string because url is moved away in the next call. Capturing
  // this separate copy also makes the order in which the arguments are evaluated irrelevant.
  std::string address = url;
  auto node = ui::linkButton(std::move(title), std::move(url), [address] { openURL(address); });
  node->font = {12};
  // Reads the title back from the node, since the title parameter has been moved from by now.
  node->label = node->text + " 링크 열기";
  return node;
}

OlgaeAboutWindow::OlgaeAboutWindow(const OlgaeIdentity& identity, const std::optional<ui::Image>& icon)
    : identity_(identity) {
  // The height of 0 is a placeholder, and sizeToFit() sets the real one once the rows exist. The
  // title comes from the identity_ copy, so the caller's identity need not outlive the window.
  window_ = ui::window(Olgae::Text::about(identity_.shortName()), {kWidth, 0});
  ui::Window& state = window_->window();
  state.closable = true;
  state.resizable = false;
  state.miniaturizable = false;
  state.cancel = [this] { cancelOperation(); };
  // A window from makeForRendering() is not in the slot, so the comparison keeps its closing from
  // dropping the shared one. The reset destroys this object, so it has to stay the last step here.
  state.willClose = [this] {
    // The shared window goes when it closes; the next show() builds a fresh one.
    if (sharedSlot().get() == this)
      sharedSlot().reset();
  };
  build(icon);
  // Has to follow build(), whose rows determine the height.
  ui::sizeToFit(*window_);
}

OlgaeAboutWindow::~OlgaeAboutWindow() = default;

OlgaeAboutWindow& OlgaeAboutWindow::show(const OlgaeIdentity& identity, std::optional<ui::Image> icon) {
  std::unique_ptr<OlgaeAboutWindow>& slot = sharedSlot();
  if (!slot)
    slot.reset(new OlgaeAboutWindow(identity, icon));
  ui::center(slot->window());
  ui::show(slot->window());
  // The reference is good only until the window closes, because closing empties the slot that owns
  // the object.
  return *slot;
}

std::unique_ptr<OlgaeAboutWindow> OlgaeAboutWindow::makeForRendering(const OlgaeIdentity& identity,
                                                                     std::optional<ui::Image> icon) {
  // The constructor is private, so std::make_unique cannot reach it and the object is created with
  // new.
  return std::unique_ptr<OlgaeAboutWindow>(new OlgaeAboutWindow(identity, icon));
}

OlgaeAboutWindow* OlgaeAboutWindow::shared() {
  return sharedSlot().get();
}

void OlgaeAboutWindow::build(const std::optional<ui::Image>& icon) {
  using ui::Colour;
  ui::Node* content = window_->add(ui::stack(ui::Axis::vertical, 6, ui::Alignment::center, kInsets));
  content->width = kWidth;

  // Without an icon the "app" symbol takes its place, at the same 96 by 96, so the layout below is
  // the same in both cases.
  ui::Node* image =
      content->add(icon ? ui::image(*icon, ui::Size{96, 96}) : ui::symbolImage("app", ui::Size{96, 96}));
  image->width = 96;
  image->height = 96;
  image->spacingAfter = 12;

  content->add(line(identity_.displayTitle(), {20, ui::Weight::semibold}, Colour::label, 1))->spacingAfter =
      6;
  content->add(line(identity_.tagline, {12}, Colour::secondary, 1))->spacingAfter = 12;
  ui::Node* version =
      content->add(line(identity_.versionDetailLine(),
                        {12, ui::Weight::regular, ui::Design::monospacedDigits}, Colour::label, 1));
  version->labelStyle().selectable = true;
  version->spacingAfter = 6;

  // Gives for example "macOS 14.5.0 · arm64 · macOS 14.0 이상": the running system, the built
  // architecture, then the minimum if one is known.
  std::string system = OlgaeIdentity::systemLine() + " · " + std::string(OlgaeIdentity::architecture());
  if (identity_.minimumSystem)
    system += " · " + *identity_.minimumSystem;
  content->add(line(std::move(system), {11}, Colour::secondary, 1))->spacingAfter = 6;

  ui::Node* copy = content->add(ui::button(std::string(Olgae::Text::copyVersion), [this] { copySummary(); }));
  copy->button().size = ui::ControlSize::small;
  copy->label = std::string(Olgae::Text::copyVersion);
  copy->spacingAfter = 6;

  // The blank holds the place of the confirmation that copySummary() writes later, since the
  // window is sized only once, in the constructor.
  statusLabel_ = content->add(line(" ", {11}, Colour::secondary, 1));
  statusLabel_->spacingAfter = 10;

  auto links = ui::stack(ui::Axis::horizontal, 14);
  // Points at the optional members instead of copying them. A page without an address gets no
  // button.
  const std::pair<std::string_view, const std::optional<std::string>*> pages[] = {
      {Olgae::Text::repository, &identity_.repository},
      {Olgae::Text::releaseNotes, &identity_.releaseNotes},
      {Olgae::Text::reportIssue, &identity_.issues},
  };
  for (const auto& [title, page] : pages)
    if (*page)
      links->add(OlgaeLinkButton::make(std::string(title), **page));
  // With no addresses at all the row is left out, so it adds no empty gap.
  if (!links->children.empty())
    content->add(std::move(links))->spacingAfter = 12;

  content->add(line(identity_.distributionLine(), {11}, Colour::secondary, 2))->spacingAfter = 6;
  content->add(line(identity_.privacyLine, {11}, Colour::secondary, 3))->spacingAfter = 10;
  content->add(line(identity_.license, {11}, Colour::tertiary, 1))->spacingAfter = 2;
  content->add(line(identity_.copyright, {11}, Colour::tertiary, 2));
}

void OlgaeAboutWindow::copySummary() {
  platform::Pasteboard& pasteboard = platform::generalPasteboard();
  pasteboard.clearContents();
  // The line is composed at each click, so it reflects identity_ as it stands then.
  pasteboard.setString(identity_.summaryLine());
  statusLabel_->text = std::string(Olgae::Text::versionCopied);
}

void OlgaeAboutWindow::cancelOperation() {
  ui::close(*window_);
}

}  // namespace gareum::app
