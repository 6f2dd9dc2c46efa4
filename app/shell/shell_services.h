// The composition root as the settings model sees it: the model's shell role over Shell's members.
#pragma once

#include "settings_window/settings_neighbours.h"

namespace gareum::app {

class ShellSettingsServices final : public ShellServices {
 public:
  Engine& engine() override;
  platform::Queue& saveQueue() override;
  void saveSoon() override;
  void updateSwitchTap() override;
  void updateCapsMonitor() override;
  void applyCorrection() override;
  void reapplySettings() override;
  void applyInputStyle(InputStyle style) override;
  void updateSourceLock() override;
  bool keepAwakePermitted() override;
  void requestPostEventAccess() override;
  void open(const std::filesystem::path& file) override;
  std::string homeFolder() override;
};

}  // namespace gareum::app
