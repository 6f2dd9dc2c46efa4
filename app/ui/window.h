// Windows and panels, the key window, and the sheets, alerts and file panels that ask the user.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/style.h"

namespace gareum::ui {

struct Node;

// Everything here runs on the main thread, as all interface work does.
struct Window {
  Size contentSize;
  Size minSize;
  Point origin;  // of the frame on the screen, as its owner places it

  bool titled = true;
  bool closable = true;
  bool resizable = false;
  bool miniaturizable = false;
  bool nonActivating = false;  // ordering it front never activates the application
  bool canBecomeKey = true;
  bool becomesKeyOnlyIfNeeded = false;
  bool hidesOnDeactivate = false;
  bool ignoresMouse = false;
  bool opaque = true;
  bool shadow = true;
  int level = 0;  // 0 normal, 3 floating, 101 pop-up menu
  double alpha = 1;
  Appearance appearance = Appearance::system;
  std::string autosaveName;

  bool shown = false;
  bool key = false;
  bool centred = false;

  std::function<void()> willClose;
  // Escape when no button takes it (cancelOperation).
  std::function<void()> cancel;

  // Sheets in front of the window; the first is the one shown.
  std::vector<std::unique_ptr<Node>> sheets;
};

// Alert buttons are answered by index, the first button 0.
struct Alert {
  std::string message;
  std::string informativeText;
  std::vector<std::string> buttons;
  std::function<void(int button)> answered;
};

// An open or save panel; none is the answer for Cancel.
struct FilePanel {
  bool chooseFiles = true;
  bool chooseDirectories = false;
  bool multiple = false;
  bool createDirectories = false;
  std::vector<std::string> allowedTypes;  // file name extensions; empty: any
  std::string message;
  std::string prompt;
  std::string directory;  // where it starts
  std::string name;       // the suggested file name of a save panel
  std::function<void(std::optional<std::vector<std::string>> paths)> answered;
};

// Why the panel could not answer with `path`, as a short sentence; none when it could. An open panel
// offers existing files or folders of the kinds it chooses (files of its allowed types); a save panel
// a file name in an existing folder. Either gives absolute paths only.
std::optional<std::string> refusal(const FilePanel& panel, bool saving, const std::string& path);

// A titled, closable window with the content size in points; add its content view with add().
std::unique_ptr<Node> window(std::string title, Size contentSize);
// A borderless panel that never takes focus, such as the candidate panel.
std::unique_ptr<Node> panel(Size contentSize);
std::unique_ptr<Node> alert(std::string message,
                            std::string informativeText,
                            std::vector<std::string> buttons,
                            std::function<void(int)> answered);
std::unique_ptr<Node> openPanel(FilePanel panel);
std::unique_ptr<Node> savePanel(FilePanel panel);

// Ordering and focus. Only one window is key at a time.
void orderFront(Node& window);
// Orders the window front and makes it key when it can become key.
void show(Node& window);
void makeKey(Node& window);
void orderOut(Node& window);
// Runs the close callback, then orders the window out. The window object lives on.
void close(Node& window);
// Places the window in the middle of a 1440 × 900 point screen.
void center(Node& window);
Node* keyWindow();
// Every live window and panel, those shown first, front to back.
std::vector<Node*> windows();

// The button with the key equivalent that a user could click now, if any.
Node* defaultButton(Node& window, Key key = Key::return_);

// Shows an alert or file panel as a sheet of the window; nothing behind it can be reached until
// it is answered.
Node* present(Node& window, std::unique_ptr<Node> sheet);
// Shows an alert or file panel for the whole application, in front of every window.
Node* presentModal(std::unique_ptr<Node> sheet);
// The sheet now shown on the window, or the front modal one (window none); none when there is none.
Node* sheet(const Node* window = nullptr);
// Answers an alert with the index of a button, or a file panel with its paths (none: Cancel). The
// sheet is taken away and then its callback runs. False for a node that is not shown as a sheet or
// an alert button that does not exist.
bool answer(Node& alert, int button);
bool answer(Node& filePanel, std::optional<std::vector<std::string>> paths);

}  // namespace gareum::ui
