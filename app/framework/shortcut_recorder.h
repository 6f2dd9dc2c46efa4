// The shortcut recorder: a control that records one key combination from the keyboard, validates
// it, stores it and reports it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/key_combo.h"
#include "framework/responder.h"
#include "ui/node.h"

namespace gareum::app {

// Idle until it becomes its window's first responder (a click, an accessibility press, or the
// window's own choice); recording until a combination is recorded or cleared, Escape, ⌘., Tab, a
// cancel, or any loss of first-responder status. Main thread only.
class OlgaeShortcutRecorder final : public OlgaeResponder {
 public:
  // What draw() paints: a rounded frame, its fill and stroke, and the centred text.
  struct Drawing {
    ui::Rect frame;
    double cornerRadius = 6;
    ui::Colour fill = ui::Colour::quaternary;
    double fillAlpha = 0.3;
    ui::Colour stroke = ui::Colour::separator;
    double lineWidth = 1;
    std::string text;
    ui::Colour textColour = ui::Colour::label;
    ui::Font font;
    ui::Point textOrigin;
  };

  OlgaeShortcutRecorder();
  ~OlgaeShortcutRecorder() override;
  OlgaeShortcutRecorder(const OlgaeShortcutRecorder&) = delete;
  OlgaeShortcutRecorder& operator=(const OlgaeShortcutRecorder&) = delete;

  const std::optional<OlgaeKeyCombo>& combo() const { return combo_; }
  // Every assignment redraws the control.
  void setCombo(std::optional<OlgaeKeyCombo> combo);

  // Read at the next validation or redraw.
  OlgaeKeyCombo::Scope scope = OlgaeKeyCombo::Scope::global;
  std::string placeholder;

  // A recorded combination, or none when the shortcut was cleared.
  std::function<void(const std::optional<OlgaeKeyCombo>&)> onRecord;
  // The refusal message of a rejected combination.
  std::function<void(const std::string&)> onInvalid;
  // True when recording starts, false when it ends (possibly twice for one recording).
  std::function<void(bool)> onEditing;

  // The last refusal during the current recording.
  const std::optional<std::string>& validationMessage() const { return validationMessage_; }
  bool isRecording() const { return recording_; }

  // The window the control is placed in; none: not in a window.
  void setWindow(OlgaeResponderWindow* window) { window_ = window; }

  static constexpr ui::Size intrinsicContentSize{170, 24};

  // OlgaeResponder
  bool acceptsFirstResponder() const override { return true; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // Events, as the window delivers them.
  void mouseDown();
  bool accessibilityPerformPress();
  // False when the key is not taken (the control is idle) and goes on to the next responder.
  bool keyDown(const KeyPress& event);
  // True when the control took the key equivalent, so that no menu shortcut fires.
  bool performKeyEquivalent(const KeyPress& event);
  void cancelOperation();

  Drawing draw() const;
  std::string accessibilityValue() const;
  std::string accessibilityHelp() const;

  // The control in the view tree: a button labelled "단축키" that shows the drawn text, colours and
  // tool tip; clicking it is a mouse down.
  ui::Node& view() { return *view_; }
  // How many times the control was marked for redrawing.
  int redraws() const { return redraws_; }

 private:
  void capture(const KeyPress& event);
  void endRecording();
  void clearFirstResponder();
  void setNeedsDisplay();

  std::optional<OlgaeKeyCombo> combo_;
  std::optional<std::string> validationMessage_;
  bool recording_ = false;
  OlgaeResponderWindow* window_ = nullptr;
  std::unique_ptr<ui::Node> view_;
  int redraws_ = 0;
};

}  // namespace gareum::app
