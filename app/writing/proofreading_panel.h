// The proofreading review panel: one finding at a time from the proofreading tool, applied only when
// the user chooses it; and the demonstration editor that opens it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/menu.h"
#include "ui/node.h"
#include "writing/proofreading.h"

namespace gareum::app {

// The document under review: its current selection, and a write over a selection read earlier that
// happens only while the document still shows exactly that selection.
struct ProofreadingTarget {
  std::function<std::optional<ProofreadingSelection>()> read;
  std::function<bool(const ProofreadingSelection&, const std::string&)> replace;
};

// A floating panel that never becomes key, so the document keeps the keyboard while a check runs.
// One exists at a time; main thread only.
class ProofreadingPanel {
 public:
  static constexpr std::size_t maxTextBytes = 16384;
  static constexpr std::size_t maxProtectedWords = 256;

  // Closes the open panel, opens one for the target and starts a check at once.
  static ProofreadingPanel& show(ProofreadingTarget target);
  static ProofreadingPanel* current();

  ~ProofreadingPanel();
  ProofreadingPanel(const ProofreadingPanel&) = delete;
  ProofreadingPanel& operator=(const ProofreadingPanel&) = delete;

  ui::Node& window() { return *window_; }

  // The controls' actions.
  void inspect();
  void cancelCheck();
  void protectWord();
  void applyChoice();
  void choiceChanged();

  const std::optional<ProofreadingRequest>& request() const { return request_; }
  const std::vector<std::string>& protectedWords() const { return protected_; }
  bool running() const { return running_; }
  // The tool tip of each pop-up item: the finding's explanation, or empty.
  const std::vector<std::string>& choiceTips() const { return tips_; }

 private:
  explicit ProofreadingPanel(ProofreadingTarget target);
  void build();
  void invalidate(std::string message);
  void received(std::string_view line);
  void accept(ProofreadingReport report);
  void toolEnded();
  void windowWillClose();
  // The (finding, suggestion) of the chosen pop-up item, when a report is under review.
  std::optional<std::pair<std::size_t, std::size_t>> chosenRow() const;

  std::unique_ptr<ui::Node> window_;
  ui::Node* status_ = nullptr;
  ui::Node* original_ = nullptr;
  ui::Node* choices_ = nullptr;
  ui::Node* reason_ = nullptr;
  ui::Node* apply_ = nullptr;
  ui::Node* protect_ = nullptr;

  std::shared_ptr<ProofreadingWorker> worker_;
  ProofreadingTarget target_;
  std::optional<ProofreadingSelection> selection_;
  std::optional<ProofreadingRequest> request_;
  std::optional<ProofreadingReport> report_;
  std::vector<std::pair<std::size_t, std::size_t>> rows_;
  std::vector<std::string> tips_;
  std::vector<std::string> protected_;
  bool running_ = false;
};

// A small editor with a sample text and a button that opens the review panel on its selection.
// Main thread only.
class ProofreadingDemo {
 public:
  static constexpr std::string_view sampleText =
      "안녕하세요. 오늘은 일이 잘 됬다. 내일은 할수있다. 이제 되요.";

  ProofreadingDemo();
  ~ProofreadingDemo();
  ProofreadingDemo(const ProofreadingDemo&) = delete;
  ProofreadingDemo& operator=(const ProofreadingDemo&) = delete;

  // Shows the editor and runs the main queue; returns when the queue stops ("종료").
  void run();
  // Everything run() does before the queue runs: the menu, the editor's content, key and front, the
  // whole text selected.
  void present();

  ui::Node& window() { return *window_; }
  ui::Node& textView() { return *text_; }
  const platform::Menu& mainMenu() const { return *menu_; }
  int revision() const { return revision_; }

  // The text view's selection and marked text, in UTF-16 units of its text.
  TextRange selectedRange() const { return selected_; }
  void select(TextRange range);
  void setMarkedRange(std::optional<TextRange> range) { marked_ = range; }

  // The text view's change notice: every change of its text raises the revision.
  void textDidChange();

  // The text view's own handling of typing: text over the selection, Delete (the selection, or the
  // character before the caret), and the caret moved by characters (extend: the selection's end).
  void typeText(std::string_view text);
  void deleteBackward();
  void moveCaret(int step, bool extend);

 private:
  std::optional<ProofreadingSelection> selection() const;
  void inspect();
  void buildMenu();
  // Puts the text in the view as an edit of the user's (undoable, raising the revision).
  void edit(std::string text, TextRange selected);
  void undo();
  void copy();
  void paste();

  std::shared_ptr<ProofreadingDemo*> self_;
  std::unique_ptr<ui::Node> window_;
  ui::Node* text_ = nullptr;
  std::shared_ptr<platform::Menu> menu_;
  int revision_ = 0;
  TextRange selected_;
  std::optional<TextRange> marked_;
  std::string shown_;                                    // the text as of the last change notice
  std::vector<std::pair<std::string, TextRange>> undo_;  // earlier texts and their selections
};

// The demonstration as a terminal shows it: the editor's text with the selection in ⟦⟧ (the caret as
// │), the review panel's status, suggestions and reason while it is open, and the keys.
std::string terminalText(ProofreadingDemo& demo);

// The entry point's start of the demonstration: when the arguments hold "--proofreading-demo", or
// else the main bundle's Info.plist Bool "GareumProofreadingDemo" is true, runs the demonstration
// until it ends and gives the exit status 0; otherwise none, and nothing is started. The editor and
// its review panel are drawn on `output` after every change and take the keys read from `input` (raw
// mode on a terminal) until "종료" (Ctrl+Q or Ctrl+C), or the end of input once no check is running.
std::optional<int> runProofreadingDemoOption(const std::vector<std::string>& arguments,
                                             int input = 0,
                                             int output = 1);

}  // namespace gareum::app
