// The main queue for tests: virtual time and deterministic queues.
#include "platform/main_queue_fake.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <utility>

#include "platform/fatal_error.h"

namespace gareum::platform {

// Stands in for the main queue with a virtual clock that moves only through explicit calls. Tasks
// wait in lanes and timers in a map sorted by due time; moving the clock turns due timers into
// lane tasks. The test's thread drains the lanes in the order their tasks were queued. In threaded
// mode, workers run the serial and global lanes instead, and the test's thread waits until they
// have finished or are parked in a wait. One mutex guards this shared state and is released while
// a task runs, so that a task may itself queue or schedule.
struct FakeMainQueue::Lane {
  enum class Kind { main, serial, global };
  std::string label;
  Kind kind;
  std::deque<LaneTask> tasks;
  bool busy = false;  // a task of this lane runs (main and serial lanes)
};

namespace {

constexpr std::size_t kMostTasksPerRun = 1'000'000;
constexpr auto kWorkerPoll = std::chrono::milliseconds(5);

// The lane whose task this thread is running, nullptr outside tasks; syncOn and isCurrent tell by
// it where the caller stands.
thread_local const FakeMainQueue::Lane* runningLane = nullptr;
thread_local bool onWorker = false;

// A serial or the global queue of the fake.
class LaneQueue final : public Queue {
 public:
  LaneQueue(FakeMainQueue& owner, FakeMainQueue::Lane& lane) : owner_(owner), lane_(lane) {}
  const std::string& label() const override { return lane_.label; }
  void async(Task task) override { owner_.post(lane_, std::move(task)); }
  WorkItem after(double seconds, Task task) override {
    return owner_.schedule(lane_, seconds, 0, std::move(task));
  }
  WorkItem every(double interval, Task task) override {
    // Written as a negation so that NaN is refused too.
    if (!(interval > 0))
      fatalError("a repeating timer needs a positive interval");
    return owner_.schedule(lane_, interval, interval, std::move(task));
  }
  void sync(Task task) override { owner_.syncOn(lane_, std::move(task)); }

 private:
  FakeMainQueue& owner_;
  FakeMainQueue::Lane& lane_;
};

// A timeout of 0 looks once and -1 blocks without limit; an interrupted poll starts again with the
// full timeout.
bool pollOnce(int descriptor, short events, int timeout) {
  pollfd entry{descriptor, events, 0};
  while (true) {
    int count = ::poll(&entry, 1, timeout);
    if (count < 0 && errno == EINTR)
      continue;
    return count != 0;  // an error counts as ready: the read or write that follows reports it
  }
}

}  // namespace

FakeMainQueue::FakeMainQueue() : FakeMainQueue(Options{}) {}

FakeMainQueue::FakeMainQueue(Options options)
    : options_(options), replaced_(nullptr), testThread_(std::this_thread::get_id()) {
  clock_ = nanoseconds(options.uptime);
  // Wall time is kept as an offset, so both clocks advance together: uptime 100 and now 5000 give
  // 4900, and 10 seconds later they read 110 and 5010.
  wallShift_ = nanoseconds(options.now) - clock_;
  // The main lane must stay at index 0, where the other methods look for it. Lanes are held by
  // pointer, so a Lane& stays valid when the vector grows.
  lanes_.push_back(std::make_unique<Lane>(Lane{"main", Lane::Kind::main, {}, false}));
  lanes_.push_back(std::make_unique<Lane>(Lane{"global", Lane::Kind::global, {}, false}));
  global_ = std::make_unique<LaneQueue>(*this, *lanes_[1]);
  replaced_ = installMainQueue(this);
}

// Once closing_ is set, push drops new tasks and starts no worker, so threads_ no longer changes
// while it is joined. The lock is released before the joins because the workers need it to finish.
FakeMainQueue::~FakeMainQueue() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    for (auto& waiter : waiters_)
      waiter->expired = true;
    changed_.notify_all();
  }
  for (std::thread& thread : threads_)
    thread.join();
  installMainQueue(replaced_);
}

// Time is counted in whole nanoseconds so that due times compare exactly: 0.1 s and then 0.2 s end
// on the same tick as 0.3 s.
std::int64_t FakeMainQueue::nanoseconds(double seconds) const {
  if (!std::isfinite(seconds))
    fatalError("virtual time takes finite seconds");
  return std::llround(seconds * 1e9);
}

const std::string& FakeMainQueue::label() const {
  return lanes_[0]->label;
}

void FakeMainQueue::async(Task task) {
  post(*lanes_[0], std::move(task));
}

WorkItem FakeMainQueue::after(double seconds, Task task) {
  return schedule(*lanes_[0], seconds, 0, std::move(task));
}

WorkItem FakeMainQueue::every(double interval, Task task) {
  if (!(interval > 0))
    fatalError("a repeating timer needs a positive interval");
  return schedule(*lanes_[0], interval, interval, std::move(task));
}

void FakeMainQueue::sync(Task task) {
  syncOn(*lanes_[0], std::move(task));
}

double FakeMainQueue::uptime() const {
  std::lock_guard lock(mutex_);
  return static_cast<double>(clock_) / 1e9;
}

double FakeMainQueue::now() const {
  std::lock_guard lock(mutex_);
  return static_cast<double>(clock_ + wallShift_) / 1e9;
}

void FakeMainQueue::setNow(double seconds) {
  std::int64_t wall = nanoseconds(seconds);
  std::lock_guard lock(mutex_);
  wallShift_ = wall - clock_;
}

std::shared_ptr<Queue> FakeMainQueue::makeSerialQueue(std::string label) {
  std::lock_guard lock(mutex_);
  lanes_.push_back(std::make_unique<Lane>(Lane{std::move(label), Lane::Kind::serial, {}, false}));
  Lane& lane = *lanes_.back();
  // The lane outlives the queue object, so that tasks queued on a released queue still run.
  return std::make_shared<LaneQueue>(*this, lane);
}

Queue& FakeMainQueue::globalQueue() {
  return *global_;
}

std::size_t FakeMainQueue::pendingTimers() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  // A cancelled timer stays in the map until the clock reaches it, so it is passed over here.
  for (const auto& [due, timer] : timers_)
    count += timer.item.cancelled() ? 0 : 1;
  return count;
}

std::vector<std::string> FakeMainQueue::serialQueueLabels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& lane : lanes_)
    if (lane->kind == Lane::Kind::serial)
      labels.push_back(lane->label);
  return labels;
}

WorkItem FakeMainQueue::watchReadable(int descriptor, Task ready) {
  WorkItem item = WorkItem::make();
  std::lock_guard lock(mutex_);
  watches_.push_back({descriptor, item, std::make_shared<Task>(std::move(ready))});
  return item;
}

// Inside a task the lane decides, whichever thread runs it; outside tasks the test's own thread
// counts as the main one.
bool FakeMainQueue::isCurrent() const {
  if (runningLane != nullptr)
    return runningLane == lanes_[0].get();
  return !onWorker && std::this_thread::get_id() == testThread_;
}

void FakeMainQueue::post(Lane& lane, Task task) {
  std::lock_guard lock(mutex_);
  push(lane, std::move(task));
}

WorkItem FakeMainQueue::schedule(Lane& lane, double seconds, double interval, Task task) {
  // A negative delay counts as 0: the task is due at once but still goes through the queue.
  std::int64_t delay = std::max<std::int64_t>(nanoseconds(seconds), 0);
  // At least one tick: an interval of 1e-10 s would round to 0, which marks a timer that fires
  // once.
  std::int64_t every = interval > 0 ? std::max<std::int64_t>(nanoseconds(interval), 1) : 0;
  WorkItem item = WorkItem::make();
  std::lock_guard lock(mutex_);
  addTimer(clock_ + delay, {&lane, item, every, std::move(task)});
  return item;
}

void FakeMainQueue::addTimer(std::int64_t due, Timer timer) {
  // The running number makes each key unique and lets timers due at the same tick fire in the
  // order they were added.
  timers_.emplace(std::make_pair(due, order_++), std::move(timer));
}

// Call with mutex_ held. A serial lane gets a worker only when it is not busy, which keeps its
// tasks one at a time; the global lane gets a new worker for each task.
void FakeMainQueue::push(Lane& lane, Task task) {
  if (closing_)
    return;
  lane.tasks.push_back({order_++, std::move(task)});
  if (threaded() && lane.kind != Lane::Kind::main && (lane.kind == Lane::Kind::global || !lane.busy))
    startWorker(lane);
  changed_.notify_all();
}

// Call with mutex_ held. Queues each firing up to the clock, missed ones included: a timer due at
// 1 s with a 1 s interval, met at 3.5 s, is queued three times and next due at 4 s.
void FakeMainQueue::fireDue() {
  while (!timers_.empty() && timers_.begin()->first.first <= clock_) {
    auto node = timers_.extract(timers_.begin());
    Timer& timer = node.mapped();
    if (timer.item.cancelled())
      continue;
    Lane& lane = *timer.lane;
    // Checked again when it runs, since an earlier task may cancel the item while this one is
    // queued.
    Task run = [item = timer.item, task = timer.task] {
      if (!item.cancelled())
        task();
    };
    // Counted from the due time and not from the clock, so that a repeating timer never drifts.
    if (timer.interval > 0)
      addTimer(node.key().first + timer.interval, std::move(timer));
    push(lane, std::move(run));
  }
}

void FakeMainQueue::expireWaiters() {
  for (auto& waiter : waiters_) {
    if (!waiter->expired && waiter->deadline && *waiter->deadline <= clock_) {
      waiter->expired = true;
      // The worker counts as active from this moment, before it has woken, so quiet() cannot
      // report idle in between.
      --parked_;
    }
  }
  changed_.notify_all();
}

void FakeMainQueue::moveClockTo(std::int64_t time) {
  // The clock never goes back; an earlier time only fires what is already due.
  clock_ = std::max(clock_, time);
  fireDue();
  expireWaiters();
}

void FakeMainQueue::runTask(Lane& lane, Task& task) {
  // Saved and restored because a task may call sync or drain the queues, and so run another task
  // inside itself.
  const Lane* previous = std::exchange(runningLane, &lane);
  task();
  runningLane = previous;
  task = nullptr;  // what the task captured goes before the lock is taken again
}

// Runs the oldest runnable task across the lanes and returns false when there is none. A busy lane
// is skipped, so a task that drains the queues never re-enters its own main or serial lane.
bool FakeMainQueue::runOneOnThisThread() {
  std::unique_lock lock(mutex_);
  fireDue();
  Lane* chosen = nullptr;
  for (auto& lane : lanes_) {
    if (lane->tasks.empty() || lane->busy)
      continue;
    if (threaded() && lane->kind != Lane::Kind::main)
      continue;
    if (chosen == nullptr || lane->tasks.front().order < chosen->tasks.front().order)
      chosen = lane.get();
  }
  if (chosen == nullptr)
    return false;
  Task task = std::move(chosen->tasks.front().task);
  chosen->tasks.pop_front();
  bool serial = chosen->kind != Lane::Kind::global;
  if (serial)
    chosen->busy = true;
  lock.unlock();
  runTask(*chosen, task);
  lock.lock();
  if (serial)
    chosen->busy = false;
  changed_.notify_all();
  return true;
}

// Queues one call on the main lane for each ready descriptor. It polls a copy of the watches, so
// the lock is not held during the system call; the copies share their item's state, so a cancel
// reaches the original.
bool FakeMainQueue::pollWatches() {
  std::vector<Watch> watched;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(watches_, [](const Watch& watch) { return watch.item.cancelled(); });
    watched = watches_;
  }
  if (watched.empty())
    return false;
  std::vector<pollfd> entries;
  for (const Watch& watch : watched)
    entries.push_back({watch.descriptor, POLLIN, 0});
  while (::poll(entries.data(), entries.size(), 0) < 0 && errno == EINTR) {
  }
  bool any = false;
  std::lock_guard lock(mutex_);
  for (std::size_t index = 0; index < watched.size(); ++index) {
    if (entries[index].revents == 0)
      continue;
    Watch& watch = watched[index];
    if (entries[index].revents & POLLNVAL) {
      watch.item.cancel();  // closed under the watch: it would only spin
      continue;
    }
    push(*lanes_[0], [item = watch.item, ready = watch.ready] {
      if (!item.cancelled())
        (*ready)();
    });
    any = true;
  }
  return any;
}

// The earliest due time among timers and parked waits, or none. A cancelled timer may be returned;
// the clock then stops there and fireDue drops it.
std::optional<std::int64_t> FakeMainQueue::nextEvent() const {
  std::optional<std::int64_t> next;
  if (!timers_.empty())
    next = timers_.begin()->first.first;
  for (const auto& waiter : waiters_)
    if (!waiter->expired && waiter->deadline && (!next || *waiter->deadline < *next))
      next = waiter->deadline;
  return next;
}

// Idle for the test's thread: no main task is queued and each active worker is parked, waiting for
// a descriptor or for the virtual clock.
bool FakeMainQueue::quiet() const {
  return lanes_[0]->tasks.empty() && active_ == parked_;
}

void FakeMainQueue::runUntilIdle() {
  std::size_t ran = 0;
  while (true) {
    // Watches are polled only when no task can run here, so a queued callback gets to read its
    // descriptor before it is polled again.
    if (runOneOnThisThread() || pollWatches()) {
      if (++ran > kMostTasksPerRun)
        fatalError("the queues never become idle: a task keeps queuing another or a watch is never read");
      continue;
    }
    if (!threaded())
      return;
    std::unique_lock lock(mutex_);
    if (quiet())
      return;
    changed_.wait_for(lock, kWorkerPoll);
  }
}

// Moves from event to event and drains at each, so a task sees its own due time. With a timer at 1
// s, advance(3) runs it at 1 s, and a timer it sets for 0.5 s later still fires, at 1.5 s.
void FakeMainQueue::advance(double seconds) {
  std::int64_t target;
  {
    std::lock_guard lock(mutex_);
    // Fixed before anything runs, so time that a task itself passes counts towards the target.
    target = clock_ + std::max<std::int64_t>(nanoseconds(seconds), 0);
  }
  runUntilIdle();
  while (true) {
    {
      std::lock_guard lock(mutex_);
      std::optional<std::int64_t> next = nextEvent();
      if (!next || *next > target) {
        moveClockTo(target);
        break;
      }
      moveClockTo(*next);
    }
    runUntilIdle();
  }
  runUntilIdle();
}

// Moves the clock in one jump and runs nothing on this thread; what fell due is only queued and
// will see the final time.
void FakeMainQueue::passTime(double seconds) {
  std::lock_guard lock(mutex_);
  moveClockTo(clock_ + std::max<std::int64_t>(nanoseconds(seconds), 0));
}

bool FakeMainQueue::runUntil(const std::function<bool()>& done, double realSeconds) {
  auto limit =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(realSeconds));
  while (true) {
    runUntilIdle();
    // Tested before the time limit, so even a limit of 0 gives the queues one full run.
    if (done())
      return true;
    if (std::chrono::steady_clock::now() >= limit)
      return false;
    // Outside events: a watched descriptor turning readable, or a worker waking from a wait.
    std::vector<pollfd> entries;
    {
      std::lock_guard lock(mutex_);
      for (const Watch& watch : watches_)
        if (!watch.item.cancelled())
          entries.push_back({watch.descriptor, POLLIN, 0});
    }
    if (entries.empty()) {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, kWorkerPoll);
    } else {
      ::poll(entries.data(), entries.size(), static_cast<int>(kWorkerPoll.count()));
    }
  }
}

// Call with mutex_ held. The lane is marked busy and the worker counted before its thread starts,
// so neither push nor quiet() can miss it.
void FakeMainQueue::startWorker(Lane& lane) {
  if (lane.kind == Lane::Kind::serial)
    lane.busy = true;
  ++active_;
  threads_.emplace_back([this, &lane] { work(lane); });
}

void FakeMainQueue::work(Lane& lane) {
  onWorker = true;
  std::unique_lock lock(mutex_);
  // A serial lane's worker drains it; a global worker takes one task, one worker per task.
  do {
    if (closing_ || lane.tasks.empty())
      break;
    Task task = std::move(lane.tasks.front().task);
    lane.tasks.pop_front();
    lock.unlock();
    runTask(lane, task);
    lock.lock();
  } while (lane.kind == Lane::Kind::serial);
  // Cleared under the same lock that found the lane empty: a later push sees the lane free and
  // starts a new worker, so no task is left behind.
  if (lane.kind == Lane::Kind::serial)
    lane.busy = false;
  --active_;
  changed_.notify_all();
}

void FakeMainQueue::syncOn(Lane& lane, Task task) {
  // Already inside this lane, where waiting for it would never end.
  if (runningLane == &lane)
    return task();
  bool elsewhere = threaded() && (onWorker || lane.kind != Lane::Kind::main);
  if (elsewhere) {
    // Another thread runs the lane: hand the task over and wait, as a blocked caller would.
    bool done = false;
    post(lane, [&] {
      task();
      // done is set under the lock, so the waiting caller, whose stack holds it, cannot return
      // before the notification is sent.
      std::lock_guard lock(mutex_);
      done = true;
      changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done || closing_; });
    return;
  }
  // On the test's thread: what the lane holds runs first, then the task.
  std::deque<LaneTask> earlier;
  bool claimed = false;
  {
    std::lock_guard lock(mutex_);
    // A busy lane means this call is nested in one of its tasks; the tasks queued behind that one
    // stay queued, and only the new task runs.
    if (!lane.busy) {
      earlier.swap(lane.tasks);
      lane.busy = claimed = lane.kind != Lane::Kind::global;
    }
  }
  const Lane* previous = std::exchange(runningLane, &lane);
  for (LaneTask& queued : earlier)
    queued.task();
  task();
  runningLane = previous;
  if (claimed) {
    std::lock_guard lock(mutex_);
    lane.busy = false;
  }
}

// Waits for a descriptor in real time and for the deadline in virtual time; a descriptor of -1
// waits for the deadline alone.
bool FakeMainQueue::parkedWait(int descriptor, short events, std::optional<double> deadline) {
  auto waiter = std::make_shared<Waiter>();
  if (deadline)
    waiter->deadline = nanoseconds(*deadline);
  {
    std::lock_guard lock(mutex_);
    // With the deadline already reached, the descriptor still gets one look.
    if (closing_ || (waiter->deadline && *waiter->deadline <= clock_))
      return descriptor >= 0 && pollOnce(descriptor, events, 0);
    waiters_.push_back(waiter);
    ++parked_;
    changed_.notify_all();
  }
  // Call with mutex_ held. An expired waiter was already taken off parked_ by expireWaiters and
  // must not be counted down twice.
  auto leave = [&](bool ready) {
    if (!waiter->expired)
      --parked_;
    std::erase(waiters_, waiter);
    changed_.notify_all();
    return ready;
  };
  while (true) {
    // Polled in slices of 5 ms, so that the loop comes back to see whether the virtual clock has
    // expired the wait.
    if (descriptor >= 0 && pollOnce(descriptor, events, static_cast<int>(kWorkerPoll.count()))) {
      std::lock_guard lock(mutex_);
      return leave(true);
    }
    std::unique_lock lock(mutex_);
    if (descriptor < 0)
      changed_.wait_for(lock, kWorkerPoll, [&] { return waiter->expired; });
    if (waiter->expired)
      return leave(false);
  }
}

bool FakeMainQueue::waitFor(int descriptor, Readiness readiness, std::optional<double> deadline) {
  short events = readiness == Readiness::readable ? POLLIN : POLLOUT;
  if (onWorker)
    return parkedWait(descriptor, events, deadline);
  bool expired = false;
  if (deadline) {
    std::lock_guard lock(mutex_);
    expired = nanoseconds(*deadline) <= clock_;
  }
  // Off a worker the deadline only chooses between a single look and a blocking wait in real time.
  return pollOnce(descriptor, events, expired ? 0 : -1);
}

void FakeMainQueue::sleepUntil(double deadline) {
  if (onWorker) {
    parkedWait(-1, 0, deadline);
    return;
  }
  // The test's thread sleeps by moving the clock; what falls due meanwhile runs at the next run.
  std::lock_guard lock(mutex_);
  moveClockTo(nanoseconds(deadline));
}

void FakeMainQueue::run() {
  // Plays virtual time forward until stop(), or until nothing is left that could ever run.
  stopped_ = false;
  while (true) {
    runUntilIdle();
    if (stopped_)
      return;
    std::optional<std::int64_t> next;
    bool watching;
    {
      std::lock_guard lock(mutex_);
      next = nextEvent();
      // Made relative, since advance takes a duration; a due time already past becomes 0 there.
      if (next)
        *next -= clock_;
      watching = std::any_of(watches_.begin(), watches_.end(),
                             [](const Watch& watch) { return !watch.item.cancelled(); });
    }
    if (next) {
      advance(static_cast<double>(*next) / 1e9);
    } else if (watching) {
      // Only a descriptor can bring new work now, so real time passes, in rounds of up to a
      // second, until it does.
      runUntil([this] { return stopped_.load(); }, 1.0);
    } else {
      return;
    }
  }
}

void FakeMainQueue::stop() {
  stopped_ = true;
}

}  // namespace gareum::platform
