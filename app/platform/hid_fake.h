// A HID system for tests: the lock state, the managers made and their matching, Caps Lock presses fed
// by the test and the modifier flags it sets; installed for the fake's lifetime.
#pragma once

#include <vector>

#include "platform/hid.h"

namespace gareum::platform {

class FakeHid final : public Hid {
 public:
  // What one manager was told, and whether it is open and scheduled.
  struct Manager {
    HidMatching devices;
    HidMatching values;
    HidManager::ValueCallback callback;
    bool scheduled = false;
    bool opened = false;
    bool closed = false;
  };

  FakeHid();
  ~FakeHid() override;
  FakeHid(const FakeHid&) = delete;
  FakeHid& operator=(const FakeHid&) = delete;

  std::optional<bool> capsLockState() override;
  bool setCapsLockState(bool on) override;
  std::unique_ptr<HidManager> createManager() override;
  std::uint64_t modifierFlags() override { return flags_; }
  bool requestListenAccess() override {
    ++requests_;
    return grant_;
  }

  // The Caps Lock key of the open, scheduled manager goes down or up.
  void capsLockKey(bool down);
  // The manager made last, if any.
  const Manager* lastManager() const { return managers_.empty() ? nullptr : managers_.back().get(); }

  bool available_ = true;     // the HID system service and its connection can be had
  bool locked_ = false;       // the Caps Lock lock
  bool openSucceeds_ = true;  // managers open
  bool grant_ = false;        // the answer to an access request
  std::uint64_t flags_ = 0;   // the modifier flags held
  int requests_ = 0;
  std::vector<bool> sets_;  // every lock state set, in order
  std::vector<std::shared_ptr<Manager>> managers_;

 private:
  Hid* replaced_;
};

}  // namespace gareum::platform
