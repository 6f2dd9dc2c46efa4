// The key recorder: the row that shows a command's shortcut and records a new one from the next key,
// and the recording state of a page's rows, of which at most one records at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/event_monitor.h"
#include "settings_window/settings_model.h"
#include "ui/node.h"

namespace gareum::app {

// Which row of a page records, and its key-down monitor. Recording stops when another row (of any
// page) starts, when the row is no longer on screen, and when the recording goes away with its page,
// so that no key goes to a row the user does not see.
class KeyRecording {
 public:
  explicit KeyRecording(SettingsModel& model);
  ~KeyRecording();
  KeyRecording(const KeyRecording&) = delete;
  KeyRecording& operator=(const KeyRecording&) = delete;

  // The command whose row records now.
  std::optional<Command> recording() const { return recording_; }
  void start(Command command);
  void stop();
  // After each drawing of the page under `root`: stops when the recording row is not reachable there.
  void drawn(ui::Node& root);

  // Sets the command's binding; one equal to its default removes the entry.
  void set(Command command, KeyBinding binding);
  void disable(Command command);

 private:
  bool handle(Command command, const platform::MonitoredKey& key);
  bool rowVisible() const;

  SettingsModel& model_;
  std::optional<Command> recording_;
  std::optional<platform::EventMonitors::Token> monitor_;
  ui::Node* root_ = nullptr;
};

// One row: the title, the shortcut button (recording while pressed once) and the menu of defaults.
struct KeyRecorder {
  Command command;
  std::string title;
  SettingsModel& model;

  // "recorder-" and the command's raw value.
  static std::string identifier(Command command);
  // The modifier symbols ⌃⌥⇧⌘ of the binding, then its key's name.
  static std::string label(const KeyBinding& binding);
  std::unique_ptr<ui::Node> body(KeyRecording& recording) const;
};

}  // namespace gareum::app
