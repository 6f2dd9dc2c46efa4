// The terminal host's part of serving: windows and menus on the terminal and the idle status line.
#include "shell/terminal_serving.h"

#include <memory>
#include <optional>
#include <vector>

#include "clients/learning_panel.h"
#include "clients/personal_assist_panel.h"
#include "framework/terminal_window.h"
#include "platform/terminal_host.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_menu.h"
#include "platform/utf16.h"
#include "settings/settings.h"
#include "settings_window/settings_window.h"
#include "shell/shell.h"
#include "shell/shell_settings.h"
#include "ui/window.h"
#include "writing/ai_writing_panel.h"

namespace gareum::app {
namespace {

constexpr std::string_view kToolsTitle = "한글 도구";

// The window while it lives.
ui::Node* living(const ui::Node* window) {
  for (ui::Node* each : ui::windows())
    if (each == window)
      return each;
  return nullptr;
}

// The windows on the terminal now, so that a window shown again is not put in front twice.
std::vector<std::pair<const ui::Node*, std::weak_ptr<TerminalWindow>>>& onTerminal() {
  static auto* shown = new std::vector<std::pair<const ui::Node*, std::weak_ptr<TerminalWindow>>>;
  return *shown;
}

// The front window the application just showed (a titled one: the candidate panel never counts) comes
// on the terminal, unless it is there already.
void presentFrontWindow(std::function<bool()> busy = {}) {
  ui::Node* front = nullptr;
  for (ui::Node* each : ui::windows())
    if (each->window().shown && each->window().titled) {
      front = each;
      break;
    }
  if (front == nullptr)
    return;
  auto& shown = onTerminal();
  std::erase_if(shown, [](const auto& entry) {
    std::shared_ptr<TerminalWindow> overlay = entry.second.lock();
    return !overlay || !overlay->isOpen();
  });
  for (const auto& entry : shown)
    if (entry.first == front)
      return;
  auto overlay = std::make_shared<TerminalWindow>([front] { return living(front); }, std::move(busy));
  if (platform::presentOnTerminal(overlay))
    shown.emplace_back(front, overlay);
}

// The shell's windows, each shown on the terminal once it is open.
class TerminalWindows final : public ShellWindows {
 public:
  explicit TerminalWindows(std::shared_ptr<ShellWindows> inner) : inner_(std::move(inner)) {}

  void showFirstRun() override {
    inner_->showFirstRun();
    presentFrontWindow();
  }
  void showSettings(std::string_view tab) override {
    inner_->showSettings(tab);
    presentFrontWindow();
  }
  void reloadSettings() override { inner_->reloadSettings(); }

 private:
  std::shared_ptr<ShellWindows> inner_;
};

// A service that opens a window, followed by its showing on the terminal.
template <class... Arguments>
std::function<void(Arguments...)> thenPresent(std::function<void(Arguments...)> open,
                                              std::function<bool()> busy = {}) {
  return [open = std::move(open), busy = std::move(busy)](Arguments... arguments) {
    open(arguments...);
    presentFrontWindow(busy);
  };
}

}  // namespace

std::string terminalIdleStatus(bool switched, int columns) {
  const std::string rest = "입력 메뉴: " + std::string(platform::menuStandIn) + " · 끝내기: Ctrl+C";
  if (!switched) {
    std::vector<std::string> keys;
    if (Settings::rightCommand())
      keys.emplace_back(*platform::tapStandIn(54));
    for (std::uint16_t tap : Settings::extraTaps())
      if (std::optional<std::string_view> standIn = platform::tapStandIn(tap))
        keys.emplace_back(*standIn);
    if (Settings::shiftSpace())
      keys.emplace_back(platform::shiftSpaceStandIn);
    if (Settings::capsLock())
      keys.emplace_back(platform::capsLockStandIn);
    if (std::optional<KeyBinding> binding = Settings::binding(Command::switchKey))
      keys.push_back(binding->label());
    std::string list;
    for (const std::string& key : keys)
      if (list.find(key) == std::string::npos)
        list += (list.empty() ? "" : " / ") + key;
    for (const std::string& named : {list, keys.empty() ? std::string() : keys.front()}) {
      if (named.empty())
        continue;
      std::string status = "한/영 전환: " + named + " · " + rest;
      if (platform::terminalColumns(platform::toUTF16(status)) <= columns)
        return status;
    }
  }
  return rest;
}

void serveOnTerminal(ControllerShell& controllers, platform::TerminalHostOptions& options) {
  MenuServices& services = controllers.menuServices;
  services.popUp = [](std::shared_ptr<platform::Menu> menu, platform::ScreenPoint) {
    if (menu->title.empty())
      menu->title = std::string(kToolsTitle);
    platform::presentOnTerminal(platform::terminalMenu(std::move(menu)));
  };
  services.showWriting = thenPresent(std::move(services.showWriting), [] {
    AIWritingPanel* panel = AIWritingPanel::current();
    return panel != nullptr && panel->running();
  });
  services.showExpressions = thenPresent(std::move(services.showExpressions), [] {
    std::shared_ptr<PersonalAssistPanel> panel = PersonalAssistPanel::current();
    return panel && panel->busy();
  });
  services.showLearningStatistics = thenPresent(std::move(services.showLearningStatistics), [] {
    std::shared_ptr<LearningPanel> panel = LearningPanel::current();
    return panel && panel->busy();
  });
  services.showAbout = thenPresent(std::move(services.showAbout));
  Shell::parts().windows = std::make_shared<TerminalWindows>(Shell::parts().windows);
  // Quitting while the first-run guide is shown closes it, as its close button does: it was seen.
  options.shutdown = [saveAll = std::move(options.shutdown)] {
    if (ShellSettings::guideShown())
      SettingsWindow::close();
    if (saveAll)
      saveAll();
  };

  // The hint of how to switch stays until the first switch of this run.
  std::shared_ptr<InputCore> core = controllers.core;
  const std::uint64_t before = core->diagnostics.corrections("switch");
  // Made again only when the settings or the switch changed: the host asks at every drawing.
  struct Made {
    std::optional<std::uint64_t> generation;
    bool switched = false;
    int columns = 0;
    std::string text;
  };
  options.idleStatus = [core, before, made = std::make_shared<Made>()](int columns) {
    const bool switched = core->diagnostics.corrections("switch") != before;
    const std::uint64_t generation = Settings::storeGeneration();
    if (made->generation != generation || made->switched != switched || made->columns != columns)
      *made = Made{generation, switched, columns, terminalIdleStatus(switched, columns)};
    return made->text;
  };
}

}  // namespace gareum::app
