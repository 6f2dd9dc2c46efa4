// The settings window driven from a terminal's lines: reading them, Ctrl+C, and what each line does.
#include "settings_window/settings_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <tuple>
#include <utility>

#include "framework/key_combo.h"
#include "platform/application.h"
#include "platform/main_queue.h"
#include "platform/terminal_keys.h"
#include "platform/utf16.h"
#include "settings_window/settings_window.h"
#include "ui/controls.h"
#include "ui/dump.h"
#include "ui/window.h"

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

bool isControl(const ui::Node& node) {
  return clickable(node) || isField(node) || isChoice(node);
}

// The first label of the control's row other than the control itself: the title a person reads beside
// a switch or a segmented control that has no text of its own.
std::string besideText(const ui::Node& control) {
  const ui::Node* row = control.parent;
  if (row == nullptr || row->kind != ui::Kind::stack || row->stack().axis != ui::Axis::horizontal)
    return {};
  std::string found;
  for (const auto& child : row->children)
    if (child.get() != &control && found.empty())
      ui::forEach(static_cast<const ui::Node&>(*child), [&](const ui::Node& node) {
        if (found.empty() && node.kind == ui::Kind::label)
          found = node.text;
      });
  return found;
}

// What a line may call a control: its identifier, the text on it (a field's placeholder), its
// accessibility label, or else the text beside it.
std::vector<std::string> namesOf(const ui::Node& control) {
  std::vector<std::string> names;
  for (const std::string* name :
       {&control.identifier, isField(control) ? &control.field().placeholder : &control.text, &control.label})
    if (!name->empty())
      names.push_back(*name);
  if (names.size() == (control.identifier.empty() ? 0u : 1u))
    if (std::string beside = besideText(control); !beside.empty())
      names.push_back(std::move(beside));
  return names;
}

bool callsIt(const ui::Node& control, std::string_view name) {
  if (!isControl(control))
    return false;
  const std::vector<std::string> names = namesOf(control);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The first control on screen that `name` calls and `kind` takes.
ui::Node* controlCalled(std::string_view name, bool (*kind)(const ui::Node&)) {
  return firstOnScreen([&](const ui::Node& node) { return callsIt(node, name) && kind(node); });
}

std::u16string folded(std::string_view text) {
  std::u16string wide = platform::toUTF16(text);
  for (char16_t& unit : wide)
    if (unit >= u'A' && unit <= u'Z')
      unit = static_cast<char16_t>(unit - u'A' + u'a');
  return wide;
}

std::size_t editDistance(const std::u16string& from, const std::u16string& to) {
  std::vector<std::size_t> row(to.size() + 1);
  for (std::size_t j = 0; j <= to.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[to.size()];
}

// The accepted names on screen nearest to any of `queries`: those the query begins or that begin it,
// then those a few edits away, nearest first, at most five.
std::string nearestNames(const std::vector<std::string>& queries) {
  constexpr std::size_t kShown = 5;
  struct Near {
    std::size_t score;
    std::size_t order;
    std::string name;
  };
  std::vector<Near> near;
  auto consider = [&](const std::string& name) {
    const std::u16string candidate = folded(name);
    std::size_t best = std::string::npos;
    for (const std::string& query : queries) {
      const std::u16string typed = folded(query);
      if (typed.empty())
        continue;
      if (candidate.starts_with(typed) || typed.starts_with(candidate)) {
        best = 0;
        break;
      }
      const std::size_t distance = editDistance(typed, candidate);
      if (distance <= std::max<std::size_t>(1, (typed.size() + 2) / 3))
        best = std::min(best, distance);
    }
    if (best == std::string::npos)
      return;
    for (Near& each : near)
      if (each.name == name) {
        each.score = std::min(each.score, best);
        return;
      }
    near.push_back({best, near.size(), name});
  };
  for (ui::Node* window : shownWindows())
    ui::forEach(static_cast<const ui::Node&>(*window), [&](const ui::Node& node) {
      if (!isControl(node))
        return;
      for (const std::string& name : namesOf(node))
        consider(name);
      if (isChoice(node))
        for (const ui::ChoiceItem& item : node.choice().items)
          consider(item.title);
    });
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
    return std::tie(a.score, a.order) < std::tie(b.score, b.order);
  });
  std::string list;
  for (std::size_t index = 0; index < std::min(near.size(), kShown); ++index)
    list += (list.empty() ? "" : ", ") + near[index].name;
  return list;
}

// Why the control cannot be used now, as said after "cannot use … now: ".
std::string whyUnusable(const ui::Node& control) {
  for (const ui::Node* each = &control; each != nullptr; each = each->parent)
    if (!each->enabled)
      return "it is disabled";
  for (const ui::Node* each = control.parent; each != nullptr; each = each->parent)
    if (each->kind == ui::Kind::disclosure && !each->disclosure().expanded)
      return "it is inside the closed group " + each->text + " (name " + each->text + " to open it)";
  return "it is not on screen";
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

void TerminalSettings::alert(const std::string& message,
                             const std::string& informativeText,
                             const std::vector<std::string>& buttons,
                             std::function<void(int)> answered) {
  out_ << message << '\n';
  if (!informativeText.empty())
    out_ << informativeText << '\n';
  for (std::size_t index = 0; index < buttons.size(); ++index)
    out_ << "  " << index + 1 << ". " << buttons[index] << '\n';
  out_ << "> " << std::flush;
  int chosen = static_cast<int>(buttons.size()) - 1;
  if (std::optional<std::string> answer = answerLine())
    for (std::size_t index = 0; index < buttons.size(); ++index)
      if (*answer == buttons[index] || *answer == std::to_string(index + 1)) {
        chosen = static_cast<int>(index);
        break;
      }
  answered(chosen);
}

void TerminalSettings::open(const ui::FilePanel& panel, PathAnswer answered) {
  answered(path(panel, "open"));
}

void TerminalSettings::save(const ui::FilePanel& panel, PathAnswer answered) {
  answered(path(panel, "save as"));
}

void TerminalSettings::reload() {
  SettingsWindow::reload();
}

std::optional<std::filesystem::path> TerminalSettings::path(const ui::FilePanel& panel,
                                                            std::string_view kind) {
  if (!panel.message.empty())
    out_ << panel.message << '\n';
  // A path the panel could not choose is refused with the reason, and another is asked for.
  for (bool refused = false;; refused = true) {
    out_ << (panel.prompt.empty() ? std::string(kind) : panel.prompt);
    if (!panel.name.empty())
      out_ << " (" << panel.name << ")";
    out_ << ": " << std::flush;
    std::optional<std::string> answer = answerLine();
    if (!answer || trimmed(*answer).empty()) {
      // Cancelled after a refusal: the reason stays the last thing written.
      failed_ = failed_ || refused;
      return std::nullopt;
    }
    if (std::optional<std::string> why = ui::refusal(panel, kind != "open", *answer)) {
      out_ << *why << "; type another path, or an empty line to cancel\n";
      continue;
    }
    std::filesystem::path chosen = std::filesystem::path(*answer).lexically_normal();
    if (!chosen.has_filename() && chosen.has_relative_path())
      chosen = chosen.parent_path();  // no trailing slash
    return chosen;
  }
}

std::optional<std::string> TerminalSettings::answerLine(bool hidden) {
  std::optional<std::string> answer = line(true);
  // On a terminal the Return typed ends the line, unless echo was off; from a pipe nothing does.
  if (answer && (hidden || !::isatty(input_)))
    out_ << '\n' << std::flush;
  return answer;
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
  failed_ = false;
  act(*next);
  if (platform::eventMonitors().installedMonitors() > monitors)
    recordKey(monitors);
  // What the line set off (a page change, redrawing) runs first; then the tree and the next line. After
  // an error the tree is not written again, so the error stays the last thing on the terminal.
  next_ = platform::mainQueue().after(kSettle, [this] {
    if (!failed_)
      showTree();
    step();
  });
}

void TerminalSettings::fail(const std::string& message) {
  out_ << message << '\n' << std::flush;
  failed_ = true;
}

void TerminalSettings::act(const std::string& text) {
  const std::string name = trimmed(text);
  if (name.empty())
    return;

  // A control or choice item the line names, the first in the window's order.
  ui::Node* named = firstOnScreen([&](const ui::Node& node) {
    return callsIt(node, name) || (isChoice(node) && itemTitled(node, name) >= 0);
  });
  if (named != nullptr) {
    // A field's name takes the next line as its text whatever becomes of it.
    if (isField(*named))
      askFor(*named, name);
    else if (!ui::usable(*named))
      fail("cannot use " + name + " now: " + whyUnusable(*named));
    else if (isChoice(*named) && itemTitled(*named, name) < 0)
      fail(name + " is a menu: choose with " + name + " = <item> (" + itemList(*named) + ")");
    else if (isChoice(*named) && !ui::select(*named, itemTitled(*named, name)))
      fail("cannot choose " + name + " now: the item is disabled");
    else if (!isChoice(*named))
      ui::click(*named);
    return;
  }
  std::vector<std::string> queries = {name};
  if (std::size_t equals = name.find('='); equals != std::string::npos) {
    std::string called = trimmed(name.substr(0, equals));
    if (ui::Node* choice = controlCalled(called, isChoice)) {
      chooseIn(*choice, called, trimmed(name.substr(equals + 1)));
      return;
    }
    queries.push_back(called);
  }
  if (std::size_t colon = name.find(':'); colon != std::string::npos) {
    std::string called = trimmed(name.substr(0, colon));
    std::string value = text.substr(text.find(':') + 1);
    if (!value.empty() && value.front() == ' ')
      value.erase(0, 1);
    if (ui::Node* field = controlCalled(called, isField)) {
      typeInto(*field, called, std::move(value));
      return;
    }
    // What follows the colon may be a secret meant for a field: it is not written back.
    const std::string nearest = nearestNames({called});
    fail("no field to fill: " + called + " (" + (nearest.empty() ? "" : "nearest names: " + nearest + "; ") +
         "<name>: <text> fills the field of that identifier or placeholder)");
    return;
  }
  const std::string nearest = nearestNames(queries);
  fail("no control to click: " + name + " (" + (nearest.empty() ? "" : "nearest names: " + nearest + "; ") +
       "a line names a control by its identifier or the text on or beside it, or a menu item by its title; "
       "<name> = <item> chooses in a menu; <name>: <text> fills a field)");
}

void TerminalSettings::chooseIn(ui::Node& choice, const std::string& called, const std::string& title) {
  const int index = itemTitled(choice, title);
  if (index < 0) {
    fail(called + " has no item " + title + " (" + itemList(choice) + ")");
    return;
  }
  if (!ui::select(choice, index))
    fail("cannot choose " + title + " in " + called +
         " now: " + (ui::usable(choice) ? std::string("the item is disabled") : whyUnusable(choice)));
}

void TerminalSettings::typeInto(ui::Node& field, const std::string& called, std::string text) {
  if (field.kind == ui::Kind::secureField) {
    fail("not stored: " + called + " is a secure field; name it alone and type its text on the next line");
    return;
  }
  if (!ui::usable(field)) {
    fail("not stored: cannot use " + called + " now: " + whyUnusable(field));
    return;
  }
  if (field.kind == ui::Kind::textView)
    text = lineBreaks(text);
  if (!ui::replaceText(field, std::move(text)))
    fail("not stored: " + called + " is read-only");
}

void TerminalSettings::askFor(ui::Node& field, const std::string& called) {
  const bool secure = field.kind == ui::Kind::secureField;
  const std::string& name = field.identifier.empty() ? called : field.identifier;
  std::optional<std::string> text;
  {
    // Echo goes off before the question, so nothing typed after it shows.
    std::optional<TerminalMode> hidden;
    if (secure)
      hidden.emplace(input_, TerminalMode::Mode::hidden);
    out_ << "text for " << name << (secure ? " (not shown)" : "") << ": " << std::flush;
    text = answerLine(hidden && hidden->active());
  }
  // Whatever happens to the text, it is never written back.
  if (!text)
    return;
  if (!ui::usable(field)) {
    fail("not stored: cannot use " + name + " now: " + whyUnusable(field));
    return;
  }
  if (!ui::replaceText(field, field.kind == ui::Kind::textView ? lineBreaks(*text) : std::move(*text)))
    fail("not stored: " + name + " is read-only");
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
        failed_ = true;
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
