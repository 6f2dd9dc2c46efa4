// Shared pieces of the learning tool's tests: a virtual clock and memory reading, and a private
// state folder laid out as the command line prepares it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "clock.h"
#include "fsx.h"
#include "ops.h"
#include "paths.h"
#include "test_support.h"

namespace gareum_learn::testing {

// Virtual time: a sleep moves the clock on; `on_read` runs at every reading of the clock.
class FakeMeter final : public clock::Meter {
 public:
  std::int64_t now_ns = 1'000'000'000'000;
  std::optional<std::int64_t> rss = 1'048'576;
  std::int64_t slept_ns = 0;
  std::function<void(FakeMeter&)> on_read;
  std::function<void(FakeMeter&)> on_sleep;

  std::int64_t monotonic_ns() override {
    if (on_read)
      on_read(*this);
    return now_ns;
  }
  void sleep_ns(std::int64_t duration) override {
    now_ns += duration;
    slept_ns += duration;
    if (on_sleep)
      on_sleep(*this);
  }
  std::optional<std::int64_t> peak_rss_bytes() override { return rss; }
};

// A home with its application-data and state folders, and a temporary folder of its own.
struct Home {
  gareum::test::TempFolder root{"gareum-learn-test"};
  Paths paths;
  FakeMeter meter;

  Home() {
    paths.home = root / "home";
    paths.app_data = paths.home / "Library/Application Support/Gareum";
    paths.state = paths.app_data / "Learning";
    paths.temp = root / "tmp";
    std::filesystem::create_directories(paths.temp);
    for (const char* sub : {"", "observations", "assets", "eval", "reports"})
      EXPECT_TRUE(fsx::private_dir(paths.state / sub).ok());
  }

  ops::Learner learner(std::int64_t now = 1'700'000'000) { return ops::Learner(paths, now, meter); }
  std::filesystem::path operator/(std::string_view name) const { return root / name; }
};

}  // namespace gareum_learn::testing
