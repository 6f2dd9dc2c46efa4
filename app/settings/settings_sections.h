// The input and switch-key pages of the settings window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "settings/settings_blocks.h"

namespace gareum::app {

// The display name of an input mode.
std::string modeName(InputMode mode);

// The page of the tab `input`: layout with its preview, candidates and deleting, and the advanced
// input details.
class InputSection : public SettingsSection {
 public:
  explicit InputSection(SettingsModel& model) : model_(model) {}
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

 private:
  SettingsModel& model_;
};

// The first page, and the first step of the first-run setup (`setup`): switching style, switch keys
// and their safeguards.
class SwitchKeysSection : public SettingsSection {
 public:
  // The row that records a command's shortcut into the model's bindings.
  using KeyRecorder =
      std::function<std::unique_ptr<ui::Node>(Command command, std::string title, SettingsModel& model)>;

  SwitchKeysSection(SettingsModel& model, bool setup, KeyRecorder recorder = {});
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

  // A row that shows and clears the shortcut, for windows without a recorder.
  static std::unique_ptr<ui::Node> shortcutRow(Command command, std::string title, SettingsModel& model);

 private:
  SettingsModel& model_;
  bool setup_;
  KeyRecorder recorder_;
};

}  // namespace gareum::app
