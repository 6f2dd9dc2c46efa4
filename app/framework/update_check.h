// The opt-in check for a newer public release: one JSON document from the release feed, compared
// with the running version, remembered in the user's defaults and told as one status line.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/error.h"
#include "framework/identity.h"

namespace gareum::platform {
class Defaults;
class HttpClient;
struct HttpResponse;
}  // namespace gareum::platform

namespace gareum::app {

// The time in the locale's medium date and short time; "" when no formatter can be made.
std::string formattedDate(double secondsSince1970);

// Main thread only. Nothing is downloaded or installed: a newer release is reported with its page.
class OlgaeUpdateCheck : public std::enable_shared_from_this<OlgaeUpdateCheck> {
 public:
  static constexpr std::string_view automaticKey = "olgae.update.automatic";
  static constexpr std::string_view lastCheckedKey = "olgae.update.lastChecked";
  static constexpr std::string_view latestKey = "olgae.update.latest";
  static constexpr std::string_view failedKey = "olgae.update.failed";

  // The largest release document read.
  static constexpr std::size_t maxFeedBytes = 1 << 20;

  struct Outcome {
    enum class Kind { upToDate, available, noFeed };
    Kind kind = Kind::noFeed;
    std::string current;              // upToDate: the running version
    std::string latest;               // available: the release's tag
    std::optional<std::string> page;  // available: its http(s) page, when the feed gave one

    static Outcome upToDate(std::string current) { return {Kind::upToDate, std::move(current), {}, {}}; }
    static Outcome available(std::string latest, std::optional<std::string> page) {
      return {Kind::available, {}, std::move(latest), std::move(page)};
    }
    static Outcome noFeed() { return {}; }
    bool operator==(const Outcome&) const = default;
  };
  using Result = std::variant<Outcome, OlgaeError>;

  struct Components {
    std::vector<long long> numbers;
    bool isPrerelease = false;
    bool operator==(const Components&) const = default;
  };

  // Without `defaults` the application's standard defaults, without `session` the HTTP client in
  // force. The checker is shared: a check under way holds it weakly.
  static std::shared_ptr<OlgaeUpdateCheck> create(OlgaeIdentity identity,
                                                  std::shared_ptr<platform::Defaults> defaults = nullptr,
                                                  double interval = 604800,
                                                  platform::HttpClient* session = nullptr);

  // The user's switch for automatic checks.
  bool automatic() const;
  void setAutomatic(bool on);
  // Seconds since 1970 of the last successful check.
  std::optional<double> lastChecked() const;
  // The tag of a newer release found by the last successful check, or "".
  std::string knownLatest() const;
  bool isDue() const;

  // Checks when automatic checks are on, one is due and the identity has a feed; the completion
  // gets the outcome, or none when no check ran or it failed (at once when none ran).
  void checkIfDue(std::function<void(std::optional<Outcome>)> completion = {});
  // Asks the feed; the completion runs on the main queue, also when the checker is gone by then
  // (which then records nothing). Without a feed it gets noFeed at once.
  void check(std::function<void(const Result&)> completion);
  void record(const Result& result);
  std::string statusLine() const;

  // What a reply of the feed says, given the version that was running when the check began.
  static Result interpret(const platform::HttpResponse& reply, const std::string& current);

  static Components components(std::string_view version);
  static bool isNewer(std::string_view candidate, std::string_view current);

 private:
  OlgaeUpdateCheck(OlgaeIdentity identity,
                   std::shared_ptr<platform::Defaults> defaults,
                   double interval,
                   platform::HttpClient& session);

  std::optional<bool> flag(std::string_view key) const;

  OlgaeIdentity identity_;
  std::shared_ptr<platform::Defaults> defaults_;
  double interval_;
  platform::HttpClient& session_;
};

}  // namespace gareum::app
