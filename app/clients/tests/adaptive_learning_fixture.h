// A typing-evidence recorder in a temporary application data folder, on virtual time, in UTC.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include <memory>

#include "clients/adaptive_learning.h"
#include "platform/main_queue_fake.h"
#include "platform/process_info_fake.h"
#include "test_support.h"

namespace gareum::app {

class RecorderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }

  RecorderTest() : recorder(AdaptiveLearning::make(folder(), [this] { return clock; })) {
    recorder->changed = [this] { ++changes; };
  }

  std::filesystem::path folder() const { return appData.path() / "SessionLearning"; }
  std::filesystem::path config() const { return folder() / "adaptive-config.json"; }
  std::filesystem::path day(std::string_view name) const {
    return folder() / "typing" / (std::string(name) + ".jsonl");
  }

  void enable() { ASSERT_FALSE(recorder->configure(true, false, std::nullopt)); }

  static AdaptiveEvidence word(std::int64_t flips = 0, std::int64_t retypes = 0, std::int64_t manual = 0) {
    return AdaptiveEvidence::metrics(1, flips, retypes, manual);
  }
  static AdaptiveEvidence choice(std::string keys, std::string chosen) {
    return AdaptiveEvidence::manualChoice(std::move(keys), std::move(chosen));
  }

  test::TempFolder appData{"gareum-evidence"};
  platform::FakeMainQueue queue;
  platform::FakeProcessInfo info;
  double clock = 1'700'000'000.0;  // 2023-11-14 22:13:20 UTC
  int changes = 0;
  std::shared_ptr<AdaptiveLearning> recorder;
};

}  // namespace gareum::app
