// The main queue: virtual time and deterministic queues of the fake, and the Linux event loop and
// threads.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fatal_error_fake.h"
#include "platform/main_queue.h"
#include "platform/main_queue_fake.h"
#include "unique_fd.h"

namespace gareum::platform {
namespace {

using ::testing::ElementsAre;

constexpr double kNanosecond = 1e-9;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Pipe makePipe() {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

TEST(MainQueue, FakeFiresEachDelayExactlyAtItsVirtualTime) {
  // From the shortest debounce to the longest interval the front end waits.
  for (double delay : {0.04, 0.5, 1.0, 3.0, 30.0, 60.0, 600.0, 86'400.0, 8 * 3600.0}) {
    SCOPED_TRACE(delay);
    FakeMainQueue fake;
    double start = uptime();
    std::vector<double> fired;
    fake.after(delay, [&] { fired.push_back(uptime() - start); });
    fake.advance(delay - 0.001);
    EXPECT_TRUE(fired.empty());
    fake.advance(0.001);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0], delay, kNanosecond);
    EXPECT_NEAR(uptime() - start, delay, kNanosecond);
  }
}

TEST(MainQueue, FakeKeepsTimeOrderAndTheWallClockMovesWithUptime) {
  FakeMainQueue fake({.uptime = 50.0, .now = 1'000'000.0});
  std::vector<std::string> order;
  fake.after(0.3, [&] { order.push_back("0.3"); });
  fake.after(0.1, [&] {
    order.push_back("0.1");
    // A timer set from inside a timer counts from the moment it is set.
    fake.after(0.1, [&] { order.push_back("0.1+0.1"); });
  });
  fake.after(0.2, [&] { order.push_back("0.2"); });
  fake.async([&] { order.push_back("now"); });
  fake.advance(0.1);
  fake.advance(0.2);
  EXPECT_THAT(order, ElementsAre("now", "0.1", "0.2", "0.1+0.1", "0.3"));
  EXPECT_DOUBLE_EQ(uptime(), 50.3);
  EXPECT_DOUBLE_EQ(now(), 1'000'000.3);
  fake.setNow(2'000'000.0);
  EXPECT_DOUBLE_EQ(now(), 2'000'000.0);
  EXPECT_DOUBLE_EQ(uptime(), 50.3);
}

TEST(MainQueue, CancelledItemsNeverRunAndRepeatingTimersKeepTheirRhythm) {
  FakeMainQueue fake;
  int cancelledRuns = 0;
  WorkItem cancelled = fake.after(5.0, [&] { ++cancelledRuns; });
  std::vector<double> ticks;
  double start = uptime();
  WorkItem tick = fake.every(60.0, [&] { ticks.push_back(uptime() - start); });
  EXPECT_EQ(fake.pendingTimers(), 2u);
  cancelled.cancel();
  fake.advance(8 * 3600.0);
  EXPECT_EQ(cancelledRuns, 0);
  ASSERT_EQ(ticks.size(), 480u);
  EXPECT_DOUBLE_EQ(ticks.front(), 60.0);
  EXPECT_DOUBLE_EQ(ticks.back(), 8 * 3600.0);
  tick.cancel();
  fake.advance(600.0);
  EXPECT_EQ(ticks.size(), 480u);
  EXPECT_EQ(fake.pendingTimers(), 0u);
  WorkItem().cancel();  // an empty item ignores the call
}

TEST(MainQueue, DebouncedWorkRunsOnceAfterTheLastOfABurst) {
  FakeMainQueue fake;
  WorkItem pending;
  std::vector<double> notes;
  auto changed = [&] {
    pending.cancel();
    pending = fake.after(0.5, [&] { notes.push_back(uptime()); });
  };
  double start = uptime();
  changed();
  fake.advance(0.1);
  changed();
  fake.advance(0.1);
  changed();
  fake.advance(0.49);
  EXPECT_TRUE(notes.empty());
  fake.advance(0.01);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NEAR(notes[0] - start, 0.7, kNanosecond);
}

TEST(MainQueue, FakeQueuesRunInOrderOnTheTestThread) {
  FakeMainQueue fake;
  std::shared_ptr<Queue> save = fake.makeSerialQueue("org.gareum.inputmethod.Gareum.save");
  std::vector<std::string> order;
  std::thread::id test = std::this_thread::get_id();
  save->async([&] {
    order.push_back("save 1");
    EXPECT_FALSE(mainQueue().isCurrent());
    EXPECT_EQ(std::this_thread::get_id(), test);
    mainQueue().async([&] {
      order.push_back("main from save");
      EXPECT_TRUE(mainQueue().isCurrent());
    });
  });
  fake.globalQueue().async([&] { order.push_back("global"); });
  save->async([&] { order.push_back("save 2"); });
  save->after(1.0, [&] { order.push_back("save later"); });
  EXPECT_TRUE(order.empty());  // nothing runs until the test runs the queues
  fake.runUntilIdle();
  EXPECT_THAT(order, ElementsAre("save 1", "global", "save 2", "main from save"));
  // A released queue still runs what it holds; sync runs what was queued before it first.
  save->async([&] { order.push_back("save 3"); });
  save->sync([&] { order.push_back("sync"); });
  save.reset();
  fake.advance(1.0);
  EXPECT_THAT(order,
              ElementsAre("save 1", "global", "save 2", "main from save", "save 3", "sync", "save later"));
  EXPECT_THAT(fake.serialQueueLabels(), ElementsAre("org.gareum.inputmethod.Gareum.save"));
}

TEST(MainQueue, FakeWatchCallsOnTheMainQueueWhileTheDescriptorIsReadable) {
  FakeMainQueue fake;
  Pipe pipe = makePipe();
  std::string received;
  WorkItem watch = fake.watchReadable(pipe.read.get(), [&] {
    char buffer[16];
    ssize_t count = ::read(pipe.read.get(), buffer, sizeof buffer);
    received.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
  });
  fake.runUntilIdle();
  EXPECT_EQ(received, "");
  ASSERT_EQ(::write(pipe.write.get(), "abc", 3), 3);
  fake.runUntilIdle();
  EXPECT_EQ(received, "abc");
  watch.cancel();
  ASSERT_EQ(::write(pipe.write.get(), "d", 1), 1);
  fake.runUntilIdle();
  EXPECT_EQ(received, "abc");
}

TEST(MainQueue, FakeWorkersWaitUntilVirtualDeadlines) {
  FakeMainQueue fake({.workers = FakeMainQueue::Workers::threads});
  Pipe quiet = makePipe();
  std::shared_ptr<Queue> tool = fake.makeSerialQueue("Gareum.learning");
  std::atomic<bool> watchdog{false};
  std::optional<bool> readable;
  double waited = 0;
  double start = uptime();
  tool->async([&] {
    fake.globalQueue().after(3.0, [&] { watchdog = true; });
    bool ready = mainQueue().waitFor(quiet.read.get(), Readiness::readable, uptime() + 10.0);
    mainQueue().async([&, ready] {
      readable = ready;
      waited = uptime() - start;
    });
  });
  fake.runUntilIdle();  // returns while the worker is blocked in its wait
  EXPECT_FALSE(watchdog);
  fake.advance(2.999);
  EXPECT_FALSE(watchdog);
  fake.advance(0.001);
  EXPECT_TRUE(watchdog);
  EXPECT_FALSE(readable.has_value());
  fake.advance(7.0);
  ASSERT_TRUE(readable.has_value());
  EXPECT_FALSE(*readable);
  EXPECT_NEAR(waited, 10.0, kNanosecond);
}

TEST(MainQueue, FakeWorkerWaitEndsWhenTheDescriptorBecomesReady) {
  FakeMainQueue fake({.workers = FakeMainQueue::Workers::threads});
  Pipe pipe = makePipe();
  std::optional<bool> readable;
  fake.globalQueue().async([&] {
    bool ready = mainQueue().waitFor(pipe.read.get(), Readiness::readable, std::nullopt);
    mainQueue().sync([&] { readable = ready; });
  });
  fake.runUntilIdle();
  EXPECT_FALSE(readable.has_value());
  ASSERT_EQ(::write(pipe.write.get(), "x", 1), 1);
  EXPECT_TRUE(fake.runUntil([&] { return readable.has_value(); }));
  EXPECT_TRUE(*readable);
}

TEST(MainQueue, FakeRunPlaysVirtualTimeUntilStop) {
  FakeMainQueue fake;
  double start = uptime();
  int ticks = 0;
  fake.every(60.0, [&] { ++ticks; });
  fake.after(3600.0, [&] { fake.stop(); });
  fake.run();
  EXPECT_EQ(ticks, 60);
  EXPECT_DOUBLE_EQ(uptime() - start, 3600.0);
}

TEST(MainQueue, FakePutsBackTheQueueItReplaced) {
  MainQueue* before = &mainQueue();
  {
    FakeMainQueue outer;
    {
      FakeMainQueue inner;
      EXPECT_EQ(&mainQueue(), &inner);
    }
    EXPECT_EQ(&mainQueue(), &outer);
  }
  EXPECT_EQ(&mainQueue(), before);
}

TEST(MainQueue, RepeatingTimerRefusesAnIntervalThatIsNotPositive) {
  FakeFatalErrorReport report;
  FakeMainQueue fake;
  EXPECT_THROW(fake.every(0, [] {}), FatalErrorStopped);
  EXPECT_THROW(mainQueue().globalQueue().every(-1, [] {}), FatalErrorStopped);
}

// The Linux queue: real threads and time, with every bound far from what the test expects.

TEST(MainQueue, LinuxRunsTasksAndTimersInOrderUntilStop) {
  MainQueue& queue = mainQueue();
  std::vector<std::string> order;
  double start = queue.uptime();
  queue.after(0.2, [&] {
    order.push_back("0.2");
    queue.stop();
  });
  WorkItem never = queue.after(0.1, [&] { order.push_back("cancelled"); });
  queue.after(0.05, [&] { order.push_back("0.05"); });
  std::thread([&queue, &order] { queue.async([&order] { order.push_back("from a thread"); }); }).join();
  never.cancel();
  queue.run();
  EXPECT_GE(queue.uptime() - start, 0.2);
  EXPECT_THAT(order, ElementsAre("from a thread", "0.05", "0.2"));

  // A repeating timer goes on until cancelled.
  int ticks = 0;
  WorkItem tick;
  tick = queue.every(0.01, [&] {
    if (++ticks == 3) {
      tick.cancel();
      queue.after(0.05, [&] { queue.stop(); });
    }
  });
  queue.run();
  EXPECT_EQ(ticks, 3);
}

TEST(MainQueue, LinuxWatchCallsOnTheMainThreadWhenDataArrives) {
  MainQueue& queue = mainQueue();
  Pipe pipe = makePipe();
  std::string received;
  bool onMain = false;
  WorkItem watch;
  watch = queue.watchReadable(pipe.read.get(), [&] {
    char buffer[16];
    ssize_t count = ::read(pipe.read.get(), buffer, sizeof buffer);
    received.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    onMain = queue.isCurrent();
    watch.cancel();
    queue.stop();
  });
  std::thread writer([&] { ASSERT_EQ(::write(pipe.write.get(), "ping", 4), 4); });
  queue.run();
  writer.join();
  EXPECT_EQ(received, "ping");
  EXPECT_TRUE(onMain);
}

// What a watch waits on can be a file, a descriptor closed under it, or a number that comes back under
// another watch once the first went: each is told apart.
TEST(MainQueue, LinuxWatchesFollowFilesClosedDescriptorsAndReusedNumbers) {
  MainQueue& queue = mainQueue();
  auto run = [&] {  // a watch that never comes ends the run, and the test with it
    WorkItem deadline = queue.after(30, [&] { queue.stop(); });
    queue.run();
    deadline.cancel();
  };
  std::vector<std::string> seen;
  UniqueFd file(::memfd_create("gareum-watch", MFD_CLOEXEC));  // a file is always readable
  ASSERT_TRUE(file.valid());
  WorkItem fileWatch;
  fileWatch = queue.watchReadable(file.get(), [&] {
    seen.push_back("file");
    fileWatch.cancel();
    queue.stop();
  });
  Pipe closed = makePipe();
  WorkItem closedWatch = queue.watchReadable(closed.read.get(), [&] { seen.push_back("closed"); });
  closed.read.reset();
  run();
  EXPECT_TRUE(closedWatch.cancelled());

  Pipe first = makePipe();
  Pipe second;
  const int number = first.read.get();
  WorkItem firstWatch, secondWatch;
  firstWatch = queue.watchReadable(number, [&] {
    seen.push_back("first");
    firstWatch.cancel();
    second = makePipe();
    // The number now reads the other pipe: dup2 closes the first one there and puts it in one step.
    ASSERT_EQ(::dup2(second.read.get(), first.read.release()), number);
    second.read = UniqueFd(number);
    secondWatch = queue.watchReadable(number, [&] {
      seen.push_back("second");
      secondWatch.cancel();
      queue.stop();
    });
    ASSERT_EQ(::write(second.write.get(), "b", 1), 1);
  });
  ASSERT_EQ(::write(first.write.get(), "a", 1), 1);
  run();
  EXPECT_THAT(seen, ElementsAre("file", "first", "second"));
}

// A watch cancelled while no other watch comes or goes is not called again, though its descriptor stays
// readable, and what its task holds goes at the next turn.
TEST(MainQueue, LinuxCancelledWatchLetsGoOfItsTaskAtTheNextTurn) {
  MainQueue& queue = mainQueue();
  Pipe pipe = makePipe();
  ASSERT_EQ(::write(pipe.write.get(), "x", 1), 1);  // never read: readable at every turn
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> held = token;
  int calls = 0;
  WorkItem watch;
  watch = queue.watchReadable(pipe.read.get(), [&calls, &watch, token] {
    if (++calls == 2)
      watch.cancel();
  });
  token.reset();
  bool released = false;
  WorkItem check = queue.every(0.01, [&] {
    if (!held.expired())
      return;
    released = true;
    queue.stop();
  });
  WorkItem deadline = queue.after(30, [&] { queue.stop(); });  // bounds only a failure
  queue.run();
  check.cancel();
  deadline.cancel();
  EXPECT_TRUE(released);
  EXPECT_EQ(calls, 2);
}

TEST(MainQueue, LinuxSerialQueueRunsOneTaskAtATimeAndTheGlobalQueueRunsThemTogether) {
  MainQueue& queue = mainQueue();
  std::shared_ptr<Queue> serial = queue.makeSerialQueue("org.gareum.test.serial");
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  for (int n = 0; n < 50; ++n) {
    serial->async([&, n] {
      if (inside.fetch_add(1) != 0)
        overlapped = true;
      {
        std::lock_guard lock(mutex);
        order.push_back(n);
      }
      inside.fetch_sub(1);
    });
  }
  serial->sync([] {});
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 50u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

  // Two global tasks that each wait for the other finish only if they run at the same time. The tasks
  // hold the promises they use: the first may still be returning from its wait when the test ends.
  struct Meeting {
    std::promise<void> first, second, both;
    std::shared_future<void> firstDone = first.get_future().share(), secondDone = second.get_future().share();
  };
  auto meeting = std::make_shared<Meeting>();
  std::future<void> both = meeting->both.get_future();
  queue.globalQueue().async([meeting] {
    meeting->first.set_value();
    meeting->secondDone.wait();
  });
  queue.globalQueue().async([meeting] {
    meeting->second.set_value();
    meeting->firstDone.wait();
    meeting->both.set_value();
  });
  EXPECT_EQ(both.wait_for(std::chrono::seconds(60)), std::future_status::ready);

  auto fired = std::make_shared<std::promise<double>>();
  std::future<double> at = fired->get_future();
  double start = queue.uptime();
  serial->after(0.05, [fired, &queue] { fired->set_value(queue.uptime()); });
  ASSERT_EQ(at.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_GE(at.get() - start, 0.05);
}

TEST(MainQueue, LinuxWaitForEndsAtTheDeadlineOrWhenReady) {
  MainQueue& queue = mainQueue();
  Pipe pipe = makePipe();
  double start = queue.uptime();
  EXPECT_FALSE(queue.waitFor(pipe.read.get(), Readiness::readable, start + 0.1));
  EXPECT_GE(queue.uptime() - start, 0.1);
  EXPECT_TRUE(queue.waitFor(pipe.write.get(), Readiness::writable, start));
  std::thread writer([&] { ASSERT_EQ(::write(pipe.write.get(), "x", 1), 1); });
  EXPECT_TRUE(queue.waitFor(pipe.read.get(), Readiness::readable, std::nullopt));
  writer.join();
  double before = queue.uptime();
  queue.sleepUntil(before + 0.02);
  EXPECT_GE(queue.uptime() - before, 0.02);
}

}  // namespace
}  // namespace gareum::platform
