// The counted handle: clones and frees balance, every call gives its reference back, and the engine
// object lives exactly as long as some reference to it.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "boundary_driver.h"

namespace gareum::boundary::test {
namespace {

TEST(BoundaryHandle, ClonesAndFreesBalanceAndTheLastFreeDestroysTheEngine) {
  HandleHome home;
  // A weak pointer watches the engine without adding to the count; a shared one would keep it
  // alive and spoil the checks on the count and on its end.
  std::weak_ptr<engine::Engine> engine = engine_of(home.handle());
  EXPECT_NE(home.handle(), 0u);
  EXPECT_EQ(home.references(), 1u);

  std::uint64_t clone = home.clone();
  // A clone is the same number as the handle, so references differ only in the count and any of
  // them may be freed first.
  EXPECT_EQ(clone, home.handle());
  EXPECT_EQ(home.references(), 2u);
  Status status;
  gareum_engine_free(clone, status.get());
  EXPECT_EQ(status.code(), 0);
  EXPECT_EQ(home.references(), 1u);
  EXPECT_FALSE(engine.expired());

  // Also sets the held handle to 0, so the destructor of home does not free it a second time.
  home.release();
  EXPECT_TRUE(engine.expired());
}

TEST(BoundaryHandle, ACallHoldsItsOwnReferenceAndGivesItBackOnEveryPath) {
  HandleHome home;
  std::uint64_t during = 0;
  {
    // The block destroys the Reference before the count is read again below.
    Status status;
    std::uint64_t clone = home.clone();
    Reference reference(clone);
    Arguments arguments;
    invoke<bool>(status.get(), reference, arguments, [&](engine::Engine&) {
      // Two references exist at this point: the one home holds and the one the call took over.
      during = reference_count(clone);
      return true;
    });
  }
  EXPECT_EQ(during, 2u);
  EXPECT_EQ(home.references(), 1u);

  Status success;
  gareum_engine_set_strict(home.clone(), 1, success.get());
  Status failure;
  // 3 is no Boolean, so this call ends at the conversion, before the engine is used, and must
  // still give its reference back.
  gareum_engine_set_strict(home.clone(), 3, failure.get());
  EXPECT_EQ(failure.code(), GAREUM_CALL_FAULT);
  EXPECT_EQ(home.references(), 1u);
}

TEST(BoundaryHandle, DroppingTheLastFrontEndReferenceDuringACallLetsItFinish) {
  HandleHome home;
  // Taken before the release below, after which home has no handle to reach the engine through.
  engine::Engine& engine = home.engine();
  std::weak_ptr<engine::Engine> alive = engine_of(home.handle());

  // Another thread holds the session lock, so that the call below waits inside the engine.
  std::mutex mutex;
  std::condition_variable changed;
  bool locked = false;
  bool unlock = false;
  std::thread holder([&] {
    engine.inspect_session([&](const session::Session&) {
      std::unique_lock lock(mutex);
      // Set while the session lock is held, so once the main thread sees it, the later call cannot
      // get past that lock.
      locked = true;
      changed.notify_all();
      changed.wait(lock, [&] { return unlock; });
      return 0;
    });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return locked; });
  }

  // The clone must be made before the release and on this thread; made inside the caller thread,
  // it could come after the engine was already destroyed.
  std::uint64_t clone = home.clone();
  Status status;
  // Starts as true so that the false expected at the end can only come from the call.
  bool composing = true;
  std::thread caller([&] { composing = gareum_engine_is_composing(clone, status.get()) != 0; });
  home.release();  // the front end lets go while the call is on its way
  // Holds whether or not the caller has started: its reference is already counted, and its call
  // cannot finish while the lock is held.
  EXPECT_FALSE(alive.expired());
  {
    std::lock_guard lock(mutex);
    unlock = true;
  }
  changed.notify_all();
  // Both joins must come before the checks, since the caller thread writes the status and the
  // answer.
  holder.join();
  caller.join();

  EXPECT_EQ(status.code(), 0);
  EXPECT_FALSE(composing);
  EXPECT_TRUE(alive.expired());
}

TEST(BoundaryHandle, CallsFromManyThreadsLeaveTheCountWhereItWas) {
  HandleHome home;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value, because the loop changes it while earlier threads are still running.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        Status status;
        std::string key(1, static_cast<char>('a' + (t + i) % 26));
        EngineBuffer result =
            gareum_engine_handle(home.clone(), enumeration(1), buffer(key), buffer(key), status.get());
        if (status.code() != 0)
          ++failures;
        // Decoding also frees the result buffer, so it is done even though the value is not used.
        decoded<engine::KeyResult>(result);
        std::uint64_t extra = home.clone();
        gareum_engine_free(extra, nullptr);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures.load(), 0);
  // Each of the 1600 rounds makes two clones, one consumed by the call and one freed directly; a
  // single lost update would show here.
  EXPECT_EQ(home.references(), 1u);
}

}  // namespace
}  // namespace gareum::boundary::test
