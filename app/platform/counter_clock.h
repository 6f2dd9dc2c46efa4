// The machine's monotonic clock, carried between reads of the kernel's clock by the processor's counter.
#pragma once

#include <cstdint>

namespace gareum::platform {

// The kernel's monotonic clock in seconds, carried forward between reads of it by a counter of steady
// rate. After a pause, a read of the kernel's clock reaches pages of its own and costs a key a few
// microseconds; the counter is a register.
// - Until the counter's rate is known, every reading is the kernel's. The rate is measured over
//   `measure` seconds, and taken once two such measurements agree.
// - Then the kernel's clock is read again when `refresh` seconds of the counter have passed since it
//   was last read, when `gap` seconds have passed since the last reading (the machine may have slept
//   meanwhile, and the kernel's clock does not count that), and when the counter went back. The rate
//   is measured again over the time since the kernel's clock was last read; when it is far from the
//   one known (the machine slept), the clock reads the kernel's every time until it is measured anew.
// - A reading never goes back. One clock serves one thread.
class CounterClock {
 public:
  using Seconds = double (*)();
  using Ticks = std::uint64_t (*)();

  constexpr CounterClock(Seconds kernel, Ticks counter, double measure, double refresh, double gap)
      : kernel_(kernel), counter_(counter), measure_(measure), refresh_(refresh), gap_(gap) {}

  double now();
  // The seconds per tick the clock goes by; 0 while it reads the kernel's clock every time.
  double secondsPerTick() const { return seconds_per_tick_; }

 private:
  double fromKernel(std::uint64_t before);
  double settled(double seconds);

  Seconds kernel_;
  Ticks counter_;
  double measure_;
  double refresh_;
  double gap_;
  bool anchored_ = false;
  std::uint64_t anchor_ticks_ = 0;  // when the kernel's clock was last read
  double anchor_seconds_ = 0;       // what it said then
  std::uint64_t last_ticks_ = 0;    // when the clock was last read
  double candidate_ = 0;            // the first measurement, until a second one agrees with it
  double seconds_per_tick_ = 0;
  std::uint64_t refresh_ticks_ = 0;
  std::uint64_t gap_ticks_ = 0;
  double last_ = 0;
};

// Seconds of the machine's monotonic clock: a counter clock for each thread where the processor's
// counter runs at one rate on every core and the kernel keeps its own clock by it, the kernel's clock
// alone elsewhere.
double monotonicSeconds();

}  // namespace gareum::platform
