// Session event taps on this machine: the stream the host feeds, each tap on a thread of its own.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/event_tap.h"
#include "platform/input_method.h"
#include "platform/installed.h"
#include "platform/main_queue.h"
#include "platform/power.h"

namespace gareum::platform {
namespace {

// One tap: its queue of events and the thread that works it off. The thread holds the tap until it
// ends, so the tap never goes while its thread still runs; the handle given out invalidates it.
class ThreadTap final : public EventTapPort, public std::enable_shared_from_this<ThreadTap> {
 public:
  ThreadTap(std::uint64_t mask, TapCallback callback, TapDecides decides)
      : mask_(mask), callback_(std::move(callback)), decides_(std::move(decides)) {}

  void start(std::string name) {
    std::thread([self = shared_from_this(), name = std::move(name)] {
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      self->run();
    }).detach();
  }

  // Asked for every event the stream is fed: read without the lock, written under it so that the
  // thread waiting for work sees an invalidation.
  bool valid() const override { return valid_.load(std::memory_order_acquire); }
  bool enabled() const override { return enabled_.load(std::memory_order_acquire); }
  void setEnabled(bool enabled) override { enabled_.store(enabled, std::memory_order_release); }
  void invalidate() override {
    std::deque<Work> left;
    {
      std::lock_guard lock(mutex_);
      valid_.store(false, std::memory_order_release);
      left.swap(work_);
    }
    changed_.notify_all();
    // Events still waiting here go on as if this tap were not there.
    for (Work& work : left)
      if (work.task)
        work.task();
  }

  bool takes(const TapEvent& event) const {
    return event.type < 64 && (mask_ >> event.type & 1) != 0 && valid() && enabled();
  }

  // Whether the tap decides `event` rather than only following it.
  bool decides(const TapEvent& event) const { return !decides_ || decides_(event); }

  // Runs `work` on the tap's thread; false when the tap is gone.
  bool post(std::function<void()> work) { return push(Work{std::move(work), {}}, true); }
  // Shows the tap an event it only follows: its callback runs in turn, and its answer counts for nothing.
  // The thread is not woken for each: it takes what it follows before the next work it is woken for, or
  // once a handful have gathered.
  void follow(const TapEvent& event) {
    Work work{nullptr, event};
    work.event.followed = true;
    push(std::move(work), false);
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
  // A task, or else an event the tap follows.
  struct Work {
    std::function<void()> task;
    TapEvent event;
  };

  static constexpr std::size_t kFollowedAtOnce = 32;

  bool push(Work work, bool wake) {
    {
      std::lock_guard lock(mutex_);
      if (!valid_)
        return false;
      work_.push_back(std::move(work));
      wake = wake || work_.size() >= kFollowedAtOnce;
    }
    if (wake)
      changed_.notify_all();
    return true;
  }

  void run() {
    while (true) {
      Work work;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !valid_ || !work_.empty(); });
        if (!valid_ && work_.empty())
          return;
        work = std::move(work_.front());
        work_.pop_front();
      }
      if (work.task)
        work.task();
      else if (takes(work.event))
        decide(work.event);
    }
  }

  const std::uint64_t mask_;
  TapCallback callback_;
  const TapDecides decides_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Work> work_;
  std::atomic<bool> valid_{true};
  std::atomic<bool> enabled_{true};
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

// The taps of the session, newest first, and what the stream hands out of them: the same list until a
// tap is made or one is found gone.
std::mutex taps_mutex;
std::vector<std::weak_ptr<ThreadTap>> session_taps;
std::shared_ptr<const std::vector<std::shared_ptr<ThreadTap>>> live_taps;

using Taps = std::shared_ptr<const std::vector<std::shared_ptr<ThreadTap>>>;

GAREUM_KEY_PATH Taps liveTaps() {
  std::lock_guard lock(taps_mutex);
  bool stale = !live_taps || std::any_of(live_taps->begin(), live_taps->end(),
                                         [](const std::shared_ptr<ThreadTap>& tap) { return !tap->valid(); });
  if (stale) {
    std::erase_if(session_taps, [](const std::weak_ptr<ThreadTap>& tap) { return tap.expired(); });
    auto live = std::make_shared<std::vector<std::shared_ptr<ThreadTap>>>();
    for (const auto& tap : session_taps)
      if (auto held = tap.lock(); held && held->valid())
        live->push_back(std::move(held));
    live_taps = std::move(live);
  }
  return live_taps;
}

// Events reach their receivers in the order they were fed, however long each spent at the taps.
class Stream {
 public:
  using Receiver = std::shared_ptr<std::function<void(bool)>>;

  // A number for an event whose taps decide it; its receiver gets it through done().
  std::uint64_t enter() {
    std::lock_guard lock(mutex_);
    return fed_++;
  }

  // Takes an event whose taps only follow it, when nothing fed before it is still on its way and it is
  // fed on the main queue: its receiver may then have it at once.
  GAREUM_KEY_PATH bool enterAtOnce() {
    std::lock_guard lock(mutex_);
    if (fed_ != delivered_ || !mainQueue().isCurrent())
      return false;
    ++fed_;
    ++delivered_;
    return true;
  }

  // On the main queue: event `number` came through; every event now due goes to its receiver.
  void done(std::uint64_t number, bool passed, Receiver receiver) {
    std::unique_lock lock(mutex_);
    decided_.emplace(number, std::make_pair(passed, std::move(receiver)));
    while (!decided_.empty() && decided_.begin()->first == delivered_) {
      auto [due, verdict] = std::move(*decided_.begin());
      decided_.erase(decided_.begin());
      ++delivered_;
      lock.unlock();
      (*verdict.second)(verdict.first);
      lock.lock();
    }
  }

 private:
  std::mutex mutex_;
  std::uint64_t fed_ = 0;
  std::uint64_t delivered_ = 0;
  std::map<std::uint64_t, std::pair<bool, Receiver>> decided_;
};

GAREUM_KEY_PATH Stream& stream() {
  static Stream* shared = new Stream();  // never destroyed: tap threads may still hand events over
  return *shared;
}

void arrive(std::uint64_t number, bool passed, Stream::Receiver delivered) {
  mainQueue().async([number, passed, delivered = std::move(delivered)]() mutable {
    stream().done(number, passed, std::move(delivered));
  });
}

// Moves one event through the taps from `index` on, then to the main queue.
void pass(Taps taps, std::size_t index, TapEvent event, std::uint64_t number, Stream::Receiver delivered) {
  while (index < taps->size() && !(*taps)[index]->takes(event))
    ++index;
  if (index == taps->size()) {
    arrive(number, true, std::move(delivered));
    return;
  }
  std::shared_ptr<ThreadTap> tap = (*taps)[index];
  bool posted = tap->post([taps, index, event, number, delivered, tap] {
    if (!tap->takes(event))
      return pass(taps, index + 1, event, number, delivered);
    if (!tap->decides(event)) {
      TapEvent followed = event;
      followed.followed = true;
      tap->decide(followed);
      return pass(taps, index + 1, event, number, delivered);
    }
    if (tap->decide(event) == TapVerdict::swallow)
      return arrive(number, false, delivered);
    pass(taps, index + 1, event, number, delivered);
  });
  if (!posted)
    pass(taps, index + 1, event, number, delivered);
}

class MachineTaps final : public EventTaps {
 public:
  std::shared_ptr<EventTapPort> create(std::uint64_t mask,
                                       std::string threadName,
                                       TapCallback callback,
                                       TapDecides decides) override {
    auto tap = std::make_shared<ThreadTap>(mask, std::move(callback), std::move(decides));
    tap->start(std::move(threadName));
    {
      std::lock_guard lock(taps_mutex);
      session_taps.insert(session_taps.begin(), tap);
      live_taps.reset();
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
  feedEventStream(event, delivered, [&] { return std::move(delivered); });
}

GAREUM_KEY_PATH void feedEventStream(const TapEvent& event,
                                     const std::function<void(bool passed)>& now,
                                     const std::function<std::function<void(bool passed)>()>& keep) {
  // The session's stream is what the HID system state saw typed.
  if (event.type == tap_event::keyDown || event.type == tap_event::flagsChanged)
    noteHIDEvent(event.type);
  Taps taps = liveTaps();
  // An event that no tap decides is not waited for: the taps that take it follow it on their threads,
  // and it goes on at once unless an earlier one is still on its way.
  bool followed = std::none_of(taps->begin(), taps->end(), [&](const std::shared_ptr<ThreadTap>& tap) {
    return tap->takes(event) && tap->decides(event);
  });
  if (followed && stream().enterAtOnce()) {
    for (const std::shared_ptr<ThreadTap>& tap : *taps)
      if (tap->takes(event))
        tap->follow(event);
    now(true);
    return;
  }
  std::uint64_t number = stream().enter();
  pass(std::move(taps), 0, event, number, std::make_shared<std::function<void(bool)>>(keep()));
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
