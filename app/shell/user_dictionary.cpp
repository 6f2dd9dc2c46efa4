// The user dictionary and its subscription.
#include "shell/user_dictionary.h"

#include <system_error>

#include "clients/dictionary_storage.h"
#include "platform/files.h"
#include "platform/main_queue.h"
#include "settings/settings.h"
#include "unicode.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostLocalBytes = 64u << 20;
constexpr std::size_t kMostCacheBytes = 16u << 20;  // what the engine extracts from at most 1 MiB
constexpr double kIdleTimeout = 15.0;
constexpr int kMostRedirects = 10;
constexpr double kDay = 86'400.0;

constexpr std::string_view kInvalidAddress = "https로 시작하는 주소를 넣으세요";
constexpr std::string_view kNotReceived = "받지 못했습니다: ";
constexpr std::string_view kRefusedBody = "1MB 이하의 UTF-8 글만 받습니다";
constexpr std::string_view kNotStored = "저장하지 못했습니다: ";
constexpr std::string_view kReceivedLater = "받았습니다: 현재 입력을 마치면 적용합니다";
constexpr std::string_view kReceived = "받았습니다: ";

// The file as UTF-8 text; none when it is missing, unreadable or not UTF-8.
std::optional<std::string> readText(const fs::path& path, std::size_t limit) {
  platform::FileContents contents = platform::readFile(path, limit);
  if (contents.status != platform::ReadStatus::ok || !unicode::valid_utf8(contents.bytes))
    return std::nullopt;
  return std::move(contents.bytes);
}

}  // namespace

const std::string_view UserDictionary::template_ =
    "# 가름 우리 사전 — 한 줄에 하나. # 뒤는 설명입니다. 열은 탭이나 공백 두 칸으로 나눕니다.\n"
    "# keep     영문 그대로 둘 단어      예) keep  Gareum\n"
    "# convert  항상 한글로 바꿀 단어    예) convert  안녕\n"
    "# fix      틀린 말  고친 말         예) fix  rizod  ravuz\n"
    "# nofix    자동 교정하지 않을 말    예) nofix  캡쳐\n"
    "# 틀린 말 → 고친 말 도 fix와 같습니다.\n";

UserDictionary::UserDictionary(Lists& lists, EngineSource engine, Options options)
    : lists_(lists), engine_(std::move(engine)), options_(std::move(options)) {}

std::optional<std::string> UserDictionary::readCache(const std::string& address) {
  std::optional<std::string> text = readText(cacheURL(), kMostCacheBytes);
  if (!text)
    return std::nullopt;
  if (std::optional<std::string> dictionary = cachedText(*text, address))
    return dictionary;
  // A download from another address is never applied under this one.
  std::error_code ignored;
  fs::remove(cacheURL(), ignored);
  return std::nullopt;
}

void UserDictionary::load(EngineProtocol& engine) {
  std::optional<double> localDate = platform::modificationTime(localURL());
  std::optional<double> cacheDate = platform::modificationTime(cacheURL());
  const std::string address = Settings::dictionaryURL();
  const std::string local = readText(localURL(), kMostLocalBytes).value_or("");
  std::string subscription;
  if (!address.empty()) {
    subscription = readCache(address).value_or("");
    cacheDate = platform::modificationTime(cacheURL());
  }
  stamp_ = localDate;
  cacheStamp_ = cacheDate;
  loadedSubscription_ = address;
  info_ = engine.loadUserDictionary(local + "\n" + subscription);
  lists_.setDictionaryWords(info_.keep, info_.convert);
  lists_.apply(engine);
}

void UserDictionary::reloadIfChanged(EngineProtocol& engine) {
  if (engine.isComposing())
    return;
  if (platform::modificationTime(localURL()) != stamp_ ||
      platform::modificationTime(cacheURL()) != cacheStamp_ ||
      Settings::dictionaryURL() != loadedSubscription_)
    load(engine);
}

bool UserDictionary::register_(std::string_view kind, std::string_view word, std::optional<fs::path> url) {
  const fs::path file = url.value_or(localURL());
  auto current = [&]() -> std::optional<std::string> {
    std::error_code error;
    if (fs::symlink_status(file, error).type() == fs::file_type::not_found)
      return std::string(template_);
    return readText(file, kMostLocalBytes);
  };
  bool written = false;
  std::optional<DictionaryStorage::Error> error = DictionaryStorage::withDictionaryLock(
      file.parent_path(), [&]() -> std::optional<DictionaryStorage::Error> {
        std::optional<std::string> before = current();
        if (!before)
          return std::nullopt;
        std::optional<std::string> after = DictionaryStorage::registering(kind, word, *before);
        if (!after)
          return std::nullopt;
        if (*after == *before) {
          written = true;
          return std::nullopt;
        }
        if (current() != before)
          return std::nullopt;
        written = !platform::replaceFile(file, *after);
        return std::nullopt;
      });
  return !error && written;
}

fs::path UserDictionary::openLocal() {
  std::error_code error;
  if (fs::exists(localURL(), error))
    return localURL();
  DictionaryStorage::withDictionaryLock(lists_.folder(), [&]() -> std::optional<DictionaryStorage::Error> {
    std::error_code ignored;
    if (!fs::exists(localURL(), ignored))
      platform::replaceFile(localURL(), template_);
    return std::nullopt;
  });
  return localURL();
}

void UserDictionary::fetch(std::function<void(const std::string&)> completion) {
  if (fetching_) {
    completion(status_);
    return;
  }
  const std::string address = Settings::dictionaryURL();
  std::optional<std::string> url = validURL(address);
  if (!url) {
    status_ = kInvalidAddress;
    completion(status_);
    return;
  }
  fetching_ = true;
  platform::HttpRequest request;
  request.url = *url;
  request.headers = {{"User-Agent", "Gareum/" + options_.version + " (dictionary)"}};
  request.idleTimeout = kIdleTimeout;
  request.maxBodyBytes = maxBytes;
  request.redirects = platform::HttpRedirects::httpsOnly(kMostRedirects);
  request.caFile = options_.caFile;
  std::weak_ptr<int> alive = alive_;
  platform::httpClient().send(std::move(request), [this, alive, address, completion = std::move(completion)](
                                                      platform::HttpResponse response) {
    if (alive.expired())
      return;
    received(address, response);
    completion(status_);
  });
}

void UserDictionary::received(const std::string& address, const platform::HttpResponse& response) {
  fetching_ = false;
  if (response.error == platform::HttpError::tooLarge) {
    status_ = kRefusedBody;
    return;
  }
  if (!response.ok()) {
    status_ = std::string(kNotReceived) + response.message;
    return;
  }
  if (response.status != 200) {
    status_ = std::string(kNotReceived) + "HTTP " + std::to_string(response.status);
    return;
  }
  if (response.body.size() > maxBytes || !unicode::valid_utf8(response.body)) {
    status_ = kRefusedBody;
    return;
  }
  EngineProtocol& engine = engine_();
  const std::string text = cacheText(address, engine.extractDictionaryText(response.body));
  std::error_code error;
  fs::create_directories(lists_.folder(), error);
  if (error) {
    status_ = std::string(kNotStored) + "create folder: " + error.message();
    return;
  }
  if (auto failed = platform::replaceFile(cacheURL(), text)) {
    status_ = std::string(kNotStored) + failed->description();
    return;
  }
  Settings::setLastDictionaryFetch(platform::Date{platform::now()});
  reloadIfChanged(engine);
  status_ = engine.isComposing() ? std::string(kReceivedLater) : std::string(kReceived) + summary();
}

void UserDictionary::fetchIfDue() {
  if (!Settings::dictionaryDaily() || Settings::dictionaryURL().empty())
    return;
  std::optional<platform::Date> last = Settings::lastDictionaryFetch();
  if (last && platform::now() - last->secondsSince1970 < kDay)
    return;
  fetch([](const std::string&) {});
}

std::string UserDictionary::summary() const {
  std::string text = "교정 " + std::to_string(info_.fixes) + " · 교정 안 함 " + std::to_string(info_.nofix) +
                     " · 안 바꿀 단어 " + std::to_string(info_.keep.size()) + " · 바꿀 단어 " +
                     std::to_string(info_.convert.size());
  if (info_.rejected != 0)
    text += " · 읽지 못한 줄 " + std::to_string(info_.rejected);
  return text;
}

}  // namespace gareum::app
