// Sync scheduling and the apply step.
#include "shell/sync.h"
#include "settings/portable_settings.h"

#include <ctime>
#include <numeric>

#include "settings/settings.h"
#include "settings/settings_history.h"

namespace gareum::app {
namespace {

// "M/d HH:mm" in local time.
std::string stamp(double seconds) {
  auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  // tm_mon counts months from 0, hence the 1 added: 5 March, 09:07 gives "3/5 09:07".
  std::snprintf(text, sizeof text, "%d/%d %02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min);
  return text;
}

// Joins the peers with commas for the history note. A peer without a label is named by its device
// value alone, one with a label as "label (platform)", and an empty list gives "?".
std::string peersText(const std::vector<SyncPeer>& peers) {
  if (peers.empty())
    return "?";
  std::string text;
  for (const SyncPeer& peer : peers) {
    if (!text.empty())
      text += ", ";
    text += peer.label.empty() ? peer.device : peer.label + " (" + peer.platform + ")";
  }
  return text;
}

}  // namespace

// The label is read from links_, not from the parameter, which has been moved from by then. This
// relies on links_ being declared before queue_.
Sync::Sync(Links links)
    : links_(std::move(links)), queue_(platform::mainQueue().makeSerialQueue(links_.queueLabel)) {}

// Cancelling stops the timers, but not a pass already queued. That pass finishes on its own
// copies, and its main-queue block then finds alive_ expired and returns without calling its
// completion.
Sync::~Sync() {
  timer_.cancel();
  startRun_.cancel();
  pending_.cancel();
}

void Sync::start() {
  if (started_)
    return;
  started_ = true;
  std::weak_ptr<int> alive = alive_;
  timer_ = platform::mainQueue().every(interval, [this, alive] {
    if (!alive.expired())
      run("주기");
  });
  startRun_ = platform::mainQueue().after(startDelay, [this, alive] {
    if (!alive.expired())
      run("시작");
  });
}

void Sync::scheduleAfterChange() {
  if (!Settings::syncEnabled())
    return;
  // Each save replaces the waiting run, so a burst ends in one pass: saves at 0 s and 20 s give a
  // single run at 50 s.
  pending_.cancel();
  std::weak_ptr<int> alive = alive_;
  pending_ = platform::mainQueue().after(changeDelay, [this, alive] {
    if (!alive.expired())
      run("변경");
  });
}

void Sync::run(std::string_view reason, Completion completion) {
  if (!completion)
    completion = [](const std::string&) {};
  std::string folder = Settings::syncFolder();
  // With sync off or no folder set, the completion still gets its one call, at once and with an
  // empty status.
  if (!Settings::syncEnabled() || folder.empty()) {
    completion("");
    return;
  }
  std::string device = Settings::syncDeviceID();
  std::string label = Settings::syncLabel();
  links_.monitor->checkExternal();
  std::vector<std::string> keep = links_.lists->keep();
  std::vector<std::string> convert = links_.lists->convert();
  std::string snapshot = Settings::exported();
  std::uint64_t generation = generation_;
  std::weak_ptr<int> alive = alive_;
  std::shared_ptr<std::atomic<int>> inFlight = inFlight_;
  // Counted on the main thread before queueing, so that suspendForDictionaryChange sees a pass
  // that is still waiting as well as one that runs.
  ++*inFlight;
  std::string why(reason);
  // The pass holds the engine by reference, so the engine must outlive every queued pass.
  EngineProtocol& engine = links_.engine();
  queue_->async([=, this, &engine] {
    SyncOutcome outcome = engine.sync(folder, device, label, "macOS", keep, convert, snapshot);
    platform::mainQueue().async([=, this] {
      if (alive.expired())
        return;
      // The generation moved on while the pass was out, so its outcome belongs to a dictionary
      // state that was given up. Nothing is applied, but the caller still hears back.
      if (generation_ != generation) {
        completion(std::string(droppedStatus));
        return;
      }
      completion(apply(outcome, why, snapshot));
    });
    // Lowered only after the apply block is posted. A count of zero can therefore still leave an
    // outcome waiting on the main queue, which the generation check catches.
    --*inFlight;
  });
}

void Sync::suspendForDictionaryChange(std::function<void()> ready) {
  Settings::setSyncEnabled(false);
  ++generation_;  // a pass still out, or ended but not applied yet, is dropped
  pending_.cancel();
  pending_ = {};
  // Here `ready` runs before this method returns, so callers must be prepared for a synchronous
  // call.
  if (inFlight_->load() == 0) {
    ready();
    return;
  }
  // A pass blocked on a slow sync folder must not freeze typing: the serial queue runs this after
  // every pass queued before it. Then all is done again, for a pass started meanwhile (sync turned
  // on again) is to be dropped and waited for as well.
  std::weak_ptr<int> alive = alive_;
  queue_->async([this, alive, ready = std::move(ready)] {
    platform::mainQueue().async([this, alive, ready] {
      if (!alive.expired())
        suspendForDictionaryChange(ready);
    });
  });
}

std::string Sync::apply(const SyncOutcome& outcome, std::string_view reason, const std::string& snapshot) {
  std::string when = stamp(platform::now());
  // A failed pass imports nothing and leaves the last-sync time alone; only the status and the log
  // tell of it.
  if (!outcome.error.empty()) {
    std::string status = when + " 실패: " + outcome.error;
    Settings::setSyncStatus(status);
    links_.log.error("sync failed: " + outcome.error);
    return status;
  }
  std::vector<Settings::Change> changes;
  if (outcome.importedSettings != 0)
    changes = Settings::syncedChanges(outcome.settings, snapshot);
  if (!changes.empty()) {
    links_.monitor->flush();
    Settings::applySynced(outcome.settings, changes);
    links_.reapplySettings();
    SettingsHistory::note("sync: " + peersText(outcome.peers), SettingsMonitor::now());
    for (const Settings::Change& change : changes)
      links_.log.notice("setting " + change.key + " from sync: " + change.from.value_or("unset") + " → " +
                        change.to);
  }
  if (outcome.importedKeep != 0 || outcome.importedConvert != 0)
    links_.lists->save(outcome.keep, outcome.convert, links_.engine());
  // Imported exception lists alone do not bring an engine save. The save goes to its own queue, so
  // the main thread does not wait for it.
  if (outcome.importedWords != 0 || !changes.empty() || outcome.removedWords != 0) {
    EngineProtocol& engine = links_.engine();
    links_.saveQueue().async([&engine] { engine.save(); });
  }

  std::vector<std::string> parts;
  if (outcome.importedWords > 0)
    parts.push_back("단어 " + std::to_string(outcome.importedWords) + "개 받음");
  if (outcome.removedWords > 0)
    parts.push_back("단어 " + std::to_string(outcome.removedWords) + "개 지움");
  // Widened before adding, so that the sum cannot wrap in a narrower count type.
  if (std::uint64_t lists = std::uint64_t(outcome.importedKeep) + outcome.importedConvert; lists > 0)
    parts.push_back("예외 " + std::to_string(lists) + "개");
  if (!changes.empty())
    parts.push_back("설정 " + std::to_string(changes.size()) + "개");
  if (outcome.exported)
    parts.push_back("내 변경 올림");
  else if (parts.empty())
    parts.push_back("바뀐 것 없음");
  std::string joined;
  for (const std::string& part : parts)
    joined += (joined.empty() ? "" : " · ") + part;
  std::string peers =
      outcome.peers.empty() ? "다른 기기 없음" : "다른 기기 " + std::to_string(outcome.peers.size()) + "대";
  std::string skipped =
      outcome.skippedFiles != 0 ? " · 읽지 못한 파일 " + std::to_string(outcome.skippedFiles) : "";
  // A periodic pass that received 3 words, exported and saw 2 peers reads "3/5 09:07 주기 · 단어 3개 받음
  // · 내 변경 올림 · 다른 기기 2대".
  std::string status = when + " " + std::string(reason) + " · " + joined + " · " + peers + skipped;
  Settings::setSyncLast(platform::now());
  Settings::setSyncStatus(status);
  return status;
}

}  // namespace gareum::app
