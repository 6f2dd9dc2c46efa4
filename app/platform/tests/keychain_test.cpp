// The keychain: the file keychain's items, modes, refusals and locking, and the scriptable fake.
#include "platform/keychain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "platform/keychain_fake.h"
#include "platform/keychain_linux.h"
#include "platform/process_info_fake.h"
#include "test_support.h"

namespace gareum::platform {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kService = std::string(GAREUM_BUNDLE_ID) + ".ai";
const std::string kSecretText = "sk-ant-SECRET-0123456789";

class KeychainFile : public ::testing::Test {
 protected:
  fs::path home() const { return home_.path(); }
  fs::path folder() const { return LinuxKeychain::folder(home()); }
  fs::path file() const { return LinuxKeychain::file(home()); }

  test::TempFolder home_{"gareum-keychain"};
  LinuxKeychain keychain_{home()};
};

TEST_F(KeychainFile, WritesReadsReplacesAndRemovesItems) {
  EXPECT_EQ(keychain_.read(kService, "api_key").result.status, KeychainStatus::itemNotFound);
  EXPECT_EQ(keychain_.remove(kService, "api_key").status, KeychainStatus::itemNotFound);
  EXPECT_FALSE(fs::exists(home() / "Library")) << "reading creates nothing";

  ASSERT_TRUE(keychain_.write(kService, "api_key", Secret("first"), "가름 AI 글쓰기 API 키").ok());
  ASSERT_TRUE(keychain_.write(kService, "other", Secret("kept"), "").ok());
  ASSERT_TRUE(keychain_.write(kService, "api_key", Secret(kSecretText), "가름 AI 글쓰기 API 키").ok());

  // A second keychain over the same home sees what the first one wrote.
  LinuxKeychain again(home());
  KeychainRead read = again.read(kService, "api_key");
  ASSERT_TRUE(read.result.ok()) << read.result;
  EXPECT_EQ(read.secret, Secret(kSecretText));
  EXPECT_EQ(again.read(kService, "other").secret, Secret("kept"));
  EXPECT_EQ(again.read("another.service", "api_key").result.status, KeychainStatus::itemNotFound);

  EXPECT_TRUE(keychain_.remove(kService, "api_key").ok());
  EXPECT_EQ(keychain_.read(kService, "api_key").result.status, KeychainStatus::itemNotFound);
  EXPECT_EQ(keychain_.remove(kService, "api_key").status, KeychainStatus::itemNotFound);
  EXPECT_EQ(keychain_.read(kService, "other").secret, Secret("kept"));
  EXPECT_FALSE(fs::exists(folder() / ".generic-passwords.plist.tmp"));
}

TEST_F(KeychainFile, FolderIs0700AndFile0600WhateverTheUmask) {
  mode_t previous = ::umask(0);
  KeychainResult written = keychain_.write(kService, "api_key", Secret(kSecretText), "");
  ::umask(previous);
  ASSERT_TRUE(written.ok()) << written;
  EXPECT_EQ(test::mode_of(folder()), 0700u);
  EXPECT_EQ(test::mode_of(file()), 0600u);
  EXPECT_EQ(test::mode_of(home() / "Library/Keychains"), 0700u);
}

TEST_F(KeychainFile, TheHomeFolderComesFromTheProcessInfo) {
  FakeProcessInfo process;
  process.home_ = home().string();
  LinuxKeychain current;
  ASSERT_TRUE(current.write(kService, "api_key", Secret("from home"), "").ok());
  EXPECT_EQ(keychain_.read(kService, "api_key").secret, Secret("from home"));
  EXPECT_TRUE(fs::exists(file()));
}

// Every entry below `folder` with the bytes of the files.
std::map<fs::path, std::string> snapshot(const fs::path& folder) {
  std::map<fs::path, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    entries[entry.path()] = entry.is_regular_file() ? test::read_file(entry.path()) : "";
  return entries;
}

// Each case spoils the keychain's storage after a good write; every operation must then refuse
// without following a link, touching what lies beyond it, or naming the secret.
TEST_F(KeychainFile, RefusesStorageOpenToOthersOrReachedThroughLinks) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& home, const fs::path& elsewhere)> spoil;
  };
  const Case cases[] = {
      {"folder 0755", [](const fs::path& home,
                         const fs::path&) { fs::permissions(LinuxKeychain::folder(home), fs::perms(0755)); }},
      {"file 0644", [](const fs::path& home,
                       const fs::path&) { fs::permissions(LinuxKeychain::file(home), fs::perms(0644)); }},
      {"file is a link",
       [](const fs::path& home, const fs::path& elsewhere) {
         fs::rename(LinuxKeychain::file(home), elsewhere / "generic-passwords.plist");
         fs::create_symlink(elsewhere / "generic-passwords.plist", LinuxKeychain::file(home));
       }},
      {"folder is a link",
       [](const fs::path& home, const fs::path& elsewhere) {
         fs::rename(LinuxKeychain::folder(home), elsewhere / "gareum");
         fs::create_symlink(elsewhere / "gareum", LinuxKeychain::folder(home));
       }},
      {"Library is a link",
       [](const fs::path& home, const fs::path& elsewhere) {
         fs::rename(home / "Library", elsewhere / "Library");
         fs::create_directory_symlink(elsewhere / "Library", home / "Library");
       }},
      {"file is a folder",
       [](const fs::path& home, const fs::path&) {
         fs::remove(LinuxKeychain::file(home));
         fs::create_directory(LinuxKeychain::file(home));
         fs::permissions(LinuxKeychain::file(home), fs::perms(0700));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder home("gareum-keychain");
    test::TempFolder elsewhere("gareum-keychain-elsewhere");
    fs::permissions(elsewhere.path(), fs::perms(0700));
    LinuxKeychain keychain(home.path());
    ASSERT_TRUE(keychain.write(kService, "api_key", Secret(kSecretText), "").ok());
    c.spoil(home.path(), elsewhere.path());
    std::map<fs::path, std::string> beyond = snapshot(elsewhere.path());

    KeychainRead read = keychain.read(kService, "api_key");
    KeychainResult written = keychain.write(kService, "api_key", Secret("replacement"), "");
    KeychainResult removed = keychain.remove(kService, "api_key");
    for (const KeychainResult& result : {read.result, written, removed}) {
      EXPECT_EQ(result.status, KeychainStatus::unsafeStorage) << result;
      EXPECT_THAT(result.error, HasSubstr(home.path().string()));
      EXPECT_THAT(result.error, Not(HasSubstr(kSecretText)));
    }
    EXPECT_FALSE(read.secret);
    EXPECT_EQ(snapshot(elsewhere.path()), beyond);
  }
}

TEST_F(KeychainFile, CorruptFileIsReportedAndKept) {
  ASSERT_TRUE(keychain_.write(kService, "api_key", Secret(kSecretText), "").ok());
  std::string garbage = "not a keychain " + kSecretText;
  test::write_file(file(), garbage, fs::perms(0600));

  KeychainRead read = keychain_.read(kService, "api_key");
  EXPECT_EQ(read.result.status, KeychainStatus::corruptStorage);
  KeychainResult written = keychain_.write(kService, "api_key", Secret("new"), "");
  EXPECT_EQ(written.status, KeychainStatus::corruptStorage);
  EXPECT_EQ(keychain_.remove(kService, "api_key").status, KeychainStatus::corruptStorage);
  for (const KeychainResult& result : {read.result, written})
    EXPECT_THAT(result.error, Not(HasSubstr(kSecretText)));
  EXPECT_EQ(test::read_file(file()), garbage);
}

TEST_F(KeychainFile, TextsWithNulAreNeitherReadNorWrittenCutShort) {
  ASSERT_TRUE(keychain_.write(kService, "api_key", Secret(kSecretText), "label").ok());
  const std::string before = test::read_file(file());
  const std::string refused[][3] = {
      {kService, "api_key", std::string("la\0bel", 6)},
      {kService, std::string("api\0key", 7), "label"},
      {std::string("svc\0", 4), "api_key", "label"},
  };
  for (const auto& [service, account, label] : refused) {
    KeychainResult written = keychain_.write(service, account, Secret("new"), label);
    EXPECT_EQ(written.status, KeychainStatus::invalidItem) << written;
  }
  EXPECT_EQ(test::read_file(file()), before);

  // Another program's item whose label holds U+0000: the file is corrupt, and no write cuts it short.
  const std::string theirs =
      "<plist><dict><key>their.service</key><dict><key>account</key><dict><key>label</key><string>a" +
      std::string(1, '\0') + "b</string><key>secret</key><data>c2VjcmV0</data></dict></dict></dict></plist>";
  test::write_file(file(), theirs, fs::perms(0600));
  EXPECT_EQ(keychain_.read("their.service", "account").result.status, KeychainStatus::corruptStorage);
  EXPECT_EQ(keychain_.write(kService, "api_key", Secret("new"), "").status, KeychainStatus::corruptStorage);
  EXPECT_EQ(test::read_file(file()), theirs);
}

TEST_F(KeychainFile, WritersInParallelLoseNoItem) {
  constexpr int kWrites = 20;
  auto writer = [this](std::string prefix) {
    LinuxKeychain own(home());
    for (int index = 0; index < kWrites; ++index)
      ASSERT_TRUE(own.write(kService, prefix + std::to_string(index), Secret(prefix), "").ok());
  };
  std::thread first(writer, "a");
  std::thread second(writer, "b");
  first.join();
  second.join();
  for (const char* prefix : {"a", "b"})
    for (int index = 0; index < kWrites; ++index)
      EXPECT_EQ(keychain_.read(kService, prefix + std::to_string(index)).secret, Secret(prefix));
}

TEST(Keychain, SecretsPrintWithoutTheirText) {
  Secret secret(kSecretText);
  KeychainRead read{{}, secret};
  for (const std::string& printed : {::testing::PrintToString(secret), ::testing::PrintToString(read),
                                     (std::ostringstream() << read).str()}) {
    EXPECT_THAT(printed, Not(HasSubstr(kSecretText)));
    EXPECT_THAT(printed, HasSubstr("<secret>"));
  }
}

TEST(Keychain, FakeKeepsItemsAndFailsAsScripted) {
  Keychain* machine = &keychain();
  {
    FakeKeychain fake;
    EXPECT_EQ(&keychain(), &fake);
    ASSERT_TRUE(keychain().write(kService, "api_key", Secret(kSecretText), "label").ok());
    EXPECT_EQ(fake.item(kService, "api_key"), (FakeKeychain::Item{"label", Secret(kSecretText)}));

    fake.fail(FakeKeychain::Operation::write, KeychainStatus::interactionNotAllowed);
    EXPECT_EQ(keychain().write(kService, "api_key", Secret("other"), "label").status,
              KeychainStatus::interactionNotAllowed);
    EXPECT_EQ(keychain().read(kService, "api_key").secret, Secret(kSecretText));
    fake.fail(FakeKeychain::Operation::read, KeychainStatus::ioError);
    EXPECT_EQ(keychain().read(kService, "api_key").result.status, KeychainStatus::ioError);
    fake.fail(FakeKeychain::Operation::read, KeychainStatus::success);

    EXPECT_TRUE(keychain().remove(kService, "api_key").ok());
    EXPECT_EQ(keychain().read(kService, "api_key").result.status, KeychainStatus::itemNotFound);
    EXPECT_EQ(fake.itemCount(), 0u);
    using Call = FakeKeychain::Call;
    using Operation = FakeKeychain::Operation;
    EXPECT_EQ(fake.calls(), (std::vector<Call>{{Operation::write, kService, "api_key"},
                                               {Operation::write, kService, "api_key"},
                                               {Operation::read, kService, "api_key"},
                                               {Operation::read, kService, "api_key"},
                                               {Operation::remove, kService, "api_key"},
                                               {Operation::read, kService, "api_key"}}));
  }
  EXPECT_EQ(&keychain(), machine);
}

}  // namespace
}  // namespace gareum::platform
