// Notification centres: the distributed one (screen lock and unlock, the selected input source), the
// workspace's (sleep and wake, the active application) and the application's own (it became active).
// Notices are posted by the host and by tests; observers run on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/property_list.h"

namespace gareum::platform {

// The names the platform gives its notices.
namespace notice {
inline constexpr std::string_view screenIsLocked = "com.apple.screenIsLocked";
inline constexpr std::string_view screenIsUnlocked = "com.apple.screenIsUnlocked";
inline constexpr std::string_view selectedKeyboardInputSourceChanged =
    "AppleSelectedInputSourcesChangedNotification";
inline constexpr std::string_view willSleep = "NSWorkspaceWillSleepNotification";
inline constexpr std::string_view didWake = "NSWorkspaceDidWakeNotification";
inline constexpr std::string_view screensDidSleep = "NSWorkspaceScreensDidSleepNotification";
inline constexpr std::string_view screensDidWake = "NSWorkspaceScreensDidWakeNotification";
inline constexpr std::string_view didActivateApplication = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr std::string_view applicationDidBecomeActive = "NSApplicationDidBecomeActiveNotification";
}  // namespace notice

// Safe to use from any thread. Each observer is called on the main queue, in a task of its own, for
// every notice of its name posted while it is registered and still registered when the task runs.
class NotificationCenter {
 public:
  using Observer = std::function<void(const std::string& name, const PropertyDictionary& userInfo)>;
  using Token = std::uint64_t;

  // `name` empty: every notice.
  Token addObserver(std::string name, Observer observer);
  void removeObserver(Token token);
  void post(std::string_view name, PropertyDictionary userInfo = {});
  std::size_t observerCount() const;

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<Observer> observer;
  };
  mutable std::mutex mutex_;
  Token next_ = 1;
  std::map<Token, Entry> observers_;
};

NotificationCenter& distributedNotificationCenter();
NotificationCenter& workspaceNotificationCenter();
NotificationCenter& defaultNotificationCenter();

}  // namespace gareum::platform
