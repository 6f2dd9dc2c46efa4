// Labels and controls: making them, and driving them as a user would.
#include "ui/controls.h"

#include <algorithm>
#include <utility>

#include "ui/node.h"

namespace gareum::ui {

namespace {

bool isWindow(const Node& node) {
  return node.kind == Kind::window || node.kind == Kind::panel;
}

bool isField(const Node& node) {
  return node.kind == Kind::textField || node.kind == Kind::searchField || node.kind == Kind::secureField ||
         node.kind == Kind::textView;
}

bool isChoice(const Node& node) {
  return node.kind == Kind::popUp || node.kind == Kind::segmented || node.kind == Kind::radioGroup;
}

bool isSheetOf(const Node& window, const Node& node) {
  for (const auto& each : window.window().sheets)
    if (each.get() == &node)
      return true;
  return false;
}

bool inside(const Node& node, const Node& ancestor) {
  for (const Node* each = &node; each != nullptr; each = each->parent)
    if (each == &ancestor)
      return true;
  return false;
}

// Runs a copy of the action: the action may take the node out of the tree.
void run(const std::function<void()>& action) {
  if (action) {
    auto copy = action;
    copy();
  }
}

std::size_t utf8Length(unsigned char lead) {
  if (lead < 0x80)
    return 1;
  if ((lead >> 5) == 0x6)
    return 2;
  if ((lead >> 4) == 0xE)
    return 3;
  if ((lead >> 3) == 0x1E)
    return 4;
  return 1;
}

std::unique_ptr<Node> choiceNode(Kind kind,
                                 std::vector<std::string> items,
                                 int selected,
                                 std::function<void()> action) {
  auto node = make(kind);
  for (auto& title : items)
    node->choice().items.push_back({std::move(title), true});
  node->choice().selected = selected;
  node->action = std::move(action);
  return node;
}

std::unique_ptr<Node> fieldNode(Kind kind, std::string text, std::string placeholder) {
  auto node = make(kind);
  node->text = std::move(text);
  node->field().placeholder = std::move(placeholder);
  return node;
}

}  // namespace

std::unique_ptr<Node> label(std::string text, Font font, Colour colour) {
  auto node = make(Kind::label);
  node->text = std::move(text);
  node->font = font;
  node->colour = colour;
  return node;
}

std::unique_ptr<Node> wrappingLabel(std::string text, Font font, Colour colour) {
  auto node = label(std::move(text), font, colour);
  node->labelStyle().wraps = true;
  return node;
}

std::unique_ptr<Node> button(std::string title, std::function<void()> action) {
  auto node = make(Kind::button);
  node->text = std::move(title);
  node->action = std::move(action);
  return node;
}

std::unique_ptr<Node> linkButton(std::string title, std::string url, std::function<void()> action) {
  auto node = button(std::move(title), std::move(action));
  node->button().bezel = Bezel::link;
  node->button().url = std::move(url);
  node->colour = Colour::link;
  return node;
}

std::unique_ptr<Node> checkBox(std::string title, bool on, std::function<void()> action) {
  auto node = make(Kind::checkBox);
  node->text = std::move(title);
  node->check().on = on;
  node->action = std::move(action);
  return node;
}

std::unique_ptr<Node> popUp(std::vector<std::string> items, int selected, std::function<void()> action) {
  return choiceNode(Kind::popUp, std::move(items), selected, std::move(action));
}

std::unique_ptr<Node> segmented(std::string title,
                                std::vector<std::string> items,
                                int selected,
                                std::function<void()> action) {
  auto node = choiceNode(Kind::segmented, std::move(items), selected, std::move(action));
  node->text = std::move(title);
  return node;
}

std::unique_ptr<Node> radioGroup(std::vector<std::string> items, int selected, std::function<void()> action) {
  return choiceNode(Kind::radioGroup, std::move(items), selected, std::move(action));
}

std::unique_ptr<Node> textField(std::string text, std::string placeholder) {
  return fieldNode(Kind::textField, std::move(text), std::move(placeholder));
}

std::unique_ptr<Node> searchField(std::string placeholder) {
  return fieldNode(Kind::searchField, {}, std::move(placeholder));
}

std::unique_ptr<Node> secureField(std::string placeholder) {
  return fieldNode(Kind::secureField, {}, std::move(placeholder));
}

std::unique_ptr<Node> textView(std::string text, bool editable) {
  auto node = fieldNode(Kind::textView, std::move(text), {});
  node->field().editable = editable;
  return node;
}

std::unique_ptr<Node> image(Image image, std::optional<Size> size) {
  auto node = make(Kind::image);
  node->image() = std::move(image);
  if (size) {
    node->width = size->width;
    node->height = size->height;
  }
  return node;
}

std::unique_ptr<Node> symbolImage(std::string name, std::optional<Size> size) {
  Image symbol;
  symbol.symbol = std::move(name);
  return image(std::move(symbol), size);
}

std::unique_ptr<Node> progress(bool spinning) {
  auto node = make(Kind::progress);
  node->progress().spinning = spinning;
  return node;
}

bool reachable(const Node& node) {
  if (const Node* modal = sheet(nullptr); modal != nullptr && !inside(node, *modal))
    return false;
  for (const Node* child = &node; child != nullptr; child = child->parent) {
    if (child->hidden)
      return false;
    const Node* parent = child->parent;
    if (parent == nullptr)
      break;
    if (parent->kind == Kind::tabView) {
      const auto& tabs = parent->children;
      int selected = parent->tabs().selected;
      if (selected < 0 || selected >= static_cast<int>(tabs.size()) || tabs[selected].get() != child)
        return false;
    }
    if (parent->kind == Kind::disclosure && !parent->disclosure().expanded)
      return false;
    if (isWindow(*parent)) {
      const auto& sheets = parent->window().sheets;
      bool isSheet = isSheetOf(*parent, *child);
      if (!sheets.empty() && (!isSheet || sheets.front().get() != child))
        return false;
    }
  }
  return true;
}

bool usable(const Node& node) {
  for (const Node* each = &node; each != nullptr; each = each->parent)
    if (!each->enabled)
      return false;
  return reachable(node);
}

bool click(Node& node) {
  if (!usable(node))
    return false;
  switch (node.kind) {
    case Kind::button:
      break;
    case Kind::checkBox:
      node.check().on = !node.check().on;
      break;
    case Kind::disclosure:
      node.disclosure().expanded = !node.disclosure().expanded;
      break;
    default:
      return false;
  }
  run(node.action);
  return true;
}

bool setChecked(Node& checkBox, bool on) {
  if (checkBox.kind != Kind::checkBox || checkBox.check().on == on)
    return false;
  return click(checkBox);
}

bool select(Node& choice, int index) {
  if (!isChoice(choice) || !usable(choice))
    return false;
  auto& items = choice.choice().items;
  if (index < 0 || index >= static_cast<int>(items.size()) || !items[index].enabled)
    return false;
  choice.choice().selected = index;
  run(choice.action);
  return true;
}

bool selectTitle(Node& choice, std::string_view title) {
  if (!isChoice(choice))
    return false;
  const auto& items = choice.choice().items;
  auto found = std::find_if(items.begin(), items.end(),
                            [title](const ChoiceItem& item) { return item.title == title; });
  return found != items.end() && select(choice, static_cast<int>(found - items.begin()));
}

bool type(Node& field, std::string_view text) {
  if (!isField(field) || !field.field().editable || !usable(field))
    return false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = std::min(utf8Length(static_cast<unsigned char>(text[at])), text.size() - at);
    field.text.append(text.substr(at, length));
    at += length;
    run(field.field().changed);
  }
  return true;
}

bool replaceText(Node& field, std::string text) {
  if (!isField(field) || !field.field().editable || !usable(field))
    return false;
  field.text = std::move(text);
  run(field.field().changed);
  return true;
}

bool pressKey(Node& node, Key key) {
  if (isField(node)) {
    if (!usable(node))
      return false;
    if (auto command = node.field().command; command && command(key))
      return true;
    if (key == Key::return_ && node.kind == Kind::textView && node.field().editable) {
      node.text += '\n';
      run(node.field().changed);
      return true;
    }
    if (key == Key::return_ && node.action) {
      run(node.action);
      return true;
    }
  } else if (!isWindow(node)) {
    return false;
  }
  Node* window = node.owningWindow();
  if (window == nullptr || (key != Key::return_ && key != Key::escape))
    return false;
  if (Node* button = defaultButton(*window, key))
    return click(*button);
  if (key == Key::escape && window->window().cancel && sheet(window) == nullptr &&
      sheet(nullptr) == nullptr) {
    run(window->window().cancel);
    return true;
  }
  return false;
}

std::string_view pullDownTitle(const Node& menu) {
  return menu.text.empty() ? std::string_view("…") : std::string_view(menu.text);
}

std::string bullets(std::string_view value) {
  std::string shown;
  for (std::size_t at = 0; at < value.size(); at += utf8Length(static_cast<unsigned char>(value[at])))
    shown += "\u2022";
  return shown;
}

}  // namespace gareum::ui
