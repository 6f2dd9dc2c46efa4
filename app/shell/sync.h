// Sync scheduling: when a pass of multi-device sync runs (5 s after start, every 600 s, 30 s after the
// last save, and on request), the pass on its own serial queue, and applying its outcome on the main
// thread with the status line.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "platform/logger.h"
#include "platform/main_queue.h"
#include "shell/lists.h"
#include "shell/settings_monitor.h"

namespace gareum::app {

// One per process, held by the composition root; everything but the pass runs on the main thread.
class Sync {
 public:
  static constexpr double startDelay = 5.0;
  static constexpr double interval = 600.0;
  static constexpr double changeDelay = 30.0;
  // The longest a dictionary change waits for a running pass before it is refused.
  static constexpr double drainLimit = 2.0;
  static constexpr std::string_view droppedStatus = "개인 사전 변경으로 동기화를 중지했습니다.";
  static constexpr std::string_view busyRefusal =
      "동기화가 아직 끝나지 않아 개인 사전을 바꾸지 않았습니다. 잠시 뒤 다시 해 보세요.";

  using Completion = std::function<void(const std::string& status)>;

  // What the pass and the apply step reach of the rest of the shell.
  struct Links {
    std::function<EngineProtocol&()> engine;
    Lists* lists = nullptr;
    SettingsMonitor* monitor = nullptr;
    std::function<void()> reapplySettings = [] {};
    std::function<platform::Queue&()> saveQueue;
    platform::Logger log;
    std::string queueLabel;  // the bundle identifier and ".sync"
  };

  explicit Sync(Links links);
  ~Sync();
  Sync(const Sync&) = delete;
  Sync& operator=(const Sync&) = delete;

  // Starts the 600 s timer and the start run; once.
  void start();
  // (Re)starts the 30 s delay before a change run while sync is on.
  void scheduleAfterChange();
  // Runs a pass when sync is on and has a folder; `completion` gets the status once, on the main thread.
  void run(std::string_view reason, Completion completion = {});
  // Waits at most drainLimit seconds for a running pass, then turns sync off and drops a pass not yet
  // applied. None when no pass touches the data any more; else the refusal to show, with sync left
  // as it was and the running pass going on.
  std::optional<std::string> suspendForDictionaryChange();
  // Applies an outcome and returns the status line.
  std::string apply(const SyncOutcome& outcome, std::string_view reason, const std::string& snapshot);

  std::uint64_t generation() const { return generation_; }
  bool hasPending() const { return !pending_.empty() && !pending_.cancelled(); }

 private:
  Links links_;
  bool started_ = false;
  platform::WorkItem timer_;
  platform::WorkItem startRun_;
  platform::WorkItem pending_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<platform::Queue> queue_;
  std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace gareum::app
