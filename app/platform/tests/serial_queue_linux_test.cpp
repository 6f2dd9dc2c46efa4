// The Linux serial queues: work that comes one task at a time, as a save after each committed word
// does, runs on the thread that ran the task before it instead of a new thread each time.
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

#include "platform/main_queue.h"

namespace gareum::platform {
namespace {

TEST(SerialQueue, LinuxTasksComingOneAtATimeReuseOneThread) {
  std::shared_ptr<Queue> queue = mainQueue().makeSerialQueue("gareum.test.reuse");
  std::set<long> threads;
  for (int task = 0; task < 40; ++task) {
    long thread = 0;
    queue->sync([&] { thread = ::syscall(SYS_gettid); });
    threads.insert(thread);
  }
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(::syscall(SYS_gettid)), 0u);  // not on the caller's thread
}

}  // namespace
}  // namespace gareum::platform
