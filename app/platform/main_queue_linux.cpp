// The main queue on Linux: an event loop over epoll, an eventfd and a timerfd; serial and global queues
// on real threads; and the main queue in force.
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/counter_clock.h"
#include "platform/fatal_error.h"
#include "platform/installed.h"
#include "platform/key_path.h"
#include "platform/main_queue.h"

namespace gareum::platform {
namespace {

// Waits go by durations rather than by points of the kernel's clock: the queues' clock is their own.
std::chrono::nanoseconds secondsFromNow(double seconds) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(std::clamp(seconds, 0.0, 86'400.0 * 365)));
}

// The queue whose task runs on this thread, so that sync() from inside it runs at once.
thread_local const Queue* runningQueue = nullptr;
// The main queue whose loop this thread runs: work it queues from there needs no wake-up, as the loop
// looks at its tasks, timers and watches again before it sleeps.
thread_local const void* loopingQueue = nullptr;

class RunningOn {
 public:
  explicit RunningOn(const Queue* queue) : previous_(std::exchange(runningQueue, queue)) {}
  ~RunningOn() { runningQueue = previous_; }

 private:
  const Queue* previous_;
};

// Forks of this process so far, counted in the child: a forked child makes its own epoll instance
// rather than change the one it shares with its parent.
std::atomic<unsigned> forks{0};

void countFork() {
  forks.fetch_add(1, std::memory_order_relaxed);
}

// Runs a task unless its item was cancelled before it started.
Task guarded(WorkItem item, Task task) {
  return [item = std::move(item), task = std::move(task)] {
    if (!item.cancelled())
      task();
  };
}

double checkedInterval(double interval) {
  if (!(interval > 0) || !std::isfinite(interval))
    fatalError("a repeating timer needs a positive interval");
  return interval;
}

// Timers in the order they are due; equal times keep the order they were set in.
class TimerList {
 public:
  struct Timer {
    WorkItem item;
    double interval = 0;  // 0: fires once
    Task task;
    std::function<void(Task)> post;  // hands the task to its queue
  };

  void add(double due, Timer timer) { timers_.emplace(std::make_pair(due, next_++), std::move(timer)); }

  std::optional<double> earliest() const {
    if (timers_.empty())
      return std::nullopt;
    return timers_.begin()->first.first;
  }

  // Hands every timer due by `now` to its queue and sets repeating ones again; cancelled ones go.
  void fireDue(double now) {
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
      auto node = timers_.extract(timers_.begin());
      Timer& timer = node.mapped();
      if (timer.item.cancelled())
        continue;
      double due = node.key().first;
      if (timer.interval > 0) {
        // A late timer fires once and keeps its rhythm, as a run loop's timer does.
        double next = due + timer.interval;
        if (next <= now)
          next = due + std::ceil((now - due) / timer.interval) * timer.interval;
        if (next <= now)
          next = now + timer.interval;
        timer.post(guarded(timer.item, timer.task));
        add(next, std::move(timer));
      } else {
        timer.post(guarded(timer.item, std::move(timer.task)));
      }
    }
  }

 private:
  std::map<std::pair<double, std::uint64_t>, Timer> timers_;
  std::uint64_t next_ = 0;
};

// The timers of the background queues, on one thread of their own.
class BackgroundTimers {
 public:
  static BackgroundTimers& shared() {
    static BackgroundTimers* timers = new BackgroundTimers();  // never destroyed: threads outlive exit
    return *timers;
  }

  void add(double due, TimerList::Timer timer) {
    std::lock_guard lock(mutex_);
    timers_.add(due, std::move(timer));
    if (!started_) {
      started_ = true;
      std::thread([this] { loop(); }).detach();
    }
    changed_.notify_one();
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    while (true) {
      std::optional<double> earliest = timers_.earliest();
      if (!earliest) {
        changed_.wait(lock);
        continue;
      }
      if (const double now = monotonicSeconds(); now < *earliest) {
        changed_.wait_for(lock, secondsFromNow(*earliest - now));
        continue;
      }
      // Queues take their own locks; posting under this one is safe since no queue calls back here
      // while holding its lock.
      timers_.fireDue(monotonicSeconds());
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  TimerList timers_;
  bool started_ = false;
};

void runAndWait(Queue& queue, Task task) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  queue.async([&] {
    task();
    done.set_value();
  });
  finished.wait();
}

// What the serial and the global queue share: timers on the background timer thread, and sync.
class BackgroundQueue : public Queue {
 public:
  WorkItem after(double seconds, Task task) override { return schedule(seconds, 0, std::move(task)); }

  WorkItem every(double interval, Task task) override {
    double checked = checkedInterval(interval);
    return schedule(checked, checked, std::move(task));
  }

  void sync(Task task) override {
    if (runningQueue == this)
      return task();
    runAndWait(*this, std::move(task));
  }

 protected:
  // What hands a due timer's task to this queue; it may keep the queue alive until then.
  virtual std::function<void(Task)> poster() = 0;

 private:
  WorkItem schedule(double seconds, double interval, Task task) {
    WorkItem item = WorkItem::make();
    BackgroundTimers::shared().add(monotonicSeconds() + seconds, {item, interval, std::move(task), poster()});
    return item;
  }
};

// How long a background thread waits for more work before it ends.
constexpr std::chrono::seconds kIdleEnd{10};

// A serial queue: one thread drains it while it has tasks and waits a while for more before it ends,
// so that work coming every few seconds (a save after each committed word) reuses it.
class SerialQueue final : public BackgroundQueue, public std::enable_shared_from_this<SerialQueue> {
 public:
  explicit SerialQueue(std::string label) : label_(std::move(label)) {}

  const std::string& label() const override { return label_; }

  void async(Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (!draining_) {
      draining_ = true;
      std::thread([self = shared_from_this()] { self->drain(); }).detach();
    } else {
      available_.notify_one();
    }
  }

 private:
  std::function<void(Task)> poster() override {
    // The timer keeps the queue alive until it fires, as queued tasks do.
    return [self = shared_from_this()](Task ready) { self->async(std::move(ready)); };
  }

  void drain() {
    RunningOn on(this);
    std::unique_lock lock(mutex_);
    while (true) {
      if (!available_.wait_for(lock, kIdleEnd, [this] { return !tasks_.empty(); })) {
        draining_ = false;
        return;
      }
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // what the task captured goes before the wait
      lock.lock();
    }
  }

  const std::string label_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::deque<Task> tasks_;
  bool draining_ = false;
};

// The global queue: a pool that grows while tasks wait and whose idle threads end after a while.
class GlobalQueue final : public BackgroundQueue {
 public:
  const std::string& label() const override { return label_; }

  void async(Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // More waiting tasks than idle threads: a task must never wait for a blocked one.
    if (tasks_.size() > idle_)
      std::thread([this] { work(); }).detach();
    else
      available_.notify_one();
  }

 private:
  std::function<void(Task)> poster() override {
    return [this](Task ready) { async(std::move(ready)); };
  }

  void work() {
    RunningOn on(this);
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      bool woken = available_.wait_for(lock, kIdleEnd, [this] { return !tasks_.empty(); });
      --idle_;
      if (!woken)
        return;
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // what the task captured goes before the next wait
      lock.lock();
    }
  }

  const std::string label_ = "global";
  std::mutex mutex_;
  std::condition_variable available_;
  std::deque<Task> tasks_;
  std::size_t idle_ = 0;
};

// The main queue: an event loop run by run() on the calling thread.
class LinuxMainQueue final : public MainQueue {
 public:
  LinuxMainQueue()
      : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
    if (wake_ < 0 || timer_ < 0)
      fatalError("the main queue cannot create its event descriptors");
    [[maybe_unused]] static const bool counting = ::pthread_atfork(nullptr, nullptr, countFork) == 0;
  }

  const std::string& label() const override { return label_; }

  GAREUM_KEY_PATH double uptime() const override { return monotonicSeconds(); }

  double now() const override {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }

  void async(Task task) override {
    {
      std::lock_guard lock(mutex_);
      ready_.push_back(std::move(task));
    }
    wakeFromElsewhere();
  }

  WorkItem after(double seconds, Task task) override { return schedule(seconds, 0, std::move(task)); }

  WorkItem every(double interval, Task task) override {
    double checked = checkedInterval(interval);
    return schedule(checked, checked, std::move(task));
  }

  void sync(Task task) override {
    if (isCurrent())
      return task();
    runAndWait(*this, std::move(task));
  }

  std::shared_ptr<Queue> makeSerialQueue(std::string label) override {
    return std::make_shared<SerialQueue>(std::move(label));
  }

  Queue& globalQueue() override { return global_; }

  WorkItem watchReadable(int descriptor, Task ready) override {
    auto state = std::make_shared<WorkItem::State>();
    state->cancels = &watch_cancels_;  // the queue is never destroyed
    WorkItem item(std::move(state));
    {
      std::lock_guard lock(mutex_);
      watches_.push_back(
          {descriptor, std::make_shared<Watched>(Watched{item, std::move(ready)}), ++watch_serial_});
      watches_changed_ = true;
    }
    wakeFromElsewhere();
    return item;
  }

  GAREUM_KEY_PATH bool isCurrent() const override {
    if (loopingQueue == this)
      return true;
    std::lock_guard lock(mutex_);
    if (runner_ != std::thread::id())
      return runner_ == std::this_thread::get_id();
    return ::syscall(SYS_gettid) == ::getpid();  // before run(): the process's first thread
  }

  void run() override {
    {
      std::lock_guard lock(mutex_);
      runner_ = std::this_thread::get_id();
      stopping_ = false;
    }
    RunningOn on(this);
    const void* looping = std::exchange(loopingQueue, this);
    while (!stopRequested()) {
      waitForWork();
      runReady();
    }
    loopingQueue = looping;
    std::lock_guard lock(mutex_);
    runner_ = std::thread::id();
  }

  void stop() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake();
  }

  bool waitFor(int descriptor, Readiness readiness, std::optional<double> deadline) override {
    short events = readiness == Readiness::readable ? POLLIN : POLLOUT;
    while (true) {
      int timeout = -1;
      if (deadline) {
        double left = *deadline - uptime();
        if (left <= 0)
          timeout = 0;
        else
          timeout = static_cast<int>(std::min(std::ceil(left * 1000), 86'400'000.0));
      }
      pollfd entry{descriptor, events, 0};
      int count = ::poll(&entry, 1, timeout);
      if (count < 0 && errno == EINTR)
        continue;
      if (count < 0)
        return true;  // a bad descriptor: the read or write that follows reports it
      if (count > 0)
        return true;
      if (deadline && uptime() >= *deadline)
        return false;
    }
  }

  void sleepUntil(double deadline) override {
    for (double now = uptime(); now < deadline; now = uptime())
      std::this_thread::sleep_for(secondsFromNow(deadline - now));
  }

 private:
  // What a watch runs, shared by the turns it is ready in: the task a turn queues holds only this,
  // small enough to need no allocation of its own.
  struct Watched {
    WorkItem item;
    Task ready;
  };
  struct Watch {
    int descriptor;
    std::shared_ptr<Watched> watched;
    std::uint64_t serial;  // which watch this is, as a freed one's address can come back
  };
  // What an epoll event carries: the wake-up, the timer or a watched descriptor.
  static constexpr std::uint64_t kWakeTag = 0;
  static constexpr std::uint64_t kTimerTag = 1;
  static std::uint64_t tagOf(int descriptor) { return static_cast<std::uint64_t>(descriptor) + 2; }

  bool stopRequested() const {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  void wake() {
    std::uint64_t one = 1;
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
  void wakeFromElsewhere() {
    if (loopingQueue != this)
      wake();
  }

  WorkItem schedule(double seconds, double interval, Task task) {
    WorkItem item = WorkItem::make();
    {
      std::lock_guard lock(mutex_);
      timers_.add(uptime() + seconds, {item, interval, std::move(task),
                                       [this](Task ready) { ready_.push_back(std::move(ready)); }});
    }
    wakeFromElsewhere();
    return item;
  }

  // Sleeps in epoll until a task, a timer or a watched descriptor needs the loop. The lists are the
  // loop's own, kept from one turn to the next: the watches are looked at again only when one was
  // added or cancelled, so that a turn reads only the one that is ready.
  void waitForWork() {
    std::vector<Watch>& watched = polled_watches_;
    {
      std::lock_guard lock(mutex_);
      if (!ready_.empty() || stopping_)
        return;
      // Read before the items: a cancel counted after this is seen at the next turn.
      const std::uint64_t cancels = watch_cancels_.load(std::memory_order_acquire);
      if (watches_changed_ || cancels != seen_cancels_) {
        watches_changed_ = false;
        seen_cancels_ = cancels;
        std::erase_if(watches_, [](const Watch& watch) { return watch.watched->item.cancelled(); });
        watched.assign(watches_.begin(), watches_.end());  // what a watch that went held goes with it
      }
      armTimer(timers_.earliest());
    }
    listen(watched);
    // A descriptor epoll cannot wait on (a file) is always readable, as poll reports it.
    const int timeout = always_ready_.empty() ? -1 : 0;
    int count;
    while ((count = ::epoll_wait(poller_, events_.data(), static_cast<int>(events_.size()), timeout)) < 0 &&
           errno == EINTR) {
    }
    std::vector<std::uint64_t>& readyTags = ready_tags_;
    readyTags.clear();
    for (int descriptor : always_ready_)
      readyTags.push_back(tagOf(descriptor));
    for (int index = 0; index < count; ++index)
      readyTags.push_back(events_[static_cast<std::size_t>(index)].data.u64);
    auto isReady = [&](std::uint64_t tag) {
      return std::find(readyTags.begin(), readyTags.end(), tag) != readyTags.end();
    };
    // Only a descriptor that woke the loop has a count to clear.
    std::uint64_t value = 0;
    if (isReady(kWakeTag)) {
      while (::read(wake_, &value, sizeof value) < 0 && errno == EINTR) {
      }
    }
    if (isReady(kTimerTag)) {
      armed_.reset();  // a timerfd that expired is disarmed
      while (::read(timer_, &value, sizeof value) < 0 && errno == EINTR) {
      }
    }
    std::lock_guard lock(mutex_);
    timers_.fireDue(uptime());
    for (Watch& watch : watched) {
      if (!isReady(tagOf(watch.descriptor)))
        continue;
      ready_.push_back([ready = watch.watched] {
        if (!ready->item.cancelled())
          ready->ready();
      });
    }
  }

  // Brings the epoll instance to the wake-up, the timer and the descriptors of `watched`. While the
  // watches stay the same it is left as it is; otherwise it is made anew, since a descriptor closed
  // under a watch that went can be open again under the same number, and epoll forgets a closed one.
  // A watch whose descriptor is closed is cancelled: it would never be ready.
  void listen(const std::vector<Watch>& watched) {
    const unsigned forked = forks.load(std::memory_order_relaxed);
    if (poller_ >= 0 && forked == listened_forks_ &&
        std::equal(watched.begin(), watched.end(), listened_.begin(), listened_.end(),
                   [](const Watch& watch, std::uint64_t serial) { return watch.serial == serial; }))
      return;
    if (poller_ >= 0)
      ::close(poller_);
    poller_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (poller_ < 0 || !add(wake_, kWakeTag) || !add(timer_, kTimerTag))
      fatalError("the main queue cannot create its event descriptors");
    listened_forks_ = forked;
    listened_.clear();
    always_ready_.clear();
    std::vector<int> added;
    for (const Watch& watch : watched) {
      listened_.push_back(watch.serial);
      if (std::find(added.begin(), added.end(), watch.descriptor) != added.end())
        continue;
      added.push_back(watch.descriptor);
      if (add(watch.descriptor, tagOf(watch.descriptor)))
        continue;
      if (errno == EPERM)
        always_ready_.push_back(watch.descriptor);  // a file or a folder
      else
        watch.watched->item.cancel();  // closed, its number perhaps the loop's own by now
    }
    events_.resize(added.size() + 2);
  }

  bool add(int descriptor, std::uint64_t tag) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = tag;
    return ::epoll_ctl(poller_, EPOLL_CTL_ADD, descriptor, &event) == 0;
  }

  // Sets the timer to the earliest deadline, when that changed since it was last set.
  void armTimer(std::optional<double> due) {
    if (due == armed_)
      return;
    armed_ = due;
    itimerspec spec{};
    if (due) {
      const auto left =
          std::max(secondsFromNow(*due - uptime()), std::chrono::nanoseconds(1));  // zero disarms
      spec.it_value.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
      spec.it_value.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
    }
    ::timerfd_settime(timer_, 0, &spec, nullptr);
  }

  // Runs what is ready, one task at a time, so that stop() takes effect after the running task.
  void runReady() {
    while (true) {
      Task task;
      {
        std::lock_guard lock(mutex_);
        if (ready_.empty() || stopping_)
          return;
        task = std::move(ready_.front());
        ready_.pop_front();
      }
      task();
    }
  }

  const std::string label_ = "main";
  const int wake_;
  const int timer_;
  mutable std::mutex mutex_;
  std::deque<Task> ready_;
  TimerList timers_;
  std::vector<Watch> watches_;
  bool watches_changed_ = false;  // a watch was added since the loop last looked; under the mutex
  std::atomic<std::uint64_t> watch_cancels_{0};
  std::optional<double> armed_;     // what the timer is set to; the loop thread's alone
  std::uint64_t watch_serial_ = 0;  // the last watch's serial, under the mutex
  // The loop thread's alone:
  std::vector<Watch> polled_watches_;    // watches_ as the loop last looked at them
  std::uint64_t seen_cancels_ = 0;       // watch_cancels_ then
  int poller_ = -1;                      // the epoll instance, made at the first turn
  std::vector<std::uint64_t> listened_;  // the serials of the watches it waits on
  unsigned listened_forks_ = 0;
  std::vector<int> always_ready_;
  std::vector<epoll_event> events_;
  std::vector<std::uint64_t> ready_tags_;
  std::thread::id runner_;
  bool stopping_ = false;
  GlobalQueue global_;
};

MainQueue& linuxQueue() {
  static LinuxMainQueue* queue = new LinuxMainQueue();  // never destroyed: background threads use it
  return *queue;
}

Installed<MainQueue> current(&linuxQueue);

}  // namespace

GAREUM_KEY_PATH MainQueue& mainQueue() {
  return current.get();
}

MainQueue* installMainQueue(MainQueue* queue) {
  return current.install(queue);
}

}  // namespace gareum::platform
