// The shell's services that are built on their own (Caps Lock, the switch-key event tap, the
// input-source lock, keep-awake, text replacements, the windows), each behind a small interface. The
// composition root holds one of each; until the real one is installed, a stand-in reports the service
// absent and does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_core_types.h"
#include "input/text_client.h"
#include "keys/key_action.h"

namespace gareum::app {

// The hardware Caps Lock state and the key's monitor.
class CapsLockService {
 public:
  using Press = std::function<void(double uptime, bool shift)>;
  using Release = std::function<void(double uptime)>;
  virtual ~CapsLockService() = default;
  virtual bool isOn() { return false; }
  virtual void set(bool) {}
  // Starts the monitor with its callbacks (main thread); false without access or device.
  virtual bool start(Press, Release) { return false; }
  virtual void stop() {}
};

// The session event tap that sees the switch key and the typing assists.
class SwitchKeyTapService {
 public:
  using Switch = std::function<bool()>;
  using TypingAssist = std::function<bool(std::uint16_t keyCode, Modifiers modifiers, bool isRepeat)>;
  virtual ~SwitchKeyTapService() = default;
  // Starts the tap with its callbacks (main thread); false when it cannot run.
  virtual bool start(Switch, TypingAssist) { return false; }
  virtual void stop() {}
};

// The input-source lock and the secure-input watch.
class SourceLockService {
 public:
  virtual ~SourceLockService() = default;
  // Starts or stops the lock as the stored setting asks.
  virtual void update() {}
  // A client became active now.
  virtual void clientActivated() {}
  // Checks a little later that one of the own sources is still selected.
  virtual void verifyLater(std::string_view) {}
};

class KeepAwakeService {
 public:
  virtual ~KeepAwakeService() = default;
  // The user pressed a key.
  virtual void userKey() {}
  // The mode is on (the input menu's check mark), and the menu's switch.
  virtual bool armed() { return false; }
  virtual void toggle() {}
  // Whether the program may post input events, and the request for it (not awaited).
  virtual bool permitted() { return false; }
  virtual void requestAccess() {}
};

// The system's text replacements applied to committed words.
class TextReplacementService {
 public:
  virtual ~TextReplacementService() = default;
  virtual std::vector<ReplacementMatch> matches(const std::u16string&) { return {}; }
  // At least the matches that may end the text: what the key-handling core takes of a committed word.
  virtual std::vector<ReplacementMatch> matchesAtEnd(const std::u16string& text) { return matches(text); }
  // The shortcuts as one shared list, the same object while the table stands; none when off.
  virtual std::shared_ptr<const std::vector<std::string>> shortcuts() { return nullptr; }
};

// Opening the windows that other parts of the application build.
class ShellWindows {
 public:
  virtual ~ShellWindows() = default;
  // The settings window in first-run mode on its first tab.
  virtual void showFirstRun() {}
  // The settings window on the tab of that name ("ai", "correction", "dictionary", "switchKeys").
  virtual void showSettings(std::string_view) {}
  // Rebuilds an open settings window from the stored settings.
  virtual void reloadSettings() {}
};

struct ShellParts {
  // The real services of this machine where they exist, for the process that serves input.
  static ShellParts system();

  std::shared_ptr<CapsLockService> capsLock = std::make_shared<CapsLockService>();
  std::shared_ptr<SwitchKeyTapService> switchTap = std::make_shared<SwitchKeyTapService>();
  std::shared_ptr<SourceLockService> sourceLock = std::make_shared<SourceLockService>();
  std::shared_ptr<KeepAwakeService> keepAwake = std::make_shared<KeepAwakeService>();
  std::shared_ptr<TextReplacementService> replacements = std::make_shared<TextReplacementService>();
  std::shared_ptr<ShellWindows> windows = std::make_shared<ShellWindows>();
};

}  // namespace gareum::app
