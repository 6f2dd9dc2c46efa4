// The session event tap that sees every key before applications do: Shift+Space as the switch key,
// the paired-brackets assist and the typing-undo shortcut, decided on the tap's own thread with the
// main queue's answer where the key-handling core is needed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "keys/key_action.h"
#include "platform/event_tap.h"

namespace gareum::app {

class SwitchKeyTap {
 public:
  static SwitchKeyTap& shared();

  SwitchKeyTap();
  ~SwitchKeyTap();
  SwitchKeyTap(const SwitchKeyTap&) = delete;
  SwitchKeyTap& operator=(const SwitchKeyTap&) = delete;

  // True when the tap runs; false without Accessibility trust or when no tap can be made.
  bool start();
  void stop();
  const std::shared_ptr<platform::EventTapPort>& port() const { return port_; }

  // Called on the main queue: whether the switch key, or the typing assist, consumed the key.
  std::function<bool()> onSwitch = [] { return false; };
  std::function<bool(std::uint16_t keyCode, Modifiers modifiers, bool isRepeat)> onTypingAssist =
      [](std::uint16_t, Modifiers, bool) { return false; };
  // Whether the focused field of the process takes the bracket assist; called on the tap's thread.
  std::function<bool(std::int32_t pid)> prepareTypingAssist;

 private:
  struct Context;
  std::shared_ptr<platform::EventTapPort> port_;
  // Expires with this object, so that a tap thread outliving it passes every event.
  std::shared_ptr<SwitchKeyTap*> self_;
};

}  // namespace gareum::app
