// The typing-evidence recorder: evidence queued in memory and appended to private day files, with
// its configuration file, the learning tool's pause, the status of the automatic checks and the
// texts the learning window shows.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "input/word_observation.h"
#include "json.h"
#include "platform/main_queue.h"

namespace gareum::app {

class AdaptiveLearning : public std::enable_shared_from_this<AdaptiveLearning> {
 public:
  using Clock = std::function<double()>;  // seconds since 1970

  static constexpr std::uintmax_t dailyLimit = 1'048'576;
  static constexpr std::size_t queueLimit = 256;
  static constexpr double flushDelay = 2.0;
  static constexpr int retentionDays = 30;
  static constexpr std::uintmax_t configLimit = 65'536;
  static constexpr std::uintmax_t stateLimit = 4'194'304;
  static constexpr std::string_view noLatestStatus = "자동 시험 결과가 아직 없습니다.";

  // The process-wide recorder: "Gareum/SessionLearning" in the user's Application Support folder,
  // on the system clock. Made on first use.
  static std::shared_ptr<AdaptiveLearning> shared();
  // Tests: forgets the process-wide recorder, whose queue belongs to the main queue it was made under;
  // the next shared() makes one for the main queue and home then in force.
  static void resetShared();
  // Records nothing until a configuration was installed by reload() or a flush.
  static std::shared_ptr<AdaptiveLearning> make(std::filesystem::path folder, Clock now = platform::now);

  // Recording is permitted now.
  bool collecting();
  // Queues one record of the key-handling core (main thread).
  void record(const AdaptiveEvidence& evidence);
  // Starts a new typing session: later metrics no longer merge into earlier items.
  void newSession();
  // Queues a flush on the recorder's queue now.
  void flushSoon();

  // Re-reads the configuration, the tool's pause and the status of the automatic checks.
  void reload();
  // Writes adaptive-config.json; the error on failure (EAGAIN when another action intervened).
  std::error_code configure(bool enabled, bool aiEnabled, std::optional<std::string> provider);
  // Stops collection at once, before the learning tool confirms its pause.
  void pauseImmediately();
  // Lifts the immediate pause once the tool confirmed the resume, then reloads.
  void resumeAfterConfirmation();

  bool enabled();
  bool aiEnabled();
  std::string aiProvider();
  std::string status();

  // Told (on the main queue) when the permission or the configuration changed.
  std::function<void()> changed;
  // The owner's extra switch; read on the main queue and the recorder's queue.
  std::function<bool()> recordingAllowed = [] { return true; };

  // The text of the status of the automatic checks for the parsed adaptive-latest.json, after its
  // outcome line: the cadence, the last check, the statistics, the AI advisor and accuracy lines.
  std::string statisticsText(const json::Value& latest);
  static std::string outcome(std::string_view status, std::string_view reason);

  const std::filesystem::path& folder() const { return folder_; }
  // For tests of the revision protocol: called with the step's name ("flush", "reload",
  // "configure") right after it read the configuration file and before it installs or writes.
  std::function<void(std::string_view step)> afterConfigRead;

 private:
  struct Pending {
    AdaptiveEvidence evidence;
    double date;
    std::string session;
    std::uint64_t generation;
  };
  // The configuration file read: its object, or the error; `damaged` tells a file whose content
  // (not its kind or access) is at fault.
  struct ConfigRead {
    json::Value config = json::Value::object();
    std::error_code error;
    bool damaged = false;
  };

  AdaptiveLearning(std::filesystem::path folder, Clock now);

  bool permitsRecording() const;  // with lock_ held
  // Keeps what permitsRecording() says for collecting(), read without the lock; with lock_ held,
  // after every change of what it depends on.
  void notePermission();
  void scheduleFlush(std::uint64_t id);
  void flush();
  bool flushBatch(const std::vector<Pending>& batch, std::vector<Pending>& retry);
  bool prune(const std::filesystem::path& days);
  bool append(const Pending& item, const std::filesystem::path& days);
  bool stillWanted(std::uint64_t generation);
  void settle(std::size_t batchSize, std::vector<Pending> retry);
  void postChanged();
  void callChanged();

  ConfigRead readConfig() const;
  bool readServicePaused() const;
  std::string readLatestStatus();
  // With appendLock_ and lock_ held: nothing when refused, else whether something changed.
  std::optional<bool> install(json::Value config, bool paused, std::uint64_t revision);
  // The configuration from disk and whether learning counts as paused.
  std::pair<json::Value, bool> readInstallable();
  std::error_code atomic(const std::string& data, const std::filesystem::path& target);

  const std::filesystem::path folder_;
  const Clock now_;
  std::shared_ptr<platform::Queue> queue_;
  mutable std::mutex lock_;
  std::mutex appendLock_;
  std::once_flag sweptTemporaries_;
  json::Value config_ = json::Value::object();
  std::deque<Pending> pending_;
  std::size_t inFlight_ = 0;
  bool scheduled_ = false;
  std::uint64_t scheduleID_ = 0;
  std::uint64_t generation_ = 0;
  std::uint64_t configRevision_ = 0;
  std::optional<std::uint64_t> configWrite_;
  std::string session_;
  std::string lastError_;
  std::uint64_t stored_ = 0;
  std::string latestStatus_{noLatestStatus};
  bool servicePaused_ = false;
  bool pendingOptOut_ = false;
  std::atomic<bool> collecting_{false};
  bool pendingPause_ = false;
};

// The secure folder of the recorder: an existing entry must be a real folder (a link is refused),
// a missing one is created; either way it is given mode 0700.
std::error_code secureDirectory(const std::filesystem::path& path);

}  // namespace gareum::app
