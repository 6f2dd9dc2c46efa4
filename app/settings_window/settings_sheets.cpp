// The settings window's alerts and file panels as its sheets, and the reload that waits for them.
#include "settings_window/settings_sheets.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "settings_window/settings_window.h"
#include "ui/window.h"

namespace gareum::app {
namespace {

bool asking() {
  const ui::Node* window = SettingsWindow::window();
  return window != nullptr && ui::sheet(window) != nullptr;
}

void ask(std::unique_ptr<ui::Node> sheet) {
  if (ui::Node* window = SettingsWindow::window())  // always: a question comes from its model
    ui::present(*window, std::move(sheet));
}

}  // namespace

void SettingsSheets::alert(const std::string& message,
                           const std::string& informativeText,
                           const std::vector<std::string>& buttons,
                           std::function<void(int)> answered) {
  ask(ui::alert(message, informativeText, buttons, [this, answered = std::move(answered)](int button) {
    settle();
    answered(button);
  }));
}

void SettingsSheets::open(const ui::FilePanel& panel, PathAnswer answered) {
  ask(ui::openPanel(answering(panel, std::move(answered))));
}

void SettingsSheets::save(const ui::FilePanel& panel, PathAnswer answered) {
  ask(ui::savePanel(answering(panel, std::move(answered))));
}

void SettingsSheets::reload() {
  if (asking())
    reloadDue_ = true;
  else
    SettingsWindow::reload();
}

ui::FilePanel SettingsSheets::answering(ui::FilePanel panel, PathAnswer answered) {
  panel.answered = [this, answered = std::move(answered)](std::optional<std::vector<std::string>> paths) {
    settle();
    if (!paths || paths->empty())
      return answered(std::nullopt);
    std::filesystem::path chosen = std::filesystem::path(paths->front()).lexically_normal();
    if (!chosen.has_filename() && chosen.has_relative_path())
      chosen = chosen.parent_path();
    answered(chosen);
  };
  return panel;
}

void SettingsSheets::settle() {
  if (!asking() && std::exchange(reloadDue_, false))
    SettingsWindow::reload();
}

}  // namespace gareum::app
