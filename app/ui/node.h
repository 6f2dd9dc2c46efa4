// The headless view tree: geometry, text styles, node kinds and the node itself with its containers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/controls.h"
#include "ui/table.h"
#include "ui/window.h"

namespace gareum::ui {

// A node's kind. Shared attributes live on the node; the state of a kind in its own small struct.
enum class Kind {
  window,       // a titled window (Window)
  panel,        // a floating panel, such as the non-activating candidate panel (Window)
  tabView,      // tab items as children of kind tab (Tabs)
  tab,          // one tab item: identifier, its label as text, its content as the one child
  stack,        // a vertical or horizontal stack (Stack)
  form,         // a grouped settings form: sections one under another, cut off where it ends
  section,      // a group of rows under a header (the text) in a grouped form
  disclosure,   // a collapsible group: its title is the text, its content the children (Disclosure)
  label,        // a text label (LabelStyle)
  button,       // a push, inline, borderless or link button (Button)
  checkBox,     // a check box or switch (Check)
  radioGroup,   // radio buttons, one per item (Choice)
  popUp,        // a pop-up button (Choice)
  segmented,    // a segmented control (Choice)
  textField,    // a one-line text field (Field)
  searchField,  // a search field (Field)
  secureField,  // a password field: its value is never dumped or drawn (Field)
  textView,     // a multi-line text view (Field)
  table,        // a table with columns and a data source (Table)
  scrollView,   // a scroll view whose one child is its document view (Scroll)
  separator,    // a thin line across the stack that holds it
  image,        // an image from a PNG or a drawn symbol (Image)
  progress,     // a progress indicator (Progress)
  spacer,       // flexible space in a stack
  popover,      // a popover anchored to its parent, out of the layout flow
  alert,        // an alert sheet or modal alert (Alert)
  openPanel,    // a panel choosing files or folders (FilePanel)
  savePanel,    // a panel choosing where to save (FilePanel)
};

// The kind's name as the dump prints it.
std::string_view kindName(Kind kind);

// Every kind, in declaration order.
const std::vector<Kind>& allKinds();

enum class Axis { vertical, horizontal };
// Placement across the stack's axis: leading is left in a vertical stack and top in a horizontal one.
enum class Alignment { leading, center, trailing, fill };
// fillProportionally: a row narrower or wider than its children's natural widths gives each child
// its share of the row in proportion to its natural width.
enum class Distribution { natural, fillEqually, fillProportionally };

struct Stack {
  Axis axis = Axis::vertical;
  double spacing = 8;
  Alignment alignment = Alignment::center;
  Distribution distribution = Distribution::natural;
  Insets insets;
  // Hidden children take no space, as a stack view detaches them.
};

struct Scroll {
  bool verticalScroller = true;
  bool horizontalScroller = false;
  bool bordered = false;  // bezel border
  bool drawsBackground = true;
  double offset = 0;  // vertical scroll position of the document view
};

struct Tabs {
  int selected = 0;  // index of the selected tab child
};

struct Disclosure {
  bool expanded = false;
  std::string detail;  // a caption after the title, in the secondary colour
};

struct Node {
  explicit Node(Kind kind);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const Kind kind;
  std::string identifier;  // accessibility identifier
  std::string label;       // accessibility label
  std::string text;        // label text, title, field value, window title, section header
  std::string toolTip;
  bool enabled = true;
  bool hidden = false;

  // Sizes in points where the view gives them; unset sizes follow the content.
  std::optional<double> width, height, minWidth, minHeight;
  std::optional<double> maxWidth;  // at most this wide, whatever the content wants
  bool fill = false;               // as wide as a vertical stack (as tall as a horizontal one) that holds it
  bool grows = false;              // takes the spare length along the axis of the stack that holds it
  std::optional<double> spacingAfter;  // space after this child in its stack, instead of the stack's

  Font font;
  Colour colour = Colour::label;
  std::optional<Colour> background;
  double cornerRadius = 0;

  // The target-action of controls: button and link click, check box toggle, item choice, tab
  // choice, disclosure toggle, the Return of a text field, the double click of a table.
  std::function<void()> action;

  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  Rect frame;  // from layout: in the coordinates of the window's content, origin top left, y down

  // Adds a child at the end (or before `index`) and returns it.
  Node* add(std::unique_ptr<Node> child);
  Node* insert(std::size_t index, std::unique_ptr<Node> child);
  // Takes a child out of the tree; none when it is not a child of this node.
  std::unique_ptr<Node> remove(const Node* child);
  void clear();

  // The window or panel this node belongs to (itself for a window), or the sheet's window.
  Node* owningWindow();
  const Node* owningWindow() const;

  // Kind-specific state; asking for the state of another kind is a programming error (throws).
  Window& window() { return std::get<Window>(state); }
  const Window& window() const { return std::get<Window>(state); }
  Stack& stack() { return std::get<Stack>(state); }
  const Stack& stack() const { return std::get<Stack>(state); }
  LabelStyle& labelStyle() { return std::get<LabelStyle>(state); }
  const LabelStyle& labelStyle() const { return std::get<LabelStyle>(state); }
  Button& button() { return std::get<Button>(state); }
  const Button& button() const { return std::get<Button>(state); }
  Check& check() { return std::get<Check>(state); }
  const Check& check() const { return std::get<Check>(state); }
  Choice& choice() { return std::get<Choice>(state); }
  const Choice& choice() const { return std::get<Choice>(state); }
  Field& field() { return std::get<Field>(state); }
  const Field& field() const { return std::get<Field>(state); }
  Image& image() { return std::get<Image>(state); }
  const Image& image() const { return std::get<Image>(state); }
  Progress& progress() { return std::get<Progress>(state); }
  const Progress& progress() const { return std::get<Progress>(state); }
  Table& table() { return std::get<Table>(state); }
  const Table& table() const { return std::get<Table>(state); }
  Scroll& scroll() { return std::get<Scroll>(state); }
  const Scroll& scroll() const { return std::get<Scroll>(state); }
  Tabs& tabs() { return std::get<Tabs>(state); }
  const Tabs& tabs() const { return std::get<Tabs>(state); }
  Disclosure& disclosure() { return std::get<Disclosure>(state); }
  const Disclosure& disclosure() const { return std::get<Disclosure>(state); }
  Alert& alert() { return std::get<Alert>(state); }
  const Alert& alert() const { return std::get<Alert>(state); }
  FilePanel& filePanel() { return std::get<FilePanel>(state); }
  const FilePanel& filePanel() const { return std::get<FilePanel>(state); }

  std::variant<std::monostate,
               Window,
               Stack,
               LabelStyle,
               Button,
               Check,
               Choice,
               Field,
               Image,
               Progress,
               Table,
               Scroll,
               Tabs,
               Disclosure,
               Alert,
               FilePanel>
      state;
};

// A node of the kind with its kind's default state.
std::unique_ptr<Node> make(Kind kind);

// Containers.
std::unique_ptr<Node> stack(Axis axis,
                            double spacing = 8,
                            Alignment alignment = Alignment::center,
                            Insets insets = {});
std::unique_ptr<Node> scrollView(std::unique_ptr<Node> document, bool bordered = false);
std::unique_ptr<Node> tabView();
// A tab item for a tab view; add it with add().
std::unique_ptr<Node> tab(std::string identifier, std::string label, std::unique_ptr<Node> content);
std::unique_ptr<Node> form();
std::unique_ptr<Node> section(std::string header = {});
std::unique_ptr<Node> disclosure(std::string title, bool expanded = false);
std::unique_ptr<Node> popover(std::unique_ptr<Node> content);
std::unique_ptr<Node> separator();
std::unique_ptr<Node> spacer();

// Depth first, sheets included: the first node with the identifier, or with the text as its text
// (a button's title, a label's text), optionally of one kind only.
Node* find(Node& root, std::string_view identifier);
const Node* find(const Node& root, std::string_view identifier);
Node* findText(Node& root, std::string_view text, std::optional<Kind> kind = std::nullopt);

// Calls `visit` for the node and every node under it, sheets included, depth first.
void forEach(Node& root, const std::function<void(Node&)>& visit);
void forEach(const Node& root, const std::function<void(const Node&)>& visit);

}  // namespace gareum::ui
