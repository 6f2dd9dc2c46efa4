// The settings model's shell role.
#include "shell/shell_services.h"

#include "platform/process_info.h"
#include "platform/workspace.h"
#include "shell/shell.h"

namespace gareum::app {

Engine& ShellSettingsServices::engine() {
  return Shell::engine();
}

platform::Queue& ShellSettingsServices::saveQueue() {
  return Shell::saveQueue();
}

void ShellSettingsServices::saveSoon() {
  Shell::saveSoon();
}

void ShellSettingsServices::updateSwitchTap() {
  Shell::updateSwitchTap();
}

void ShellSettingsServices::updateCapsMonitor() {
  Shell::updateCapsMonitor();
}

void ShellSettingsServices::applyCorrection() {
  Shell::applyCorrection(Shell::engine());
}

void ShellSettingsServices::reapplySettings() {
  Shell::reapplySettings();
}

void ShellSettingsServices::applyInputStyle(InputStyle style) {
  Shell::applyInputStyle(style, Shell::activeClient());
}

void ShellSettingsServices::updateSourceLock() {
  Shell::parts().sourceLock->update();
}

bool ShellSettingsServices::keepAwakePermitted() {
  return Shell::parts().keepAwake->permitted();
}

void ShellSettingsServices::requestPostEventAccess() {
  Shell::parts().keepAwake->requestAccess();
}

void ShellSettingsServices::open(const std::filesystem::path& file) {
  platform::workspace().openFile(file);
}

std::string ShellSettingsServices::homeFolder() {
  return platform::processInfo().homeFolder();
}

}  // namespace gareum::app
