// Asking the release feed, reading its answer, remembering the result and comparing versions.
#include "framework/update_check.h"

#include <unicode/datefmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "framework/address.h"
#include "framework/olgae.h"
#include "framework/split.h"
#include "platform/defaults.h"
#include "platform/http.h"
#include "platform/main_queue.h"

namespace gareum::app {

namespace {

constexpr std::string_view kUnreadable = "릴리스 정보를 읽지 못했습니다.";

// What the feed's answer says, given the version that was running when the check began.
OlgaeUpdateCheck::Result decide(const platform::HttpResponse& response, const std::string& current) {
  using Outcome = OlgaeUpdateCheck::Outcome;
  if (response.error == platform::HttpError::tooLarge)
    return OlgaeError::network(std::string(kUnreadable));
  if (!response.ok())
    return OlgaeError::network(response.message.empty() ? "연결하지 못했습니다." : response.message);
  if (response.status != 200)
    return OlgaeError::network("서버 응답 " + std::to_string(response.status));
  nlohmann::json document = nlohmann::json::parse(response.body, nullptr, false);
  if (document.is_discarded() || !document.is_object())
    return OlgaeError::network(std::string(kUnreadable));
  auto tag = document.find("tag_name");
  if (tag == document.end() || !tag->is_string())
    return OlgaeError::network(std::string(kUnreadable));
  std::string latest = tag->get<std::string>();
  if (!OlgaeUpdateCheck::isNewer(latest, current))
    return Outcome::upToDate(current);
  // Only a web page is offered to open: any other kind of address is left out.
  std::optional<std::string> page;
  auto address = document.find("html_url");
  if (address != document.end() && address->is_string() && isWebAddress(address->get<std::string>()))
    page = address->get<std::string>();
  return Outcome::available(std::move(latest), std::move(page));
}

// The number a version piece starts with: its leading run of numeric characters read as a decimal
// integer; 0 when the run is empty, holds digits of another script, or is too large.
long long leadingNumber(std::string_view piece) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(piece.data(), piece.size()));
  std::string run;
  for (int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
    UChar32 character = text.char32At(at);
    if (u_getIntPropertyValue(character, UCHAR_NUMERIC_TYPE) == U_NT_NONE)
      break;
    icu::UnicodeString(character).toUTF8String(run);
  }
  long long number = 0;
  auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), number);
  if (error != std::errc() || end != run.data() + run.size())
    return 0;
  return number;
}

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

}  // namespace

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
    Result result = decide(response, current);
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

OlgaeUpdateCheck::Components OlgaeUpdateCheck::components(std::string_view version) {
  while (!version.empty() && (version.front() == ' ' || version.front() == '\t'))
    version.remove_prefix(1);
  while (!version.empty() && (version.back() == ' ' || version.back() == '\t'))
    version.remove_suffix(1);
  if (!version.empty() && (version.front() == 'v' || version.front() == 'V'))
    version.remove_prefix(1);
  std::vector<std::string_view> halves = splitPieces(version, '-', 2);
  Components components;
  components.isPrerelease = halves.size() == 2;
  if (!halves.empty())
    for (std::string_view piece : splitPieces(halves.front(), '.'))
      components.numbers.push_back(leadingNumber(piece));
  return components;
}

bool OlgaeUpdateCheck::isNewer(std::string_view candidate, std::string_view current) {
  Components mine = components(candidate);
  Components theirs = components(current);
  std::size_t positions = std::max(mine.numbers.size(), theirs.numbers.size());
  for (std::size_t index = 0; index < positions; ++index) {
    long long left = index < mine.numbers.size() ? mine.numbers[index] : 0;
    long long right = index < theirs.numbers.size() ? theirs.numbers[index] : 0;
    if (left != right)
      return left > right;
  }
  return theirs.isPrerelease && !mine.isPrerelease;
}

}  // namespace gareum::app
