// The personal-expressions panel: search, ordering and use of the saved expressions, and the
// management of the store through the panel's own personal-expressions client.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clients/assist_client.h"
#include "clients/assist_replies.h"
#include "json.h"
#include "platform/main_queue.h"
#include "ui/node.h"

namespace gareum::app {

// Main thread only. At most one panel exists at a time (`current`).
class PersonalAssistPanel : public std::enable_shared_from_this<PersonalAssistPanel> {
 public:
  // Writes text to the clipboard; true on success.
  using CopyText = std::function<bool(const std::string& text)>;
  // Inserts text where the panel was opened from; true on success.
  using InsertText = std::function<bool(const std::string& text)>;

  static constexpr double searchDelay = 0.15;

  // Opens the panel, made when there is none (an open one keeps its `standalone`), gives it the
  // insertion target (none included), puts a non-empty query into the search and orders it front
  // without activating the application.
  static void show(bool standalone, std::optional<std::string> query, InsertText insertText);
  // A panel, not shown, that has asked for its first list. No service: a read-write client of the
  // bundled tool over "Gareum/personal-expressions.json" in Application Support; no copy function:
  // the general pasteboard.
  static std::shared_ptr<PersonalAssistPanel> make(bool standalone,
                                                   std::shared_ptr<PersonalAssistClient> service,
                                                   CopyText copyText,
                                                   InsertText insertText);
  // The open panel; none when it is closed.
  static std::shared_ptr<PersonalAssistPanel> current();

  ~PersonalAssistPanel();
  PersonalAssistPanel(const PersonalAssistPanel&) = delete;
  PersonalAssistPanel& operator=(const PersonalAssistPanel&) = delete;

  ui::Node& window() { return *window_; }
  ui::Node& searchField() { return *search_; }
  // The rows shown, filtered and ordered.
  const std::vector<AssistItem>& items() const { return items_; }
  bool busy() const { return busy_; }

  // Actions of the controls.
  void reload();
  void toggle();
  void toggleManagement();
  void useItem();
  void insertItem();
  void copyItem();
  void add();
  void deleteItem();
  void undo();
  void clear();

  // The search field's change handling and keys; the window's close handler.
  void searchTextChanged();
  bool searchCommand(ui::Key key);
  void windowWillClose();

 private:
  PersonalAssistPanel(bool standalone,
                      std::shared_ptr<PersonalAssistClient> service,
                      CopyText copyText,
                      InsertText insertText);

  void build();
  std::function<void()> action(void (PersonalAssistPanel::*method)());
  void controls();
  void send(std::string command, json::Value fields, bool read, std::string message);
  void handle(const std::string& command,
              bool read,
              const std::string& message,
              int sentRevision,
              const AssistResult& result);
  void fail(std::string status);
  const AssistItem* selectedItem() const;

  std::unique_ptr<ui::Node> window_;
  std::shared_ptr<PersonalAssistClient> service_;
  CopyText copyText_;
  InsertText insertText_;
  ui::Node* search_ = nullptr;
  ui::Node* expression_ = nullptr;
  ui::Node* enabled_ = nullptr;
  ui::Node* status_ = nullptr;
  ui::Node* table_ = nullptr;
  ui::Node* copyButton_ = nullptr;
  ui::Node* insertButton_ = nullptr;
  ui::Node* manageButton_ = nullptr;
  ui::Node* management_ = nullptr;
  ui::Node* deleteButton_ = nullptr;
  ui::Node* undoButton_ = nullptr;
  ui::Node* clearButton_ = nullptr;
  ui::Node* retryButton_ = nullptr;
  ui::Node* addButton_ = nullptr;
  std::vector<AssistItem> items_;
  bool busy_ = false;
  bool refreshPending_ = false;
  bool savedEnabled_ = false;
  int revision_ = 0;
  std::string undoID_;
  std::string notice_;
  platform::WorkItem debounce_;
  bool standalone_;
};

}  // namespace gareum::app
