// Day numbers and their text form, the local day of an instant, and the machine's clocks.
#include "clock.h"

#include <sys/resource.h>
#include <time.h>

#include <cerrno>
#include <cstdio>

namespace gareum_learn::clock {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of days_from_civil, on March-based years.
Civil civil_from_days(std::int64_t days) {
  days += 719468;
  std::int64_t era = floor_div(days, 146097);
  std::int64_t doe = days - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// A decimal part of a day text; a leading sign is let through for the canonical comparison to refuse.
std::optional<std::int64_t> number(std::string_view text) {
  std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (start == text.size())
    return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -value : value;
}

class SystemMeter final : public Meter {
 public:
  std::int64_t monotonic_ns() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  }

  void sleep_ns(std::int64_t duration) override {
    timespec left{static_cast<time_t>(duration / 1'000'000'000), static_cast<long>(duration % 1'000'000'000)};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }

  std::optional<std::int64_t> peak_rss_bytes() override {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
      return std::nullopt;
#ifdef __APPLE__
    return static_cast<std::int64_t>(usage.ru_maxrss);  // bytes there
#else
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // kibibytes here
#endif
  }
};

}  // namespace

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  if (month <= 2)
    year -= 1;
  std::int64_t era = floor_div(year, 400);
  std::int64_t yoe = year - era * 400;
  std::int64_t doy = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
  std::int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string format_day(std::int64_t day) {
  Civil civil = civil_from_days(day);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(civil.year), civil.month,
                civil.day);
  return text;
}

std::optional<std::int64_t> parse_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-')
    return std::nullopt;
  auto year = number(text.substr(0, 4));
  auto month = number(text.substr(5, 2));
  auto day = number(text.substr(8, 2));
  if (!year || !month || !day)
    return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *year < 1970)
    return std::nullopt;
  std::int64_t result = days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  if (format_day(result) != text)
    return std::nullopt;
  return result;
}

std::int64_t local_offset(std::int64_t t) {
  time_t instant = static_cast<time_t>(t);
  tm local{};
  if (::localtime_r(&instant, &local) == nullptr)
    return 0;
  return local.tm_gmtoff;
}

std::int64_t local_day(std::int64_t t) {
  return floor_div(t + local_offset(t), kSecondsPerDay);
}

Meter& system_meter() {
  static SystemMeter meter;
  return meter;
}

}  // namespace gareum_learn::clock
