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
  static constexpr std::string_view droppedStatus = "개인 사전 변경으로 동기화를 중지했습니다.";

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
  // Turns sync off and drops every pass not yet applied, then calls `ready` on the main thread once
  // no pass touches the learning file, the lists or the sync folder any more: at once when no pass
  // is queued or running, else when the last of them ends. The main thread never waits for it.
  void suspendForDictionaryChange(std::function<void()> ready);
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
