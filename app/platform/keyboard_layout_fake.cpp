// Keyboard layouts set by the test.
#include "platform/keyboard_layout_fake.h"

namespace gareum::platform {

// Puts itself in force when constructed and the previous layouts back when destroyed, so
// overlapping fakes must end in reverse order; the mutex guards the current layout between
// setCurrent() and current().
FakeKeyboardLayouts::FakeKeyboardLayouts()
    : replaced_(installKeyboardLayouts(this)),
      current_(std::make_shared<KeyboardLayout>(KeyboardLayout::usANSI())) {}

FakeKeyboardLayouts::~FakeKeyboardLayouts() {
  installKeyboardLayouts(replaced_);
}

std::shared_ptr<const KeyboardLayout> FakeKeyboardLayouts::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void FakeKeyboardLayouts::setCurrent(std::shared_ptr<const KeyboardLayout> layout) {
  std::lock_guard lock(mutex_);
  current_ = std::move(layout);
}

}  // namespace gareum::platform
