// The view tree's nodes, their containers and the searches over a tree.
#include "ui/node.h"

#include <algorithm>
#include <array>
#include <utility>

namespace gareum::ui {

namespace detail {
// The live windows, kept by window.cpp.
void registerWindow(Node* window);
// ~Node calls this from its body, so the window's state and children are still intact during the
// call.
void forgetWindow(Node* window);
}  // namespace detail

namespace {

// One row of the table that kindName searches and allKinds copies.
struct KindInfo {
  Kind kind;
  std::string_view name;
};

// The order here is the order allKinds returns, so keep it the same as the enum's. A new kind
// needs both a row and a larger count: a count larger than the rows leaves zeroed entries, which
// read as Kind::window with an empty name.
constexpr std::array<KindInfo, 28> kKinds{{
    {Kind::window, "window"},
    {Kind::panel, "panel"},
    {Kind::tabView, "tabView"},
    {Kind::tab, "tab"},
    {Kind::stack, "stack"},
    {Kind::form, "form"},
    {Kind::section, "section"},
    {Kind::disclosure, "disclosure"},
    {Kind::label, "label"},
    {Kind::button, "button"},
    {Kind::checkBox, "checkBox"},
    {Kind::radioGroup, "radioGroup"},
    {Kind::popUp, "popUp"},
    {Kind::segmented, "segmented"},
    {Kind::textField, "textField"},
    {Kind::searchField, "searchField"},
    {Kind::secureField, "secureField"},
    {Kind::textView, "textView"},
    {Kind::table, "table"},
    {Kind::scrollView, "scrollView"},
    {Kind::separator, "separator"},
    {Kind::image, "image"},
    {Kind::progress, "progress"},
    {Kind::spacer, "spacer"},
    {Kind::popover, "popover"},
    {Kind::alert, "alert"},
    {Kind::openPanel, "openPanel"},
    {Kind::savePanel, "savePanel"},
}};

// True for exactly the kinds whose state is a Window, so it must hold before window() is called on
// a node of unknown kind.
bool isWindow(Kind kind) {
  return kind == Kind::window || kind == Kind::panel;
}

// The state a node of the kind starts with.
decltype(Node::state) initialState(Kind kind) {
  // Each case must return the struct that the kind's accessor asks for, since std::get throws on a
  // mismatch. Kinds without state, such as tab or separator, fall to the default and hold
  // monostate; a new kind with state needs its own case, or its accessor throws.
  switch (kind) {
    case Kind::window:
    case Kind::panel:
      return Window{};
    case Kind::stack:
      return Stack{};
    case Kind::label:
      return LabelStyle{};
    case Kind::button:
      return Button{};
    case Kind::checkBox:
      return Check{};
    case Kind::radioGroup:
    case Kind::popUp:
    case Kind::segmented:
      return Choice{};
    case Kind::textField:
    case Kind::searchField:
    case Kind::secureField:
    case Kind::textView:
      return Field{};
    case Kind::image:
      return Image{};
    case Kind::progress:
      return Progress{};
    case Kind::table:
      return Table{};
    case Kind::scrollView:
      return Scroll{};
    case Kind::tabView:
      return Tabs{};
    case Kind::disclosure:
      return Disclosure{};
    case Kind::alert:
      return Alert{};
    case Kind::openPanel:
    case Kind::savePanel:
      return FilePanel{};
    default:
      return std::monostate{};
  }
}

// N is Node or const Node, so one body serves both forEach overloads.
template <class N, class F>
void walk(N& node, const F& visit) {
  // The node is visited before its children are read, so a visitor may change the children of the
  // node it is given. It must not add to or remove from the list that holds that node, because the
  // caller's loop is still iterating over it.
  visit(node);
  for (auto& child : node.children)
    walk(*child, visit);
  // Sheets live in the Window state, not in children, and need their own loop.
  if (isWindow(node.kind))
    for (auto& sheet : node.window().sheets)
      walk(*sheet, visit);
}

// Stops at the first match in pre-order: a node wins over its descendants, and a window's children
// win over its sheets. N is named in the recursive calls because *child is a plain Node& even
// under a const root.
template <class N>
N* findFirst(N& root, const std::function<bool(const Node&)>& matches) {
  if (matches(root))
    return &root;
  for (auto& child : root.children)
    if (N* found = findFirst<N>(*child, matches))
      return found;
  if (isWindow(root.kind))
    for (auto& sheet : root.window().sheets)
      if (N* found = findFirst<N>(*sheet, matches))
        return found;
  return nullptr;
}

}  // namespace

std::string_view kindName(Kind kind) {
  for (const auto& info : kKinds)
    if (info.kind == kind)
      return info.name;
  // Reached only for a kind that has no row in the table.
  return "node";
}

const std::vector<Kind>& allKinds() {
  // Built once, on the first call, so the returned reference stays valid for later callers.
  static const std::vector<Kind> kinds = [] {
    std::vector<Kind> all;
    for (const auto& info : kKinds)
      all.push_back(info.kind);
    return all;
  }();
  return kinds;
}

// Only the headline sets a weight; the other styles give just the size and keep Font's defaults
// for the rest.
Font styleFont(TextStyle style) {
  switch (style) {
    case TextStyle::largeTitle:
      return {26};
    case TextStyle::title1:
      return {22};
    case TextStyle::title2:
      return {17};
    case TextStyle::title3:
      return {15};
    case TextStyle::headline:
      return {13, Weight::bold};
    case TextStyle::body:
      return {13};
    case TextStyle::callout:
      return {12};
    case TextStyle::subheadline:
      return {11};
    case TextStyle::footnote:
    case TextStyle::caption:
      return {10};
  }
  return {};
}

// Registration stores nothing but the node's own address to go by, which holds because nodes
// cannot be copied or moved.
Node::Node(Kind kind) : kind(kind), state(initialState(kind)) {
  if (isWindow(kind))
    detail::registerWindow(this);
}

Node::~Node() {
  if (isWindow(kind))
    detail::forgetWindow(this);
}

Node* Node::add(std::unique_ptr<Node> child) {
  return insert(children.size(), std::move(child));
}

// The child must not be null. An index past the end is clamped, so index 9 among 3 children
// appends at 3. The returned pointer survives later insertions, as the vector moves only the
// owning pointers and not the nodes.
Node* Node::insert(std::size_t index, std::unique_ptr<Node> child) {
  child->parent = this;
  index = std::min(index, children.size());
  return children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child))->get();
}

// Compares addresses among direct children only, not deeper ones. The caller becomes the owner, so
// dropping the result destroys the subtree.
std::unique_ptr<Node> Node::remove(const Node* child) {
  auto found = std::find_if(children.begin(), children.end(),
                            [child](const std::unique_ptr<Node>& each) { return each.get() == child; });
  if (found == children.end())
    return nullptr;
  // Ownership is moved out before the erase, which would otherwise destroy the node.
  std::unique_ptr<Node> taken = std::move(*found);
  children.erase(found);
  taken->parent = nullptr;
  return taken;
}

// Destroys the children with their subtrees, so raw pointers to them dangle afterwards.
void Node::clear() {
  children.clear();
}

Node* Node::owningWindow() {
  // as_const selects the const overload; without it this would call itself endlessly. Casting the
  // const away is sound because this object was reached as non-const.
  return const_cast<Node*>(std::as_const(*this).owningWindow());
}

const Node* Node::owningWindow() const {
  const Node* node = this;
  // The climb begins at the node itself and yields null when no ancestor is a window or panel.
  while (node != nullptr && !isWindow(node->kind))
    node = node->parent;
  return node;
}

std::unique_ptr<Node> make(Kind kind) {
  return std::make_unique<Node>(kind);
}

std::unique_ptr<Node> stack(Axis axis, double spacing, Alignment alignment, Insets insets) {
  auto node = make(Kind::stack);
  // The values are positional and must follow the field order of Stack.
  node->stack() = {axis, spacing, alignment, Distribution::natural, insets};
  return node;
}

std::unique_ptr<Node> scrollView(std::unique_ptr<Node> document, bool bordered) {
  auto node = make(Kind::scrollView);
  node->scroll().bordered = bordered;
  // A null document leaves the scroll view without a child, since insert would dereference it.
  if (document)
    node->add(std::move(document));
  return node;
}

std::unique_ptr<Node> tabView() {
  return make(Kind::tabView);
}

std::unique_ptr<Node> tab(std::string identifier, std::string label, std::unique_ptr<Node> content) {
  auto node = make(Kind::tab);
  node->identifier = std::move(identifier);
  node->text = std::move(label);
  if (content)
    node->add(std::move(content));
  return node;
}

std::unique_ptr<Node> form() {
  return make(Kind::form);
}

std::unique_ptr<Node> section(std::string header) {
  auto node = make(Kind::section);
  node->text = std::move(header);
  return node;
}

std::unique_ptr<Node> disclosure(std::string title, bool expanded) {
  auto node = make(Kind::disclosure);
  node->text = std::move(title);
  node->disclosure().expanded = expanded;
  return node;
}

std::unique_ptr<Node> popover(std::unique_ptr<Node> content) {
  auto node = make(Kind::popover);
  // Starts hidden, so layout gives it an empty frame until it is shown; find still reaches it, as
  // the searches ignore hidden.
  node->hidden = true;
  if (content)
    node->add(std::move(content));
  return node;
}

std::unique_ptr<Node> separator() {
  return make(Kind::separator);
}

std::unique_ptr<Node> spacer() {
  auto node = make(Kind::spacer);
  // Makes the spacer take the spare length along its stack's axis.
  node->grows = true;
  return node;
}

Node* find(Node& root, std::string_view identifier) {
  // The lambda keeps only a view of the identifier, which is enough because the search ends before
  // this call returns.
  return findFirst<Node>(root, [identifier](const Node& node) { return node.identifier == identifier; });
}

const Node* find(const Node& root, std::string_view identifier) {
  return findFirst<const Node>(root,
                               [identifier](const Node& node) { return node.identifier == identifier; });
}

// The text must match exactly and in full. Without a kind, any node's text counts, including a
// field's value or a section's header.
Node* findText(Node& root, std::string_view text, std::optional<Kind> kind) {
  return findFirst<Node>(
      root, [text, kind](const Node& node) { return node.text == text && (!kind || node.kind == *kind); });
}

void forEach(Node& root, const std::function<void(Node&)>& visit) {
  walk(root, visit);
}

void forEach(const Node& root, const std::function<void(const Node&)>& visit) {
  walk(root, visit);
}

}  // namespace gareum::ui
