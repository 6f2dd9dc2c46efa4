// Keyboard layouts for tests: any table, or none, as the current layout while the fake lives.
#pragma once

#include <mutex>

#include "platform/keyboard_layout.h"

namespace gareum::platform {

class FakeKeyboardLayouts final : public KeyboardLayouts {
 public:
  // Starts with the US ANSI layout current.
  FakeKeyboardLayouts();
  ~FakeKeyboardLayouts() override;
  FakeKeyboardLayouts(const FakeKeyboardLayouts&) = delete;
  FakeKeyboardLayouts& operator=(const FakeKeyboardLayouts&) = delete;

  std::shared_ptr<const KeyboardLayout> current() const override;
  // nullptr: the system reports no layout data.
  void setCurrent(std::shared_ptr<const KeyboardLayout> layout);

 private:
  KeyboardLayouts* replaced_;
  mutable std::mutex mutex_;
  std::shared_ptr<const KeyboardLayout> current_;
};

}  // namespace gareum::platform
