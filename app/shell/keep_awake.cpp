// Keep-awake's start and stop, its signal and poll timers and its menu title.
#include "shell/keep_awake.h"

#include <algorithm>

#include "platform/event_tap.h"
#include "platform/key_path.h"
#include "platform/power.h"
#include "settings/settings.h"

namespace gareum::app {

std::shared_ptr<KeepAwake> KeepAwake::make(platform::Logger log,
                                           std::function<void(const std::string&)> count) {
  return std::shared_ptr<KeepAwake>(new KeepAwake(std::move(log), std::move(count)));
}

KeepAwake::KeepAwake(platform::Logger log, std::function<void(const std::string&)> count)
    : log_(std::move(log)), count_(std::move(count)) {}

KeepAwake::~KeepAwake() {
  release();
}

std::string KeepAwake::menuTitle() {
  const int interval = Settings::keepAwakeInterval();
  const std::string every = interval < 60 || interval % 60 != 0 ? std::to_string(interval) + "초"
                                                                : std::to_string(interval / 60) + "분";
  std::string title = "화면 잠금 방지 (자리 비움";
  if (Settings::keepAwakeInput())
    title += " · " + every + "마다 입력 신호";
  if (!Settings::keepAwakeStopOnKey())
    title += " · 직접 끌 때까지";
  return title + ")";
}

void KeepAwake::toggle() {
  if (armed_)
    stop("menu");
  else
    start();
}

void KeepAwake::start() {
  if (armed_)
    return;
  platform::Power& power = platform::power();
  std::uint32_t identifier = 0;
  const std::int32_t status = power.createAssertion(assertionType, assertionLevel, assertionName, identifier);
  if (status == 0) {
    assertion_ = identifier;
  } else {
    assertion_ = 0;
    log_.error("keep-awake assertion failed: " + std::to_string(status));
  }
  if (Settings::keepAwakeInput() && !power.postEventAccess())
    power.requestPostEventAccess();
  armed_ = true;
  armedAt_ = platform::uptime();

  std::weak_ptr<KeepAwake> self = weak_from_this();
  platform::MainQueue& queue = platform::mainQueue();
  tick_ = queue.every(Settings::keepAwakeInterval(), [self] {
    if (auto awake = self.lock())
      awake->signal();
  });
  poll_ = queue.every(1.0, [self] {
    if (auto awake = self.lock())
      awake->poll();
  });
  auto stopWith = [self](const char* reason) {
    return [self, reason](const std::string&, const platform::PropertyDictionary&) {
      if (auto awake = self.lock())
        awake->stop(reason);
    };
  };
  platform::NotificationCenter& distributed = platform::distributedNotificationCenter();
  platform::NotificationCenter& workspace = platform::workspaceNotificationCenter();
  observers_.emplace_back(
      &distributed, distributed.addObserver(std::string(platform::notice::screenIsLocked), stopWith("lock")));
  observers_.emplace_back(&workspace,
                          workspace.addObserver(std::string(platform::notice::willSleep), stopWith("sleep")));
  if (count_)
    count_("keepAwakeOn");
}

void KeepAwake::stop(const std::string& reason) {
  if (!armed_)
    return;
  armed_ = false;
  release();
  if (count_)
    count_("keepAwakeOff-" + reason);
}

void KeepAwake::release() {
  if (assertion_ != 0) {
    platform::power().releaseAssertion(assertion_);
    assertion_ = 0;
  }
  tick_.cancel();
  tick_ = {};
  poll_.cancel();
  poll_ = {};
  for (const auto& [centre, token] : observers_)
    centre->removeObserver(token);
  observers_.clear();
}

GAREUM_KEY_PATH void KeepAwake::userKey() {
  if (armed_ && Settings::keepAwakeStopOnKey() && platform::uptime() - armedAt_ > keyGrace)
    stop("key");
}

bool KeepAwake::permitted() {
  return platform::power().postEventAccess();
}

void KeepAwake::signal() {
  platform::Power& power = platform::power();
  if (Settings::keepAwakeInput() && power.postEventAccess())
    power.postMouseMoved(power.pointerLocation());
}

void KeepAwake::poll() {
  const double elapsed = platform::uptime() - armedAt_;
  if (elapsed > maximum) {
    stop("time");
    return;
  }
  if (!Settings::keepAwakeStopOnKey() || elapsed <= keyGrace)
    return;
  platform::Power& power = platform::power();
  const double since = std::min(power.secondsSinceLastEvent(platform::tap_event::keyDown),
                                power.secondsSinceLastEvent(platform::tap_event::flagsChanged));
  // A key or modifier pressed more than a second after switching on.
  if (elapsed > since + 1)
    stop("key");
}

}  // namespace gareum::app
