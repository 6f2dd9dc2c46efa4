// The HID system on Linux: the Caps Lock lock is recorded in the process, and no device manager can be
// opened, so Caps Lock is followed through the input method's own modifier events.
#include "platform/hid.h"
#include "platform/installed.h"
#include "platform/key_path.h"

namespace gareum::platform {

namespace {

class RecordedHid final : public Hid {
 public:
  GAREUM_KEY_PATH std::optional<bool> capsLockState() override { return locked_; }
  bool setCapsLockState(bool on) override {
    locked_ = on;
    return true;
  }
  std::unique_ptr<HidManager> createManager() override { return nullptr; }
  std::uint64_t modifierFlags() override { return 0; }
  bool requestListenAccess() override { return false; }

 private:
  bool locked_ = false;
};

RecordedHid recorded;
Hid& machineHid() {
  return recorded;
}
Installed<Hid> slot(&machineHid);

}  // namespace

GAREUM_KEY_PATH Hid& hid() {
  return slot.get();
}

Hid* installHid(Hid* hid) {
  return slot.install(hid);
}

}  // namespace gareum::platform
