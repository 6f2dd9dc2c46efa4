// The user dictionary "dictionary.txt" joined with the subscription cache: loading into the engine,
// reload checks, registering words under the dictionary lock, the template, and the HTTPS download.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "platform/http.h"
#include "shell/lists.h"

namespace gareum::app {

// One per process (held by the composition root), used on the main thread.
class UserDictionary {
 public:
  struct Options {
    std::string version;  // the application's version, for the User-Agent header
    // A PEM file whose certificates the download trusts instead of the system's.
    std::optional<std::string> caFile;
  };
  // The engine in force, for the work that runs when a download ends.
  using EngineSource = std::function<EngineProtocol&()>;

  static constexpr std::size_t maxBytes = 1'048'576;
  // Written when the file is created.
  static const std::string_view template_;

  // Works in the folder of `lists`, whose lists it applies again after each load.
  UserDictionary(Lists& lists, EngineSource engine, Options options);

  std::filesystem::path localURL() const { return lists_.folder() / "dictionary.txt"; }
  std::filesystem::path cacheURL() const { return lists_.folder() / "dictionary-subscription.txt"; }
  const DictionaryInfo& info() const { return info_; }
  // The outcome of the last download.
  const std::string& status() const { return status_; }
  bool fetching() const { return fetching_; }

  // Hands the engine "dictionary.txt", a line feed and, while an address is set, the cache.
  void load(EngineProtocol& engine);
  // Loads when no word is being composed and a file's date or the address moved since the last load.
  void reloadIfChanged(EngineProtocol& engine);
  // Adds "<kind>\t<word>" to the file at `url` under the dictionary lock; false when the lock is busy,
  // the file cannot be read, the request is refused, the file changed meanwhile or the write fails.
  bool register_(std::string_view kind, std::string_view word, std::optional<std::filesystem::path> url = {});
  // The file to open in an editor, created from the template when it is missing.
  std::filesystem::path openLocal();

  // The subscription cache's text: a first line naming the address it came from, then the text.
  static std::string cacheText(std::string_view address, std::string_view text);
  // The text of a subscription cache downloaded from `address`; none when it came from another.
  static std::optional<std::string> cachedText(std::string_view cache, std::string_view address);
  // The address without surrounding spaces when it is an https address with a host.
  static std::optional<std::string> validURL(std::string_view text);
  // Downloads the subscription and reports the outcome text on the main queue; while a download
  // runs, answers the current status at once.
  void fetch(std::function<void(const std::string&)> completion);
  // Downloads once a day while daily downloads are on and an address is set.
  void fetchIfDue();
  // "교정 N · 교정 안 함 N · 안 바꿀 단어 N · 바꿀 단어 N", and the unread lines when there are any.
  std::string summary() const;

 private:
  void received(const std::string& address, const platform::HttpResponse& response);
  std::optional<std::string> readCache(const std::string& address);

  Lists& lists_;
  EngineSource engine_;
  Options options_;
  DictionaryInfo info_;
  std::string status_;
  std::optional<double> stamp_;
  std::optional<double> cacheStamp_;
  std::string loadedSubscription_;
  bool fetching_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // held weakly by the download's reply
};

}  // namespace gareum::app
