// The defaults domains of this machine: their files, the lock between writers, the argument layer,
// change notices and other writers' changes.
#include "platform/defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/logger_fake.h"
#include "platform/process_info_fake.h"
#include "platform/property_list_file.h"
#include "test_support.h"

namespace gareum::platform {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;

// Runs saved settings through their whole life in a throwaway home folder. The fixture points the
// fake process info at a temporary folder, standardDefaults opens objects on a file there, and the
// tests compare what an object answers, what the file holds once parsed, and which names the
// folder is left with. Calling standardDefaults twice for one domain gives two objects over one
// file, which is how another writer is played. That writer's changes reach an object some time
// later, so those tests poll, while an object's own write is looked for on disk as soon as the
// call returns.
constexpr const char* kDomain = "org.gareum.inputmethod.Gareum";

class DefaultsTest : public ::testing::Test {
 protected:
  DefaultsTest() { process_.home_ = home_.path().string(); }

  fs::path preferences() const { return home_ / "Library/Preferences"; }
  fs::path file() const { return preferences() / (std::string(kDomain) + ".plist"); }
  std::optional<PropertyValue> onDisk() const { return parsePropertyList(read_file(file())); }
  // The names are sorted because a directory iterator gives them in no fixed order. The iterator
  // throws if the folder does not exist, so this is for use after a write has made it.
  std::vector<std::string> folderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(preferences()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Waits for another object's write to reach `defaults`; the deadline only bounds a failure.
  static bool seen(const Defaults& defaults,
                   std::string_view key,
                   const std::optional<PropertyValue>& value) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Passing nullopt as the value waits for the key to disappear, since object answers nullopt
    // for a key that is not set.
    while (defaults.object(key) != value) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Declared before process_, so the folder outlives it. The Defaults objects are locals of each
  // test and end before the fixture does, so a write made as they end still finds its folder.
  TempFolder home_{"gareum-defaults"};
  FakeProcessInfo process_;
};

TEST_F(DefaultsTest, ValuesPersistAsABinaryPropertyListInTheHomeFolder) {
  const PropertyDictionary values = {
      {"flag", true},
      {"count", 60},
      {"ratio", 0.5},
      {"text", "가름"},
      {"when", Date{1735632309}},
      {"bytes", Data{"{}"}},
      {"list", PropertyArray{"a", 1}},
      {"map", PropertyDictionary{{"k", "v"}}},
  };
  {
    // The inner block ends this object before the file is read, so the checks after it rest on
    // what was saved and not on memory.
    std::shared_ptr<Defaults> defaults = standardDefaults(kDomain);
    EXPECT_EQ(defaults->domain(), kDomain);
    for (const auto& [key, value] : values)
      defaults->set(key, value);
    defaults->set("gone", 1);
    defaults->remove("gone");
    EXPECT_EQ(defaults->persistentDomain(), values);
  }
  // rfind with position 0 can match only at the very start, so a result of 0 means the file begins
  // with the binary format's signature.
  EXPECT_EQ(read_file(file()).rfind("bplist00", 0), 0u);
  EXPECT_EQ(onDisk(), PropertyValue(values));
  EXPECT_EQ(standardDefaults(kDomain)->persistentDomain(), values);
  EXPECT_EQ(persistentDomain(kDomain), values);
  EXPECT_EQ(persistentDomain("com.example.other"), std::nullopt);
  // The lock file beside it, and no temporary file left.
  EXPECT_EQ(folderNames(), (std::vector<std::string>{std::string(kDomain) + ".plist",
                                                     std::string(kDomain) + ".plist.lock"}));
}

TEST_F(DefaultsTest, TheArgumentLayerOutranksReadsAndIsNeverSaved) {
  std::shared_ptr<Defaults> defaults = standardDefaults(kDomain);
  defaults->set("mode", "korean");
  defaults->setVolatileArguments({{"mode", "english"}, {"preview", true}});
  EXPECT_EQ(defaults->object("mode"), PropertyValue("english"));
  EXPECT_EQ(defaults->object("preview"), PropertyValue(true));
  defaults->set("lookback", false);
  // This takes away the saved "korean" only. The argument "english" still answers reads, while the
  // saved domain and the file are left with lookback alone.
  defaults->remove("mode");
  EXPECT_EQ(defaults->object("mode"), PropertyValue("english"));
  EXPECT_EQ(defaults->persistentDomain(), (PropertyDictionary{{"lookback", false}}));
  EXPECT_EQ(onDisk(), PropertyValue(PropertyDictionary{{"lookback", false}}));
  EXPECT_EQ(defaults->volatileArguments(), (PropertyDictionary{{"mode", "english"}, {"preview", true}}));
}

TEST_F(DefaultsTest, AnotherWritersChangesAreSeenAndNeverNotified) {
  std::shared_ptr<Defaults> mine = standardDefaults(kDomain);
  std::shared_ptr<Defaults> theirs = standardDefaults(kDomain);
  std::atomic<int> notices = 0;
  mine->observeChanges([&] { ++notices; });

  theirs->set("sensitivity", "aggressive");
  EXPECT_TRUE(seen(*mine, "sensitivity", PropertyValue("aggressive")));
  mine->set("lookback", false);
  // The one notice is for mine's own set just above. The other object's set gave none, and its
  // later removal and the deletion of the file leave the count at 1.
  EXPECT_EQ(notices.load(), 1);
  // A write starts from the file as it is: the other writer's key stays.
  EXPECT_EQ(onDisk(), PropertyValue(PropertyDictionary{{"sensitivity", "aggressive"}, {"lookback", false}}));
  EXPECT_TRUE(seen(*theirs, "lookback", PropertyValue(false)));

  theirs->remove("sensitivity");
  EXPECT_TRUE(seen(*mine, "sensitivity", std::nullopt));
  // Deleting the whole file counts as a removal of every key in it, so lookback, which mine wrote
  // itself, goes too.
  fs::remove(file());
  EXPECT_TRUE(seen(*mine, "lookback", std::nullopt));
  EXPECT_EQ(notices.load(), 1);
}

TEST_F(DefaultsTest, AnotherWritersChangedKeysAreToldWithoutARead) {
  // Before the objects: their watchers may still tell while they end.
  std::mutex mutex;
  std::vector<std::string> told;
  std::shared_ptr<Defaults> mine = standardDefaults(kDomain);
  std::shared_ptr<Defaults> theirs = standardDefaults(kDomain);
  mine->observeOutsideChanges([&](const std::vector<std::string>& keys) {
    std::lock_guard lock(mutex);
    told.insert(told.end(), keys.begin(), keys.end());
  });
  // Waits, without reading `mine`, until `key` was told; the deadline only bounds a failure.
  auto toldOf = [&](const std::string& key) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      {
        // The lock is held for the search only and let go before the sleep; held through the
        // sleep, it would keep the observer from adding the key waited for.
        std::lock_guard lock(mutex);
        if (std::find(told.begin(), told.end(), key) != told.end())
          return true;
      }
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };

  mine->set("lookback", false);
  theirs->set("keyboard", "390");
  ASSERT_TRUE(toldOf("keyboard"));
  // Their write just before one of mine is told all the same, whichever saw the file first.
  theirs->set("sensitivity", "aggressive");
  mine->set("semicolon", false);
  ASSERT_TRUE(toldOf("sensitivity"));
  // The same value written again changes nothing; a removal is a change.
  theirs->set("keyboard", "390");
  theirs->remove("lookback");
  // The removal was written after the repeated "390", so waiting for it also gives a wrong notice
  // for keyboard time to show up in the list compared below.
  ASSERT_TRUE(toldOf("lookback"));
  // Declared after both objects, so it is released before they end. A watcher that still tells
  // while its object ends can then take the mutex instead of waiting for it forever.
  std::lock_guard lock(mutex);
  // Each key is there once and in the order of the writes. mine also set lookback and semicolon,
  // but an object is not told of its own writes: lookback is listed only for its removal by
  // theirs.
  EXPECT_EQ(told, (std::vector<std::string>{"keyboard", "sensitivity", "lookback"}));
}

TEST_F(DefaultsTest, ConcurrentWritersLoseNoKeys) {
  // Two objects over one file stand for two processes: each takes the lock through its own descriptor.
  std::shared_ptr<Defaults> first = standardDefaults(kDomain);
  std::shared_ptr<Defaults> second = standardDefaults(kDomain);
  constexpr int kWrites = 40;
  // Each thread has its own prefix, so no two write the same key and a missing one can only be a
  // lost write. Two threads share each object, which tries the locking within an object as well as
  // between two.
  auto writer = [&](Defaults* defaults, std::string prefix) {
    for (int index = 0; index < kWrites; ++index)
      defaults->set(prefix + std::to_string(index), index);
  };
  std::vector<std::thread> threads;
  threads.emplace_back(writer, first.get(), "a");
  threads.emplace_back(writer, first.get(), "b");
  threads.emplace_back(writer, second.get(), "c");
  threads.emplace_back(writer, second.get(), "d");
  for (std::thread& thread : threads)
    thread.join();

  std::optional<PropertyValue> stored = onDisk();
  ASSERT_TRUE(stored);
  // This is a reference into stored, which has to stay alive and unchanged while domain is used.
  const auto& domain = *stored->get<PropertyDictionary>();
  // Four writers of 40 keys each make 160. If a writer saved from an old copy of the file, keys
  // written by the others in between would be missing.
  EXPECT_EQ(domain.size(), 4u * kWrites);
  EXPECT_EQ(domain.at("c39"), PropertyValue(39));
  EXPECT_EQ(folderNames().size(), 2u) << "a temporary file was left";
}

TEST_F(DefaultsTest, ACorruptFileReadsEmptyAndIsKeptAsideByTheNextWrite) {
  write_file(file(), "not a property list");
  std::shared_ptr<Defaults> defaults = standardDefaults(kDomain);
  EXPECT_TRUE(defaults->persistentDomain().empty());
  EXPECT_EQ(defaults->object("anything"), std::nullopt);
  EXPECT_EQ(read_file(file()), "not a property list") << "reading never writes";

  defaults->set("mode", "auto");
  EXPECT_EQ(onDisk(), PropertyValue(PropertyDictionary{{"mode", "auto"}}));
  // += adds to the file name itself, giving a name that ends in ".plist.unreadable", where / would
  // have made a path below the file.
  EXPECT_EQ(read_file(fs::path(file()) += ".unreadable"), "not a property list");

  // A list whose top is no dictionary is no domain.
  write_file(preferences() / "com.example.array.plist",
             *serializePropertyList(PropertyArray{1}, PropertyListFormat::xml));
  EXPECT_EQ(persistentDomain("com.example.array"), std::nullopt);
}

TEST_F(DefaultsTest, AFileTheLibraryCannotReadIsKeptAsideAndTheDefaultsServe) {
  // {"é\0": true} as a Python script writes it: a key that holds U+0000.
  const std::string damaged = std::string("bplist00\xd1\x01\x02\x62\x00\xe9\x00\x00\x09\x08\x0b\x10", 20) +
                              std::string(6, '\0') + std::string("\x01\x01\0\0\0\0\0\0\0\x03", 10) +
                              std::string(15, '\0') + "\x11";
  // The pieces are built with explicit lengths because a plain C string would end at its first
  // zero byte. The copy kept aside is later compared with the same bytes, so it has to be exact.
  write_file(file(), damaged);
  std::shared_ptr<Defaults> defaults = standardDefaults(kDomain);
  EXPECT_TRUE(defaults->persistentDomain().empty());
  defaults->set("setupDone", true);
  EXPECT_EQ(onDisk(), PropertyValue(PropertyDictionary{{"setupDone", true}}));
  EXPECT_EQ(read_file(fs::path(file()) += ".unreadable"), damaged);
}

TEST_F(DefaultsTest, AFailedWriteIsLoggedOncePerCauseAndItsChangesAreWrittenLater) {
  FakeLogSink log;
  const fs::path lock = fs::path(file()) += ".lock";
  fs::create_directories(preferences());
  // A link in the lock file's place makes each write fail before it starts. The error expected
  // below is ELOOP, which open gives for a link it is told not to follow.
  fs::create_symlink(home_ / "nowhere", lock);
  std::shared_ptr<Defaults> defaults = standardDefaults(kDomain);
  defaults->set("setupDone", true);
  defaults->set("sensitivity", "aggressive");
  defaults->remove("mode");
  EXPECT_EQ(defaults->object("setupDone"), PropertyValue(true)) << "kept in memory";
  EXPECT_FALSE(fs::exists(file()));

  // Another cause: a folder where the file goes.
  fs::remove(lock);
  // The lock can be taken now, so the write gets as far as its last step, where a file cannot be
  // renamed onto a folder.
  fs::create_directory(file());
  defaults->set("lookback", false);
  // Four changes failed but two lines are logged: the first three share the lock as their cause,
  // and the fourth brings a new one.
  EXPECT_EQ(
      log.messages(LogLevel::error),
      (std::vector<std::string>{"preferences not saved: open lock file: Too many levels of symbolic links",
                                "preferences not saved: rename temporary file: Is a directory"}));
  for (const FakeLogSink::Line& line : log.lines())
    EXPECT_EQ(line.category, "defaults");

  fs::remove(file());
  // This one successful write also carries the earlier changes that were held in memory, so all
  // four keys reach the file together.
  defaults->set("mode", "korean");
  const PropertyDictionary written = {
      {"setupDone", true}, {"sensitivity", "aggressive"}, {"lookback", false}, {"mode", "korean"}};
  EXPECT_EQ(onDisk(), PropertyValue(written));

  // What failed last is written when the object goes, at exit.
  fs::remove(lock);
  fs::create_symlink(home_ / "nowhere", lock);
  defaults->set("autoSpacing", false);
  // The lock's error was logged before, but the successful write in between makes it news again,
  // hence a third line.
  EXPECT_EQ(log.messages(LogLevel::error).size(), 3u) << "logged again after a success";
  // The link has to go before reset, or the write made as the object ends would fail like the one
  // before it.
  fs::remove(lock);
  defaults.reset();
  PropertyDictionary atExit = written;
  atExit.emplace("autoSpacing", false);
  EXPECT_EQ(onDisk(), PropertyValue(atExit));
}

TEST_F(DefaultsTest, AValueTheFileCannotHoldIsRefusedAndChangesNothing) {
  FakeLogSink log;
  std::shared_ptr<Defaults> defaults = standardDefaults(kDomain);
  int notices = 0;
  defaults->observeChanges([&] { ++notices; });
  defaults->set("mode", "korean");
  // The length 8 keeps the zero byte and what follows it; without it the text would be just "eng",
  // which the file can hold. The key below is given its length for the same reason.
  defaults->set("mode", std::string("eng\0lish", 8));
  defaults->set(std::string("mo\0de", 5), "english");
  EXPECT_EQ(defaults->object("mode"), PropertyValue("korean"));
  EXPECT_EQ(onDisk(), PropertyValue(PropertyDictionary{{"mode", "korean"}}));
  // Only the accepted "korean" is notified; a refused set neither replaces the old value nor calls
  // the observer.
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(log.messages(LogLevel::error),
            (std::vector<std::string>{"preferences not saved: encode: a text holds U+0000",
                                      "preferences not saved: encode: a key holds U+0000"}));
}

TEST_F(DefaultsTest, ADomainThatCannotNameAFileStaysInMemory) {
  for (const char* domain : {"../escape", "", "..", "a/b"}) {
    SCOPED_TRACE(domain);
    std::shared_ptr<Defaults> defaults = standardDefaults(domain);
    defaults->set("mode", "korean");
    EXPECT_EQ(defaults->object("mode"), PropertyValue("korean"));
    EXPECT_EQ(persistentDomain(domain), std::nullopt);
  }
  // This is where "../escape" would lead if it were joined to the preferences folder. Each object
  // has ended by now, so a write made at its end would show here too, and not even the folder may
  // have been made.
  EXPECT_FALSE(fs::exists(home_ / "Library/escape.plist"));
  EXPECT_FALSE(fs::exists(preferences()));
}

}  // namespace
}  // namespace gareum::platform
