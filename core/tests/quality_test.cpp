// Error-rate bounds.
#include "quality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace gareum::quality {
namespace {

TEST(Quality, UpperErrorBound) {
  EXPECT_NEAR(upper_error_bound(0, 100), 0.0295, 1e-4);
  EXPECT_NEAR(upper_error_bound(1, 10), 0.3942, 1e-4);
  EXPECT_NEAR(upper_error_bound(5, 100), 0.10225, 1e-5);
  EXPECT_DOUBLE_EQ(upper_error_bound(0, 0), 1.0);
  EXPECT_DOUBLE_EQ(upper_error_bound(7, 7), 1.0);
  EXPECT_GT(upper_error_bound(5, 100), 0.05);
  EXPECT_THROW(upper_error_bound(3, 2), std::invalid_argument);
}

TEST(Quality, ZeroErrorSamples) {
  EXPECT_EQ(zero_error_samples(0.01), 299u);
  EXPECT_EQ(zero_error_samples(0.05), 59u);
  EXPECT_EQ(zero_error_samples(0.5), 5u);
  // So small a rate that 1 - rate rounds to 1: no finite count shows it.
  EXPECT_EQ(zero_error_samples(1e-300), std::numeric_limits<std::uint64_t>::max());
  for (double bad : {0.0, 1.0, -0.5, std::nan("")})
    EXPECT_THROW(zero_error_samples(bad), std::invalid_argument);
}

}  // namespace
}  // namespace gareum::quality
