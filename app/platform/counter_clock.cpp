// The machine's monotonic clock, carried between reads of the kernel's clock by the processor's counter.
#include "platform/counter_clock.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include "platform/key_path.h"

namespace gareum::platform {
namespace {

// Two rates of one counter differ by less than this: what the kernel's slewing of its clock moves.
bool sameRate(double one, double other) {
  return std::abs(one / other - 1) < 1e-3;
}

double kernelSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

#if defined(__x86_64__)
std::uint64_t processorTicks() {
  return __rdtsc();
}

// The counter runs at one rate in every power state and on every core (the kernel keeps its own clock
// by it only then).
bool counterTrusted() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0x80000007, &eax, &ebx, &ecx, &edx) == 0 || (edx & (1u << 8)) == 0)
    return false;
  std::ifstream source("/sys/devices/system/clocksource/clocksource0/current_clocksource");
  std::string name;
  return static_cast<bool>(source >> name) && name == "tsc";
}
#endif

}  // namespace

GAREUM_KEY_PATH double CounterClock::now() {
  const std::uint64_t ticks = counter_();
  // Counted without sign: a counter that went back gives a large count, and the kernel's clock is read.
  const std::uint64_t counted = ticks - anchor_ticks_;
  if (counted < refresh_ticks_ && ticks - last_ticks_ < gap_ticks_) {
    last_ticks_ = ticks;
    return settled(anchor_seconds_ + static_cast<double>(counted) * seconds_per_tick_);
  }
  return fromKernel(ticks);
}

double CounterClock::fromKernel(std::uint64_t before) {
  const double seconds = kernel_();
  // The kernel's reading lies nearer the counter's right after it than before it.
  const std::uint64_t ticks = counter_();
  last_ticks_ = ticks;
  const bool measuring = seconds_per_tick_ == 0;
  if (anchored_ && measuring && seconds - anchor_seconds_ < measure_)
    return settled(seconds);
  if (anchored_ && before >= anchor_ticks_ && ticks > anchor_ticks_ && seconds > anchor_seconds_) {
    const double rate = (seconds - anchor_seconds_) / static_cast<double>(ticks - anchor_ticks_);
    if (!measuring) {
      // Far from the known rate the counter went on while the kernel's clock stood (the machine
      // slept), or it runs at another rate now: it is measured again.
      seconds_per_tick_ = sameRate(rate, seconds_per_tick_) ? rate : 0;
      candidate_ = 0;
    } else if (candidate_ > 0 && sameRate(rate, candidate_)) {
      seconds_per_tick_ = rate;
    } else {
      candidate_ = rate;
    }
  } else if (anchored_ && measuring) {
    candidate_ = 0;  // the counter went back, or the clock stood
  }
  anchored_ = true;
  anchor_ticks_ = ticks;
  anchor_seconds_ = seconds;
  refresh_ticks_ = seconds_per_tick_ > 0 ? static_cast<std::uint64_t>(refresh_ / seconds_per_tick_) : 0;
  gap_ticks_ = seconds_per_tick_ > 0 ? static_cast<std::uint64_t>(gap_ / seconds_per_tick_) : 0;
  return settled(seconds);
}

GAREUM_KEY_PATH double CounterClock::settled(double seconds) {
  if (seconds > last_)
    last_ = seconds;
  return last_;
}

GAREUM_KEY_PATH double monotonicSeconds() {
#if defined(__x86_64__)
  static const bool trusted = counterTrusted();
  if (trusted) {
    // Measured over a second and read again every ten, or after a second without a reading: what the
    // kernel's clock slews meanwhile stays far below a millisecond.
    constinit thread_local CounterClock clock(kernelSeconds, processorTicks, 1.0, 10.0, 1.0);
    return clock.now();
  }
#endif
  return kernelSeconds();
}

}  // namespace gareum::platform
