// A main queue for tests: virtual time that moves only when the test says, and queues that run
// deterministically.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/main_queue.h"

namespace gareum::platform {

// Installed for its lifetime; puts back the queue it replaced when it goes. The queues it makes are
// not used after it is gone.
//
// Tasks of every queue run only inside runUntilIdle(), advance() and runUntil(), and timers fire
// only when advance() moves the clock past them (or a sleep does). With `Workers::inline_` every
// queue's tasks run on the test's thread, one at a time in the order they became ready. With
// `Workers::threads` the serial and global queues run on real threads, as background work that
// blocks on a child process needs: their blocking waits (waitFor, sleepUntil) end at virtual
// deadlines, and runUntilIdle() returns once every worker is done or blocked in such a wait. On the
// test's own thread a wait for a descriptor blocks until the descriptor is ready, whatever its
// deadline, so code that waits on children with a deadline is tested with `Workers::threads`.
class FakeMainQueue final : public MainQueue {
 public:
  enum class Workers { inline_, threads };
  struct Options {
    double uptime = 1000.0;
    double now = 1'700'000'000.0;  // 2023-11-14 22:13:20 UTC
    Workers workers = Workers::inline_;
  };

  FakeMainQueue();
  explicit FakeMainQueue(Options options);
  ~FakeMainQueue() override;
  FakeMainQueue(const FakeMainQueue&) = delete;
  FakeMainQueue& operator=(const FakeMainQueue&) = delete;

  // Runs every task that is ready (and every watch whose descriptor is readable) without moving the
  // clock, until nothing is left.
  void runUntilIdle();
  // Moves the clock forward by `seconds`, stopping at each timer and each blocked wait's deadline on
  // the way to run what becomes due then, in time order.
  void advance(double seconds);
  // Runs like runUntilIdle(), and waits (in real time, at most `realSeconds`) for outside events such
  // as a child's output until `done` holds; false when it never did. The clock does not move.
  bool runUntil(const std::function<bool()>& done, double realSeconds = 60.0);
  // Moves the clock forward by `seconds` without running anything, as time spent inside one task: what
  // falls due meanwhile runs at the next runUntilIdle() or advance().
  void passTime(double seconds);
  // Sets the wall clock; the uptime clock does not move.
  void setNow(double seconds);
  // Timers that are set and not cancelled, repeating ones included.
  std::size_t pendingTimers() const;
  // The labels of the serial queues made so far, in order.
  std::vector<std::string> serialQueueLabels() const;

  // MainQueue
  const std::string& label() const override;
  void async(Task task) override;
  WorkItem after(double seconds, Task task) override;
  WorkItem every(double interval, Task task) override;
  void sync(Task task) override;
  double uptime() const override;
  double now() const override;
  std::shared_ptr<Queue> makeSerialQueue(std::string label) override;
  Queue& globalQueue() override;
  WorkItem watchReadable(int descriptor, Task ready) override;
  bool isCurrent() const override;
  void run() override;
  void stop() override;
  bool waitFor(int descriptor, Readiness readiness, std::optional<double> deadline) override;
  void sleepUntil(double deadline) override;

  // What the queues of this fake call; not for tests.
  struct Lane;
  void post(Lane& lane, Task task);
  WorkItem schedule(Lane& lane, double seconds, double interval, Task task);
  void syncOn(Lane& lane, Task task);

 private:
  struct Timer {
    Lane* lane;
    WorkItem item;
    std::int64_t interval;  // nanoseconds; 0 fires once
    Task task;
  };
  struct Watch {
    int descriptor;
    WorkItem item;
    std::shared_ptr<Task> ready;
  };
  struct Waiter {
    std::optional<std::int64_t> deadline;
    bool expired = false;
  };
  struct LaneTask {
    std::uint64_t order;
    Task task;
  };

  bool threaded() const { return options_.workers == Workers::threads; }
  std::int64_t nanoseconds(double seconds) const;
  void addTimer(std::int64_t due, Timer timer);
  void push(Lane& lane, Task task);
  void fireDue();
  void expireWaiters();
  bool runOneOnThisThread();
  bool pollWatches();
  std::optional<std::int64_t> nextEvent() const;
  bool quiet() const;
  void startWorker(Lane& lane);
  void work(Lane& lane);
  bool parkedWait(int descriptor, short events, std::optional<double> deadline);
  void moveClockTo(std::int64_t time);
  void runTask(Lane& lane, Task& task);

  Options options_;
  MainQueue* replaced_;
  std::thread::id testThread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t clock_;      // uptime in nanoseconds
  std::int64_t wallShift_;  // wall clock minus uptime, in nanoseconds
  std::uint64_t order_ = 0;
  std::map<std::pair<std::int64_t, std::uint64_t>, Timer> timers_;
  std::vector<Watch> watches_;
  std::vector<std::shared_ptr<Waiter>> waiters_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::vector<std::thread> threads_;
  std::size_t active_ = 0;  // worker threads that run a task
  std::size_t parked_ = 0;  // of those, the ones blocked in a wait
  bool closing_ = false;
  std::atomic<bool> stopped_{false};
  std::unique_ptr<Queue> global_;
};

}  // namespace gareum::platform
