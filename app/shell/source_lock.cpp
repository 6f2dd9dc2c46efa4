// The input-source lock's observers, verifications, retries, secure-input poll and follow-ups, and
// the holder of secure input.
#include "shell/source_lock.h"

#include <cmath>

#include "input/input_sources.h"
#include "platform/input_sources.h"
#include "platform/power.h"
#include "platform/workspace.h"
#include "settings/settings.h"

namespace gareum::app {

namespace {

constexpr double kSelectionGap = 0.3;
constexpr int kFastTicks = 120;  // then the poll acts every 5 s

std::string frontApp() {
  std::optional<platform::RunningApplication> front = platform::workspace().frontmostApplication();
  return front && front->bundleIdentifier ? *front->bundleIdentifier : "?";
}

std::vector<SourceLockRule::Source> ownSources() {
  std::vector<SourceLockRule::Source> described;
  for (const InputSources::Source& source : InputSources::all())
    described.push_back(InputSources::describe(source));
  return described;
}

std::string prefix(const std::string& via) {
  return "input source lock (" + via + "): ";
}

}  // namespace

std::optional<std::string> SecureInput::holder() {
  platform::Workspace& workspace = platform::workspace();
  std::optional<std::int32_t> pid = workspace.secureInputProcess();
  if (!pid || *pid <= 0)
    return std::nullopt;
  std::optional<platform::RunningApplication> running = workspace.runningApplication(*pid);
  if (running && running->bundleIdentifier)
    return running->bundleIdentifier;
  if (std::optional<std::string> name = workspace.processName(*pid))
    return name;
  return "pid";
}

std::string SecureInput::displayName(std::string_view holder) {
  if (holder == SourceLockRule::loginWindow)
    return "잠금 화면";
  for (const platform::RunningApplication& running : platform::workspace().runningApplications(holder))
    if (running.localizedName)
      return *running.localizedName;
  return std::string(holder);
}

std::shared_ptr<SourceLock> SourceLock::make(platform::Logger log, Reports reports) {
  return std::shared_ptr<SourceLock>(new SourceLock(std::move(log), std::move(reports)));
}

SourceLock::SourceLock(platform::Logger log, Reports reports)
    : log_(std::move(log)), reports_(std::move(reports)) {}

SourceLock::~SourceLock() {
  release();
  activation_.cancel();
  followUp_.cancel();
}

void SourceLock::release() {
  for (const Observer& observer : observers_)
    observer.centre->removeObserver(observer.token);
  observers_.clear();
  retry_.cancel();
  retry_ = {};
  securePoll_.cancel();
  securePoll_ = {};
  if (activity_)
    platform::power().endActivity(*activity_);
  activity_.reset();
}

void SourceLock::observe(platform::NotificationCenter& centre,
                         std::string_view name,
                         double delay,
                         const char* via) {
  std::weak_ptr<SourceLock> self = weak();
  platform::NotificationCenter::Token token = centre.addObserver(
      std::string(name), [self, delay, via](const std::string&, const platform::PropertyDictionary&) {
        if (delay == 0) {
          if (auto lock = self.lock())
            lock->verify(via);
          return;
        }
        platform::mainQueue().after(delay, [self, via] {
          if (auto lock = self.lock())
            lock->verify(via);
        });
      });
  observers_.push_back({&centre, token});
}

void SourceLock::update() {
  const bool on = Settings::lockSource();
  if (on && !running()) {
    activity_ = platform::power().beginActivity("input source lock");
    platform::NotificationCenter& distributed = platform::distributedNotificationCenter();
    platform::NotificationCenter& workspace = platform::workspaceNotificationCenter();
    observe(distributed, platform::notice::selectedKeyboardInputSourceChanged, 0, "notification");
    observe(distributed, platform::notice::screenIsUnlocked, 0.5, "unlock");
    observe(workspace, platform::notice::didWake, 1.0, "wake");
    observe(workspace, platform::notice::screensDidWake, 0.5, "wake");
    verify("start");
  } else if (!on && running()) {
    release();
  }
}

void SourceLock::clientActivated() {
  lastActivation_ = platform::now();
}

void SourceLock::verifyLater(const std::string& via) {
  activation_.cancel();
  std::weak_ptr<SourceLock> self = weak();
  activation_ = platform::mainQueue().after(0.5, [self, via] {
    if (auto lock = self.lock()) {
      lock->activation_ = {};
      lock->verify(via);
    }
  });
}

void SourceLock::verify(const std::string& via) {
  if (!Settings::lockSource())
    return;
  std::optional<platform::InputSource> current = platform::inputSources().currentKeyboardSource();
  if (!current || current->id.empty() || current->type.empty())
    return;
  const bool layout = current->type == platform::source_type::keyboardLayout;
  switch (SourceLockRule::verdict(current->id, layout, platform::workspace().secureEventInput())) {
    case SourceLockRule::Verdict::secure: {
      if (securePolling())
        return;
      const std::string app = frontApp(), holder = SecureInput::holder().value_or("?");
      if (reports_.secure)
        reports_.secure(holder, app);
      log_.notice(prefix(via) + "secure input held by " + holder + " in " + app + ", waiting for it to end");
      wait_ = SecureWait{holder, app, platform::uptime(), 0, std::nullopt, false};
      std::weak_ptr<SourceLock> self = weak();
      securePoll_ = platform::mainQueue().every(1.0, [self] {
        if (auto lock = self.lock())
          lock->pollSecure();
      });
      return;
    }
    case SourceLockRule::Verdict::ours:
      otherSeen_.reset();
      return;
    case SourceLockRule::Verdict::other: {
      if (otherSeen_ == current->id)
        return;
      otherSeen_ = current->id;
      const std::string app = frontApp();
      if (reports_.left)
        reports_.left(current->id, app);
      log_.notice(prefix(via) + "another input method selected, left alone: " + current->id + " in " + app);
      return;
    }
    case SourceLockRule::Verdict::restore:
      restore(via, current->id);
      return;
  }
}

void SourceLock::restore(const std::string& via, const std::string& current) {
  const double now = platform::now();
  std::weak_ptr<SourceLock> self = weak();
  if (now - lastSelect_ <= kSelectionGap) {
    if (retryPending())
      return;
    retry_ = platform::mainQueue().after(lastSelect_ + kSelectionGap + 0.05 - now, [self] {
      if (auto lock = self.lock()) {
        lock->retry_ = {};
        lock->verify("retry");
      }
    });
    return;
  }
  std::vector<InputSources::Source> sources = InputSources::all();
  std::vector<SourceLockRule::Source> described;
  for (const InputSources::Source& source : sources)
    described.push_back(InputSources::describe(source));
  std::optional<std::size_t> index = SourceLockRule::target(described);
  if (!index) {
    // A home where the sources were never registered meets this at every activation: say it once.
    if (!saidNoneSelectable_)
      log_.error(prefix(via) + "no selectable Gareum mode is enabled; run Gareum --register to enable it");
    saidNoneSelectable_ = true;
    return;
  }
  lastSelect_ = now;
  const std::int32_t status = platform::inputSources().select(InputSources::id(sources[*index]));
  if (status == platform::source_status::ok) {
    const std::string app = frontApp();
    if (reports_.restored)
      reports_.restored(via, current, app);
    log_.notice(prefix(via) + "back from " + current + " in " + app);
    checkLater(via, now);
    return;
  }
  log_.error(prefix(via) + "selecting failed, status " + std::to_string(status));
  if (via == "failed-retry" || retryPending())
    return;
  retry_ = platform::mainQueue().after(1.0, [self] {
    if (auto lock = self.lock()) {
      lock->retry_ = {};
      lock->verify("failed-retry");
    }
  });
}

void SourceLock::pollSecure() {
  ++wait_.ticks;
  if (wait_.ticks > kFastTicks && wait_.ticks % 5 != 0)
    return;
  const auto elapsed = static_cast<long>(std::trunc(platform::uptime() - wait_.start));
  if (platform::workspace().secureEventInput()) {
    const std::string front = frontApp();
    const std::string who = wait_.holder == "?" ? wait_.app : wait_.holder;
    std::optional<SourceLockRule::HoldNotice> notice =
        SourceLockRule::holdNotice(who, front, static_cast<int>(elapsed), wait_.lastAway, wait_.saidStuck);
    if (!notice)
      return;
    if (*notice == SourceLockRule::HoldNotice::away)
      wait_.lastAway = front;
    else
      wait_.saidStuck = true;
    if (reports_.secureNoticed)
      reports_.secureNoticed(*notice, who, front);
    SourceLockRule::Text text = SourceLockRule::holdText(*notice, who, SecureInput::displayName(who));
    if (reports_.showStatus)
      reports_.showStatus(text.title, text.detail, 4.0);
    return;
  }
  securePoll_.cancel();
  securePoll_ = {};
  log_.notice("input source lock: secure input held by " + wait_.holder + " ended after " +
              std::to_string(elapsed) + "s in " + frontApp());
  verify("secure-end");
}

void SourceLock::checkLater(const std::string& reason, double selectedAt) {
  followUp_.cancel();
  std::weak_ptr<SourceLock> self = weak();
  followUp_ = platform::mainQueue().after(2.0, [self, reason, selectedAt] {
    auto lock = self.lock();
    if (!lock)
      return;
    lock->followUp_ = {};
    if (!Settings::lockSource())
      return;
    std::optional<SourceLockRule::Outcome> outcome =
        SourceLockRule::outcome(InputSources::isCurrent(), lock->lastActivation_ >= selectedAt);
    if (!outcome)
      return;
    const std::string front = frontApp();
    const std::optional<std::string> holder = SecureInput::holder();
    const bool selectable = SourceLockRule::target(ownSources()).has_value();
    if (lock->reports_.restoreChecked)
      lock->reports_.restoreChecked(*outcome, reason, holder, front);
    lock->log_.notice(prefix(reason) + "restore " + std::string(SourceLockRule::rawValue(*outcome)) +
                      " after 2s in " + front + " · secure input " + holder.value_or("off") +
                      " · selectable " + (selectable ? "true" : "false"));
  });
}

}  // namespace gareum::app
