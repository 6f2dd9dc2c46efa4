// Tests of the update check: version comparison, the feed's answers over a scripted client, what is
// remembered and the status line.
#include "framework/update_check.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "platform/bundle_fake.h"
#include "platform/defaults_fake.h"
#include "platform/http_fake.h"
#include "platform/main_queue_fake.h"

namespace gareum::app {
namespace {

using Outcome = OlgaeUpdateCheck::Outcome;
using Result = OlgaeUpdateCheck::Result;

// The fake client finds its answers by this address, so the identity's feed and answer() have to
// use the same one.
constexpr const char* kFeed = "https://api.example.org/repos/gareum/gareum/releases/latest";

TEST(UpdateCheckVersions, ComponentsAndComparison) {
  using Components = OlgaeUpdateCheck::Components;
  // The flag tells a version with text after a hyphen. Blanks around the text and a single leading
  // v or V are dropped, so the second v of "vv1" stays and its piece counts as 0. A piece counts
  // by its leading ASCII digits: "0rc1" gives 0, "x" gives 0, and so does a number too large to
  // hold. Empty pieces vanish: "1..2" has two components, and "1.0-" has nothing after the hyphen
  // to set the flag.
  const std::vector<std::pair<std::string, Components>> components = {
      {"1.2.0", {{1, 2, 0}, false}},
      {" v1.2\t", {{1, 2}, false}},
      {"V3", {{3}, false}},
      {"2.0rc1", {{2, 0}, false}},
      {"1.2.0-beta.1", {{1, 2, 0}, true}},
      {"1..2", {{1, 2}, false}},
      {"1.0-", {{1, 0}, false}},
      {"-beta", {{0}, false}},
      {"", {{}, false}},
      {"x.3", {{0, 3}, false}},
      {"١.2", {{0, 2}, false}},
      {"99999999999999999999.1", {{0, 1}, false}},
      {"1.0--rc", {{1, 0}, true}},
      {"vv1", {{0}, false}},
  };
  for (const auto& [text, expected] : components)
    EXPECT_EQ(OlgaeUpdateCheck::components(text), expected) << text;

  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  };
  // Numbers are compared piece by piece, so 1.10 is above 1.9, and missing pieces count as 0, so
  // v1.2 equals 1.2.0. At equal numbers a version without the flag is newer than one with it, and
  // two flagged ones are equal whatever their text. That is why "" beats "0.0-dev": no pieces
  // equal 0.0, and only the latter has the flag. "개발판" counts as 0, so 0.1.5 is newer.
  const std::vector<Case> cases = {
      {"1.10", "1.9", true},
      {"1.9", "1.10", false},
      {"v1.2", "1.2.0", false},
      {"1.2.0", "v1.2", false},
      {"1.2.0", "1.2.0-beta.1", true},
      {"1.2.0-beta", "1.2.0", false},
      {"1.2.0-beta", "1.2.0-alpha", false},
      {"2.0rc1", "2.0", false},
      {"", "0.0", false},
      {"", "0.0-dev", true},
      {" ", "0.1", false},
      {"0.1.5", "개발판", true},
  };
  for (const Case& test : cases)
    EXPECT_EQ(OlgaeUpdateCheck::isNewer(test.candidate, test.current), test.newer)
        << test.candidate << " than " << test.current;
}

// The checker runs against a fake queue, bundle, client and store, with 1.4.0 as the running
// version. Time is the queue's, so nothing here waits for real.
class UpdateCheck : public ::testing::Test {
 protected:
  UpdateCheck() {
    // The version goes in before the identity and the checker are made, so it is there however
    // early they read it.
    bundle_.info_ = platform::PropertyDictionary{{"CFBundleShortVersionString", "1.4.0"}};
    OlgaeIdentity::Description description;
    description.koreanName = "가름";
    description.englishName = "Gareum";
    description.updateFeed = kFeed;
    identity_ = OlgaeIdentity(description);
    // The interval is in seconds: 604800 is 7 * 86400, a week.
    checker_ = OlgaeUpdateCheck::create(identity_, defaults_, 604800, &http_);
  }

  // A later call for the same address replaces the earlier answer, which lets one test go through
  // several replies. The delay is in the queue's virtual seconds.
  void answer(long status, std::string body, double delay = 0) {
    http_.answer(kFeed, platform::FakeHttpClient::reply(status, std::move(body)), delay);
  }

  // Runs one check to its end and returns what the completion got.
  std::optional<Result> check() {
    // The completion writes to this local by reference, which holds because the queue is run
    // before the return. It stays empty if the completion was not called.
    std::optional<Result> result;
    checker_->check([&result](const Result& got) { result = got; });
    queue_.runUntilIdle();
    return result;
  }

  bool stored(std::string_view key) const { return defaults_->object(key).has_value(); }

  // The queue, the client and the store are declared before the checker, so they are still there
  // when it is destroyed.
  platform::FakeMainQueue queue_;
  platform::FakeBundle bundle_;
  platform::FakeHttpClient http_;
  std::shared_ptr<platform::FakeDefaults> defaults_ = std::make_shared<platform::FakeDefaults>();
  OlgaeIdentity identity_;
  std::shared_ptr<OlgaeUpdateCheck> checker_;
};

TEST_F(UpdateCheck, AsksTheFeedOnceWithItsHeadersAndBounds) {
  answer(200, R"({"tag_name": "v1.5.0", "html_url": "https://example.org/gareum/releases/tag/v1.5.0"})");
  std::optional<Result> result = check();
  ASSERT_TRUE(result);
  EXPECT_EQ(std::get<Outcome>(*result),
            Outcome::available("v1.5.0", "https://example.org/gareum/releases/tag/v1.5.0"));
  std::vector<platform::HttpRequest> requests = http_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].url, kFeed);
  // The agent's first part is the English name and the bundle's version; the Korean name has no
  // place in a header.
  EXPECT_EQ(requests[0].headers, (platform::HttpHeaders{{"Accept", "application/vnd.github+json"},
                                                        {"User-Agent", "Gareum/1.4.0 Olgae/0.1.4"}}));
  EXPECT_EQ(requests[0].idleTimeout, 10);
  EXPECT_EQ(requests[0].maxBodyBytes, OlgaeUpdateCheck::maxFeedBytes);
  // A newer version is stored, and knownLatest() and statusLine() go by it afterwards without
  // another request. The time of the check is the queue's clock, which makes the comparison with
  // now() exact.
  EXPECT_EQ(defaults_->string(OlgaeUpdateCheck::latestKey), "v1.5.0");
  EXPECT_EQ(checker_->knownLatest(), "v1.5.0");
  EXPECT_EQ(checker_->lastChecked(), queue_.now());
  EXPECT_EQ(checker_->statusLine(), "새 판 v1.5.0이(가) 있습니다 · 지금 판 1.4.0");
}

TEST_F(UpdateCheck, TheFeedsAnswers) {
  const std::string unreadable = "릴리스 정보를 읽지 못했습니다.";
  struct Case {
    const char* name;
    long status;
    std::string body;
    Result result;
  };
  // The tag alone decides whether a reply can be read; it has to be a string. The page is
  // optional: anything but an http or https address is dropped and the update is still reported,
  // without a page. In the last case the filler alone has the size of the bound, so the JSON
  // around it takes the body over; it is valid JSON and is refused for its length.
  const std::vector<Case> cases = {
      {"the same version", 200, R"({"tag_name": "1.4.0"})", Outcome::upToDate("1.4.0")},
      {"an older version", 200, R"({"tag_name": "v1.3.9", "html_url": "https://example.org/x"})",
       Outcome::upToDate("1.4.0")},
      {"newer without a page", 200, R"({"tag_name": "2.0", "name": "Two"})", Outcome::available("2.0", std::nullopt)},
      {"a page that is not a web page", 200, R"({"tag_name": "2.0", "html_url": "javascript:alert"})",
       Outcome::available("2.0", std::nullopt)},
      {"a file address", 200, R"({"tag_name": "2.0", "html_url": "file:///Applications/Evil.app"})",
       Outcome::available("2.0", std::nullopt)},
      {"a page that is no address", 200, R"({"tag_name": "2.0", "html_url": "not an address"})",
       Outcome::available("2.0", std::nullopt)},
      {"a page that is no text", 200, R"({"tag_name": "2.0", "html_url": 5})", Outcome::available("2.0", std::nullopt)},
      {"a plain http page", 200, R"({"tag_name": "2.0", "html_url": "http://example.org/r"})",
       Outcome::available("2.0", "http://example.org/r")},
      {"not found", 404, "{}", OlgaeError::network("서버 응답 404")},
      {"not JSON", 200, "<html>", OlgaeError::network(unreadable)},
      {"no body", 200, "", OlgaeError::network(unreadable)},
      {"an array", 200, R"([{"tag_name": "2.0"}])", OlgaeError::network(unreadable)},
      {"a number for the tag", 200, R"({"tag_name": 2})", OlgaeError::network(unreadable)},
      {"no tag", 200, R"({"name": "2.0"})", OlgaeError::network(unreadable)},
      {"a body over the bound", 200,
       R"({"tag_name": "2.0", "body": ")" + std::string(OlgaeUpdateCheck::maxFeedBytes, 'x') + "\"}",
       OlgaeError::network(unreadable)},
};
for (const Case& test : cases) {
  SCOPED_TRACE(test.name);
  answer(test.status, test.body);
  EXPECT_EQ(check(), test.result);
  // The failed flag is stored exactly when the result is an error. The cases share one store, and
  // the successes stand first, so the flag is absent until the 404. That a success clears it is
  // left to the next test.
  EXPECT_EQ(defaults_->object(OlgaeUpdateCheck::failedKey).has_value(),
            std::holds_alternative<OlgaeError>(test.result));
}
}

TEST_F(UpdateCheck, AFailureIsRememberedUntilTheNextSuccess) {
  answer(404, "");
  check();
  EXPECT_EQ(defaults_->object(OlgaeUpdateCheck::failedKey), platform::PropertyValue(true));
  // A failure leaves the time of the last check unwritten, so it does not count as a check and the
  // next one stays due.
  EXPECT_FALSE(stored(OlgaeUpdateCheck::lastCheckedKey));
  EXPECT_EQ(checker_->statusLine(), "업데이트를 확인하지 못했습니다 · 연결을 확인한 뒤 다시 시도해 주세요");

  // Stores 1.9 as the latest, so that the up-to-date answer after it has something to remove.
  answer(200, R"({"tag_name": "1.9"})");
  check();
  answer(200, R"({"tag_name": "1.4.0"})");
  // Moves the clock between the two checks; otherwise lastChecked() would equal now() even if the
  // second one had not written it.
  queue_.advance(60);
  check();
  EXPECT_FALSE(stored(OlgaeUpdateCheck::failedKey));
  EXPECT_FALSE(stored(OlgaeUpdateCheck::latestKey));
  EXPECT_EQ(checker_->lastChecked(), queue_.now());
}

TEST_F(UpdateCheck, ATimeOutArrivesOnVirtualTimeAsAFailure) {
  // A transport failure comes as a response with its error set, and its message becomes the text
  // of the network error.
  platform::HttpResponse timedOut;
  timedOut.error = platform::HttpError::timedOut;
  timedOut.message = "Operation timed out after 10001 milliseconds";
  http_.answer(kFeed, timedOut, 10);
  std::optional<Result> result;
  checker_->check([&result](const Result& got) { result = got; });
  // The answer is due at 10: nothing has come at 9.9, and the next step reaches 10.1.
  queue_.advance(9.9);
  EXPECT_FALSE(result);
  queue_.advance(0.2);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, Result(OlgaeError::network("Operation timed out after 10001 milliseconds")));
  EXPECT_TRUE(stored(OlgaeUpdateCheck::failedKey));
}

TEST_F(UpdateCheck, AReleasedCheckerStillCompletesButStoresNothing) {
  answer(200, R"({"tag_name": "2.0"})", 1);
  std::optional<Result> result;
  checker_->check([&result](const Result& got) { result = got; });
  // Drops the test's only reference while the request is under way. The caller still gets its
  // result, but the store stays empty, since recording is the checker's part.
  checker_.reset();
  queue_.advance(1);
  EXPECT_EQ(result, Result(Outcome::available("2.0", std::nullopt)));
  EXPECT_TRUE(defaults_->persistentDomain().empty());
}

TEST_F(UpdateCheck, WithoutAFeedNothingIsAskedOrStored) {
  // A copy, so the fixture's identity and its checker keep their feed.
  OlgaeIdentity local = identity_;
  local.updateFeed.reset();
  auto checker = OlgaeUpdateCheck::create(local, defaults_, 604800, &http_);
  std::optional<Result> result;
  checker->check([&result](const Result& got) { result = got; });
  EXPECT_EQ(result, Result(Outcome::noFeed()));  // at once, before any queue runs
  // Even an explicit record() of this outcome writes nothing: no last check, no failure.
  checker->record(*result);
  EXPECT_TRUE(defaults_->persistentDomain().empty());
  EXPECT_TRUE(http_.requests().empty());
  EXPECT_EQ(checker->statusLine(), "이 Mac 전용 설치판 · 업데이트는 빌드 스크립트로 설치합니다");

  checker->setAutomatic(true);
  // Shows that the completion ran at all; the expectation inside it would pass unnoticed if it
  // were never called.
  bool called = false;
  checker->checkIfDue([&called](std::optional<Outcome> outcome) {
    called = true;
    EXPECT_FALSE(outcome);
  });
  EXPECT_TRUE(called);
  EXPECT_TRUE(http_.requests().empty());
}

TEST_F(UpdateCheck, CheckIfDueRunsOnlyWhenSwitchedOnAndDue) {
  answer(200, R"({"tag_name": "1.5"})");
  std::vector<std::optional<Outcome>> outcomes;
  auto collect = [&outcomes](std::optional<Outcome> outcome) { outcomes.push_back(std::move(outcome)); };

  // The completion is called even when no check is made, so a caller can rely on an answer in
  // either case.
  checker_->checkIfDue(collect);  // the switch is off
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(http_.requests().empty());

  checker_->setAutomatic(true);
  // With no last check stored, a check is due at once.
  EXPECT_TRUE(checker_->isDue());
  checker_->checkIfDue(collect);
  queue_.runUntilIdle();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[1], Outcome::available("1.5", std::nullopt));

  // One second short of the interval, then exactly on it: 604799 is not due, 604800 is. The call
  // in between must not add a request.
  queue_.advance(604799);
  EXPECT_FALSE(checker_->isDue());
  checker_->checkIfDue(collect);
  EXPECT_EQ(http_.requests().size(), 1u);
  queue_.advance(1);
  EXPECT_TRUE(checker_->isDue());

  // A failed check gives none and leaves the interval where it was.
  answer(500, "");
  checker_->checkIfDue(collect);
  queue_.runUntilIdle();
  EXPECT_EQ(outcomes.back(), std::nullopt);
  EXPECT_TRUE(checker_->isDue());
  EXPECT_EQ(http_.requests().size(), 2u);

  // A last check later than now (the clock was set back) is not due until the interval after it.
  defaults_->set(OlgaeUpdateCheck::lastCheckedKey, platform::Date{queue_.now() + 100});
  EXPECT_FALSE(checker_->isDue());
  queue_.setNow(queue_.now() + 100 + 604800);
  EXPECT_TRUE(checker_->isDue());
}

TEST_F(UpdateCheck, StatusLineWhenNothingIsKnownAndAfterASuccess) {
  EXPECT_EQ(checker_->statusLine(), "아직 확인하지 않았습니다 · 지금 판 1.4.0");
  UErrorCode status = U_ZERO_ERROR;
  // The line shows a date in the default locale and time zone of ICU, so both are fixed for the
  // test and the old ones kept. createDefault() returns a copy the caller owns, hence the
  // unique_ptr.
  icu::Locale locale = icu::Locale::getDefault();
  icu::Locale::setDefault(icu::Locale("ko_KR"), status);
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  answer(200, R"({"tag_name": "1.4.0"})");
  check();
  // Taken while the fixed locale and zone are still in force; they are put back before the
  // comparison, so later tests do not inherit them.
  std::string line = checker_->statusLine();
  icu::Locale::setDefault(locale, status);
  icu::TimeZone::setDefault(*zone);
  EXPECT_EQ(line, "최신 판입니다 · 2023. 11. 14. 오후 10:13 확인");
}

}  // namespace
}  // namespace gareum::app
