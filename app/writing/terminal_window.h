// A window of the view tree on the terminal host, in front of the line: its labels and controls as
// lines of text, the focused control in reverse video and disabled ones dim, driven by the keys a
// person uses in a window without a mouse. The review panels, the first-run guide and the other
// windows the input menu opens run on the terminal through it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/terminal_host.h"
#include "ui/node.h"

namespace gareum::app {

// Keys: Tab or ↓ to the next control, Shift+Tab or ↑ to the one before (↑↓ move the rows of a table);
// Space presses the focused button or toggles the focused switch; ←→ choose among a menu's or a
// segmented control's items; typed text goes into the focused field, Backspace takes its last
// character away; Return presses the focused button, or else the window's default button (a field's
// own Return first, a new line in a text view); Esc presses the window's cancel button, or closes the
// window. An alert shown on the window is answered by its buttons' numbers, Return for the first and
// Esc for the last.
class TerminalWindow : public platform::TerminalOverlay {
 public:
  // `window` gives the window while it lives (none once it is gone); the overlay is open while it is
  // shown. While `busy` answers true, the keys that press or choose wait.
  explicit TerminalWindow(std::function<ui::Node*()> window, std::function<bool()> busy = {});

  static constexpr std::string_view keys =
      "Tab·↑↓ 옮기기 · Space 누르기·켜고 끄기 · ←→ 고르기 · Return 기본 단추 · Esc 닫기";

  bool isOpen() override;
  std::string screen(int columns, int rows) override;
  void take(const platform::TerminalInput& input) override;
  bool holds(const platform::TerminalInput& input) override;

  // The focused control now; none when the window has none.
  ui::Node* focused();

 private:
  struct Focus {
    ui::Kind kind;
    std::string identifier;
    std::string text;
    int ordinal = 0;  // among the controls before it with the same kind, identifier and text
  };

  ui::Node* live();
  void move(int by);
  void chooseNext(ui::Node& node, int by);
  void press(ui::Node& node, bool returnKey);
  void typeText(ui::Node& field, const std::string& text);
  void erase(ui::Node& field);
  void answerAlert(ui::Node& alert, const platform::TerminalInput& input);
  void remember(ui::Node* node);

  std::function<ui::Node*()> window_;
  std::function<bool()> busy_;
  std::optional<Focus> focus_;
  int first_ = 0;  // the first line shown
};

}  // namespace gareum::app
