// The typing-evidence recorder: the queue of records, their merging, the delayed flush to the day
// files and the pruning of old days.
#include "clients/adaptive_learning.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

#include "clients/data_folder.h"
#include "clients/dictionary_storage.h"
#include "platform/files.h"
#include "platform/process_info.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

std::tm localDate(double seconds) {
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  ::localtime_r(&time, &parts);
  return parts;
}

std::string dayText(const std::tm& parts) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  return text;
}

// "yyyy-MM-dd" of the local calendar day of `seconds`.
std::string dayText(double seconds) {
  return dayText(localDate(seconds));
}

// The local day `days` before the day of `seconds`, as a day text.
std::string dayBefore(double seconds, int days) {
  std::tm parts = localDate(seconds);
  parts.tm_mday -= days;
  parts.tm_hour = 12;  // noon: no daylight-saving change moves it to another day
  parts.tm_min = parts.tm_sec = 0;
  parts.tm_isdst = -1;
  std::time_t normalised = std::mktime(&parts);
  return dayText(static_cast<double>(normalised));
}

// Whether `name` is a real calendar date written "yyyy-MM-dd".
bool isDayText(std::string_view name) {
  if (name.size() != 10 || name[4] != '-' || name[7] != '-')
    return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (name[i] < '0' || name[i] > '9')
      return false;
  }
  std::tm parts{};
  parts.tm_year = std::stoi(std::string(name.substr(0, 4))) - 1900;
  parts.tm_mon = std::stoi(std::string(name.substr(5, 2))) - 1;
  parts.tm_mday = std::stoi(std::string(name.substr(8, 2)));
  parts.tm_hour = 12;
  parts.tm_isdst = -1;
  std::tm checked = parts;
  if (std::mktime(&checked) == static_cast<std::time_t>(-1))
    return false;
  return checked.tm_year == parts.tm_year && checked.tm_mon == parts.tm_mon &&
         checked.tm_mday == parts.tm_mday;
}

std::int64_t atLeastZero(std::int64_t value) {
  return std::max<std::int64_t>(value, 0);
}

// The one line of a day file for `item`: sorted keys, compact, Hangul as UTF-8.
std::optional<std::string> evidenceLine(const AdaptiveEvidence& evidence,
                                        const std::string& day,
                                        const std::string& session) {
  json::Value line = json::Value::object();
  line["schema"] = 1;
  line["id"] = platform::processInfo().randomUUID();
  line["session"] = session;
  line["day"] = day;
  line["kind"] = evidence.kind;
  if (evidence.kind == "manual_choice") {
    if (evidence.keys)
      line["keys"] = *evidence.keys;
    if (evidence.word)
      line["word"] = *evidence.word;
  } else {
    line["words"] = atLeastZero(evidence.words);
    line["automatic_flips"] = atLeastZero(evidence.automaticFlips);
    line["retypes"] = atLeastZero(evidence.retypes);
    line["manual_choices"] = atLeastZero(evidence.manualChoices);
  }
  try {
    return line.dump() + "\n";
  } catch (const json::Value::exception&) {
    return std::nullopt;
  }
}

enum class Locked { ran, busy, failed };

// Runs `body` under the shared dictionary lock of the application data folder, never waiting for
// it; the lock file must take mode 0600.
Locked underDictionaryLock(const fs::path& appData, const std::function<void()>& body) {
  using Storage = DictionaryStorage;
  std::optional<Storage::Error> error =
      Storage::withDictionaryLock(appData, [&]() -> std::optional<Storage::Error> {
        std::error_code failed;
        fs::permissions(appData / Storage::lockName, fs::perms::owner_read | fs::perms::owner_write, failed);
        if (failed)
          return Storage::Failure::dictionaryUnavailable;
        body();
        return std::nullopt;
      });
  if (!error)
    return Locked::ran;
  return error->is(Storage::Failure::dictionaryBusy) ? Locked::busy : Locked::failed;
}

}  // namespace

std::error_code secureDirectory(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(path, error);
  if (error && error != std::errc::no_such_file_or_directory)
    return error;
  if (fs::exists(status)) {
    if (!fs::is_directory(status))
      return std::make_error_code(std::errc::permission_denied);
  } else if (std::optional<platform::FileError> failed = platform::makeFolder(path, kFolderMode)) {
    return std::error_code(failed->number, std::generic_category());
  }
  fs::permissions(path, fs::perms::owner_all, error);
  return error;
}

namespace {

// The recorder is read at every key without the lock; the lock only orders its making and forgetting.
struct SharedRecorder {
  std::mutex mutex;
  std::atomic<std::shared_ptr<AdaptiveLearning>> recorder;
};

SharedRecorder& sharedRecorder() {
  static SharedRecorder held;
  return held;
}

}  // namespace

std::shared_ptr<AdaptiveLearning> AdaptiveLearning::shared() {
  SharedRecorder& held = sharedRecorder();
  if (std::shared_ptr<AdaptiveLearning> made = held.recorder.load(std::memory_order_acquire))
    return made;
  std::lock_guard lock(held.mutex);
  std::shared_ptr<AdaptiveLearning> made = held.recorder.load(std::memory_order_acquire);
  if (!made) {
    made = make(applicationDataFolder() / "SessionLearning");
    held.recorder.store(made, std::memory_order_release);
  }
  return made;
}

void AdaptiveLearning::resetShared() {
  SharedRecorder& held = sharedRecorder();
  std::shared_ptr<AdaptiveLearning> old;
  {
    std::lock_guard lock(held.mutex);
    old = held.recorder.exchange(nullptr, std::memory_order_acq_rel);
  }
}

std::shared_ptr<AdaptiveLearning> AdaptiveLearning::make(fs::path folder, Clock now) {
  return std::shared_ptr<AdaptiveLearning>(new AdaptiveLearning(std::move(folder), std::move(now)));
}

AdaptiveLearning::AdaptiveLearning(fs::path folder, Clock now)
    : folder_(std::move(folder)),
      now_(std::move(now)),
      queue_(platform::mainQueue().makeSerialQueue("Gareum.adaptive-evidence")),
      session_(platform::processInfo().randomUUID()) {}

bool AdaptiveLearning::permitsRecording() const {
  auto enabled = config_.find("enabled");
  return enabled != config_.end() && enabled->is_boolean() && enabled->get<bool>() && !servicePaused_ &&
         !pendingOptOut_ && !pendingPause_;
}

bool AdaptiveLearning::collecting() {
  return collecting_.load(std::memory_order_acquire);
}

void AdaptiveLearning::notePermission() {
  collecting_.store(permitsRecording(), std::memory_order_release);
}

void AdaptiveLearning::newSession() {
  std::string session = platform::processInfo().randomUUID();
  std::lock_guard guard(lock_);
  session_ = std::move(session);
}

void AdaptiveLearning::record(const AdaptiveEvidence& evidence) {
  if (!recordingAllowed())
    return;
  if (evidence.kind == "manual_choice") {
    if (!evidence.keys || !evidence.word || !AdaptiveWordObservation::valid(*evidence.keys, *evidence.word))
      return;
  } else if (evidence.kind != "metrics") {
    return;
  }
  std::optional<std::uint64_t> schedule;
  {
    std::lock_guard guard(lock_);
    if (!permitsRecording())
      return;
    double date = now_();
    Pending* last = pending_.empty() ? nullptr : &pending_.back();
    if (evidence.kind == "metrics" && last != nullptr && last->evidence.kind == "metrics" &&
        last->session == session_ && dayText(last->date) == dayText(date)) {
      last->evidence.words += atLeastZero(evidence.words);
      last->evidence.automaticFlips += atLeastZero(evidence.automaticFlips);
      last->evidence.retypes += atLeastZero(evidence.retypes);
      last->evidence.manualChoices += atLeastZero(evidence.manualChoices);
    } else if (pending_.size() + inFlight_ < queueLimit) {
      pending_.push_back({evidence, date, session_, generation_});
    } else {
      return;
    }
    if (!scheduled_) {
      scheduled_ = true;
      schedule = ++scheduleID_;
    }
  }
  if (schedule)
    scheduleFlush(*schedule);
}

void AdaptiveLearning::scheduleFlush(std::uint64_t id) {
  std::weak_ptr<AdaptiveLearning> weak = weak_from_this();
  queue_->after(flushDelay, [weak, id] {
    std::shared_ptr<AdaptiveLearning> self = weak.lock();
    if (!self)
      return;
    {
      std::lock_guard guard(self->lock_);
      if (!self->scheduled_ || self->scheduleID_ != id)
        return;
    }
    self->flush();
  });
}

void AdaptiveLearning::flushSoon() {
  std::weak_ptr<AdaptiveLearning> weak = weak_from_this();
  queue_->async([weak] {
    if (std::shared_ptr<AdaptiveLearning> self = weak.lock())
      self->flush();
  });
}

void AdaptiveLearning::postChanged() {
  std::weak_ptr<AdaptiveLearning> weak = weak_from_this();
  platform::mainQueue().async([weak] {
    if (std::shared_ptr<AdaptiveLearning> self = weak.lock())
      self->callChanged();
  });
}

void AdaptiveLearning::callChanged() {
  if (changed)
    changed();
}

bool AdaptiveLearning::stillWanted(std::uint64_t generation) {
  if (!recordingAllowed())
    return false;
  std::lock_guard guard(lock_);
  return permitsRecording() && generation_ == generation;
}

void AdaptiveLearning::flush() {
  std::uint64_t revision;
  {
    std::lock_guard guard(lock_);
    revision = configRevision_;
  }
  auto [config, paused] = readInstallable();
  if (afterConfigRead)
    afterConfigRead("flush");
  {
    std::scoped_lock guard(appendLock_, lock_);
    std::optional<bool> installed = install(std::move(config), paused, revision);
    if (!installed) {
      scheduled_ = false;
      ++scheduleID_;
      return;
    }
    if (*installed)
      postChanged();
  }

  bool allowed = recordingAllowed();
  std::vector<Pending> batch;
  {
    std::lock_guard guard(lock_);
    scheduled_ = false;
    ++scheduleID_;
    if (allowed && permitsRecording()) {
      batch.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
      inFlight_ += batch.size();
    }
    pending_.clear();
  }

  std::vector<Pending> retry;
  const fs::path days = folder_ / "typing";
  std::error_code ignored;
  if (!batch.empty() || fs::exists(fs::symlink_status(days, ignored))) {
    bool succeeded = flushBatch(batch, retry);
    std::lock_guard guard(lock_);
    lastError_ = succeeded ? "" : "write";
  }
  settle(batch.size(), std::move(retry));
}

bool AdaptiveLearning::flushBatch(const std::vector<Pending>& batch, std::vector<Pending>& retry) {
  const fs::path days = folder_ / "typing";
  if (secureDirectory(folder_) || secureDirectory(days))
    return false;
  if (!prune(days))
    return false;
  for (const Pending& item : batch) {
    if (!stillWanted(item.generation))
      continue;
    if (item.evidence.kind == "manual_choice") {
      bool appended = false;
      Locked locked = underDictionaryLock(folder_.parent_path(), [&] { appended = append(item, days); });
      if (locked == Locked::busy)
        retry.push_back(item);
      else if (locked == Locked::failed || !appended)
        return false;
      continue;
    }
    if (!append(item, days))
      return false;
  }
  return true;
}

bool AdaptiveLearning::prune(const fs::path& days) {
  const std::string cutoff = dayBefore(now_(), retentionDays - 1);
  bool pruned = true;
  Locked locked = underDictionaryLock(folder_.parent_path(), [&] {
    std::error_code error;
    for (fs::directory_iterator entry(days, error), end; !error && entry != end; entry.increment(error)) {
      const fs::path& path = entry->path();
      const std::string stem = path.stem().string();
      if (path.extension() == ".jsonl" && isDayText(stem) && stem < cutoff)
        fs::remove(path, error);
    }
    pruned = !error;
  });
  // A busy lock skips pruning this time.
  return locked == Locked::busy || (locked == Locked::ran && pruned);
}

bool AdaptiveLearning::append(const Pending& item, const fs::path& days) {
  const std::string day = dayText(item.date);
  std::optional<std::string> line = evidenceLine(item.evidence, day, item.session);
  if (!line)
    return false;
  platform::AppendFile file = platform::AppendFile::open(days / (day + ".jsonl"), kFileMode);
  if (file.error())
    return false;
  std::lock_guard guard(appendLock_);
  std::optional<std::uintmax_t> size = file.size();
  if (!size)
    return false;
  if (*size + line->size() <= dailyLimit && stillWanted(item.generation)) {
    if (file.append(*line))
      return false;
    std::lock_guard counting(lock_);
    ++stored_;
  }
  return !file.close();
}

void AdaptiveLearning::settle(std::size_t batchSize, std::vector<Pending> retry) {
  bool allowed = recordingAllowed();
  std::optional<std::uint64_t> schedule;
  {
    std::lock_guard guard(lock_);
    inFlight_ -= batchSize;
    if (!allowed || !permitsRecording())
      return;
    std::erase_if(retry, [&](const Pending& item) { return item.generation != generation_; });
    pending_.insert(pending_.begin(), std::make_move_iterator(retry.begin()),
                    std::make_move_iterator(retry.end()));
    if (!pending_.empty() && !scheduled_) {
      scheduled_ = true;
      schedule = ++scheduleID_;
    }
  }
  if (schedule)
    scheduleFlush(*schedule);
}

}  // namespace gareum::app
