// The settings window driven from a terminal's lines.
#include "settings/settings_terminal.h"

#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <utility>

#include "platform/application.h"
#include "platform/main_queue.h"
#include "settings/settings_window.h"
#include "ui/controls.h"
#include "ui/dump.h"

namespace gareum::app {

namespace {

// Long enough for the queued work of a click to run before the tree is written again.
constexpr double kSettle = 0.1;

}  // namespace

int TerminalSettings::run(std::optional<std::string_view> tab) {
  platform::application().setActivationPolicy(platform::ActivationPolicy::regular);
  SettingsWindow::open(tab);
  platform::MainQueue& queue = platform::mainQueue();
  ui::Node& window = *SettingsWindow::window();
  window.window().willClose = [&queue] { queue.async([&queue] { queue.stop(); }); };
  queue.async([this, &queue] {
    showTree();
    watch_ = queue.watchReadable(input_, [this] { readable(); });
  });
  queue.run();
  // Nothing of this run is left to run later.
  watch_.cancel();
  next_.cancel();
  window.window().willClose = {};
  return 0;
}

int TerminalSettings::alert(const std::string& message,
                            const std::string& informativeText,
                            const std::vector<std::string>& buttons) {
  out_ << message << '\n';
  if (!informativeText.empty())
    out_ << informativeText << '\n';
  for (std::size_t index = 0; index < buttons.size(); ++index)
    out_ << "  " << index + 1 << ". " << buttons[index] << '\n';
  out_ << "> " << std::flush;
  const int last = static_cast<int>(buttons.size()) - 1;
  std::optional<std::string> answer = line(true);
  if (!answer)
    return last;
  for (std::size_t index = 0; index < buttons.size(); ++index)
    if (*answer == buttons[index] || *answer == std::to_string(index + 1))
      return static_cast<int>(index);
  return last;
}

std::optional<std::filesystem::path> TerminalSettings::open(const ui::FilePanel& panel) {
  return path(panel, "open");
}

std::optional<std::filesystem::path> TerminalSettings::save(const ui::FilePanel& panel) {
  return path(panel, "save as");
}

void TerminalSettings::reload() {
  SettingsWindow::reload();
}

std::optional<std::filesystem::path> TerminalSettings::path(const ui::FilePanel& panel,
                                                            std::string_view kind) {
  if (!panel.message.empty())
    out_ << panel.message << '\n';
  out_ << (panel.prompt.empty() ? std::string(kind) : panel.prompt);
  if (!panel.name.empty())
    out_ << " (" << panel.name << ")";
  out_ << ": " << std::flush;
  std::optional<std::string> answer = line(true);
  if (!answer || answer->empty())
    return std::nullopt;
  return std::filesystem::path(*answer);
}

std::optional<std::string> TerminalSettings::line(bool wait) {
  while (true) {
    if (std::size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string next = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!next.empty() && next.back() == '\r')
        next.pop_back();
      return next;
    }
    if (ended_) {
      if (pending_.empty())
        return std::nullopt;
      return std::exchange(pending_, {});
    }
    if (!wait)
      return std::nullopt;
    readMore();  // at the end of the input, the next turn answers
  }
}

bool TerminalSettings::readMore() {
  char chunk[512];
  ssize_t got;
  do {
    got = ::read(input_, chunk, sizeof chunk);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  pending_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

void TerminalSettings::readable() {
  if (!readMore())
    watch_.cancel();
  if (!stepping_) {
    stepping_ = true;
    next_ = platform::mainQueue().after(0, [this] { step(); });
  }
}

void TerminalSettings::step() {
  std::optional<std::string> next = line(false);
  if (!next) {
    stepping_ = false;
    if (ended_)
      SettingsWindow::close();
    return;
  }
  click(*next);
  // What the click set off (a page change, redrawing) runs first; then the tree and the next line.
  next_ = platform::mainQueue().after(kSettle, [this] {
    showTree();
    step();
  });
}

namespace {

// The windows on screen, front to back: the settings window and what it opened, such as a table sheet.
std::vector<ui::Node*> shownWindows() {
  std::vector<ui::Node*> shown;
  for (ui::Node* window : ui::windows())
    if (window->window().shown)
      shown.push_back(window);
  return shown;
}

}  // namespace

void TerminalSettings::click(const std::string& name) {
  if (name.empty())
    return;
  for (ui::Node* window : shownWindows()) {
    ui::Node* control = ui::find(*window, name);
    if (control == nullptr)
      control = ui::findText(*window, name);
    if (control != nullptr && ui::click(*control))
      return;
  }
  out_ << "no control to click: " << name << '\n' << std::flush;
}

void TerminalSettings::showTree() {
  for (ui::Node* window : shownWindows())
    out_ << ui::dump(*window);
  out_ << std::flush;
}

}  // namespace gareum::app
