// Keep-awake: while the user is away the display does not sleep for idleness and, when allowed, a
// pointer event that does not move the pointer is posted at an interval; a key, the screen lock,
// sleep, eight hours or the menu end it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/logger.h"
#include "platform/main_queue.h"
#include "platform/notifications.h"

namespace gareum::app {

class KeepAwake : public std::enable_shared_from_this<KeepAwake> {
 public:
  static constexpr double maximum = 28800;  // seconds
  static constexpr double keyGrace = 2;     // seconds after switching on in which keys do not end it
  static constexpr std::string_view assertionType = "PreventUserIdleDisplaySleep";
  static constexpr std::uint32_t assertionLevel = 255;
  static constexpr std::string_view assertionName = "Gareum: keep the screen awake while away";

  // `count` counts a named event in the key-handling core's diagnostics corrections.
  static std::shared_ptr<KeepAwake> make(platform::Logger log, std::function<void(const std::string&)> count);
  ~KeepAwake();
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;

  bool armed() const { return armed_; }
  std::uint32_t assertion() const { return assertion_; }
  // The input menu item's title.
  static std::string menuTitle();
  void toggle();
  void start();
  // `reason`: "menu", "key", "lock", "sleep" or "time".
  void stop(const std::string& reason);
  // A key the user typed into this input method.
  void userKey();
  // Whether synthetic input may be posted; never asks the user.
  static bool permitted();

 private:
  KeepAwake(platform::Logger log, std::function<void(const std::string&)> count);
  // Releases the assertion, stops both timers and removes the observers.
  void release();
  void signal();
  void poll();

  platform::Logger log_;
  std::function<void(const std::string&)> count_;
  bool armed_ = false;
  std::uint32_t assertion_ = 0;
  double armedAt_ = 0;
  platform::WorkItem tick_, poll_;
  std::vector<std::pair<platform::NotificationCenter*, platform::NotificationCenter::Token>> observers_;
};

}  // namespace gareum::app
