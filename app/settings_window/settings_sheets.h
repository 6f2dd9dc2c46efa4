// The settings window's questions as sheets of the window, answered where the window is shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "settings_window/settings_neighbours.h"

namespace gareum::app {

// Each question is a sheet of the settings window (the terminal host draws it in front of the window
// and takes its answer); the answer goes to the model that asked. A reload asked for while a question
// is shown waits for its answer, as it waits behind a modal sheet, so that the model that asked is
// still there to take it. Main thread only.
class SettingsSheets final : public SettingsWindowServices {
 public:
  void alert(const std::string& message,
             const std::string& informativeText,
             const std::vector<std::string>& buttons,
             std::function<void(int button)> answered) override;
  // The path chosen comes without a slash after it.
  void open(const ui::FilePanel& panel, PathAnswer answered) override;
  void save(const ui::FilePanel& panel, PathAnswer answered) override;
  // SettingsWindow::reload() now, or once no question of the window waits for an answer.
  void reload() override;

 private:
  ui::FilePanel answering(ui::FilePanel panel, PathAnswer answered);
  // After an answer, its sheet taken away: a reload that waited for it.
  void settle();

  bool reloadDue_ = false;
};

}  // namespace gareum::app
