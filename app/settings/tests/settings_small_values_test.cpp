// Settings of small plain values (flags, enumerations, numbers), kept without a lock, and a list's
// membership read without a copy follow every change of their store; reads racing a store's
// replacement stay safe.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/defaults_fake.h"
#include "platform/process_info_fake.h"
#include "settings/settings.h"
#include "test_support.h"

namespace gareum::app {
namespace {

using platform::PropertyValue;

// A setting as its getter shows it, the key it is stored under and a value other than its default.
struct SmallRow {
  const char* key;
  PropertyValue changed;
  std::function<std::string()> shown;
  std::string before, after;
};

std::vector<SmallRow> smallRows() {
  return {
      {"semicolon", false, [] { return std::string(Settings::semicolon() ? "on" : "off"); }, "on", "off"},
      {"correctionPreview", true, [] { return std::string(Settings::correctionPreview() ? "on" : "off"); },
       "off", "on"},
      {"keyboard", "390",
       [] { return std::string(Settings::keyboard() == KeyboardKind::sebeolsik390 ? "390" : "other"); },
       "other", "390"},
      {"switchKind", "toggle",
       [] { return std::string(Settings::switchKind() == SwitchKind::toggle ? "toggle" : "single"); },
       "single", "toggle"},
      {"excludedApps", platform::PropertyArray{"com.example.a", "com.example.b"},
       [] {
         return std::string(Settings::listedInExcludedApps("com.example.b") ? "b" : "") +
                (Settings::listedInExcludedApps("com.example") ? "prefix" : "");
       },
       "", "b"},
      {"keepAwakeInterval", std::int64_t{300}, [] { return std::to_string(Settings::keepAwakeInterval()); },
       "60", "300"},
  };
}

class SettingsSmallValues : public ::testing::Test {
 protected:
  SettingsSmallValues() { process_.home_ = home_.path().string(); }
  ~SettingsSmallValues() override { Settings::replaceDefaults(replaced_); }

  gareum::test::TempFolder home_{"gareum-settings-small"};
  platform::FakeProcessInfo process_;
  std::shared_ptr<platform::Defaults> replaced_ = Settings::replaceDefaults(nullptr);
};

TEST_F(SettingsSmallValues, EveryChangeOfTheStoreIsSeenByTheNextRead) {
  auto store = std::make_shared<platform::FakeDefaults>();
  Settings::replaceDefaults(store);
  for (const SmallRow& row : smallRows()) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(row.shown(), row.before);
    EXPECT_EQ(row.shown(), row.before);        // now from what was kept
    store->externalSet(row.key, row.changed);  // another process's write
    EXPECT_EQ(row.shown(), row.after);
    store->externalRemove(row.key);
    EXPECT_EQ(row.shown(), row.before);
    store->set(row.key, row.changed);
    EXPECT_EQ(row.shown(), row.after);
    store->remove(row.key);
    EXPECT_EQ(row.shown(), row.before);

    auto other = std::make_shared<platform::FakeDefaults>();
    other->set(row.key, row.changed);
    Settings::replaceDefaults(other);
    EXPECT_EQ(row.shown(), row.after);
    Settings::replaceDefaults(store);
    EXPECT_EQ(row.shown(), row.before);
  }
}

TEST_F(SettingsSmallValues, ReadsOnOtherThreadsWhileStoresAreReplacedSeeOnlyStoredValues) {
  auto on = std::make_shared<platform::FakeDefaults>();
  auto off = std::make_shared<platform::FakeDefaults>();
  off->set("semicolon", false);
  Settings::replaceDefaults(on);
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([&] {
      while (!done.load()) {
        Settings::semicolon();
        Settings::keyboard();
        reads.fetch_add(1);
      }
    });
  // Each replaced store is dropped at once: a read still inside it would use freed memory.
  for (int round = 0; round < 3000; ++round) {
    auto fresh = std::make_shared<platform::FakeDefaults>();
    fresh->set("semicolon", round % 2 == 0);
    Settings::replaceDefaults(fresh);
    EXPECT_EQ(Settings::semicolon(), round % 2 == 0);
  }
  while (reads.load() < 100)
    std::this_thread::yield();
  done = true;
  for (std::thread& reader : readers)
    reader.join();
  Settings::replaceDefaults(off);
  EXPECT_FALSE(Settings::semicolon());
}

}  // namespace
}  // namespace gareum::app
