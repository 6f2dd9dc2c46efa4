// The switch-key event tap: its start and stop, and the decision for each event on the tap's thread.
#include "shell/switch_key_tap.h"

#include <optional>

#include "input/focused_field.h"
#include "input/input_sources.h"
#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/key_codes.h"
#include "platform/workspace.h"
#include "settings/settings.h"

namespace gareum::app {

namespace {

namespace modifier = platform::modifier;

constexpr std::uint64_t kKeyEvents =
    (1u << platform::tap_event::keyDown) | (1u << platform::tap_event::flagsChanged);
constexpr std::string_view kTextEdit = "com.apple.TextEdit";
// The right bracket, left bracket and Delete keys; with Shift, 9 and 0 give the parentheses.
constexpr std::uint16_t kBracketKeys[] = {30, 33, 51};
constexpr std::uint16_t kShiftedBracketKeys[] = {25, 29};

template <std::size_t N>
bool among(const std::uint16_t (&keys)[N], std::uint16_t keyCode) {
  for (std::uint16_t key : keys)
    if (key == keyCode)
      return true;
  return false;
}

// What a key down is to the tap: Shift+Space, a bracket for the assist, the typing-undo shortcut.
struct TappedKey {
  std::uint16_t keyCode = 0;
  bool shiftOnly = false;
  bool bracket = false;
  bool undo = false;

  explicit TappedKey(const platform::TapEvent& event) : keyCode(static_cast<std::uint16_t>(event.keyCode)) {
    const bool shift = (event.flags & modifier::shift) != 0, control = (event.flags & modifier::control) != 0,
               option = (event.flags & modifier::option) != 0,
               command = (event.flags & modifier::command) != 0;
    shiftOnly = shift && !control && !option && !command;
    std::optional<KeyBinding> undoBinding = Settings::binding(Command::undoTyping);
    undo = undoBinding && undoBinding->matches(keyCode, shift, control, option, command);
    bracket = !control && !option && !command && !event.autorepeat &&
              (among(kBracketKeys, keyCode) || (shift && among(kShiftedBracketKeys, keyCode))) &&
              Settings::pairedBrackets();
  }

  // Whether the tap may swallow it; every other key it only follows.
  bool decided() const { return bracket || undo || (keyCode == platform::key::space && shiftOnly); }
};

// The process a bracket or the undo shortcut may be handed to; on the main queue.
std::optional<std::int32_t> assistTarget(const platform::EventTapPort& port, bool undo) {
  if (!port.valid() || !InputSources::isCurrent() || platform::workspace().secureEventInput())
    return std::nullopt;
  std::optional<platform::RunningApplication> front = platform::workspace().frontmostApplication();
  if (!front || (!undo && front->bundleIdentifier != kTextEdit))
    return std::nullopt;
  return front->processIdentifier;
}

}  // namespace

struct SwitchKeyTap::Context {
  std::weak_ptr<SwitchKeyTap*> owner;
  std::function<bool(std::int32_t pid)> prepare;
  SwitchKeyTapGesture gesture;  // the tap thread's alone

  // Runs `call` with the owner on the main queue while the tap still runs; false otherwise.
  bool askOwner(const platform::EventTapPort& port, const std::function<bool(SwitchKeyTap&)>& call) const {
    return platform::answerOnMainQueue([&] {
      std::shared_ptr<SwitchKeyTap*> alive = owner.lock();
      return alive && port.valid() && call(**alive);
    });
  }

  platform::TapVerdict keyDown(platform::EventTapPort& port, const platform::TapEvent& event) {
    if (event.followed) {
      // Decided as passing when it was fed: it only moves the gesture on.
      gesture.keyDown(static_cast<std::uint16_t>(event.keyCode), false, event.autorepeat, false);
      return platform::TapVerdict::pass;
    }
    const TappedKey key(event);
    const std::uint16_t keyCode = key.keyCode;
    const bool undo = key.undo;
    const Modifiers modifiers = Modifiers::fromFlags(event.flags);
    const SwitchTapDecision decision =
        gesture.keyDown(keyCode, key.shiftOnly, event.autorepeat, Settings::shiftSpace());

    if (key.bracket || undo) {
      std::optional<std::int32_t> target;
      platform::answerOnMainQueue([&] {
        target = assistTarget(port, undo);
        return target.has_value();
      });
      if (target && (undo || (prepare && prepare(*target))) && askOwner(port, [&](SwitchKeyTap& tap) {
            return tap.onTypingAssist(keyCode, modifiers, event.autorepeat);
          }))
        return platform::TapVerdict::swallow;
    }

    switch (decision) {
      case SwitchTapDecision::pass:
        return platform::TapVerdict::pass;
      case SwitchTapDecision::swallow:
        return platform::TapVerdict::swallow;
      case SwitchTapDecision::switchKey:
        break;
    }
    const bool consumed = askOwner(port, [](SwitchKeyTap& tap) { return tap.onSwitch(); });
    gesture.switchAnswered(consumed);
    return consumed ? platform::TapVerdict::swallow : platform::TapVerdict::pass;
  }

  platform::TapVerdict handle(platform::EventTapPort& port, const platform::TapEvent& event) {
    if (owner.expired() || !port.valid())
      return platform::TapVerdict::pass;
    switch (event.type) {
      case platform::tap_event::disabledByTimeout:
      case platform::tap_event::disabledByUserInput:
        port.setEnabled(true);
        gesture.reset();
        return platform::TapVerdict::pass;
      case platform::tap_event::flagsChanged:
        gesture.flagsChanged((event.flags & modifier::shift) != 0);
        return platform::TapVerdict::pass;
      case platform::tap_event::keyDown:
        return keyDown(port, event);
      default:
        return platform::TapVerdict::pass;
    }
  }
};

SwitchKeyTap& SwitchKeyTap::shared() {
  static SwitchKeyTap* tap = new SwitchKeyTap();  // lives for the process, as its tap thread may
  return *tap;
}

SwitchKeyTap::SwitchKeyTap()
    : prepareTypingAssist(FieldInspector::prepareTypingAssist),
      self_(std::make_shared<SwitchKeyTap*>(this)) {}

SwitchKeyTap::~SwitchKeyTap() {
  stop();
}

bool SwitchKeyTap::start() {
  if (port_)
    return true;
  if (!platform::accessibility().isProcessTrusted())
    return false;
  auto context = std::make_shared<Context>();
  context->owner = self_;
  context->prepare = prepareTypingAssist;
  // Only the keys it may swallow are waited for; it follows the others (and every Shift) on its thread.
  port_ = platform::eventTaps().create(
      kKeyEvents, "Gareum key tap",
      [context](platform::EventTapPort& port, const platform::TapEvent& event) {
        return context->handle(port, event);
      },
      [](const platform::TapEvent& event) {
        return event.type == platform::tap_event::keyDown && TappedKey(event).decided();
      });
  return port_ != nullptr;
}

void SwitchKeyTap::stop() {
  if (!port_)
    return;
  port_->setEnabled(false);
  port_->invalidate();
  port_.reset();
}

}  // namespace gareum::app
