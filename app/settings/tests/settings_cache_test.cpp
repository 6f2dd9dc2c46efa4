// Settings read again and again (on every key) follow every change of their store: another process's
// write, this process's own, the argument layer and a store put in place of the old one; reads racing a
// store's replacement stay safe.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/defaults.h"
#include "platform/defaults_fake.h"
#include "platform/process_info_fake.h"
#include "settings/settings.h"
#include "test_support.h"

namespace gareum::app {
namespace {

using platform::PropertyArray;
using platform::PropertyDictionary;
using platform::PropertyValue;

// A setting as its getter shows it, the key it is stored under and a value other than its default.
struct Row {
  const char* key;
  PropertyValue changed;
  std::function<std::string()> shown;
  std::string before, after;
};

std::vector<Row> rows() {
  return {
      {"lookback", false, [] { return std::string(Settings::lookback() ? "on" : "off"); }, "on", "off"},
      {"sensitivity", "aggressive", [] { return Settings::sensitivity(); }, "balanced", "aggressive"},
      {"mode", "korean", [] { return AppProfile::nameOf(Settings::mode()); }, "auto", "korean"},
      {"excludedApps", PropertyArray{"com.example.a"},
       [] {
         std::string text;
         for (const std::string& app : Settings::excludedApps())
           text += app + ";";
         return text;
       },
       "", "com.example.a;"},
      {"appModes", PropertyDictionary{{"com.example.a", "english"}},
       [] {
         std::string text;
         for (const auto& [app, mode] : Settings::appModes())
           text += app + "=" + mode + ";";
         return text;
       },
       "", "com.example.a=english;"},
      {"bindings", PropertyDictionary{{"candidate", ""}},
       [] { return std::string(Settings::binding(Command::candidate) ? "bound" : "unbound"); }, "bound",
       "unbound"},
      // Small plain values, kept with their store number in one word, and a list's membership read
      // without a copy of it.
      {"semicolon", false, [] { return std::string(Settings::semicolon() ? "on" : "off"); }, "on", "off"},
      {"correctionPreview", true, [] { return std::string(Settings::correctionPreview() ? "on" : "off"); },
       "off", "on"},
      {"keyboard", "390",
       [] { return std::string(Settings::keyboard() == KeyboardKind::sebeolsik390 ? "390" : "other"); },
       "other", "390"},
      {"switchKind", "toggle",
       [] { return std::string(Settings::switchKind() == SwitchKind::toggle ? "toggle" : "single"); },
       "single", "toggle"},
      {"excludedApps", PropertyArray{"com.example.a", "com.example.b"},
       [] {
         return std::string(Settings::listedInExcludedApps("com.example.b") ? "b" : "") +
                (Settings::listedInExcludedApps("com.example") ? "prefix" : "");
       },
       "", "b"},
      {"keepAwakeInterval", std::int64_t{300}, [] { return std::to_string(Settings::keepAwakeInterval()); },
       "60", "300"},
  };
}

class SettingsCacheTest : public ::testing::Test {
 protected:
  SettingsCacheTest() { process_.home_ = home_.path().string(); }
  ~SettingsCacheTest() override { Settings::replaceDefaults(replaced_); }

  gareum::test::TempFolder home_{"gareum-settings-cache"};
  platform::FakeProcessInfo process_;
  std::shared_ptr<platform::Defaults> replaced_ = Settings::replaceDefaults(nullptr);
};

// What the setting shows once it shows `expected`, or after 30 s.
std::string shownWithin(const Row& row, const std::string& expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string now = row.shown();
  while (now != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    now = row.shown();
  }
  return now;
}

TEST_F(SettingsCacheTest, AnotherProcessesWriteIsSeenByTheNextRead) {
  std::shared_ptr<platform::Defaults> mine = platform::standardDefaults(GAREUM_BUNDLE_ID);
  std::shared_ptr<platform::Defaults> theirs = platform::standardDefaults(GAREUM_BUNDLE_ID);
  Settings::replaceDefaults(mine);
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(row.shown(), row.before);
    EXPECT_EQ(row.shown(), row.before);  // now from what was kept
    // The file's change reaches the store through its watcher, and the setting shows it from then on;
    // the deadline only bounds a failure.
    theirs->set(row.key, row.changed);
    EXPECT_EQ(shownWithin(row, row.after), row.after);
    theirs->remove(row.key);
    EXPECT_EQ(shownWithin(row, row.before), row.before);
  }
}

TEST_F(SettingsCacheTest, OwnWritesArgumentsAndANewStoreAreSeenAtOnce) {
  auto store = std::make_shared<platform::FakeDefaults>();
  Settings::replaceDefaults(store);
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(row.shown(), row.before);
    store->externalSet(row.key, row.changed);
    EXPECT_EQ(row.shown(), row.after);
    store->externalRemove(row.key);
    EXPECT_EQ(row.shown(), row.before);
    store->set(row.key, row.changed);
    EXPECT_EQ(row.shown(), row.after);
    store->remove(row.key);
    EXPECT_EQ(row.shown(), row.before);
    store->setVolatileArguments({{row.key, row.changed}});
    EXPECT_EQ(row.shown(), row.after);
    store->setVolatileArguments({});
    EXPECT_EQ(row.shown(), row.before);

    // A store put in place of the one read last, and the first one back again.
    auto other = std::make_shared<platform::FakeDefaults>();
    other->set(row.key, row.changed);
    Settings::replaceDefaults(other);
    EXPECT_EQ(row.shown(), row.after);
    Settings::replaceDefaults(store);
    EXPECT_EQ(row.shown(), row.before);
  }
}

TEST_F(SettingsCacheTest, ReadsOnOtherThreadsWhileStoresAreReplacedSeeOnlyStoredValues) {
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
