// Session event taps on this machine: the stream the host feeds, each tap on a thread of its own.
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/event_tap.h"
#include "platform/installed.h"
#include "platform/main_queue.h"
#include "platform/power.h"

namespace gareum::platform {
namespace {

// One tap: its queue of events and the thread that works it off. The thread holds the tap until it
// ends, so the tap never goes while its thread still runs; the handle given out invalidates it.
class ThreadTap final : public EventTapPort, public std::enable_shared_from_this<ThreadTap> {
 public:
  ThreadTap(std::uint64_t mask, TapCallback callback) : mask_(mask), callback_(std::move(callback)) {}

  void start(std::string name) {
    std::thread([self = shared_from_this(), name = std::move(name)] {
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      self->run();
    }).detach();
  }

  bool valid() const override {
    std::lock_guard lock(mutex_);
    return valid_;
  }
  bool enabled() const override {
    std::lock_guard lock(mutex_);
    return enabled_;
  }
  void setEnabled(bool enabled) override {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
  }
  void invalidate() override {
    std::deque<std::function<void()>> left;
    {
      std::lock_guard lock(mutex_);
      valid_ = false;
      left.swap(work_);
    }
    changed_.notify_all();
    // Events still waiting here go on as if this tap were not there.
    for (auto& work : left)
      work();
  }

  bool takes(const TapEvent& event) const {
    std::lock_guard lock(mutex_);
    return valid_ && enabled_ && event.type < 64 && (mask_ >> event.type & 1) != 0;
  }

  // Runs `work` on the tap's thread; false when the tap is gone.
  bool post(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      if (!valid_)
        return false;
      work_.push_back(std::move(work));
    }
    changed_.notify_all();
    return true;
  }

  TapVerdict decide(const TapEvent& event) { return callback_(*this, event); }

  void disable(std::uint32_t reason) {
    setEnabled(false);
    // Skipped when the tap is invalidated before its thread gets to it.
    post([this, reason] {
      if (valid())
        callback_(*this, TapEvent{reason, 0, 0, false, 0});
    });
  }

 private:
  void run() {
    while (true) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !valid_ || !work_.empty(); });
        if (!valid_ && work_.empty())
          return;
        work = std::move(work_.front());
        work_.pop_front();
      }
      work();
    }
  }

  const std::uint64_t mask_;
  TapCallback callback_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> work_;
  bool valid_ = true;
  bool enabled_ = true;
};

// What create() hands out: the tap is invalidated when the last handle goes.
class TapHandle final : public EventTapPort {
 public:
  explicit TapHandle(std::shared_ptr<ThreadTap> tap) : tap_(std::move(tap)) {}
  ~TapHandle() override { tap_->invalidate(); }

  bool valid() const override { return tap_->valid(); }
  bool enabled() const override { return tap_->enabled(); }
  void setEnabled(bool enabled) override { tap_->setEnabled(enabled); }
  void invalidate() override { tap_->invalidate(); }
  ThreadTap& tap() const { return *tap_; }

 private:
  std::shared_ptr<ThreadTap> tap_;
};

// The taps of the session, newest first.
std::mutex taps_mutex;
std::vector<std::weak_ptr<ThreadTap>> session_taps;

std::vector<std::shared_ptr<ThreadTap>> liveTaps() {
  std::lock_guard lock(taps_mutex);
  std::vector<std::shared_ptr<ThreadTap>> live;
  std::erase_if(session_taps, [](const std::weak_ptr<ThreadTap>& tap) { return tap.expired(); });
  for (const auto& tap : session_taps)
    if (auto held = tap.lock())
      live.push_back(std::move(held));
  return live;
}

// Moves one event through the taps from `index` on, then to the main queue.
void pass(std::shared_ptr<const std::vector<std::shared_ptr<ThreadTap>>> taps,
          std::size_t index,
          TapEvent event,
          std::shared_ptr<std::function<void(bool)>> delivered) {
  while (index < taps->size() && !(*taps)[index]->takes(event))
    ++index;
  if (index == taps->size()) {
    mainQueue().async([delivered] { (*delivered)(true); });
    return;
  }
  std::shared_ptr<ThreadTap> tap = (*taps)[index];
  bool posted = tap->post([taps, index, event, delivered, tap] {
    if (tap->takes(event) && tap->decide(event) == TapVerdict::swallow) {
      mainQueue().async([delivered] { (*delivered)(false); });
      return;
    }
    pass(taps, index + 1, event, delivered);
  });
  if (!posted)
    pass(taps, index + 1, event, delivered);
}

class MachineTaps final : public EventTaps {
 public:
  std::shared_ptr<EventTapPort> create(std::uint64_t mask,
                                       std::string threadName,
                                       TapCallback callback) override {
    auto tap = std::make_shared<ThreadTap>(mask, std::move(callback));
    tap->start(std::move(threadName));
    {
      std::lock_guard lock(taps_mutex);
      session_taps.insert(session_taps.begin(), tap);
    }
    return std::make_shared<TapHandle>(std::move(tap));
  }
};

EventTaps& machineTaps() {
  static MachineTaps taps;
  return taps;
}
Installed<EventTaps> slot(&machineTaps);

}  // namespace

EventTaps& eventTaps() {
  return slot.get();
}

EventTaps* installEventTaps(EventTaps* taps) {
  return slot.install(taps);
}

void feedEventStream(const TapEvent& event, std::function<void(bool passed)> delivered) {
  // The session's stream is what the HID system state saw typed.
  if (event.type == tap_event::keyDown || event.type == tap_event::flagsChanged)
    noteHIDEvent(event.type);
  auto taps = std::make_shared<const std::vector<std::shared_ptr<ThreadTap>>>(liveTaps());
  pass(taps, 0, event, std::make_shared<std::function<void(bool)>>(std::move(delivered)));
}

void disableTap(EventTapPort& port, std::uint32_t reason) {
  if (auto* handle = dynamic_cast<TapHandle*>(&port))
    handle->tap().disable(reason);
  else if (auto* tap = dynamic_cast<ThreadTap*>(&port))
    tap->disable(reason);
  else
    port.setEnabled(false);
}

bool answerOnMainQueue(const std::function<bool()>& work) {
  if (mainQueue().isCurrent())
    return work();
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> result = answer->get_future();
  mainQueue().async([answer, &work] { answer->set_value(work()); });
  return result.get();
}

}  // namespace gareum::platform
