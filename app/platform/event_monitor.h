// The application's local key-down monitors: handlers that see every key-down the application receives
// before any window does, and may swallow it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace gareum::platform {

// What a monitor sees of a key-down: the virtual key code and the event's modifier flags (shift 0x20000,
// control 0x40000, option 0x80000, command 0x100000, and the others).
struct MonitoredKey {
  std::uint16_t keyCode = 0;
  std::uint64_t modifierFlags = 0;
};

// Main thread only. A handler returns true to swallow the event (it reaches no window), false to pass
// it on.
class EventMonitors {
 public:
  using Token = std::uint64_t;
  using Handler = std::function<bool(const MonitoredKey&)>;

  virtual ~EventMonitors() = default;
  // None when the platform gives no monitor.
  virtual std::optional<Token> addLocalKeyDownMonitor(Handler handler) = 0;
  virtual void removeMonitor(Token token) = 0;
  // The application's event loop hands each key-down here first: the monitors see it newest first,
  // until one swallows it; true when one did.
  virtual bool deliverKeyDown(const MonitoredKey& key) = 0;
  virtual std::size_t installedMonitors() const = 0;
};

// The monitors of this process.
class LocalEventMonitors : public EventMonitors {
 public:
  std::optional<Token> addLocalKeyDownMonitor(Handler handler) override;
  void removeMonitor(Token token) override;
  bool deliverKeyDown(const MonitoredKey& key) override;
  std::size_t installedMonitors() const override { return handlers_.size(); }

 private:
  Token next_ = 1;
  std::map<Token, Handler> handlers_;
};

// The monitors in force: this process's own unless others were installed.
EventMonitors& eventMonitors();
// Installs `monitors`, which the caller keeps alive, and returns the ones it replaces; nullptr puts the
// process's own back.
EventMonitors* installEventMonitors(EventMonitors* monitors);

}  // namespace gareum::platform
