// Day numbers, their text form and the local day of an instant.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include "clock.h"

namespace gareum_learn::clock {
namespace {

// The refused list pairs dates that don't exist with real ones in another form: 1969-12-31 exists
// but lies before day 0, and signs, slashes, a fifth year digit or a trailing space fail too.
TEST(Clock, ParseDayAcceptsOnlyCanonicalDatesFrom1970) {
  EXPECT_EQ(parse_day("1970-01-01"), 0);
  EXPECT_EQ(parse_day("2024-02-29"), 19782);
  EXPECT_EQ(parse_day("2000-03-01"), 11017);
  for (const char* refused :
       {"1969-12-31", "2023-02-29", "2024-04-31", "2024-2-05", "2024/02/05", "02024-01-01", "2024-01-05 ",
        "2024-13-01", "2024-00-10", "+024-01-05", "2024-+1-05", "2024-01-0a", ""}) {
    EXPECT_EQ(parse_day(refused), std::nullopt) << refused;
  }
}

TEST(Clock, FormatDayIsTheExactInverseFrom1970On) {
  EXPECT_EQ(format_day(0), "1970-01-01");
  EXPECT_EQ(format_day(2932896), "9999-12-31");
  // The 54,900 days run into 2120, crossing the leap year 2000 and the common year 2100.
  for (std::int64_t day = 0; day < 150 * 366; ++day) {
    std::string text = format_day(day);
    ASSERT_EQ(parse_day(text), day) << text;
  }
}

TEST(Clock, LocalDayFloorsTheShiftedInstant) {
  const char* saved = ::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer from getenv; afterwards `saved` only
  // tells an unset TZ from an empty one.
  std::string previous = saved ? saved : "";
  ::setenv("TZ", "KST-9", 1);  // nine hours east of UTC, no tables needed
  ::tzset();
  EXPECT_EQ(local_offset(0), 32400);
  EXPECT_EQ(local_day(-32400), 0);
  // The shifted instant is -1 second, which truncating division would put on day 0.
  EXPECT_EQ(local_day(-32401), -1);
  EXPECT_EQ(local_day(86400 - 32400 - 1), 0);
  EXPECT_EQ(local_day(86400 - 32400), 1);
  if (saved)
    ::setenv("TZ", previous.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace gareum_learn::clock
