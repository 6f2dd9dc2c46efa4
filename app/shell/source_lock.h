// The input-source lock: keeps one of the program's own input sources selected, leaves another input
// method alone, waits out secure input with notices about its holder, and follows up its selections.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/source_lock_rule.h"
#include "platform/logger.h"
#include "platform/main_queue.h"
#include "platform/notifications.h"

namespace gareum::app {

// Which process holds secure event input, and what to call it.
class SecureInput {
 public:
  static std::optional<std::string> holder();
  static std::string displayName(std::string_view holder);
};

class SourceLock : public std::enable_shared_from_this<SourceLock> {
 public:
  // What the lock tells the key-handling core (its diagnostics) and the candidate panel.
  struct Reports {
    std::function<void(const std::string& holder, const std::string& app)> secure;
    std::function<void(const std::string& to, const std::string& app)> left;
    std::function<void(const std::string& reason, const std::string& from, const std::string& app)> restored;
    std::function<void(SourceLockRule::HoldNotice notice, const std::string& holder, const std::string& app)>
        secureNoticed;
    std::function<void(SourceLockRule::Outcome outcome,
                       const std::string& reason,
                       const std::optional<std::string>& holder,
                       const std::string& app)>
        restoreChecked;
    // The candidate panel's status line.
    std::function<void(const std::string& title, const std::string& detail, double seconds)> showStatus;
  };

  static std::shared_ptr<SourceLock> make(platform::Logger log, Reports reports);
  ~SourceLock();
  SourceLock(const SourceLock&) = delete;
  SourceLock& operator=(const SourceLock&) = delete;

  // Starts or stops the lock as the lock setting says.
  void update();
  bool running() const { return !observers_.empty(); }
  // A text field became active.
  void clientActivated();
  // Verifies 0.5 s after the last of a quick run of calls.
  void verifyLater(const std::string& via);
  void verify(const std::string& via);
  // Looks 2 s after a selection whether it held.
  void checkLater(const std::string& reason, double selectedAt);

  // Whether these timers are pending, for the settings and the tests.
  bool retryPending() const { return !retry_.empty(); }
  bool securePolling() const { return !securePoll_.empty(); }

 private:
  SourceLock(platform::Logger log, Reports reports);
  struct Observer {
    platform::NotificationCenter* centre;
    platform::NotificationCenter::Token token;
  };
  // The wait for secure input to end.
  struct SecureWait {
    std::string holder, app;
    double start = 0;
    int ticks = 0;
    std::optional<std::string> lastAway;
    bool saidStuck = false;
  };
  void observe(platform::NotificationCenter& centre, std::string_view name, double delay, const char* via);
  // Removes the observers, drops the retry and the secure poll and ends the power activity.
  void release();
  void restore(const std::string& via, const std::string& current);
  void pollSecure();
  std::weak_ptr<SourceLock> weak() { return weak_from_this(); }

  platform::Logger log_;
  Reports reports_;
  std::vector<Observer> observers_;
  std::optional<std::uint64_t> activity_;
  platform::WorkItem retry_, securePoll_, activation_, followUp_;
  double lastActivation_ = 0, lastSelect_ = 0;
  std::optional<std::string> otherSeen_;
  bool saidNoneSelectable_ = false;  // the missing sources are logged once per run
  SecureWait wait_;
};

}  // namespace gareum::app
