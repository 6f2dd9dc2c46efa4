// A window of the view tree on the terminal: its tree drawn as lines, the focus kept by what the
// focused control is (the tree may be built anew under it), and the keys.
#include "framework/terminal_window.h"

#include <algorithm>
#include <vector>

#include "platform/characters.h"
#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/main_queue.h"
#include "platform/terminal_host_line.h"
#include "platform/terminal_screen.h"
#include "platform/utf16.h"
#include "ui/table.h"
#include "ui/window.h"

namespace gareum::app {
namespace {

using ui::Kind;
namespace key = platform::key;
namespace modifier = platform::modifier;

constexpr int kTableRows = 8;

bool isField(Kind kind) {
  return kind == Kind::textField || kind == Kind::searchField || kind == Kind::secureField ||
         kind == Kind::textView;
}

bool isChoice(Kind kind) {
  return kind == Kind::popUp || kind == Kind::segmented || kind == Kind::radioGroup;
}

bool focusable(const ui::Node& node) {
  switch (node.kind) {
    case Kind::button:
    case Kind::checkBox:
    case Kind::popUp:
    case Kind::segmented:
    case Kind::radioGroup:
    case Kind::textField:
    case Kind::searchField:
    case Kind::secureField:
    case Kind::disclosure:
    case Kind::table:
    case Kind::tabView:
      break;
    case Kind::textView:
      if (!node.field().editable)
        return false;
      break;
    default:
      return false;
  }
  return ui::usable(node);
}

// The controls a person could reach now, in the order they are drawn.
void collect(ui::Node& node, std::vector<ui::Node*>& found) {
  if (node.hidden || node.kind == Kind::popover)
    return;
  if (focusable(node))
    found.push_back(&node);
  if (node.kind == Kind::disclosure && !node.disclosure().expanded)
    return;
  if (node.kind == Kind::tabView) {
    int selected = node.tabs().selected;
    if (selected >= 0 && selected < static_cast<int>(node.children.size()))
      collect(*node.children[static_cast<std::size_t>(selected)], found);
    return;
  }
  for (const auto& child : node.children)
    collect(*child, found);
}

// What tells a control from the others when the tree is built anew: a field's text is its value, so a
// field goes by its label and placeholder.
std::string identityText(const ui::Node& node) {
  if (isField(node.kind))
    return node.label + '\x1f' + node.field().placeholder;
  return node.text;
}

std::vector<ui::Node*> controls(ui::Node& window) {
  std::vector<ui::Node*> found;
  collect(window, found);
  return found;
}

std::string reversed(const std::string& text) {
  return "\x1b[7m" + text + "\x1b[0m";
}
std::string dim(const std::string& text) {
  return "\x1b[2m" + text + "\x1b[0m";
}

const ui::Node* firstLabel(const ui::Node& node) {
  if (node.hidden)
    return nullptr;
  if (node.kind == Kind::label && !node.text.empty())
    return &node;
  for (const auto& child : node.children)
    if (const ui::Node* found = firstLabel(*child))
      return found;
  return nullptr;
}

// A control's name: its title (a text view's text is its value), else its accessibility label, else
// the label that stands before it in its row, else its identifier.
std::string nameOf(const ui::Node& node) {
  if (!node.text.empty() && node.kind != Kind::textView)
    return node.text;
  if (!node.label.empty())
    return node.label;
  if (const ui::Node* row = node.parent;
      row != nullptr && row->kind == Kind::stack && row->stack().axis == ui::Axis::horizontal)
    for (const auto& sibling : row->children) {
      if (sibling.get() == &node)
        break;
      if (const ui::Node* found = firstLabel(*sibling))
        return found->text;
    }
  return node.identifier;
}

// The columns a line takes, its styles left out.
int visibleColumns(std::string_view line) {
  std::u16string units;
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == '\x1b') {
      std::size_t end = line.find_first_of("ABCDHJKm", at + 1);
      at = end == std::string_view::npos ? line.size() : end + 1;
      continue;
    }
    std::size_t next = line.find('\x1b', at);
    units += platform::toUTF16(
        line.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    at = next == std::string_view::npos ? line.size() : next;
  }
  return platform::terminalColumns(units);
}

// A line cut into lines of at most `columns`, at characters; styles run on across the cut.
std::vector<std::string> wrap(const std::string& line, int columns) {
  if (visibleColumns(line) <= columns)
    return {line};
  std::vector<std::string> lines(1);
  int used = 0;
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == '\x1b') {
      std::size_t end = line.find_first_of("ABCDHJKm", at + 1);
      end = end == std::string::npos ? line.size() : end + 1;
      lines.back() += line.substr(at, end - at);
      at = end;
      continue;
    }
    std::size_t length = 1;
    auto lead = static_cast<unsigned char>(line[at]);
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    std::string character = line.substr(at, length);
    int width = platform::terminalColumns(platform::toUTF16(character));
    if (used + width > columns && used > 0) {
      lines.emplace_back();
      used = 0;
    }
    lines.back() += character;
    used += width;
    at += length;
  }
  return lines;
}

class Painter {
 public:
  Painter(int columns, const ui::Node* focus) : columns_(std::max(columns, 10)), focus_(focus) {}

  std::vector<std::string> lines;
  int focusLine = -1;

  void block(const ui::Node& node) {
    if (node.hidden || node.kind == Kind::popover)
      return;
    switch (node.kind) {
      case Kind::window:
      case Kind::panel:
      case Kind::form:
      case Kind::scrollView:
      case Kind::tab:
        children(node);
        return;
      case Kind::stack:
        if (node.stack().axis == ui::Axis::horizontal)
          if (std::optional<std::string> row = inlineOf(node)) {
            if (!row->empty())
              add(*row, contains(node, focus_));
            return;
          }
        children(node);
        return;
      case Kind::section:
        if (!node.text.empty())
          add("■ " + node.text);
        children(node);
        return;
      case Kind::disclosure:
        add(styled(node, disclosureText(node)), &node == focus_);
        if (node.disclosure().expanded)
          children(node);
        return;
      case Kind::tabView: {
        add(styled(node, tabsText(node)), &node == focus_);
        int selected = node.tabs().selected;
        if (selected >= 0 && selected < static_cast<int>(node.children.size()))
          block(*node.children[static_cast<std::size_t>(selected)]);
        return;
      }
      case Kind::label:
        for (const std::string& line : split(node.text))
          add(node.colour == ui::Colour::secondary ? dim(line) : line);
        return;
      case Kind::textView:
        textView(node);
        return;
      case Kind::table:
        table(node);
        return;
      case Kind::separator:
        add(std::string(static_cast<std::size_t>(std::min(columns_, 40)), '-'));
        return;
      case Kind::image:
      case Kind::spacer:
      case Kind::progress:
      case Kind::alert:
      case Kind::openPanel:
      case Kind::savePanel:
        return;
      default:
        if (std::optional<std::string> text = inlineOf(node); text && !text->empty())
          add(*text, &node == focus_);
        return;
    }
  }

 private:
  void add(const std::string& line, bool focused = false) {
    if (focused && focusLine < 0)
      focusLine = static_cast<int>(lines.size());
    for (std::string& part : wrap(line, columns_))
      lines.push_back(std::move(part));
  }

  void children(const ui::Node& node) {
    for (const auto& child : node.children)
      block(*child);
  }

  static std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
      std::size_t end = text.find('\n', at);
      parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos)
        return parts;
      at = end + 1;
    }
  }

  static bool contains(const ui::Node& node, const ui::Node* wanted) {
    if (&node == wanted)
      return true;
    for (const auto& child : node.children)
      if (contains(*child, wanted))
        return true;
    return false;
  }

  // A control as the focus and its state show it.
  std::string styled(const ui::Node& node, const std::string& text) const {
    if (&node == focus_)
      return reversed(text);
    if (!ui::usable(node))
      return dim(text);
    return text;
  }

  static std::string disclosureText(const ui::Node& node) {
    std::string text = (node.disclosure().expanded ? "▾ " : "▸ ") + node.text;
    if (!node.disclosure().detail.empty())
      text += " " + node.disclosure().detail;
    return text;
  }

  static std::string tabsText(const ui::Node& node) {
    std::string text;
    for (std::size_t index = 0; index < node.children.size(); ++index) {
      const std::string& name = node.children[index]->text;
      text += (text.empty() ? "" : " ") +
              (static_cast<int>(index) == node.tabs().selected ? "[" + name + "]" : " " + name + " ");
    }
    return text;
  }

  // A node on one line; none for what needs lines of its own.
  std::optional<std::string> inlineOf(const ui::Node& node) const {
    if (node.hidden || node.kind == Kind::popover)
      return std::string();
    const std::string prefix = node.text.empty() ? "" : node.text + ": ";
    switch (node.kind) {
      case Kind::label:
        if (node.text.find('\n') != std::string::npos)
          return std::nullopt;
        return node.colour == ui::Colour::secondary ? dim(node.text) : node.text;
      case Kind::button:
        return styled(node, "[" + nameOf(node) + "]");
      case Kind::checkBox:
        return styled(node, (node.check().on ? "[✓] " : "[ ] ") + nameOf(node));
      case Kind::popUp: {
        const ui::Choice& choice = node.choice();
        std::string item = choice.selected >= 0 && choice.selected < static_cast<int>(choice.items.size())
                               ? choice.items[static_cast<std::size_t>(choice.selected)].title
                               : "";
        std::string name = node.text.empty() && !node.label.empty() ? node.label + ": " : prefix;
        return styled(node, name + "‹" + item + "›");
      }
      case Kind::segmented:
      case Kind::radioGroup: {
        std::string items;
        const ui::Choice& choice = node.choice();
        for (std::size_t index = 0; index < choice.items.size(); ++index)
          items += (index == 0 ? "" : " / ") + (static_cast<int>(index) == choice.selected
                                                    ? "[" + choice.items[index].title + "]"
                                                    : choice.items[index].title);
        return styled(node, prefix + items);
      }
      case Kind::textField:
      case Kind::searchField:
      case Kind::secureField: {
        std::string value = node.kind == Kind::secureField ? ui::bullets(node.text) : node.text;
        std::string name = node.label.empty() ? "" : node.label + ": ";
        std::string shown = value.empty() ? dim(node.field().placeholder) : value;
        if (&node == focus_)
          return name + reversed("〔") + shown + reversed("〕");
        return styled(node, name + "〔") + shown + styled(node, "〕");
      }
      case Kind::disclosure:
        return styled(node, disclosureText(node));
      case Kind::stack: {
        if (node.stack().axis != ui::Axis::horizontal)
          return std::nullopt;
        std::string row;
        for (const auto& child : node.children) {
          if (child->kind == Kind::spacer || child->kind == Kind::image || child->kind == Kind::progress)
            continue;
          std::optional<std::string> part = inlineOf(*child);
          if (!part)
            return std::nullopt;
          if (!part->empty())
            row += (row.empty() ? "" : "  ") + *part;
        }
        return row;
      }
      case Kind::spacer:
      case Kind::image:
      case Kind::progress:
      case Kind::separator:
        return std::string();
      default:
        return std::nullopt;
    }
  }

  void textView(const ui::Node& node) {
    std::string name = nameOf(node);
    add(styled(node, name + (node.field().editable ? " (고칠 수 있음)" : "") + ":"), &node == focus_);
    if (node.text.empty()) {
      add("  " + dim(node.field().placeholder));
      return;
    }
    for (const std::string& line : split(node.text))
      add("  │ " + line);
  }

  void table(const ui::Node& node) {
    const int count = ui::rowCount(node);
    const int selected = ui::selectedRow(node);
    add(styled(node, nameOf(node) + " (" + std::to_string(count) + "줄)"), &node == focus_);
    int first = std::clamp(selected - kTableRows / 2, 0, std::max(0, count - kTableRows));
    for (int row = first; row < std::min(count, first + kTableRows); ++row) {
      std::string cells;
      for (const ui::Column& column : node.table().columns)
        if (std::optional<ui::Cell> cell = ui::cellAt(node, row, column.identifier);
            cell && !cell->text.empty())
          cells += (cells.empty() ? "" : " · ") + cell->text;
      add((row == selected ? "  ▸ " : "    ") + cells);
    }
  }

  const int columns_;
  const ui::Node* focus_;
};

// The first alert or file panel shown on the window or for the whole application.
ui::Node* sheetOf(ui::Node& window) {
  if (ui::Node* shown = ui::sheet(&window))
    return shown;
  return ui::sheet(nullptr);
}

// A file panel takes the path typed into it (kept as the panel's text): Return answers with it once
// the panel could choose it, or cancels when nothing is typed; Esc cancels.
void answerPanel(ui::Node& panel, const platform::TerminalInput& input) {
  std::string& typed = panel.text;
  if (input.kind == platform::TerminalInput::Kind::text) {
    typed += platform::toUTF8(input.text);
    return;
  }
  if (input.keyCode == key::escape ||
      ((input.keyCode == key::return_ || input.keyCode == key::keypadEnter) && typed.empty())) {
    ui::answer(panel, std::nullopt);
  } else if (input.keyCode == key::return_ || input.keyCode == key::keypadEnter) {
    if (!ui::refusal(panel.filePanel(), panel.kind == Kind::savePanel, typed))
      ui::answer(panel, std::vector<std::string>{typed});
  } else if (input.keyCode == key::delete_) {
    typed = platform::toUTF8(platform::characters::dropLastCharacters(platform::toUTF16(typed), 1));
  } else if (!(input.flags & (modifier::control | modifier::command | modifier::option))) {
    std::optional<std::u16string> character = platform::KeyboardLayout::usANSI().translate(
        input.keyCode, (input.flags & modifier::shift) != 0, false);
    if (character && !character->empty() && (*character)[0] >= 0x20 && (*character)[0] != 0x7F)
      typed += platform::toUTF8(*character);
  }
}

}  // namespace

TerminalWindow::TerminalWindow(std::function<ui::Node*()> window, std::function<bool()> busy)
    : window_(std::move(window)), busy_(std::move(busy)) {}

ui::Node* TerminalWindow::live() {
  ui::Node* window = window_ ? window_() : nullptr;
  return window != nullptr && window->window().shown ? window : nullptr;
}

bool TerminalWindow::isOpen() {
  return live() != nullptr;
}

void TerminalWindow::remember(ui::Node* node) {
  ui::Node* window = live();
  if (node == nullptr || window == nullptr) {
    focus_.reset();
    return;
  }
  Focus focus{node->kind, node->identifier, identityText(*node), 0};
  for (ui::Node* each : controls(*window)) {
    if (each == node)
      break;
    if (each->kind == focus.kind && each->identifier == focus.identifier && identityText(*each) == focus.text)
      ++focus.ordinal;
  }
  focus_ = focus;
}

ui::Node* TerminalWindow::focused() {
  ui::Node* window = live();
  if (window == nullptr)
    return nullptr;
  std::vector<ui::Node*> all = controls(*window);
  if (focus_) {
    int ordinal = 0;
    for (ui::Node* each : all)
      if (each->kind == focus_->kind && each->identifier == focus_->identifier &&
          identityText(*each) == focus_->text && ordinal++ == focus_->ordinal)
        return each;
  }
  // Nothing focused yet, or it went away: the default button, else the first control.
  ui::Node* chosen = ui::defaultButton(*window);
  if (chosen == nullptr || std::find(all.begin(), all.end(), chosen) == all.end())
    chosen = all.empty() ? nullptr : all.front();
  remember(chosen);
  return chosen;
}

std::string TerminalWindow::screen(int columns, int rows) {
  ui::Node* window = live();
  if (window == nullptr)
    return {};
  const int width = std::max(columns - 1, 10);
  std::vector<std::string> head = {"── " + window->text + " ──"};
  std::vector<std::string> body;
  int focusLine = -1;
  if (ui::Node* sheet = sheetOf(*window)) {
    Painter painter(width, nullptr);
    const bool alert = sheet->kind == Kind::alert;
    painter.lines.push_back(alert ? sheet->alert().message : sheet->filePanel().message);
    if (alert) {
      if (!sheet->alert().informativeText.empty())
        painter.lines.push_back(sheet->alert().informativeText);
      for (std::size_t index = 0; index < sheet->alert().buttons.size(); ++index)
        painter.lines.push_back("  " + std::to_string(index + 1) + " " + sheet->alert().buttons[index]);
    } else {
      const ui::FilePanel& panel = sheet->filePanel();
      painter.lines.push_back((panel.prompt.empty() ? "경로" : panel.prompt) + ": " + sheet->text);
      if (!sheet->text.empty())
        if (std::optional<std::string> why = ui::refusal(panel, sheet->kind == Kind::savePanel, sheet->text))
          painter.lines.push_back(dim(*why));
    }
    body = std::move(painter.lines);
  } else {
    ui::Node* focus = focused();
    Painter painter(width, focus);
    for (const auto& child : window->children)
      painter.block(*child);
    body = std::move(painter.lines);
    focusLine = painter.focusLine;
  }
  // The lines around the focused one when they do not all fit.
  const int room = std::max(rows - 2, 1);
  const int count = static_cast<int>(body.size());
  if (focusLine >= 0) {
    if (focusLine < first_)
      first_ = focusLine;
    else if (focusLine >= first_ + room)
      first_ = focusLine - room + 1;
  }
  first_ = std::clamp(first_, 0, std::max(0, count - room));
  std::string out = head.front() + "\n";
  for (int line = first_; line < std::min(count, first_ + room); ++line)
    out += body[static_cast<std::size_t>(line)] + "\n";
  return out + dim(std::string(keys));
}

bool TerminalWindow::holds(const platform::TerminalInput& input) {
  if (!busy_ || !busy_() || input.kind != platform::TerminalInput::Kind::key)
    return false;
  return input.keyCode == key::return_ || input.keyCode == key::keypadEnter || input.keyCode == key::space;
}

void TerminalWindow::move(int by) {
  ui::Node* window = live();
  if (window == nullptr)
    return;
  std::vector<ui::Node*> all = controls(*window);
  if (all.empty())
    return;
  auto at = std::find(all.begin(), all.end(), focused());
  auto index = at == all.end() ? 0 : static_cast<int>(at - all.begin());
  const auto count = static_cast<int>(all.size());
  remember(all[static_cast<std::size_t>(((index + by) % count + count) % count)]);
}

void TerminalWindow::chooseNext(ui::Node& node, int by) {
  if (node.kind == Kind::tabView) {
    int next = node.tabs().selected + by;
    if (next >= 0 && next < static_cast<int>(node.children.size())) {
      node.tabs().selected = next;
      if (node.action)
        node.action();
    }
    return;
  }
  if (node.kind == Kind::disclosure) {
    if (node.disclosure().expanded != (by > 0))
      ui::click(node);
    return;
  }
  if (!isChoice(node.kind))
    return;
  const auto& items = node.choice().items;
  for (int index = node.choice().selected + by; index >= 0 && index < static_cast<int>(items.size());
       index += by)
    if (items[static_cast<std::size_t>(index)].enabled) {
      ui::select(node, index);
      return;
    }
}

void TerminalWindow::press(ui::Node& node, bool returnKey) {
  ui::Node* window = live();
  if (window == nullptr)
    return;
  if (isField(node.kind)) {
    if (returnKey)
      ui::pressKey(node, ui::Key::return_);
    else
      typeText(node, " ");
    return;
  }
  switch (node.kind) {
    case Kind::button:
    case Kind::checkBox:
    case Kind::disclosure:
      if (returnKey && node.kind != Kind::button)
        break;
      ui::click(node);
      return;
    case Kind::table:
      if (returnKey && ui::selectedRow(node) >= 0) {
        ui::doubleClick(node, ui::selectedRow(node));
        return;
      }
      break;
    default:
      break;
  }
  if (returnKey)
    ui::pressKey(*window, ui::Key::return_);
}

void TerminalWindow::typeText(ui::Node& field, const std::string& text) {
  if (isField(field.kind))
    ui::type(field, text);
}

void TerminalWindow::erase(ui::Node& field) {
  if (!isField(field.kind) || field.text.empty())
    return;
  ui::replaceText(
      field, platform::toUTF8(platform::characters::dropLastCharacters(platform::toUTF16(field.text), 1)));
}

void TerminalWindow::answerAlert(ui::Node& sheet, const platform::TerminalInput& input) {
  if (sheet.kind != Kind::alert) {
    answerPanel(sheet, input);
    return;
  }
  const auto count = static_cast<int>(sheet.alert().buttons.size());
  if (input.keyCode == key::return_ || input.keyCode == key::keypadEnter) {
    ui::answer(sheet, 0);
    return;
  }
  if (input.keyCode == key::escape) {
    ui::answer(sheet, count - 1);
    return;
  }
  std::optional<std::u16string> typed =
      platform::KeyboardLayout::usANSI().translate(input.keyCode, false, false);
  if (typed && typed->size() == 1 && (*typed)[0] >= u'1' && (*typed)[0] < u'1' + count)
    ui::answer(sheet, (*typed)[0] - u'1');
}

void TerminalWindow::take(const platform::TerminalInput& input) {
  ui::Node* window = live();
  if (window == nullptr)
    return;
  using InputKind = platform::TerminalInput::Kind;
  if (ui::Node* sheet = sheetOf(*window)) {
    if (input.kind == InputKind::key || (input.kind == InputKind::text && sheet->kind != Kind::alert))
      answerAlert(*sheet, input);
    return;
  }
  ui::Node* focus = focused();
  if (input.kind == InputKind::text) {
    if (focus != nullptr)
      typeText(*focus, platform::toUTF8(input.text));
    return;
  }
  if (input.kind != InputKind::key)
    return;
  const bool shift = (input.flags & modifier::shift) != 0;
  const bool table = focus != nullptr && focus->kind == Kind::table;
  switch (input.keyCode) {
    case key::tab:
      return move(shift ? -1 : 1);
    case key::upArrow:
    case key::downArrow: {
      const int by = input.keyCode == key::upArrow ? -1 : 1;
      if (table) {
        const int row = std::clamp(ui::selectedRow(*focus) + by, 0, std::max(0, ui::rowCount(*focus) - 1));
        ui::selectRows(*focus, {row});
        return;
      }
      return move(by);
    }
    case key::leftArrow:
    case key::rightArrow:
      if (focus != nullptr)
        chooseNext(*focus, input.keyCode == key::leftArrow ? -1 : 1);
      return;
    case key::space:
      if (focus != nullptr)
        press(*focus, false);
      return;
    case key::return_:
    case key::keypadEnter:
      if (focus != nullptr)
        press(*focus, true);
      else
        ui::pressKey(*window, ui::Key::return_);
      return;
    case key::escape:
      // The callback may release the window: nothing is touched after it.
      if (!ui::pressKey(*window, ui::Key::escape))
        ui::close(*window);
      return;
    case key::delete_:
      if (focus != nullptr)
        erase(*focus);
      return;
    default:
      break;
  }
  if (focus == nullptr || !isField(focus->kind) ||
      (input.flags & (modifier::control | modifier::command | modifier::option)))
    return;
  std::optional<std::u16string> typed =
      platform::KeyboardLayout::usANSI().translate(input.keyCode, shift, false);
  if (typed && !typed->empty() && (*typed)[0] >= 0x20 && (*typed)[0] != 0x7F)
    typeText(*focus, platform::toUTF8(*typed));
}

void TerminalLoop::run(int input, int output, const std::function<void()>& opened) {
  platform::TerminalScreen screen(
      {.input = input, .output = output},
      [this](std::vector<platform::TerminalInput> inputs) {
        keys_.insert(keys_.end(), inputs.begin(), inputs.end());
        feed();
      },
      [this] {
        ended_ = true;
        endedAt_ = platform::uptime();
      });
  screen_ = &screen;
  opened();
  platform::WorkItem timer = platform::mainQueue().every(redrawInterval, [this] {
    feed();
    if (window_.tick)
      window_.tick();
  });
  draw();
  platform::mainQueue().run();
  timer.cancel();
  screen_ = nullptr;
}

void TerminalLoop::stop() {
  stopped_ = true;
  platform::mainQueue().stop();
}

void TerminalLoop::feed() {
  while (!keys_.empty() && !stopped_ && !(window_.waits && window_.waits(keys_.front()))) {
    platform::TerminalInput next = keys_.front();
    keys_.pop_front();
    lastKey_ = platform::uptime();
    window_.take(next);
  }
  draw();
}

void TerminalLoop::draw() {
  if (screen_ == nullptr)
    return;
  std::optional<std::string> text = window_.text();
  if (!text || *text == shown_)
    return;
  shown_ = std::move(*text);
  screen_->draw(shown_);
}

}  // namespace gareum::app
