// The shortcut recorder's states, key capture and drawing.
#include "framework/shortcut_recorder.h"

#include "framework/olgae.h"
#include "platform/beep.h"
#include "ui/controls.h"
#include "ui/text.h"

namespace gareum::app {

namespace {

constexpr std::uint16_t kTab = 48, kDelete = 51, kEscape = 53, kPeriod = 47, kForwardDelete = 117;

}  // namespace

OlgaeShortcutRecorder::OlgaeShortcutRecorder() : placeholder(Olgae::Text::noShortcut) {
  view_ = ui::button("");
  view_->button().bezel = ui::Bezel::borderless;
  view_->label = "단축키";
  view_->width = intrinsicContentSize.width;
  view_->height = intrinsicContentSize.height;
  view_->cornerRadius = 6;
  view_->action = [this] { mouseDown(); };
  setNeedsDisplay();
}

OlgaeShortcutRecorder::~OlgaeShortcutRecorder() {
  if (window_ != nullptr)
    window_->forget(this);
}

void OlgaeShortcutRecorder::setCombo(std::optional<OlgaeKeyCombo> combo) {
  combo_ = combo;
  setNeedsDisplay();
}

bool OlgaeShortcutRecorder::becomeFirstResponder() {
  validationMessage_.reset();
  view_->toolTip = std::string(Olgae::Text::recordHint);
  recording_ = true;
  if (onEditing)
    onEditing(true);
  setNeedsDisplay();
  return true;
}

bool OlgaeShortcutRecorder::resignFirstResponder() {
  endRecording();
  return true;
}

void OlgaeShortcutRecorder::mouseDown() {
  if (window_ != nullptr)
    window_->makeFirstResponder(this);
}

bool OlgaeShortcutRecorder::accessibilityPerformPress() {
  return window_ != nullptr && window_->makeFirstResponder(this);
}

bool OlgaeShortcutRecorder::keyDown(const KeyPress& event) {
  if (!recording_)
    return false;
  capture(event);
  return true;
}

bool OlgaeShortcutRecorder::performKeyEquivalent(const KeyPress& event) {
  if (!recording_ || window_ == nullptr || window_->firstResponder() != this)
    return false;
  capture(event);
  return true;
}

void OlgaeShortcutRecorder::cancelOperation() {
  endRecording();
  clearFirstResponder();
}

void OlgaeShortcutRecorder::capture(const KeyPress& event) {
  std::uint64_t held = event.modifierFlags & OlgaeKeyCombo::mask;
  if ((event.keyCode == kEscape && held == 0) ||
      (event.keyCode == kPeriod && held == OlgaeKeyCombo::command)) {
    endRecording();
    clearFirstResponder();
    return;
  }
  if (event.keyCode == kTab && (held == 0 || held == OlgaeKeyCombo::shift)) {
    // Losing first-responder status to the next key view ends the recording.
    if (window_ != nullptr) {
      if (held == 0)
        window_->selectNextKeyView();
      else
        window_->selectPreviousKeyView();
    }
    return;
  }
  if ((event.keyCode == kDelete || event.keyCode == kForwardDelete) && held == 0) {
    setCombo(std::nullopt);
    endRecording();
    clearFirstResponder();
    if (onRecord)
      onRecord(std::nullopt);
    return;
  }
  OlgaeKeyCombo candidate(event.keyCode, held);
  if (std::optional<std::string> message = candidate.validationError(scope)) {
    validationMessage_ = *message;
    view_->toolTip = *message + " " + std::string(Olgae::Text::recordHint);
    setNeedsDisplay();
    if (onInvalid)
      onInvalid(*message);
    platform::beeper().beep();
    return;
  }
  setCombo(candidate);
  endRecording();
  clearFirstResponder();
  if (onRecord)
    onRecord(candidate);
}

void OlgaeShortcutRecorder::endRecording() {
  recording_ = false;
  if (onEditing)
    onEditing(false);
  setNeedsDisplay();
}

void OlgaeShortcutRecorder::clearFirstResponder() {
  if (window_ != nullptr)
    window_->makeFirstResponder(nullptr);
}

void OlgaeShortcutRecorder::setNeedsDisplay() {
  ++redraws_;
  Drawing drawing = draw();
  view_->text = drawing.text;
  view_->colour = drawing.textColour;
  view_->font = drawing.font;
  view_->background = drawing.fill;
}

OlgaeShortcutRecorder::Drawing OlgaeShortcutRecorder::draw() const {
  Drawing drawing;
  ui::Size bounds =
      view_->frame.width > 0 ? ui::Size{view_->frame.width, view_->frame.height} : intrinsicContentSize;
  drawing.frame = {0.5, 0.5, bounds.width - 1, bounds.height - 1};
  if (recording_) {
    drawing.fill = ui::Colour::accent;
    drawing.fillAlpha = 0.18;
    drawing.stroke = ui::Colour::accent;
    drawing.text = validationMessage_ ? "다른 키를 누르세요…" : std::string(Olgae::Text::recordHintShort);
    drawing.textColour = ui::Colour::secondary;
    drawing.font = {12, ui::Weight::regular};
  } else {
    drawing.text = combo_ ? combo_->display() : placeholder;
    drawing.textColour = combo_ ? ui::Colour::label : ui::Colour::tertiary;
    drawing.font = {12, ui::Weight::medium};
  }
  ui::Size measured = ui::text::measure(drawing.text, drawing.font);
  drawing.textOrigin = {(bounds.width - measured.width) * 0.5, (bounds.height - measured.height) * 0.5};
  return drawing;
}

std::string OlgaeShortcutRecorder::accessibilityValue() const {
  return combo_ ? combo_->display() : placeholder;
}

std::string OlgaeShortcutRecorder::accessibilityHelp() const {
  return validationMessage_.value_or(std::string(Olgae::Text::recordHint));
}

}  // namespace gareum::app
