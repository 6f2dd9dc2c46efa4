// A window of the view tree on the terminal: its tree drawn as lines, the focus kept by what the
// focused control is (the tree may be built anew under it), and the keys.
#include "framework/terminal_window.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/characters.h"
#include "platform/key_codes.h"
#include "platform/keyboard_layout.h"
#include "platform/main_queue.h"
#include "platform/terminal_page.h"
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

// A control the focus can stand on while it is shown, enabled or not.
bool control(const ui::Node& node) {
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
  return ui::reachable(node);
}

// The controls on show now, disabled ones included, in the order they are drawn.
void collect(ui::Node& node, std::vector<ui::Node*>& found) {
  if (node.hidden || node.kind == Kind::popover)
    return;
  if (control(node))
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

// A text of the tree as the terminal may show it.
std::string safe(std::string_view text) {
  return platform::terminalSafe(text);
}

// A control's name: its title (a text view's text is its value), else its accessibility label, else
// the label that stands before it in its row, else its identifier.
std::string nameOf(const ui::Node& node) {
  if (!node.text.empty() && node.kind != Kind::textView)
    return safe(node.text);
  if (!node.label.empty())
    return safe(node.label);
  if (const ui::Node* row = node.parent;
      row != nullptr && row->kind == Kind::stack && row->stack().axis == ui::Axis::horizontal)
    for (const auto& sibling : row->children) {
      if (sibling.get() == &node)
        break;
      if (const ui::Node* found = firstLabel(*sibling))
        return safe(found->text);
    }
  return safe(node.identifier);
}

// Whether `node` is drawn as a part of `within`: it lies under it with nothing hidden in between.
bool drawnWithin(const ui::Node* node, const ui::Node& within) {
  for (; node != nullptr; node = node->parent) {
    if (node == &within)
      return true;
    if (node->hidden || node->kind == Kind::popover)
      return false;
  }
  return false;
}

class Painter {
 public:
  Painter(int columns, const ui::Node* focus, const ui::Node* notice)
      : columns_(std::max(columns, 10)), focus_(focus), notice_(notice) {}

  std::vector<std::string> lines;
  std::optional<platform::PageLines> noticeLines;  // where `notice` was drawn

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
            if (!row->empty()) {
              if (drawnWithin(notice_, node))
                noticeLines = platform::PageLines{count(), count() + 1};
              add(*row);
            }
            return;
          }
        children(node);
        return;
      case Kind::section:
        if (!node.text.empty())
          add("■ " + safe(node.text));
        children(node);
        return;
      case Kind::disclosure:
        add(styled(node, disclosureText(node)));
        if (node.disclosure().expanded)
          children(node);
        return;
      case Kind::tabView: {
        add(styled(node, tabsText(node)));
        int selected = node.tabs().selected;
        if (selected >= 0 && selected < static_cast<int>(node.children.size()))
          block(*node.children[static_cast<std::size_t>(selected)]);
        return;
      }
      case Kind::label: {
        const int from = count();
        for (const std::string& line : split(safe(node.text)))
          add(node.colour == ui::Colour::secondary ? dim(line) : line);
        if (&node == notice_)
          noticeLines = platform::PageLines{from, count()};
        return;
      }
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
          add(*text);
        return;
    }
  }

 private:
  // One line of the page; the screen cuts it to the terminal's width.
  void add(std::string line) { lines.push_back(std::move(line)); }
  int count() const { return static_cast<int>(lines.size()); }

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

  // A control as the focus and its state show it; the focus stays on a control that a request in
  // flight disabled, drawn dim.
  std::string styled(const ui::Node& node, const std::string& text) const {
    if (&node == focus_)
      return ui::usable(node) ? reversed(text) : reversed(dim(text));
    if (!ui::usable(node))
      return dim(text);
    return text;
  }

  static std::string disclosureText(const ui::Node& node) {
    std::string text = (node.disclosure().expanded ? "▾ " : "▸ ") + safe(node.text);
    if (!node.disclosure().detail.empty())
      text += " " + safe(node.disclosure().detail);
    return text;
  }

  static std::string tabsText(const ui::Node& node) {
    std::string text;
    for (std::size_t index = 0; index < node.children.size(); ++index) {
      const std::string name = safe(node.children[index]->text);
      text += (text.empty() ? "" : " ") +
              (static_cast<int>(index) == node.tabs().selected ? "[" + name + "]" : " " + name + " ");
    }
    return text;
  }

  // A node on one line; none for what needs lines of its own.
  std::optional<std::string> inlineOf(const ui::Node& node) const {
    if (node.hidden || node.kind == Kind::popover)
      return std::string();
    const std::string prefix = node.text.empty() ? "" : safe(node.text) + ": ";
    switch (node.kind) {
      case Kind::label:
        if (node.text.find('\n') != std::string::npos)
          return std::nullopt;
        return node.colour == ui::Colour::secondary ? dim(safe(node.text)) : safe(node.text);
      case Kind::button:
        return styled(node, "[" + nameOf(node) + "]");
      case Kind::checkBox:
        return styled(node, (node.check().on ? "[✓] " : "[ ] ") + nameOf(node));
      case Kind::popUp: {
        const ui::Choice& choice = node.choice();
        std::string item = choice.selected >= 0 && choice.selected < static_cast<int>(choice.items.size())
                               ? safe(choice.items[static_cast<std::size_t>(choice.selected)].title)
                               : "";
        std::string name = node.text.empty() && !node.label.empty() ? safe(node.label) + ": " : prefix;
        return styled(node, name + "‹" + item + "›");
      }
      case Kind::segmented:
      case Kind::radioGroup: {
        std::string items;
        const ui::Choice& choice = node.choice();
        for (std::size_t index = 0; index < choice.items.size(); ++index)
          items += (index == 0 ? "" : " / ") + (static_cast<int>(index) == choice.selected
                                                    ? "[" + safe(choice.items[index].title) + "]"
                                                    : safe(choice.items[index].title));
        return styled(node, prefix + items);
      }
      case Kind::textField:
      case Kind::searchField:
      case Kind::secureField: {
        std::string value = node.kind == Kind::secureField ? ui::bullets(node.text) : safe(node.text);
        std::string name = node.label.empty() ? "" : safe(node.label) + ": ";
        std::string shown = value.empty() ? dim(safe(node.field().placeholder)) : value;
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
    add(styled(node, name + (node.field().editable ? " (고칠 수 있음)" : "") + ":"));
    if (node.text.empty()) {
      add("  " + dim(safe(node.field().placeholder)));
      return;
    }
    for (const std::string& line : split(safe(node.text)))
      add("  │ " + line);
  }

  void table(const ui::Node& node) {
    const int count = ui::rowCount(node);
    const int selected = ui::selectedRow(node);
    add(styled(node, nameOf(node) + " (" + std::to_string(count) + "줄)"));
    int first = std::clamp(selected - kTableRows / 2, 0, std::max(0, count - kTableRows));
    for (int row = first; row < std::min(count, first + kTableRows); ++row) {
      std::string cells;
      for (const ui::Column& column : node.table().columns)
        if (std::optional<ui::Cell> cell = ui::cellAt(node, row, column.identifier);
            cell && !cell->text.empty())
          cells += (cells.empty() ? "" : " · ") + safe(cell->text);
      add((row == selected ? "  ▸ " : "    ") + cells);
    }
  }

  const int columns_;
  const ui::Node* focus_;
  const ui::Node* notice_;
};

// The button Return presses: the default button, else one with Return as its key that is disabled now.
ui::Node* returnButton(ui::Node& window) {
  if (ui::Node* button = ui::defaultButton(window))
    return button;
  for (ui::Node* each : controls(window))
    if (each->kind == Kind::button && each->button().keyEquivalent == ui::Key::return_)
      return each;
  return nullptr;
}

bool isReturn(const platform::TerminalInput& input) {
  return input.keyCode == key::return_ || input.keyCode == key::keypadEnter;
}

// The keys that press what has the focus.
bool isPress(const platform::TerminalInput& input) {
  return input.kind == platform::TerminalInput::Kind::key && (isReturn(input) || input.keyCode == key::space);
}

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

bool TerminalWindow::Focus::matches(const ui::Node& node) const {
  return node.kind == kind && node.identifier == identifier && identityText(node) == text;
}

ui::Node* TerminalWindow::live() {
  ui::Node* window = window_ ? window_() : nullptr;
  return window != nullptr && window->window().shown ? window : nullptr;
}

bool TerminalWindow::isOpen() {
  return live() != nullptr;
}

bool TerminalWindow::busy() const {
  return busy_ && busy_();
}

std::optional<TerminalWindow::Focus> TerminalWindow::identify(const ui::Node* node) {
  ui::Node* window = live();
  if (node == nullptr || window == nullptr)
    return std::nullopt;
  Focus focus{node->kind, node->identifier, identityText(*node), 0};
  for (ui::Node* each : controls(*window)) {
    if (each == node)
      break;
    if (focus.matches(*each))
      ++focus.ordinal;
  }
  return focus;
}

ui::Node* TerminalWindow::find(const std::optional<Focus>& focus) {
  ui::Node* window = live();
  if (!focus || window == nullptr)
    return nullptr;
  int ordinal = 0;
  for (ui::Node* each : controls(*window))
    if (focus->matches(*each) && ordinal++ == focus->ordinal)
      return each;
  return nullptr;
}

void TerminalWindow::remember(ui::Node* node) {
  focus_ = identify(node);
}

const ui::Node* TerminalWindow::changedNotice(ui::Node& window) {
  std::vector<std::pair<Notice, std::string>> now;
  std::vector<const ui::Node*> nodes;
  ui::forEach(window, [&](ui::Node& node) {
    if (node.kind != Kind::label || !node.labelStyle().live)
      return;
    Notice notice{node.identifier, 0};
    for (const auto& each : now)
      if (each.first.identifier == notice.identifier)
        ++notice.ordinal;
    // A notice seen for the first time is as it was; one emptied has nothing to show.
    auto before = std::find_if(notices_.begin(), notices_.end(),
                               [&](const auto& each) { return each.first == notice; });
    if (before != notices_.end() && before->second != node.text && !node.text.empty())
      revealed_ = notice;
    now.emplace_back(std::move(notice), node.text);
    nodes.push_back(&node);
  });
  notices_ = std::move(now);
  for (std::size_t index = 0; index < nodes.size(); ++index)
    if (revealed_ && notices_[index].first == *revealed_)
      return nodes[index];
  return nullptr;
}

ui::Node* TerminalWindow::focused() {
  ui::Node* window = live();
  if (window == nullptr)
    return nullptr;
  // Where the focus stood on the default button, it follows the default to another button (a
  // question shown with its own answer for Return).
  std::optional<Focus> now = identify(returnButton(*window));
  if (now != default_) {
    if (now && (!focus_ || focus_ == default_))
      focus_ = now;
    default_ = now;
  }
  // While a request is in flight the focus stays on a control it disabled, so that a press meant
  // for that control lands nowhere else.
  const bool waiting = busy();
  if (ui::Node* found = find(focus_); found != nullptr && (waiting || ui::usable(*found)))
    return found;
  // Nothing focused yet, or it went away: the default button, else the first control in use.
  ui::Node* chosen = returnButton(*window);
  if (chosen != nullptr && !waiting && !ui::usable(*chosen))
    chosen = nullptr;
  if (chosen == nullptr)
    for (ui::Node* each : controls(*window))
      if (ui::usable(*each)) {
        chosen = each;
        break;
      }
  remember(chosen);
  return chosen;
}

std::string TerminalWindow::screen(int columns, int rows) {
  ui::Node* window = live();
  if (window == nullptr)
    return {};
  const int width = std::max(columns - 1, 10);
  std::vector<std::string> body;
  std::optional<platform::PageLines> shown;
  if (ui::Node* sheet = sheetOf(*window)) {
    const bool alert = sheet->kind == Kind::alert;
    body.push_back(safe(alert ? sheet->alert().message : sheet->filePanel().message));
    if (alert) {
      if (!sheet->alert().informativeText.empty())
        body.push_back(safe(sheet->alert().informativeText));
      for (std::size_t index = 0; index < sheet->alert().buttons.size(); ++index)
        body.push_back("  " + std::to_string(index + 1) + " " + safe(sheet->alert().buttons[index]));
    } else {
      const ui::FilePanel& panel = sheet->filePanel();
      // A save panel's suggested name goes with its prompt.
      const std::string name = panel.name.empty() ? "" : " (" + panel.name + ")";
      body.push_back(safe((panel.prompt.empty() ? "경로" : panel.prompt) + name + ": " + sheet->text));
      if (!sheet->text.empty())
        if (std::optional<std::string> why = ui::refusal(panel, sheet->kind == Kind::savePanel, sheet->text))
          body.push_back(dim(safe(*why)));
    }
  } else {
    Painter painter(width, focused(), changedNotice(*window));
    for (const auto& child : window->children)
      painter.block(*child);
    body = std::move(painter.lines);
    shown = painter.noticeLines;
  }
  return platform::pageScreen("── " + safe(window->text) + " ──", body, dim(std::string(keys)), columns, rows,
                              first_, 0, shown);
}

ui::Node* TerminalWindow::aim(ui::Node* focus, bool returnKey, bool& waits) {
  waits = false;
  ui::Node* window = live();
  if (window == nullptr)
    return nullptr;
  if (focus != nullptr) {
    if (focus->kind == Kind::button ||
        (!returnKey && (focus->kind == Kind::checkBox || focus->kind == Kind::disclosure)))
      return focus;
    if (isField(focus->kind)) {
      if (!returnKey)
        return nullptr;  // a space typed
      if (focus->field().command || focus->action) {
        waits = true;
        return focus;
      }
      if (focus->kind == Kind::textView)
        return nullptr;  // a new line typed
    } else if (focus->kind == Kind::table && returnKey && ui::selectedRow(*focus) >= 0) {
      waits = true;
      return focus;
    }
  }
  return returnKey ? returnButton(*window) : nullptr;
}

bool TerminalWindow::holds(const platform::TerminalInput& input) {
  if (!isPress(input) || !busy())
    return false;
  ui::Node* window = live();
  if (window == nullptr || sheetOf(*window) != nullptr)
    return false;
  // A button is pressed now, or not at all when it is disabled; a field's or a list's own Return
  // waits for what is in flight.
  bool waits = false;
  ui::Node* target = aim(focused(), isReturn(input), waits);
  if (!waits)
    return false;
  held_ = Held{input.keyCode, identify(target)};
  return true;
}

void TerminalWindow::move(int by) {
  ui::Node* window = live();
  if (window == nullptr)
    return;
  ui::Node* current = focused();
  std::vector<ui::Node*> all;
  for (ui::Node* each : controls(*window))
    if (each == current || ui::usable(*each))
      all.push_back(each);
  if (all.empty())
    return;
  auto at = std::find(all.begin(), all.end(), current);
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
  // A key brings the focus back into view.
  revealed_.reset();
  ui::Node* window = live();
  if (window == nullptr)
    return;
  using InputKind = platform::TerminalInput::Kind;
  if (ui::Node* sheet = sheetOf(*window)) {
    if (input.kind == InputKind::key || (input.kind == InputKind::text && sheet->kind != Kind::alert))
      answerAlert(*sheet, input);
    return;
  }
  if (held_ && isPress(input)) {
    // A press that waited goes to what it was aimed at, or nowhere: never to another control.
    Held held = *std::exchange(held_, std::nullopt);
    bool waits = false;
    ui::Node* target = aim(focused(), isReturn(input), waits);
    if (held.keyCode == input.keyCode &&
        (target == nullptr || !ui::usable(*target) || identify(target) != held.aim))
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
