// Asking the release feed, remembering what it said, and the status line.
#include "framework/update_check.h"

#include <unicode/datefmt.h>

#include "framework/olgae.h"
#include "platform/defaults.h"
#include "platform/http.h"
#include "platform/main_queue.h"

namespace gareum::app {

std::string formattedDate(double secondsSince1970) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort));
  if (!format)
    return "";
  icu::UnicodeString text;
  format->format(secondsSince1970 * 1000.0, text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

std::shared_ptr<OlgaeUpdateCheck> OlgaeUpdateCheck::create(OlgaeIdentity identity,
                                                           std::shared_ptr<platform::Defaults> defaults,
                                                           double interval,
                                                           platform::HttpClient* session) {
  if (!defaults)
    defaults = platform::standardDefaults(GAREUM_BUNDLE_ID);
  platform::HttpClient& client = session != nullptr ? *session : platform::httpClient();
  return std::shared_ptr<OlgaeUpdateCheck>(
      new OlgaeUpdateCheck(std::move(identity), std::move(defaults), interval, client));
}

OlgaeUpdateCheck::OlgaeUpdateCheck(OlgaeIdentity identity,
                                   std::shared_ptr<platform::Defaults> defaults,
                                   double interval,
                                   platform::HttpClient& session)
    : identity_(std::move(identity)),
      defaults_(std::move(defaults)),
      interval_(interval),
      session_(session) {}

std::optional<bool> OlgaeUpdateCheck::flag(std::string_view key) const {
  std::optional<platform::PropertyValue> value = defaults_->object(key);
  if (value && value->is<bool>())
    return *value->get<bool>();
  return std::nullopt;
}

bool OlgaeUpdateCheck::automatic() const {
  return flag(automaticKey).value_or(false);
}

void OlgaeUpdateCheck::setAutomatic(bool on) {
  defaults_->set(automaticKey, on);
}

std::optional<double> OlgaeUpdateCheck::lastChecked() const {
  std::optional<platform::PropertyValue> value = defaults_->object(lastCheckedKey);
  if (value && value->is<platform::Date>())
    return value->get<platform::Date>()->secondsSince1970;
  return std::nullopt;
}

std::string OlgaeUpdateCheck::knownLatest() const {
  return defaults_->string(latestKey).value_or("");
}

bool OlgaeUpdateCheck::isDue() const {
  std::optional<double> last = lastChecked();
  return !last || platform::now() - *last >= interval_;
}

void OlgaeUpdateCheck::checkIfDue(std::function<void(std::optional<Outcome>)> completion) {
  if (!automatic() || !isDue() || !identity_.hasPublicReleases()) {
    if (completion)
      completion(std::nullopt);
    return;
  }
  check([completion = std::move(completion)](const Result& result) {
    if (!completion)
      return;
    const Outcome* outcome = std::get_if<Outcome>(&result);
    completion(outcome ? std::optional<Outcome>(*outcome) : std::nullopt);
  });
}

void OlgaeUpdateCheck::check(std::function<void(const Result&)> completion) {
  if (!identity_.updateFeed) {
    completion(Outcome::noFeed());
    return;
  }
  platform::HttpRequest request;
  request.url = *identity_.updateFeed;
  request.headers = {
      {"Accept", "application/vnd.github+json"},
      {"User-Agent",
       identity_.englishName + "/" + identity_.version + " Olgae/" + std::string(Olgae::version)},
  };
  request.idleTimeout = 10;
  request.maxBodyBytes = maxFeedBytes;
  request.redirects = platform::HttpRedirects::atMost(10);
  session_.send(std::move(request), [checker = weak_from_this(), current = identity_.version,
                                     completion = std::move(completion)](platform::HttpResponse response) {
    Result result = interpret(response, current);
    if (std::shared_ptr<OlgaeUpdateCheck> self = checker.lock())
      self->record(result);
    completion(result);
  });
}

void OlgaeUpdateCheck::record(const Result& result) {
  const Outcome* outcome = std::get_if<Outcome>(&result);
  if (outcome == nullptr) {
    defaults_->set(failedKey, true);
    return;
  }
  if (outcome->kind == Outcome::Kind::noFeed)
    return;
  defaults_->remove(failedKey);
  defaults_->set(lastCheckedKey, platform::Date{platform::now()});
  if (outcome->kind == Outcome::Kind::upToDate)
    defaults_->remove(latestKey);
  else
    defaults_->set(latestKey, outcome->latest);
}

std::string OlgaeUpdateCheck::statusLine() const {
  if (!identity_.hasPublicReleases())
    return std::string(Olgae::Text::localOnlyDistribution);
  if (flag(failedKey).value_or(false))
    return "업데이트를 확인하지 못했습니다 · 연결을 확인한 뒤 다시 시도해 주세요";
  if (std::string latest = knownLatest(); !latest.empty())
    return "새 판 " + latest + "이(가) 있습니다 · 지금 판 " + identity_.version;
  if (std::optional<double> last = lastChecked())
    return "최신 판입니다 · " + formattedDate(*last) + " 확인";
  return "아직 확인하지 않았습니다 · 지금 판 " + identity_.version;
}

}  // namespace gareum::app
