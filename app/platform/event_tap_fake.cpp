// Event taps for tests.
#include "platform/event_tap_fake.h"

#include "platform/fatal_error.h"
#include "platform/main_queue_fake.h"

namespace gareum::platform {

FakeEventTaps::FakeEventTaps() : replaced_(installEventTaps(this)) {}

FakeEventTaps::~FakeEventTaps() {
  installEventTaps(replaced_);
}

std::shared_ptr<EventTapPort> FakeEventTaps::create(std::uint64_t mask,
                                                    std::string threadName,
                                                    TapCallback callback,
                                                    TapDecides decides) {
  {
    std::lock_guard lock(mutex_);
    if (!allow_)
      return nullptr;
    names_.push_back(threadName);
  }
  return replaced_->create(mask, std::move(threadName), std::move(callback), std::move(decides));
}

void FakeEventTaps::allowCreation(bool allow) {
  std::lock_guard lock(mutex_);
  allow_ = allow;
}

int FakeEventTaps::created() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(names_.size());
}

std::vector<std::string> FakeEventTaps::threadNames() const {
  std::lock_guard lock(mutex_);
  return names_;
}

bool FakeEventTaps::deliver(FakeMainQueue& queue, const TapEvent& event) {
  std::optional<bool> passed;
  feedEventStream(event, [&](bool through) { passed = through; });
  if (!queue.runUntil([&] { return passed.has_value(); }))
    fatalError("an event never came through the taps");
  return *passed;
}

}  // namespace gareum::platform
