// Event taps for tests: creation that can be refused, and events fed through the session's stream with
// the test's main queue run until each one is decided.
#pragma once

#include <mutex>
#include <vector>

#include "platform/event_tap.h"

namespace gareum::platform {

class FakeMainQueue;

class FakeEventTaps final : public EventTaps {
 public:
  FakeEventTaps();
  ~FakeEventTaps() override;
  FakeEventTaps(const FakeEventTaps&) = delete;
  FakeEventTaps& operator=(const FakeEventTaps&) = delete;

  using EventTaps::create;
  std::shared_ptr<EventTapPort> create(std::uint64_t mask,
                                       std::string threadName,
                                       TapCallback callback,
                                       TapDecides decides) override;

  // false: create() makes no tap.
  void allowCreation(bool allow);
  int created() const;
  // The threads' names of the taps made, oldest first.
  std::vector<std::string> threadNames() const;

  // Feeds `event` to the session's stream and runs `queue` until it came through: true when it passed
  // every tap.
  static bool deliver(FakeMainQueue& queue, const TapEvent& event);

 private:
  EventTaps* replaced_;
  mutable std::mutex mutex_;
  bool allow_ = true;
  std::vector<std::string> names_;
};

}  // namespace gareum::platform
