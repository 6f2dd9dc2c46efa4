// Windows and panels: the list of live windows, ordering and the key window, sheets and modal alerts.
#include "ui/window.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ui/node.h"

namespace gareum::ui {

namespace {

constexpr Size kScreen{1440, 900};

// Live windows, front to back.
std::vector<Node*>& live() {
  static std::vector<Node*> windows;
  return windows;
}

std::vector<std::unique_ptr<Node>>& modals() {
  static std::vector<std::unique_ptr<Node>> sheets;
  return sheets;
}

bool isSheetKind(Kind kind) {
  return kind == Kind::alert || kind == Kind::openPanel || kind == Kind::savePanel;
}

std::unique_ptr<Node> filePanelNode(Kind kind, FilePanel panel) {
  auto node = make(kind);
  node->filePanel() = std::move(panel);
  return node;
}

// Takes the node out of where it is shown when it is the front sheet there.
std::unique_ptr<Node> takeFrontSheet(Node& node) {
  auto& list = node.parent != nullptr ? node.parent->window().sheets : modals();
  if (list.empty() || list.front().get() != &node)
    return nullptr;
  std::unique_ptr<Node> taken = std::move(list.front());
  list.erase(list.begin());
  return taken;
}

Node* findButton(Node& node, Key key) {
  if (node.kind == Kind::button && node.button().keyEquivalent == key && usable(node))
    return &node;
  for (auto& child : node.children)
    if (Node* found = findButton(*child, key))
      return found;
  if (node.kind == Kind::window || node.kind == Kind::panel)
    if (!node.window().sheets.empty())
      return findButton(*node.window().sheets.front(), key);
  return nullptr;
}

}  // namespace

namespace detail {

void registerWindow(Node* window) {
  live().push_back(window);
}

void forgetWindow(Node* window) {
  auto& windows = live();
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

}  // namespace detail

std::unique_ptr<Node> window(std::string title, Size contentSize) {
  auto node = make(Kind::window);
  node->text = std::move(title);
  node->window().contentSize = contentSize;
  return node;
}

std::unique_ptr<Node> panel(Size contentSize) {
  auto node = make(Kind::panel);
  Window& state = node->window();
  state.contentSize = contentSize;
  state.titled = false;
  state.closable = false;
  state.nonActivating = true;
  state.canBecomeKey = false;
  return node;
}

std::unique_ptr<Node> alert(std::string message,
                            std::string informativeText,
                            std::vector<std::string> buttons,
                            std::function<void(int)> answered) {
  auto node = make(Kind::alert);
  node->alert() = {std::move(message), std::move(informativeText), std::move(buttons), std::move(answered)};
  return node;
}

std::unique_ptr<Node> openPanel(FilePanel panel) {
  return filePanelNode(Kind::openPanel, std::move(panel));
}

std::unique_ptr<Node> savePanel(FilePanel panel) {
  return filePanelNode(Kind::savePanel, std::move(panel));
}

void orderFront(Node& window) {
  auto& windows = live();
  windows.erase(std::remove(windows.begin(), windows.end(), &window), windows.end());
  windows.insert(windows.begin(), &window);
  window.window().shown = true;
}

void show(Node& window) {
  orderFront(window);
  if (!window.window().becomesKeyOnlyIfNeeded)
    makeKey(window);
}

void makeKey(Node& window) {
  if (!window.window().canBecomeKey)
    return;
  for (Node* each : live())
    each->window().key = each == &window;
}

void orderOut(Node& window) {
  window.window().shown = false;
  window.window().key = false;
}

void close(Node& window) {
  orderOut(window);
  // The callback may release the window, so it runs last.
  if (auto willClose = window.window().willClose)
    willClose();
}

void center(Node& window) {
  Window& state = window.window();
  state.origin = {(kScreen.width - state.contentSize.width) / 2,
                  (kScreen.height - state.contentSize.height) / 2};
  state.centred = true;
}

Node* keyWindow() {
  for (Node* each : live())
    if (each->window().key)
      return each;
  return nullptr;
}

std::vector<Node*> windows() {
  std::vector<Node*> ordered = live();
  std::stable_partition(ordered.begin(), ordered.end(), [](Node* each) { return each->window().shown; });
  return ordered;
}

Node* defaultButton(Node& window, Key key) {
  return findButton(window, key);
}

Node* present(Node& window, std::unique_ptr<Node> sheet) {
  if (!sheet || !isSheetKind(sheet->kind))
    return nullptr;
  sheet->parent = &window;
  window.window().sheets.push_back(std::move(sheet));
  return window.window().sheets.back().get();
}

Node* presentModal(std::unique_ptr<Node> sheet) {
  if (!sheet || !isSheetKind(sheet->kind))
    return nullptr;
  sheet->parent = nullptr;
  modals().push_back(std::move(sheet));
  return modals().back().get();
}

Node* sheet(const Node* window) {
  const auto& list = window != nullptr ? window->window().sheets : modals();
  return list.empty() ? nullptr : list.front().get();
}

bool answer(Node& alert, int button) {
  if (alert.kind != Kind::alert || button < 0 || button >= static_cast<int>(alert.alert().buttons.size()))
    return false;
  std::unique_ptr<Node> taken = takeFrontSheet(alert);
  if (!taken)
    return false;
  if (auto answered = taken->alert().answered)
    answered(button);
  return true;
}

std::optional<std::string> refusal(const FilePanel& panel, bool saving, const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path chosen(path);
  if (path.empty())
    return "no path given";
  if (!chosen.is_absolute())
    return path + " is not an absolute path (one that starts with /)";
  std::error_code error;
  const fs::file_status status = fs::status(chosen, error);
  const bool folder = fs::is_directory(status);
  if (saving) {
    if (folder || !chosen.has_filename())
      return path + " is a folder; add the file's name";
    if (!fs::is_directory(chosen.parent_path(), error))
      return "no such folder: " + chosen.parent_path().string();
    return std::nullopt;
  }
  const bool files = panel.chooseFiles;
  const bool folders = panel.chooseDirectories;
  if (!fs::exists(status))
    return std::string(files && folders ? "no such file or folder: "
                       : folders        ? "no such folder: "
                                        : "no such file: ") +
           path;
  if (folder && !folders)
    return path + " is a folder, not a file";
  if (!folder && !files)
    return path + " is not a folder";
  if (!folder && !panel.allowedTypes.empty()) {
    const std::string extension = chosen.extension().string();
    const bool allowed = std::any_of(panel.allowedTypes.begin(), panel.allowedTypes.end(),
                                     [&](const std::string& type) { return extension == "." + type; });
    if (!allowed) {
      std::string types;
      for (const std::string& type : panel.allowedTypes)
        types += (types.empty() ? "." : " or .") + type;
      return path + " is not a " + types + " file";
    }
  }
  return std::nullopt;
}

bool answer(Node& filePanel, std::optional<std::vector<std::string>> paths) {
  if (filePanel.kind != Kind::openPanel && filePanel.kind != Kind::savePanel)
    return false;
  std::unique_ptr<Node> taken = takeFrontSheet(filePanel);
  if (!taken)
    return false;
  if (auto answered = taken->filePanel().answered)
    answered(std::move(paths));
  return true;
}

}  // namespace gareum::ui
