// A window of the view tree on the terminal host, in front of the line: its labels and controls as
// lines of text, the focused control in reverse video and disabled ones dim, driven by the keys a
// person uses in a window without a mouse. The review panels, the first-run guide and the other
// windows the input menu opens run on the terminal through it. And the loop a stand-alone window
// runs on a terminal of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal_host.h"
#include "platform/terminal_keys.h"
#include "ui/node.h"

namespace gareum::platform {
class TerminalScreen;
}

namespace gareum::app {

// Keys: Tab or ↓ to the next control, Shift+Tab or ↑ to the one before (↑↓ move the rows of a table);
// Space presses the focused button or toggles the focused switch; ←→ choose among a menu's or a
// segmented control's items; typed text goes into the focused field, Backspace takes its last
// character away; Return presses the focused button, or else the window's default button (a field's
// own Return first, a new line in a text view); Esc presses the window's cancel button, or closes the
// window. An alert shown on the window is answered by its buttons' numbers, Return for the first and
// Esc for the last. The focus follows the default button from one button to another, so that a
// question shown with its own answer for Return has the focus. What a window shows is kept around the
// focus; a live notice whose text changed is kept in view instead (with the focus where both fit) from
// the drawing that finds it changed until the next key, however the window changes in between.
class TerminalWindow : public platform::TerminalOverlay {
 public:
  // `window` gives the window while it lives (none once it is gone); the overlay is open while it is
  // shown. While `busy` answers true (a request in flight), a press on a button goes to it at once and
  // does nothing when the button is disabled; a Return of a field or a list of its own waits until the
  // window is no longer busy, and is dropped when what it was aimed at changed or was disabled. The
  // focus then stays on a control that the request disabled.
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

    bool matches(const ui::Node& node) const;
    bool operator==(const Focus&) const = default;
  };
  // A live notice, by its identifier and its place among the live notices with that identifier.
  struct Notice {
    std::string identifier;
    int ordinal = 0;

    bool operator==(const Notice&) const = default;
  };
  // A press that waits, and the control it is aimed at.
  struct Held {
    std::uint16_t keyCode = 0;
    std::optional<Focus> aim;
  };

  ui::Node* live();
  bool busy() const;
  std::optional<Focus> identify(const ui::Node* node);
  ui::Node* find(const std::optional<Focus>& focus);
  // What a press on `focus` acts on (the control, or the window's Return button; none when it types),
  // and whether it acts on what a request in flight may change.
  ui::Node* aim(ui::Node* focus, bool returnKey, bool& waits);
  void move(int by);
  void chooseNext(ui::Node& node, int by);
  void press(ui::Node& node, bool returnKey);
  void typeText(ui::Node& field, const std::string& text);
  void erase(ui::Node& field);
  void answerAlert(ui::Node& alert, const platform::TerminalInput& input);
  void remember(ui::Node* node);
  // Notes the texts of the window's live notices; the notice to keep in view now, if any.
  const ui::Node* changedNotice(ui::Node& window);

  std::function<ui::Node*()> window_;
  std::function<bool()> busy_;
  std::optional<Focus> focus_;
  std::optional<Focus> default_;  // the Return button when the focus last looked
  std::optional<Held> held_;
  std::vector<std::pair<Notice, std::string>> notices_;  // their texts when last drawn
  std::optional<Notice> revealed_;                       // kept in view until the next key
  int first_ = 0;                                        // the first line shown
};

// A stand-alone window on a terminal of its own, as a program's whole run: the keys read from the
// terminal wait in order and are handed on one at a time while the window can take them, and the
// window's text is drawn again whenever it changed, after keys and on a timer. Main queue only.
class TerminalLoop {
 public:
  struct Window {
    // Takes one key.
    std::function<void(const platform::TerminalInput&)> take;
    // Whether the key at the front must wait for now (no function: none waits).
    std::function<bool(const platform::TerminalInput&)> waits;
    // The text the terminal shows now; none draws nothing.
    std::function<std::optional<std::string>()> text;
    // On every turn of the timer, after the keys that need not wait were handed on.
    std::function<void()> tick;
  };

  static constexpr double redrawInterval = 0.05;

  explicit TerminalLoop(Window window) : window_(std::move(window)) {}

  // Reads keys from `input` and draws on `output` (raw mode on a terminal), calls `opened` once, and
  // runs the main queue until stop().
  void run(int input, int output, const std::function<void()>& opened);
  // Ends the run; no key is handed on after it.
  void stop();
  // Hands on the keys that need not wait, then draws.
  void feed();
  void draw();

  // Whether the input has ended, and when on the uptime clock.
  bool ended() const { return ended_; }
  double endedAt() const { return endedAt_; }
  // When the last key was handed on.
  double lastKey() const { return lastKey_; }
  bool keysWaiting() const { return !keys_.empty(); }

 private:
  Window window_;
  platform::TerminalScreen* screen_ = nullptr;
  std::deque<platform::TerminalInput> keys_;
  std::string shown_;
  bool ended_ = false;
  bool stopped_ = false;
  double endedAt_ = 0;
  double lastKey_ = 0;
};

}  // namespace gareum::app
