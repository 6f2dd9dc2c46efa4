// The main queue and the clocks, the serial queues and the global queue that run background work.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace gareum::platform {

using Task = std::function<void()>;

// A scheduled task, timer or descriptor watch. Cancelling stops a task that has not started, a
// repeating timer's later firings and a watch's later calls; a task that already runs goes on. Copies
// share one state; an empty item (default-constructed) ignores every call.
class WorkItem {
 public:
  struct State {
    std::atomic<bool> cancelled{false};
    // Counted up after each cancel, for a queue that looks at its items only when one was cancelled.
    std::atomic<std::uint64_t>* cancels = nullptr;
  };

  WorkItem() = default;
  explicit WorkItem(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void cancel() const {
    if (!state_)
      return;
    state_->cancelled.store(true, std::memory_order_release);
    if (state_->cancels != nullptr)
      state_->cancels->fetch_add(1, std::memory_order_release);
  }
  bool cancelled() const { return state_ && state_->cancelled.load(std::memory_order_acquire); }
  bool empty() const { return state_ == nullptr; }

  // A fresh, not yet cancelled item.
  static WorkItem make() { return WorkItem(std::make_shared<State>()); }

 private:
  std::shared_ptr<State> state_;
};

// A queue of tasks. Serial queues run one task at a time in the order they were queued; the global
// queue runs its tasks at the same time on as many threads as they need.
class Queue {
 public:
  virtual ~Queue() = default;
  virtual const std::string& label() const = 0;
  // Runs `task` on the queue soon.
  virtual void async(Task task) = 0;
  // Runs `task` on the queue `seconds` from now unless the returned item is cancelled first.
  virtual WorkItem after(double seconds, Task task) = 0;
  // Runs `task` every `interval` seconds, the first time `interval` from now, until cancelled.
  virtual WorkItem every(double interval, Task task) = 0;
  // Runs `task` on the queue and returns once it ran; on a serial queue the tasks queued before it run
  // first. Called from the queue's own task, it runs `task` at once.
  virtual void sync(Task task) = 0;
};

// Which way a blocking wait looks at a descriptor.
enum class Readiness { readable, writable };

// The main queue: the one thread that runs all front-end state, and the source of every clock,
// queue and blocking wait of the front end, so that tests can put virtual time in its place.
class MainQueue : public Queue {
 public:
  // Seconds on a monotonic clock (time since boot); only differences carry meaning.
  virtual double uptime() const = 0;
  // Wall-clock seconds since 1970-01-01 00:00:00 UTC.
  virtual double now() const = 0;

  // A new serial queue, e.g. labelled "<bundle id>.save". Tasks already queued keep it alive.
  virtual std::shared_ptr<Queue> makeSerialQueue(std::string label) = 0;
  // The one concurrent queue for background work.
  virtual Queue& globalQueue() = 0;

  // Calls `ready` on the main queue each time `descriptor` has something to read (or is at end of
  // file, hung up or failed) until the returned item is cancelled. The caller keeps the descriptor
  // open while the watch lasts and reads in `ready`, or the call repeats.
  virtual WorkItem watchReadable(int descriptor, Task ready) = 0;

  // Whether the calling thread is the one that runs the main queue.
  virtual bool isCurrent() const = 0;
  // Runs the main queue on the calling thread until stop().
  virtual void run() = 0;
  // Makes run() return after the task that is running; callable from any thread.
  virtual void stop() = 0;

  // Blocks the calling thread until `descriptor` is ready the given way or `deadline` (on the uptime
  // clock) has passed; true when ready. Background work blocks only through these two calls, so that a
  // test clock knows when it waits.
  virtual bool waitFor(int descriptor, Readiness readiness, std::optional<double> deadline) = 0;
  // Blocks the calling thread until `deadline` on the uptime clock.
  virtual void sleepUntil(double deadline) = 0;
};

// The main queue in force: the Linux one unless another was installed.
MainQueue& mainQueue();
// Installs `queue`, which the caller keeps alive, and returns the one it replaces; nullptr puts the
// Linux queue back.
MainQueue* installMainQueue(MainQueue* queue);

// The clocks of the main queue in force.
inline double uptime() {
  return mainQueue().uptime();
}
inline double now() {
  return mainQueue().now();
}

}  // namespace gareum::platform
