// The monotonic clock carried by the processor's counter between reads of the kernel's clock.
#include "platform/counter_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace gareum::platform {
namespace {

// A machine whose kernel clock and counter the test moves; the counter runs at 1 GHz.
struct Machine {
  static inline double kernel = 0;
  static inline std::uint64_t ticks = 0;
  static inline int kernelReads = 0;

  static double readKernel() {
    ++kernelReads;
    return kernel;
  }
  static std::uint64_t readTicks() { return ticks; }
  static void pass(double seconds, double tickRate = 1e9) {
    kernel += seconds;
    ticks += static_cast<std::uint64_t>(seconds * tickRate);
  }
};

class CounterClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Machine::kernel = 100;
    Machine::ticks = 5'000'000'000;
    Machine::kernelReads = 0;
  }

  // Reads the clock every 30 ms for `seconds`, as keys typed then do; the last reading.
  double typeFor(double seconds, double tickRate = 1e9) {
    double reading = 0;
    for (int step = 0; step * 0.03 < seconds; ++step) {
      Machine::pass(0.03, tickRate);
      reading = clock.now();
    }
    return reading;
  }

  // Typed for long enough that the rate is known, and the kernel's reads counted from then.
  void measured() {
    typeFor(2.1);
    ASSERT_NEAR(clock.secondsPerTick(), 1e-9, 1e-15);
    Machine::kernelReads = 0;
  }

  CounterClock clock{Machine::readKernel, Machine::readTicks, 1.0, 10.0, 1.0};
};

TEST_F(CounterClockTest, ReadsTheKernelClockUntilTwoMeasurementsOfTheRateAgree) {
  const double reading = typeFor(1.5);
  EXPECT_DOUBLE_EQ(reading, Machine::kernel);
  EXPECT_EQ(clock.secondsPerTick(), 0);
  EXPECT_EQ(Machine::kernelReads, 50);
  typeFor(0.6);
  EXPECT_NEAR(clock.secondsPerTick(), 1e-9, 1e-15);
}

TEST_F(CounterClockTest, FollowsTheCounterAndReadsTheKernelClockEveryTenSeconds) {
  measured();
  const double carried = typeFor(9.5);
  EXPECT_NEAR(carried, Machine::kernel, 1e-9);
  EXPECT_EQ(Machine::kernelReads, 0);
  const double read = typeFor(1);
  EXPECT_NEAR(read, Machine::kernel, 1e-9);
  EXPECT_EQ(Machine::kernelReads, 1);
}

// Across a sleep the counter ran on while the kernel's clock, which leaves sleep out, stood: the clock
// neither jumps nor goes by a rate measured across the sleep, and measures the counter again.
TEST_F(CounterClockTest, AfterASecondWithoutAReadingAsksTheKernelClock) {
  measured();
  const double before = typeFor(0.3);
  Machine::ticks += 5'000'000'000;
  EXPECT_NEAR(clock.now(), before, 1e-9);
  EXPECT_EQ(Machine::kernelReads, 1);
  EXPECT_EQ(clock.secondsPerTick(), 0);
  EXPECT_NEAR(typeFor(2.1), before + 2.1, 0.031);
  EXPECT_NEAR(clock.secondsPerTick(), 1e-9, 1e-15);

  // A pause without a sleep keeps the rate.
  Machine::pass(3);
  Machine::kernelReads = 0;
  const double after = clock.now();
  EXPECT_EQ(Machine::kernelReads, 1);
  EXPECT_NEAR(after, Machine::kernel, 1e-9);
  EXPECT_NEAR(clock.secondsPerTick(), 1e-9, 1e-15);
}

TEST_F(CounterClockTest, ACounterThatWentBackIsNotFollowed) {
  measured();
  const double before = typeFor(0.3);
  Machine::ticks -= 3'000'000'000;
  Machine::pass(0.01);
  EXPECT_DOUBLE_EQ(clock.now(), before + 0.01);
  EXPECT_EQ(Machine::kernelReads, 1);
  EXPECT_NEAR(typeFor(0.3), before + 0.31, 1e-9);
  EXPECT_EQ(Machine::kernelReads, 1);
}

// A counter a little fast against the kernel's clock (which the kernel slews) puts the clock ahead
// of it until the kernel's clock is read again: the clock then waits for it rather than go back, and
// takes the new rate. A rate far from the known one is measured anew.
TEST_F(CounterClockTest, NeverGoesBackAndFollowsTheRateOfTheKernelClock) {
  measured();
  const double ahead = typeFor(9.9, 1.0001e9);
  EXPECT_GT(ahead, Machine::kernel);
  const double waited = clock.now();
  EXPECT_GE(waited, ahead);
  const double caughtUp = typeFor(0.2, 1.0001e9);
  EXPECT_NEAR(caughtUp, Machine::kernel, 1e-6);
  EXPECT_EQ(Machine::kernelReads, 1);
  EXPECT_NEAR(clock.secondsPerTick(), 1 / 1.0001e9, 1e-15);

  typeFor(5.1, 2e9);
  EXPECT_EQ(clock.secondsPerTick(), 0);
  Machine::kernelReads = 0;
  typeFor(0.3, 2e9);
  EXPECT_EQ(Machine::kernelReads, 10);
  typeFor(2.1, 2e9);
  EXPECT_NEAR(clock.secondsPerTick(), 0.5e-9, 1e-15);
}

// The machine's own clock, against the kernel's read just before and just after it, over long enough
// for the counter to be measured.
TEST(CounterClock, MonotonicSecondsStaysBetweenKernelReadingsAroundIt) {
  auto kernel = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  double previous = monotonicSeconds();
  const double end = kernel() + 2.5;
  while (kernel() < end) {
    const double before = kernel();
    const double reading = monotonicSeconds();
    const double after = kernel();
    ASSERT_GE(reading, previous);
    ASSERT_GE(reading, before - 1e-3);
    ASSERT_LE(reading, after + 1e-3);
    previous = reading;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

}  // namespace
}  // namespace gareum::platform
