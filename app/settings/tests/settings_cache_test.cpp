// Settings read again and again (on every key) follow every change of their store: another process's
// write, this process's own, the argument layer and a store put in place of the old one.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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

}  // namespace
}  // namespace gareum::app
