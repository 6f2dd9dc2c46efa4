// Labels and controls of the view tree: their state, how to make them, and how tests drive them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/style.h"

namespace gareum::ui {

struct Node;

// Keys that controls and windows answer: a default button takes Return, a cancel button Escape.
enum class Key { none, return_, escape, tab, up, down };

// A styled run of a label's text, by UTF-8 byte offsets [begin, end).
struct Span {
  std::size_t begin = 0, end = 0;
  std::optional<Colour> colour;
  std::optional<Colour> background;
  std::optional<Font> font;
  bool underline = false;
};

struct LabelStyle {
  bool wraps = false;
  int maxLines = 0;  // 0: as many as the text needs
  Truncation truncation = Truncation::none;
  TextAlign alignment = TextAlign::leading;
  bool centredVertically = false;  // the text in the middle of a frame taller than it
  bool selectable = false;
  double preferredMaxWidth = 0;  // a wrapping label is at most this wide; 0: no limit
  std::vector<Span> spans;
  // A notice of what an action came to: a view showing only part of the window brings it into view
  // when its text changes.
  bool live = false;
};

enum class Bezel { rounded, inline_, borderless, link };
enum class ControlSize { regular, small };

struct Button {
  Bezel bezel = Bezel::rounded;
  ControlSize size = ControlSize::regular;
  Key keyEquivalent = Key::none;
  std::string url;     // what a link button opens; the action does the opening
  std::string symbol;  // a symbol image drawn in front of the title (or alone)
};

struct Check {
  bool on = false;
  bool switchStyle = false;  // drawn as a switch, its title in front of it
};

struct ChoiceItem {
  std::string title;
  bool enabled = true;
};

// The items of a pop-up button, segmented control or radio group; the node's text is the title
// shown in front of the control (empty for none), or a pull-down menu's face.
struct Choice {
  std::vector<ChoiceItem> items;
  int selected = -1;       // -1: none
  bool pullsDown = false;  // a menu of commands under a fixed face, not a choice of one item
};

// Text fields, search fields, secure fields and text views; the value is the node's text.
struct Field {
  std::string placeholder;
  bool editable = true;
  bool bordered = true;
  std::function<void()> changed;  // after every edit by the user
  // A key pressed in the field; true when the handler consumed it.
  std::function<bool(Key)> command;
};

enum class Scaling { proportionally, fill, none };

// One of: a PNG or icon family (".icns") file, PNG bytes, or a symbol the renderer draws ("app" is the
// application's icon).
struct Image {
  std::string file;
  std::string png;
  std::string symbol;
  Scaling scaling = Scaling::proportionally;
};

struct Progress {
  bool indeterminate = true;
  bool spinning = true;
  bool animating = false;
  double value = 0;
  double maximum = 100;
};

// Making controls. A label's text is its text; a control's title is its text.
std::unique_ptr<Node> label(std::string text, Font font = {}, Colour colour = Colour::label);
// A label that wraps its text at the width it is given.
std::unique_ptr<Node> wrappingLabel(std::string text, Font font = {}, Colour colour = Colour::label);
std::unique_ptr<Node> button(std::string title, std::function<void()> action = {});
std::unique_ptr<Node> linkButton(std::string title, std::string url, std::function<void()> action = {});
std::unique_ptr<Node> checkBox(std::string title, bool on = false, std::function<void()> action = {});
std::unique_ptr<Node> popUp(std::vector<std::string> items,
                            int selected = 0,
                            std::function<void()> action = {});
std::unique_ptr<Node> segmented(std::string title,
                                std::vector<std::string> items,
                                int selected = 0,
                                std::function<void()> action = {});
std::unique_ptr<Node> radioGroup(std::vector<std::string> items,
                                 int selected = 0,
                                 std::function<void()> action = {});
std::unique_ptr<Node> textField(std::string text = {}, std::string placeholder = {});
std::unique_ptr<Node> searchField(std::string placeholder = {});
std::unique_ptr<Node> secureField(std::string placeholder = {});
std::unique_ptr<Node> textView(std::string text = {}, bool editable = true);
std::unique_ptr<Node> image(Image image, std::optional<Size> size = std::nullopt);
// An image of a symbol the renderer draws ("app", "info.circle", "exclamationmark.triangle.fill", …).
std::unique_ptr<Node> symbolImage(std::string name, std::optional<Size> size = std::nullopt);
std::unique_ptr<Node> progress(bool spinning = true);

// Whether a user could reach the node now: it and every node above it are shown, its tab is the
// selected one, its disclosure group is open, and no sheet or modal alert stands in front of it.
bool reachable(const Node& node);
// Whether the node and every node above it are enabled and it is reachable.
bool usable(const Node& node);

// Driving the tree as a user would. Each returns false and changes nothing when the control is
// disabled or out of reach (or the item is disabled or out of range).
// A button or link runs its action; a check box toggles and runs its action; a disclosure group
// opens or closes and runs its action.
bool click(Node& node);
// Clicks a check box when its state differs from `on`.
bool setChecked(Node& checkBox, bool on);
// Chooses an item of a pop-up button, segmented control or radio group and runs the action.
bool select(Node& choice, int index);
bool selectTitle(Node& choice, std::string_view title);
// Types into a field at its end, one change notice per character.
bool type(Node& field, std::string_view text);
// Replaces a field's whole text with one change notice, as a paste over a selection would.
bool replaceText(Node& field, std::string text);
// A key pressed in a field or a window. A field's command handler sees it first; then Return runs
// the field's action, or else clicks the window's default button, and Escape clicks the window's
// cancel button or else runs its cancel callback. False when nothing took the key.
bool pressKey(Node& node, Key key);

// The face of a pull-down menu: its title, or an ellipsis when it has none.
std::string_view pullDownTitle(const Node& menu);

// The text a secure field shows: one bullet per character of its value.
std::string bullets(std::string_view value);

}  // namespace gareum::ui
