// Day numbers and their text form, the local day of an instant, and the clocks and memory reading
// that the lock wait and the run budget use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gareum_learn::clock {

// Days since 1970-01-01 of a date on the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
// YYYY-MM-DD, the year with at least four digits.
std::string format_day(std::int64_t day);
// The day of a strict, canonical YYYY-MM-DD text from 1970 on; nothing otherwise.
std::optional<std::int64_t> parse_day(std::string_view text);

// The local time zone's offset from UTC in seconds at `t`; 0 when it cannot be determined.
std::int64_t local_offset(std::int64_t t);
// floor((t + local_offset(t)) / 86400).
std::int64_t local_day(std::int64_t t);

// What the tool reads of the machine while it works: a monotonic clock that stands still while
// the system sleeps, a sleep on it, and the process's peak resident set size. Tests replace it.
class Meter {
 public:
  virtual ~Meter() = default;
  virtual std::int64_t monotonic_ns() = 0;
  virtual void sleep_ns(std::int64_t duration) = 0;
  // In bytes; nothing when it cannot be read.
  virtual std::optional<std::int64_t> peak_rss_bytes() = 0;
};

Meter& system_meter();

}  // namespace gareum_learn::clock
