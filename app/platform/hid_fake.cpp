// The HID system for tests.
#include "platform/hid_fake.h"

namespace gareum::platform {

namespace {

class RecordedManager final : public HidManager {
 public:
  RecordedManager(std::shared_ptr<FakeHid::Manager> state, const bool& openSucceeds)
      : state_(std::move(state)), open_succeeds_(openSucceeds) {}

  void setDeviceMatching(const HidMatching& matching) override { state_->devices = matching; }
  void setInputValueMatching(const HidMatching& matching) override { state_->values = matching; }
  void setInputValueCallback(ValueCallback callback) override { state_->callback = std::move(callback); }
  void scheduleOnMainQueue() override { state_->scheduled = true; }
  void unscheduleFromMainQueue() override { state_->scheduled = false; }
  bool open() override {
    state_->opened = open_succeeds_;
    return state_->opened;
  }
  void close() override {
    state_->opened = false;
    state_->closed = true;
  }

 private:
  std::shared_ptr<FakeHid::Manager> state_;
  const bool& open_succeeds_;
};

}  // namespace

FakeHid::FakeHid() : replaced_(installHid(this)) {}

FakeHid::~FakeHid() {
  installHid(replaced_);
}

std::optional<bool> FakeHid::capsLockState() {
  if (!available_)
    return std::nullopt;
  return locked_;
}

bool FakeHid::setCapsLockState(bool on) {
  if (!available_)
    return false;
  locked_ = on;
  sets_.push_back(on);
  return true;
}

std::unique_ptr<HidManager> FakeHid::createManager() {
  managers_.push_back(std::make_shared<Manager>());
  return std::make_unique<RecordedManager>(managers_.back(), openSucceeds_);
}

void FakeHid::capsLockKey(bool down) {
  for (const std::shared_ptr<Manager>& manager : managers_)
    if (manager->opened && manager->scheduled && manager->callback)
      manager->callback(down ? 1 : 0);
}

}  // namespace gareum::platform
