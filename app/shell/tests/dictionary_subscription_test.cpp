// The user dictionary and its subscription: what the engine is given, the reload rules, registering
// under the lock with the template, the address check, and the download against a scripted HTTP client.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/defaults_fake.h"
#include "platform/files.h"
#include "platform/http_fake.h"
#include "platform/logger_fake.h"
#include "platform/main_queue_fake.h"
#include "settings/settings.h"
#include "shell/lists.h"
#include "shell/user_dictionary.h"
#include "test_support.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;
using platform::FakeHttpClient;
using platform::HttpError;
using platform::HttpResponse;
using Words = std::vector<std::string>;

// Checks the user dictionary by recording what it hands to the engine, over real files in a
// temporary folder with a scripted HTTP client and a queue whose clock the tests advance. The
// local file and the downloaded cache are joined into one body, and the cache counts only while
// its first line names the address in the settings. A reload hands over a new body only after a
// change and waits while a word is being composed. A finished download replaces the cache and
// follows the same rules. Settings are global, so the fixture puts its own store in place for each
// test.
constexpr std::string_view kAddress = "https://example.org/dictionary.txt";

// The engine operations the dictionary uses, recorded; the rest stays unused.
class RecordingEngine final : public Engine {
 public:
  RecordingEngine() : Engine(NoHandle{}) {}

  // Keeps each body in call order, so size() tells how many loads there were and back() what the
  // latest one held. The answer is the preset info, whatever the body says.
  DictionaryInfo loadUserDictionary(std::string_view body) override {
    bodies.emplace_back(body);
    return info;
  }
  void setExceptions(const Words& keep, const Words& convert) override {
    keep_ = keep;
    convert_ = convert;
  }
  Words keepList() override { return keep_; }
  Words convertList() override { return convert_; }
  // Does not split: the whole text comes back as one word, even when it is empty.
  Words parseList(std::string_view text) override { return {std::string(text)}; }
  bool isComposing() override { return composing; }
  // The prefix marks text that went through the engine, so a test can tell it from the raw reply
  // in the cache.
  std::string extractDictionaryText(std::string_view body) override {
    return "extracted:" + std::string(body);
  }

  std::vector<std::string> bodies;
  // One keep word, one convert word, then the counts 3, 1 and 0. The download status prints them
  // as 교정 3 and 교정 안 함 1; the last is the rejected count, which is not printed while it is 0.
  DictionaryInfo info{{"dictkeep"}, {"dictconvert"}, 3, 1, 0};
  bool composing = false;

 private:
  Words keep_;
  Words convert_;
};

class UserDictionaryTest : public ::testing::Test {
 protected:
  // store_ is declared above replaced_, so it is already constructed when it is handed over here.
  // With the members in the other order it would be used before its construction.
  UserDictionaryTest() : replaced_(Settings::replaceDefaults(store_)) {}
  // Puts the earlier store back while this fixture's members still exist, so later tests do not
  // use this one.
  ~UserDictionaryTest() override { Settings::replaceDefaults(replaced_); }

  static void touchLater(const fs::path& path, int seconds) {
    // Moves the date explicitly, because two writes in quick succession may carry the same one and
    // the second would not look like a change.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
  }

  // Downloads and runs the queue until the reply is handled; the status texts the completion got.
  std::vector<std::string> download() {
    std::vector<std::string> got;
    // The completion holds got by reference, so it must have run before this method returns. A
    // reply scripted with a longer delay needs a direct fetch and its own advance.
    dictionary_.fetch([&](const std::string& status) { got.push_back(status); });
    queue_.advance(1);
    return got;
  }

  platform::FakeMainQueue queue_;
  FakeHttpClient http_;
  platform::FakeLogSink log_;
  std::shared_ptr<platform::FakeDefaults> store_ = std::make_shared<platform::FakeDefaults>();
  TempFolder home_{"gareum-dictionary"};
  // Built from home_ above and used by lists_ and dictionary_ below, so the order of these members
  // matters.
  fs::path data_ = home_ / "Gareum";
  RecordingEngine engine_;
  Lists lists_{data_, platform::Logger("org.gareum.inputmethod.Gareum", "shell")};
  // The engine is reached through a callback, which is how a finished download finds it without
  // being passed one. The version 1.2.3 comes back in the User-Agent header that DownloadOutcomes
  // checks.
  UserDictionary dictionary_{lists_,
                             [this]() -> EngineProtocol& { return engine_; },
                             {"1.2.3", std::nullopt}};

 private:
  std::shared_ptr<platform::Defaults> replaced_;
};

TEST_F(UserDictionaryTest, LoadJoinsTheFileAndTheCacheOfTheSameAddress) {
  dictionary_.load(engine_);
  // The newline between the two parts is there even when both are empty.
  ASSERT_EQ(engine_.bodies, Words{"\n"});  // both missing
  // The words in the returned info come back to the engine through setExceptions, the only place
  // that fills these lists.
  EXPECT_EQ(engine_.keepList(), Words{"dictkeep"});
  EXPECT_EQ(engine_.convertList(), Words{"dictconvert"});

  write_file(data_ / "dictionary.txt", "keep\tmine\n");
  write_file(data_ / "dictionary-subscription.txt",
             "# subscription: " + std::string(kAddress) + "\nfix\ta\tb\n");
  dictionary_.load(engine_);
  EXPECT_EQ(engine_.bodies.back(), "keep\tmine\n\n");  // no address: the cache is not read
  Settings::setDictionaryURL(kAddress);
  dictionary_.load(engine_);
  // The heading with the address is cut off: "keep\tmine\n", the joining "\n", then "fix\ta\tb\n".
  EXPECT_EQ(engine_.bodies.back(), "keep\tmine\n\nfix\ta\tb\n");
}

// A cache with a foreign heading is ignored and also deleted by the load. One without a heading
// cannot be matched to an address, so its lines are left out too.
TEST_F(UserDictionaryTest, ACacheFromAnotherAddressIsDropped) {
  write_file(data_ / "dictionary-subscription.txt", "# subscription: https://old.example/d\nfix\ta\tb\n");
  Settings::setDictionaryURL(kAddress);
  dictionary_.load(engine_);
  EXPECT_EQ(engine_.bodies.back(), "\n");
  EXPECT_FALSE(fs::exists(data_ / "dictionary-subscription.txt"));

  write_file(data_ / "dictionary-subscription.txt", "fix\ta\tb\n");  // written with no address
  dictionary_.load(engine_);
  EXPECT_EQ(engine_.bodies.back(), "\n");
}

TEST_F(UserDictionaryTest, ReloadWaitsForTheWordAndFollowsDatesAndTheAddress) {
  write_file(data_ / "dictionary.txt", "one\n");
  dictionary_.load(engine_);
  dictionary_.reloadIfChanged(engine_);
  EXPECT_EQ(engine_.bodies.size(), 1u);

  write_file(data_ / "dictionary.txt", "two\n");
  touchLater(data_ / "dictionary.txt", 5);
  engine_.composing = true;
  dictionary_.reloadIfChanged(engine_);
  // The change is held back and not lost: the same call after the word ends picks it up.
  EXPECT_EQ(engine_.bodies.size(), 1u);
  engine_.composing = false;
  dictionary_.reloadIfChanged(engine_);
  EXPECT_EQ(engine_.bodies.back(), "two\n\n");

  Settings::setDictionaryURL(kAddress);
  dictionary_.reloadIfChanged(engine_);
  // The third body comes from the address alone; there is no cache file yet.
  EXPECT_EQ(engine_.bodies.size(), 3u);
  write_file(data_ / "dictionary-subscription.txt", "# subscription: " + std::string(kAddress) + "\nthree\n");
  // A cache that appears where there was none counts as a change, so its date needs no moving
  // here.
  dictionary_.reloadIfChanged(engine_);
  EXPECT_EQ(engine_.bodies.back(), "two\n\nthree\n");
  // Nothing has changed since the fourth body, so the count must stay at 4.
  dictionary_.reloadIfChanged(engine_);
  EXPECT_EQ(engine_.bodies.size(), 4u);

  // Clearing the address reloads without the cache, and leaves the cache on disk.
  Settings::setDictionaryURL("");
  dictionary_.reloadIfChanged(engine_);
  EXPECT_EQ(engine_.bodies.back(), "two\n\n");
  EXPECT_TRUE(fs::exists(data_ / "dictionary-subscription.txt"));
}

TEST_F(UserDictionaryTest, RegisteringWritesUnderTheLockWithTheTemplate) {
  ASSERT_TRUE(dictionary_.register_("keep", "Gareum"));
  // A file that does not exist yet gets the template first and the new line after it.
  const std::string expected = std::string(UserDictionary::template_) + "keep\tGareum\n";
  EXPECT_EQ(read_file(data_ / "dictionary.txt"), expected);
  const auto written = fs::last_write_time(data_ / "dictionary.txt");
  EXPECT_TRUE(dictionary_.register_("keep", "Gareum"));  // already there: nothing written
  EXPECT_EQ(fs::last_write_time(data_ / "dictionary.txt"), written);
  // A fix line may stand in the file, but it cannot be registered this way, and neither can a word
  // with a space in it.
  EXPECT_FALSE(dictionary_.register_("fix", "Gareum"));
  EXPECT_FALSE(dictionary_.register_("keep", "two words"));

  // The byte 0xFF never occurs in UTF-8, so the file cannot be read as text and registering is
  // refused.
  write_file(data_ / "dictionary.txt", "\xff");
  EXPECT_FALSE(dictionary_.register_("keep", "Gareum"));
  write_file(data_ / "dictionary.txt", "mine\n");
  {
    // Takes the lock as another writer would. register_ must then report failure and leave the
    // file alone, which the read after the block confirms. The braces release the lock before the
    // next registration.
    platform::FileLock held = platform::FileLock::acquire(
        data_ / ".dictionary.lock", platform::FileLock::Kind::exclusive, platform::FileLock::Wait::fail);
    ASSERT_TRUE(held.locked());
    EXPECT_FALSE(dictionary_.register_("keep", "Gareum"));
  }
  EXPECT_EQ(read_file(data_ / "dictionary.txt"), "mine\n");
  // An explicit path replaces the default file, and its folder, which does not exist yet, is
  // created.
  EXPECT_TRUE(dictionary_.register_("convert", "안녕", home_ / "Other" / "dictionary.txt"));
  EXPECT_EQ(read_file(home_ / "Other" / "dictionary.txt"),
            std::string(UserDictionary::template_) + "convert\t안녕\n");
}

TEST_F(UserDictionaryTest, OpeningCreatesTheTemplateOnce) {
  EXPECT_EQ(dictionary_.openLocal(), data_ / "dictionary.txt");
  EXPECT_EQ(read_file(data_ / "dictionary.txt"), UserDictionary::template_);
  EXPECT_EQ(std::count(UserDictionary::template_.begin(), UserDictionary::template_.end(), '\n'), 6);
  // A file that is already there must stay as it is; writing the template again would wipe the
  // user's entries.
  write_file(data_ / "dictionary.txt", "mine\n");
  dictionary_.openLocal();
  EXPECT_EQ(read_file(data_ / "dictionary.txt"), "mine\n");
}

TEST_F(UserDictionaryTest, OnlyHttpsAddressesWithAHostAreValid) {
  struct Case {
    std::string_view text;
    // The accepted address, or none when it is refused. Spaces and tabs around the text are
    // trimmed and the scheme may be in capitals, which are kept. A newline at the end is not
    // trimmed and makes the address invalid.
    std::optional<std::string> url;
  } cases[] = {
      {"  HTTPS://Example.org/d.txt \t", "HTTPS://Example.org/d.txt"},
      {"https://user@example.org:8443/d?x#y", "https://user@example.org:8443/d?x#y"},
      {"https://[::1]/d", "https://[::1]/d"},
      {"http://example.org/d.txt", std::nullopt},
      {"https:///d.txt", std::nullopt},
      {"https:example.org", std::nullopt},
      {"https://example.org:port/", std::nullopt},
      {"https://exa mple.org/", std::nullopt},
      {"https://example.org/\n", std::nullopt},
      {"ftp://example.org", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UserDictionary::validURL(c.text), c.url) << c.text;
}

TEST_F(UserDictionaryTest, DownloadOutcomes) {
  HttpResponse transport;
  transport.error = HttpError::connection;
  transport.message = "Could not resolve host";
  HttpResponse tooLarge;
  tooLarge.error = HttpError::tooLarge;
  HttpResponse redirect;
  redirect.error = HttpError::redirectRefused;
  redirect.message = "Protocol \"http\" not supported";
  struct Case {
    std::string name;
    std::string address;
    // The scripted reply; none where the address is refused before anything is requested.
    std::optional<HttpResponse> answer;
    std::string status;
    // Whether the cache and the date of the last fetch are replaced.
    bool stored;
  } cases[] = {
      {"no https", "http://example.org/d", std::nullopt, "https로 시작하는 주소를 넣으세요", false},
      {"empty", "", std::nullopt, "https로 시작하는 주소를 넣으세요", false},
      {"transport", std::string(kAddress), transport, "받지 못했습니다: Could not resolve host", false},
      {"redirect to http", std::string(kAddress), redirect,
       "받지 못했습니다: Protocol \"http\" not supported", false},
      {"not modified", std::string(kAddress), FakeHttpClient::reply(304, ""), "받지 못했습니다: HTTP 304",
       false},
      {"over the cap", std::string(kAddress), tooLarge, "1MB 이하의 UTF-8 글만 받습니다", false},
      {"not UTF-8", std::string(kAddress), FakeHttpClient::reply(200, "\xc3("),
       "1MB 이하의 UTF-8 글만 받습니다", false},
      {"exactly 1 MiB", std::string(kAddress), FakeHttpClient::reply(200, std::string(1'048'576, 'a')),
       "받았습니다: 교정 3 · 교정 안 함 1 · 안 바꿀 단어 1 · 바꿀 단어 1", true},
  };
  // The checks after the loop read the final cache, body and request, so the successful case has
  // to stay last.
  for (const Case& c : cases) {
    // Each case starts with a cache under its own address, so a failed download can be seen to
    // leave it untouched.
    write_file(data_ / "dictionary-subscription.txt", "# subscription: " + c.address + "\nold\n");
    Settings::setLastDictionaryFetch(std::nullopt);
    Settings::setDictionaryURL(c.address);
    if (c.answer)
      http_.answer(std::string(kAddress), *c.answer);
    EXPECT_EQ(download(), Words{c.status}) << c.name;
    EXPECT_EQ(dictionary_.status(), c.status) << c.name;
    EXPECT_FALSE(dictionary_.fetching()) << c.name;
    // The left side is true while the old cache is still there, so it has to be the opposite of
    // stored.
    EXPECT_EQ(read_file(data_ / "dictionary-subscription.txt") == "# subscription: " + c.address + "\nold\n",
              !c.stored)
        << c.name;
    EXPECT_EQ(Settings::lastDictionaryFetch().has_value(), c.stored) << c.name;
  }
  // Compared whole, without printing a megabyte on failure.
  EXPECT_TRUE(read_file(data_ / "dictionary-subscription.txt") ==
              "# subscription: " + std::string(kAddress) + "\nextracted:" + std::string(1'048'576, 'a'));
  EXPECT_TRUE(engine_.bodies.back() == "\nextracted:" + std::string(1'048'576, 'a'));

  const auto requests = http_.requests();
  ASSERT_FALSE(requests.empty());
  const platform::HttpRequest& request = requests.back();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.headers, (platform::HttpHeaders{{"User-Agent", "Gareum/1.2.3 (dictionary)"}}));
  EXPECT_EQ(request.idleTimeout, 15.0);
  // The cap is 1024 × 1024 = 1,048,576 bytes, and the last case shows that a body of exactly that
  // size is accepted.
  EXPECT_EQ(request.maxBodyBytes, std::optional<std::size_t>(1'048'576));
  EXPECT_EQ(request.redirects.follow, platform::HttpRedirects::Follow::httpsOnly);
}

TEST_F(UserDictionaryTest, ADownloadThatEndsDuringAWordAppliesAfterIt) {
  Settings::setDictionaryURL(kAddress);
  dictionary_.load(engine_);
  http_.answer(std::string(kAddress), FakeHttpClient::reply(200, "fix\ta\tb\n"));
  engine_.composing = true;
  EXPECT_EQ(download(), Words{"받았습니다: 현재 입력을 마치면 적용합니다"});
  // Still only the load from the start of the test: the download has ended, but its words wait for
  // the end of composing.
  EXPECT_EQ(engine_.bodies.size(), 1u);
  engine_.composing = false;
  dictionary_.reloadIfChanged(engine_);
  EXPECT_EQ(engine_.bodies.back(), "\nextracted:fix\ta\tb\n");
}

TEST_F(UserDictionaryTest, ASecondRequestDuringADownloadGetsTheCurrentStatus) {
  Settings::setDictionaryURL(kAddress);
  // The reply comes after 10 seconds, which leaves time to ask again while the first download is
  // running.
  http_.answer(std::string(kAddress), FakeHttpClient::reply(500, ""), 10);
  std::vector<std::string> first;
  std::vector<std::string> second;
  dictionary_.fetch([&](const std::string& status) { first.push_back(status); });
  EXPECT_TRUE(dictionary_.fetching());
  dictionary_.fetch([&](const std::string& status) { second.push_back(status); });
  // The second caller is answered at once with the status as it stands, empty before any download
  // has ended, and no second request goes out.
  EXPECT_EQ(second, Words{""});
  queue_.advance(10);
  EXPECT_EQ(first, Words{"받지 못했습니다: HTTP 500"});
  EXPECT_EQ(http_.requests().size(), 1u);

  // After a change of address during the download, its cache is not applied under the new one.
  http_.answer(std::string(kAddress), FakeHttpClient::reply(200, "fix\ta\tb\n"), 10);
  dictionary_.fetch([](const std::string&) {});
  Settings::setDictionaryURL("https://other.example/d");
  queue_.advance(10);
  // The cache belongs to the address the download began with. The settings name another one by
  // now, so the load drops it and only the joining newline is left.
  EXPECT_EQ(engine_.bodies.back(), "\n");
  EXPECT_FALSE(fs::exists(data_ / "dictionary-subscription.txt"));
}

TEST_F(UserDictionaryTest, DailyDownloadIsDueAfterADay) {
  // A 304 stores nothing, so the replies do not change the fetch date that a case has set.
  http_.answer(std::string(kAddress), FakeHttpClient::reply(304, ""));
  struct Case {
    bool daily;
    std::string address;
    std::optional<double> last;  // seconds before now
    bool due;
  } cases[] = {
      {false, std::string(kAddress), std::nullopt, false}, {true, "", std::nullopt, false},
      {true, std::string(kAddress), std::nullopt, true},   {true, std::string(kAddress), 86'400, true},
      {true, std::string(kAddress), 86'399, false},        {true, std::string(kAddress), -100, false},
      {true, "http://plain", std::nullopt, true},
  };
  for (const Case& c : cases) {
    Settings::setDictionaryDaily(c.daily);
    Settings::setDictionaryURL(c.address);
    // The date is counted back from the queue's clock. A day is 24 × 60 × 60 = 86,400 seconds:
    // exactly that is due, 86,399 is not, and -100 puts the last fetch in the future, which is not
    // due either.
    Settings::setLastDictionaryFetch(c.last ? std::optional(platform::Date{queue_.now() - *c.last})
                                            : std::nullopt);
    const std::size_t before = http_.requests().size();
    const std::string status = dictionary_.status();
    dictionary_.fetchIfDue();
    queue_.advance(1);
    const bool asked = http_.requests().size() > before || dictionary_.status() != status;
    EXPECT_EQ(asked, c.due) << c.address << " " << c.last.value_or(0);
  }
  EXPECT_EQ(dictionary_.status(), "https로 시작하는 주소를 넣으세요");
}

TEST_F(UserDictionaryTest, TheSummaryCountsTheDictionary) {
  engine_.info = DictionaryInfo{{"a", "b"}, {}, 12, 0, 0};
  dictionary_.load(engine_);
  EXPECT_EQ(dictionary_.summary(), "교정 12 · 교정 안 함 0 · 안 바꿀 단어 2 · 바꿀 단어 0");
  // The part for rejected lines appears only when there are some, while the other counts are shown
  // even at 0.
  engine_.info.rejected = 3;
  dictionary_.load(engine_);
  EXPECT_EQ(dictionary_.summary(), "교정 12 · 교정 안 함 0 · 안 바꿀 단어 2 · 바꿀 단어 0 · 읽지 못한 줄 3");
}

}  // namespace
}  // namespace gareum::app
