// The settings window driven from a terminal's lines: reading them, Ctrl+C, and what each line does.
#include "settings_window/settings_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <utility>

#include "framework/key_combo.h"
#include "platform/application.h"
#include "platform/main_queue.h"
#include "platform/terminal_keys.h"
#include "settings_window/settings_window.h"
#include "ui/controls.h"
#include "ui/dump.h"

namespace gareum::app {

namespace {

// Long enough for the queued work of a click to run before the tree is written again.
constexpr double kSettle = 0.1;
// How long a lone Escape waits for the rest of a key's sequence.
constexpr double kEscapeWait = 0.1;
constexpr std::uint16_t kEscape = 53;

// Where the SIGINT handler notes Ctrl+C: it only writes a byte there.
volatile sig_atomic_t interruptedFlag = 0;
int interruptWriter = -1;

void onInterrupt(int) {
  interruptedFlag = 1;
  if (interruptWriter >= 0) {
    const int saved = errno;
    [[maybe_unused]] ssize_t ignored = ::write(interruptWriter, "!", 1);
    errno = saved;
  }
}

// The terminal's settings while this lives: echo off, or raw keys (no line editing, no signals).
class TerminalMode {
 public:
  enum class Mode { hidden, keys };
  TerminalMode(int descriptor, Mode mode) : descriptor_(descriptor) {
    if (!::isatty(descriptor) || ::tcgetattr(descriptor, &saved_) != 0)
      return;
    termios changed = saved_;
    changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (mode == Mode::keys) {
      changed.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN);
      changed.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
      changed.c_cc[VMIN] = 1;
      changed.c_cc[VTIME] = 0;
    }
    active_ = ::tcsetattr(descriptor, TCSANOW, &changed) == 0;
  }
  ~TerminalMode() {
    if (active_)
      ::tcsetattr(descriptor_, TCSANOW, &saved_);
  }
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  bool active() const { return active_; }

 private:
  int descriptor_;
  termios saved_{};
  bool active_ = false;
};

bool isChoice(const ui::Node& node) {
  return node.kind == ui::Kind::popUp || node.kind == ui::Kind::segmented ||
         node.kind == ui::Kind::radioGroup;
}

bool isField(const ui::Node& node) {
  return node.kind == ui::Kind::textField || node.kind == ui::Kind::searchField ||
         node.kind == ui::Kind::secureField || node.kind == ui::Kind::textView;
}

bool clickable(const ui::Node& node) {
  return node.kind == ui::Kind::button || node.kind == ui::Kind::checkBox ||
         node.kind == ui::Kind::disclosure;
}

int itemTitled(const ui::Node& choice, std::string_view title) {
  const auto& items = choice.choice().items;
  for (std::size_t index = 0; index < items.size(); ++index)
    if (items[index].title == title)
      return static_cast<int>(index);
  return -1;
}

std::string itemList(const ui::Node& choice) {
  std::string list;
  for (const ui::ChoiceItem& item : choice.choice().items)
    list += (list.empty() ? "" : ", ") + item.title;
  return list;
}

// The windows on screen, front to back: the settings window and what it opened, such as a table sheet.
std::vector<ui::Node*> shownWindows() {
  std::vector<ui::Node*> shown;
  for (ui::Node* window : ui::windows())
    if (window->window().shown)
      shown.push_back(window);
  return shown;
}

// The first node of the shown windows, front first, that `wanted` takes.
ui::Node* firstOnScreen(const std::function<bool(const ui::Node&)>& wanted) {
  for (ui::Node* window : shownWindows()) {
    ui::Node* found = nullptr;
    ui::forEach(*window, [&](ui::Node& node) {
      if (found == nullptr && wanted(node))
        found = &node;
    });
    if (found != nullptr)
      return found;
  }
  return nullptr;
}

std::string trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos)
    return {};
  return std::string(text.substr(start, text.find_last_not_of(" \t") - start + 1));
}

// "\n" in a text view's line stands for a line break.
std::string lineBreaks(std::string_view text) {
  std::string broken;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.compare(at, 2, "\\n") == 0) {
      broken += '\n';
      ++at;
    } else {
      broken += text[at];
    }
  }
  return broken;
}

}  // namespace

int TerminalSettings::run(std::optional<std::string_view> tab) {
  platform::application().setActivationPolicy(platform::ActivationPolicy::regular);
  SettingsWindow::open(tab);
  platform::MainQueue& queue = platform::mainQueue();
  ui::Node& window = *SettingsWindow::window();
  window.window().willClose = [&queue] { queue.async([&queue] { queue.stop(); }); };

  // Ctrl+C ends the run as the end of the input does.
  interruptedFlag = 0;
  if (::pipe2(signals_, O_CLOEXEC | O_NONBLOCK) == 0) {
    interruptWriter = signals_[1];
    struct sigaction handler {};
    handler.sa_handler = onInterrupt;
    sigemptyset(&handler.sa_mask);
    ::sigaction(SIGINT, &handler, &previous_);  // no SA_RESTART: a blocked read returns
    interrupt_ = queue.watchReadable(signals_[0], [this] { interrupted(); });
  }
  queue.async([this, &queue] {
    showTree();
    watch_ = queue.watchReadable(input_, [this] { readable(); });
  });
  queue.run();
  // Nothing of this run is left to run later.
  watch_.cancel();
  next_.cancel();
  interrupt_.cancel();
  if (signals_[0] >= 0) {
    ::sigaction(SIGINT, &previous_, nullptr);
    interruptWriter = -1;
    ::close(signals_[0]);
    ::close(signals_[1]);
    signals_[0] = signals_[1] = -1;
  }
  window.window().willClose = {};
  return 0;
}

void TerminalSettings::interrupted() {
  char drained[16];
  while (::read(signals_[0], drained, sizeof drained) > 0) {
  }
  ended_ = true;
  watch_.cancel();
  SettingsWindow::close();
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
  } while (got < 0 && errno == EINTR && interruptedFlag == 0);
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
  const std::size_t monitors = platform::eventMonitors().installedMonitors();
  act(*next);
  if (platform::eventMonitors().installedMonitors() > monitors)
    recordKey(monitors);
  // What the line set off (a page change, redrawing) runs first; then the tree and the next line.
  next_ = platform::mainQueue().after(kSettle, [this] {
    showTree();
    step();
  });
}

void TerminalSettings::act(const std::string& text) {
  const std::string name = trimmed(text);
  if (name.empty())
    return;

  // A control or choice item the line names, the first in the window's order.
  ui::Node* named = firstOnScreen([&](const ui::Node& node) {
    if (node.identifier == name && (clickable(node) || isField(node) || isChoice(node)))
      return true;
    if (node.kind != ui::Kind::disclosure && clickable(node) && node.text == name)
      return true;
    if (node.kind == ui::Kind::disclosure && node.text == name)
      return true;
    return isChoice(node) && itemTitled(node, name) >= 0;
  });
  if (named != nullptr) {
    if (!ui::usable(*named)) {
      out_ << "cannot use " << name << " now: it is disabled or inside a closed group\n" << std::flush;
    } else if (isField(*named)) {
      askFor(*named);
    } else if (isChoice(*named)) {
      if (named->identifier == name && itemTitled(*named, name) < 0)
        out_ << name << " is a menu: choose with " << name << " = <item> (" << itemList(*named) << ")\n"
             << std::flush;
      else if (!ui::select(*named, itemTitled(*named, name)))
        out_ << "cannot choose " << name << " now: the item is disabled\n" << std::flush;
    } else {
      ui::click(*named);
    }
    return;
  }
  if (std::size_t equals = name.find('='); equals != std::string::npos) {
    std::string identifier = trimmed(name.substr(0, equals));
    if (firstOnScreen(
            [&](const ui::Node& node) { return node.identifier == identifier && isChoice(node); })) {
      chooseIn(identifier, trimmed(name.substr(equals + 1)));
      return;
    }
  }
  if (std::size_t colon = name.find(':'); colon != std::string::npos) {
    std::string identifier = trimmed(name.substr(0, colon));
    std::string value = text.substr(text.find(':') + 1);
    if (!value.empty() && value.front() == ' ')
      value.erase(0, 1);
    if (firstOnScreen([&](const ui::Node& node) { return node.identifier == identifier && isField(node); })) {
      typeInto(identifier, std::move(value));
      return;
    }
  }
  out_ << "no control to click: " << name
       << " (a line names a button, check box, group, segment or menu item by its identifier or title; "
          "<id> = <item> chooses in a menu; <id>: <text> fills a field)\n"
       << std::flush;
}

void TerminalSettings::chooseIn(const std::string& identifier, const std::string& title) {
  ui::Node* choice =
      firstOnScreen([&](const ui::Node& node) { return node.identifier == identifier && isChoice(node); });
  const int index = itemTitled(*choice, title);
  if (index < 0) {
    out_ << identifier << " has no item " << title << " (" << itemList(*choice) << ")\n" << std::flush;
    return;
  }
  if (!ui::select(*choice, index)) {
    out_ << "cannot choose " << title << " in " << identifier
         << " now: it is disabled or inside a closed group\n"
         << std::flush;
    return;
  }
}

void TerminalSettings::typeInto(const std::string& identifier, std::string text) {
  ui::Node* field =
      firstOnScreen([&](const ui::Node& node) { return node.identifier == identifier && isField(node); });
  if (field->kind == ui::Kind::secureField) {
    out_ << identifier << " is a secure field: name it alone and type its text on the next line\n"
         << std::flush;
    return;
  }
  if (field->kind == ui::Kind::textView)
    text = lineBreaks(text);
  if (!ui::replaceText(*field, std::move(text))) {
    out_ << "cannot type into " << identifier << " now: it is read-only, disabled or inside a closed group\n"
         << std::flush;
    return;
  }
}

void TerminalSettings::askFor(ui::Node& field) {
  const bool secure = field.kind == ui::Kind::secureField;
  const std::string& name = field.identifier.empty() ? field.label : field.identifier;
  std::optional<std::string> text;
  {
    // Echo goes off before the question, so nothing typed after it shows.
    std::optional<TerminalMode> hidden;
    if (secure)
      hidden.emplace(input_, TerminalMode::Mode::hidden);
    out_ << "text for " << name << (secure ? " (not shown)" : "") << ": " << std::flush;
    text = line(true);
    if (hidden && hidden->active())
      out_ << '\n' << std::flush;  // the Return typed was not shown either
  }
  if (!text)
    return;
  if (!ui::replaceText(field, field.kind == ui::Kind::textView ? lineBreaks(*text) : std::move(*text)))
    out_ << "cannot type into " << name << " now: it is read-only\n" << std::flush;
}

void TerminalSettings::recordKey(std::size_t monitors) {
  // A key the recorder refuses leaves it recording: the next one is asked for.
  while (platform::eventMonitors().installedMonitors() > monitors) {
    std::optional<platform::MonitoredKey> key;
    if (::isatty(input_) && pending_.empty()) {
      TerminalMode keys(input_, TerminalMode::Mode::keys);
      out_ << "press the key to record (Esc cancels, ⌫ clears): " << std::flush;
      key = pressedKey();
    } else {
      out_ << "name the key to record, such as ⌥F5 (Esc cancels, ⌫ clears): " << std::flush;
      std::optional<std::string> named = line(true);
      if (!named)
        return;
      key = keyNamed(trimmed(*named));
      if (!key) {
        out_ << "\nnot a key: " << *named << "; nothing recorded" << std::flush;
        key = platform::MonitoredKey{kEscape, 0};  // Escape ends the recording
      }
    }
    out_ << '\n' << std::flush;
    if (!key)
      return;
    platform::eventMonitors().deliverKeyDown(*key);
    if (platform::eventMonitors().installedMonitors() > monitors) {
      // Refused: the reason is the window's status, shown once the tree is written again.
      out_ << "not recorded; try another key\n" << std::flush;
    }
  }
}

std::optional<platform::MonitoredKey> TerminalSettings::pressedKey() {
  std::string bytes;
  platform::MainQueue& queue = platform::mainQueue();
  while (true) {
    // A lone Escape is the Escape key once nothing more follows it soon.
    const bool final = bytes == "\x1b" &&
                       !queue.waitFor(input_, platform::Readiness::readable, queue.uptime() + kEscapeWait);
    if (!final) {
      char chunk[64];
      ssize_t got;
      do {
        got = ::read(input_, chunk, sizeof chunk);
      } while (got < 0 && errno == EINTR && interruptedFlag == 0);
      if (got <= 0) {
        ended_ = true;
        return std::nullopt;
      }
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    std::size_t used = 0;
    for (const platform::TerminalInput& input : platform::decodeTerminalInput(bytes, final, used)) {
      if (input.kind == platform::TerminalInput::Kind::interrupt) {
        onInterrupt(SIGINT);
        return std::nullopt;
      }
      if (input.kind == platform::TerminalInput::Kind::key)
        return platform::MonitoredKey{input.keyCode, input.flags};
    }
    bytes.erase(0, used);
  }
}

std::optional<platform::MonitoredKey> TerminalSettings::keyNamed(std::string_view label) {
  constexpr std::pair<std::string_view, std::uint64_t> kModifiers[] = {{"⌃", OlgaeKeyCombo::control},
                                                                       {"⌥", OlgaeKeyCombo::option},
                                                                       {"⇧", OlgaeKeyCombo::shift},
                                                                       {"⌘", OlgaeKeyCombo::command}};
  std::uint64_t flags = 0;
  for (bool found = true; found;) {
    found = false;
    for (const auto& [symbol, bit] : kModifiers)
      if (label.starts_with(symbol)) {
        flags |= bit;
        label.remove_prefix(symbol.size());
        found = true;
      }
  }
  auto folded = [](std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    return lower;
  };
  if (label.empty())
    return std::nullopt;
  for (std::uint16_t code = 0; code < 128; ++code) {
    const std::string name = OlgaeKeyCombo::keyLabel(code);
    if (name.starts_with("키 "))
      continue;
    if (folded(name) == folded(label))
      return platform::MonitoredKey{code, flags};
  }
  return std::nullopt;
}

void TerminalSettings::showTree() {
  for (ui::Node* window : shownWindows())
    out_ << ui::dump(*window);
  out_ << std::flush;
}

}  // namespace gareum::app
