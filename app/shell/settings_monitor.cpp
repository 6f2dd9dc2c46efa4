// The settings monitor.
#include "shell/settings_monitor.h"

#include <utility>

#include "settings/settings_history.h"
#include "settings/settings_store.h"

namespace gareum::app {
std::chrono::system_clock::time_point SettingsMonitor::now() {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::duration<double>(platform::now())));
}

void SettingsMonitor::start() {
  if (started_)
    return;
  started_ = true;
  SettingsHistory::note(offlineSource, now());
  // Observers get their calls on the writing thread; the note is always made on the main queue. The
  // store outlives a monitor of a test, so the observer holds the monitor weakly.
  std::weak_ptr<int> alive = alive_;
  Settings::defaults()->observeChanges([this, alive] {
    if (platform::mainQueue().isCurrent()) {
      if (!alive.expired())
        changed();
      return;
    }
    platform::mainQueue().async([this, alive] {
      if (!alive.expired())
        changed();
    });
  });
}

void SettingsMonitor::followOutside(std::function<void(const Keys&)> apply) {
  if (outside_)
    return;
  apply_ = std::move(apply);
  outside_ = std::make_shared<Outside>();
  // Told on whichever thread the store saw the change: one turn of the main queue takes what came.
  std::weak_ptr<Outside> weak = outside_;
  std::weak_ptr<int> alive = alive_;
  Settings::defaults()->observeOutsideChanges([this, weak, alive](const std::vector<std::string>& keys) {
    std::shared_ptr<Outside> outside = weak.lock();
    if (!outside)
      return;
    {
      std::lock_guard lock(outside->mutex);
      outside->keys.insert(keys.begin(), keys.end());
      if (std::exchange(outside->posted, true))
        return;
    }
    platform::mainQueue().async([this, alive] {
      if (!alive.expired())
        outsideChanged();
    });
  });
}

void SettingsMonitor::outsideChanged() {
  Keys keys;
  {
    std::lock_guard lock(outside_->mutex);
    keys.swap(outside_->keys);
    outside_->posted = false;
  }
  // Noted key by key, before it is applied: own changes not noted yet stay the application's, and what
  // applying writes is the application's own change.
  const int noted = SettingsHistory::note(externalSource, now(), keys);
  if (noted >= 1)
    log_.notice("settings changed by another process: " + std::to_string(noted));
  if (apply_)
    apply_(keys);
}

void SettingsMonitor::changed() {
  pending_.cancel();
  std::weak_ptr<int> alive = alive_;
  pending_ = platform::mainQueue().after(debounce, [this, alive] {
    if (alive.expired())
      return;
    pending_ = {};
    SettingsHistory::note(appSource, now());
  });
}

void SettingsMonitor::flush() {
  if (pending_.empty())
    return;
  pending_.cancel();
  pending_ = {};
  SettingsHistory::note(appSource, now());
}

void SettingsMonitor::checkExternal() {
  flush();
  int changed = SettingsHistory::note(externalSource, now());
  if (changed >= 1)
    log_.notice("settings changed by another process: " + std::to_string(changed));
}

}  // namespace gareum::app
