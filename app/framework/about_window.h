// The standard about window: icon, names, tagline, version lines, a copy button, project links and
// the distribution, privacy, licence and copyright lines of an identity; and the link button.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "framework/identity.h"
#include "ui/node.h"

namespace gareum::app {

// A link-styled button that opens its address.
struct OlgaeLinkButton {
  static std::unique_ptr<ui::Node> make(std::string title, std::string url);
};

// Main thread only. At most one shown about window exists at a time (the shared one).
class OlgaeAboutWindow {
 public:
  ~OlgaeAboutWindow();
  OlgaeAboutWindow(const OlgaeAboutWindow&) = delete;
  OlgaeAboutWindow& operator=(const OlgaeAboutWindow&) = delete;

  // Shows the shared window, built for this identity and icon when there is none (an open one is
  // kept as it is), centred and key. None for the icon: the application's own.
  static OlgaeAboutWindow& show(const OlgaeIdentity& identity, std::optional<ui::Image> icon = std::nullopt);
  // A window built as show() builds it, laid out and sized, neither shown nor shared.
  static std::unique_ptr<OlgaeAboutWindow> makeForRendering(const OlgaeIdentity& identity,
                                                            std::optional<ui::Image> icon = std::nullopt);
  // The shown window; none when it is closed.
  static OlgaeAboutWindow* shared();

  const OlgaeIdentity& identity() const { return identity_; }
  ui::Node& window() { return *window_; }
  ui::Node& statusLabel() { return *statusLabel_; }

  // Puts the summary line on the general pasteboard and confirms it in the status line.
  void copySummary();
  // Escape: closes the window.
  void cancelOperation();

 private:
  OlgaeAboutWindow(const OlgaeIdentity& identity, const std::optional<ui::Image>& icon);
  void build(const std::optional<ui::Image>& icon);

  OlgaeIdentity identity_;
  std::unique_ptr<ui::Node> window_;
  ui::Node* statusLabel_ = nullptr;
};

}  // namespace gareum::app
