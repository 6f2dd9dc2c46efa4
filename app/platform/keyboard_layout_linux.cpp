// The current keyboard layout on this machine: the US ANSI table.
#include "platform/installed.h"
#include "platform/keyboard_layout.h"

namespace gareum::platform {
namespace {

// Serves the built-in US layout as the machine's own, behind a slot through which another provider
// can be installed.
class MachineLayouts final : public KeyboardLayouts {
 public:
  std::shared_ptr<const KeyboardLayout> current() const override {
    // The layout is a static object, so the deleter does nothing; the default one would call
    // delete on it.
    static const std::shared_ptr<const KeyboardLayout> us(&KeyboardLayout::usANSI(),
                                                          [](const KeyboardLayout*) {});
    return us;
  }
};

KeyboardLayouts& machineLayouts() {
  static MachineLayouts layouts;
  return layouts;
}
Installed<KeyboardLayouts> slot(&machineLayouts);

}  // namespace

KeyboardLayouts& keyboardLayouts() {
  return slot.get();
}

KeyboardLayouts* installKeyboardLayouts(KeyboardLayouts* layouts) {
  return slot.install(layouts);
}

}  // namespace gareum::platform
