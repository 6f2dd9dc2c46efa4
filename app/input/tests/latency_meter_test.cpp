// Tests of the key-latency meter: one summary line per 1000 keys, in milliseconds, and a fresh start.
#include <gtest/gtest.h>

#include "input/latency_meter.h"
#include "platform/logger_fake.h"

namespace gareum::app {
namespace {

TEST(LatencyMeter, LogsItsPercentilesEveryThousandKeys) {
  platform::FakeLogSink logs;
  LatencyMeter meter;
  // 1 ms … 1000 ms, in reverse order: the summary sorts them.
  for (std::uint64_t key = 1000; key >= 2; --key)
    meter.record(key * 1'000'000);
  EXPECT_TRUE(logs.lines().empty());
  EXPECT_EQ(meter.held(), 999u);
  meter.record(1'000'000);
  ASSERT_EQ(logs.lines().size(), 1u);
  platform::FakeLogSink::Line line = logs.lines().front();
  EXPECT_EQ(line.level, platform::LogLevel::info);
  EXPECT_EQ(line.category, "shell");
  EXPECT_EQ(line.message, "key latency ms over 1000: p50 501.000000 p99 991.000000 max 1000.000000");
  EXPECT_EQ(meter.held(), 0u);

  for (int key = 0; key < 1000; ++key)
    meter.record(250'000);
  ASSERT_EQ(logs.lines().size(), 2u);
  EXPECT_EQ(logs.lines().back().message, "key latency ms over 1000: p50 0.250000 p99 0.250000 max 0.250000");
}

}  // namespace
}  // namespace gareum::app
