// The settings monitor: notes every settings change in the settings history with who made it — the
// application (debounced), another process (polled, or as soon as the store sees it when followed) or a
// change made while the application was off.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/logger.h"
#include "platform/main_queue.h"

namespace gareum::app {

// One per process, held by the composition root; main thread only.
class SettingsMonitor {
 public:
  static constexpr std::string_view appSource = "가름(설정 창·메뉴·자동 저장)";
  static constexpr std::string_view externalSource = "다른 프로세스(defaults write·스크립트·에이전트 등)";
  static constexpr std::string_view offlineSource = "가름이 꺼져 있던 동안·설치";
  static constexpr double debounce = 0.5;

  explicit SettingsMonitor(platform::Logger log) : log_(std::move(log)) {}
  ~SettingsMonitor() { pending_.cancel(); }
  SettingsMonitor(const SettingsMonitor&) = delete;
  SettingsMonitor& operator=(const SettingsMonitor&) = delete;

  // Notes what changed while the application was off, then follows the store's own changes. Once.
  void start();
  // Writes a pending note of the application's own changes now.
  void flush();
  // Attributes pending own changes to the application, then whatever else changed to another process.
  void checkExternal();
  bool pending() const { return !pending_.empty(); }

  using Keys = std::set<std::string, std::less<>>;
  // From now on, a change another process makes is noted under that source as soon as the store sees
  // it, for the keys it changed, and then handed to `apply` with those keys, on the main queue; changes
  // seen before that runs go together. Once.
  void followOutside(std::function<void(const Keys&)> apply);

  // The main queue's wall clock, as the settings history takes its times.
  static std::chrono::system_clock::time_point now();

 private:
  void changed();
  void outsideChanged();

  // The keys seen changed by another process and not handed over yet; shared with the store's threads.
  struct Outside {
    std::mutex mutex;
    Keys keys;
    bool posted = false;
  };

  platform::Logger log_;
  platform::WorkItem pending_;
  bool started_ = false;
  std::function<void(const Keys&)> apply_;
  std::shared_ptr<Outside> outside_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace gareum::app
