// The learning window: its three tabs of review, evaluation and typing statistics, the commands it
// sends to the learning tool and the texts it makes of their replies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/adaptive_learning.h"
#include "clients/learning_replies.h"
#include "clients/learning_tool_client.h"
#include "ui/node.h"

namespace gareum::app {

// Main thread only. At most one shown window exists at a time (`current`).
class LearningPanel : public std::enable_shared_from_this<LearningPanel> {
 public:
  // Adds a registered candidate to the user dictionary; kind is "keep" or "convert". True when the
  // dictionary took the word.
  using RegisterWord = std::function<bool(const std::string& kind, const std::string& word)>;
  // A status line about remembered personal choices, shown first on the statistics tab.
  using ChoiceStatus = std::function<std::string()>;

  // Opens the window, made with the bundled learning tool when there is none, or fronts the open
  // one; `statistics` selects the statistics tab. No adaptive recorder: the shared one.
  static void show(std::shared_ptr<AdaptiveLearning> adaptive,
                   bool statistics,
                   ChoiceStatus choiceStatus,
                   RegisterWord registerWord);
  // A window, not shown, that has sent its first reload. No adaptive recorder: one of its own over
  // "SessionLearning" in the client's application data folder.
  static std::shared_ptr<LearningPanel> make(LearningClient client,
                                             bool standalone,
                                             std::shared_ptr<AdaptiveLearning> adaptive,
                                             ChoiceStatus choiceStatus,
                                             RegisterWord registerWord);
  // The open window; none when it is closed.
  static std::shared_ptr<LearningPanel> current();

  ~LearningPanel();
  LearningPanel(const LearningPanel&) = delete;
  LearningPanel& operator=(const LearningPanel&) = delete;

  ui::Node& window() { return *window_; }
  // A command of the window is waiting for the tool's reply.
  bool busy() const { return inFlight_ > 0; }

  // The window's close handler: forgets `current`, and ends the application when stand-alone.
  void windowWillClose();

  // Statistics tab.
  void toggleAdaptive();

  // Actions of the review and evaluation tabs.
  void retry();
  void togglePause();
  void confirmRestore();
  void chooseSource();
  void confirmForget();
  void register_();
  void reject();
  void answer(const ui::Node& button);
  void confirmForgetLabels();
  // Sends the status, both lists and the evaluation case.
  void reload();
  // The enabling rule of every control that starts a tool command.
  void controls();

  // The texts made of the tool's replies.
  static std::string describe(const LearningStatus& status);
  static std::string describe(const LearningSupply& supply);
  // "M월 d일 HH:mm" in local time of the Unix seconds; "없음" for none.
  static std::string date(std::optional<std::int64_t> seconds);
  // The cell texts of the two tables by column identifier.
  static std::string cellText(const LearningSource& source, std::string_view column);
  static std::string cellText(const LearningCandidate& candidate, std::string_view column);

 private:
  LearningPanel(LearningClient client,
                bool standalone,
                std::shared_ptr<AdaptiveLearning> adaptive,
                ChoiceStatus choiceStatus,
                RegisterWord registerWord);

  std::unique_ptr<ui::Node> reviewView();
  std::unique_ptr<ui::Node> evaluationView();
  std::unique_ptr<ui::Node> adaptiveView();
  // A tab's content: the views in a column, those numbered in `fill` as wide as it; the column scrolls
  // when it is taller than the tab.
  std::unique_ptr<ui::Node> stack(std::vector<std::unique_ptr<ui::Node>> views, std::vector<int> fill);
  void wire(std::vector<std::pair<ui::Node*, void (LearningPanel::*)()>> pairs);
  std::unique_ptr<ui::Node> makeTable(std::string identifier,
                                      std::string label,
                                      std::vector<ui::Column> columns,
                                      bool sourcesTable);
  std::function<void()> action(void (LearningPanel::*method)());

  void refreshAdaptive();
  void showAdaptiveStatus();

  template <class Record>
  void send(std::vector<std::string> words,
            std::function<void(LearningPanel&, const LearningResult<Record>&)> done);
  // A command whose reply is reported in `label` and followed by `then`.
  void act(std::vector<std::string> words,
           ui::Node* label,
           std::string success,
           void (LearningPanel::*then)(),
           std::function<void(LearningPanel&)> succeeded = {});
  void reloadEvaluation();
  void showCase();
  // Shows the outcome of an action in `label` (the notice of its tab) and keeps it in view until
  // the commands that follow the action are answered.
  void setNotice(ui::Node* label, std::string text);
  // Scrolls the tab that holds the label so that the label shows whole, as the window lies out now.
  void reveal(ui::Node& label);
  void restore();
  void addSource(const std::string& path);
  void forget(const std::string& sourceID);
  void forgetLabels();
  void confirm(std::string message,
               std::string informative,
               std::string button,
               std::function<void(LearningPanel&)> then);
  int selectedIndex(const ui::Node& table, std::size_t count) const;

  std::unique_ptr<ui::Node> window_;
  LearningClient client_;
  RegisterWord registerWord_;
  bool standalone_;
  std::shared_ptr<AdaptiveLearning> adaptive_;
  ChoiceStatus choiceStatus_;

  ui::Node* adaptiveBox_ = nullptr;
  ui::Node* adaptiveAIBox_ = nullptr;
  ui::Node* adaptiveProvider_ = nullptr;
  ui::Node* adaptiveStatus_ = nullptr;
  ui::Node* tabs_ = nullptr;
  ui::Node* status_ = nullptr;
  ui::Node* retryButton_ = nullptr;
  ui::Node* pauseBox_ = nullptr;
  ui::Node* restoreButton_ = nullptr;
  ui::Node* sourceTable_ = nullptr;
  ui::Node* addSourceButton_ = nullptr;
  ui::Node* forgetSourceButton_ = nullptr;
  ui::Node* candidateTable_ = nullptr;
  ui::Node* registerButton_ = nullptr;
  ui::Node* rejectButton_ = nullptr;
  ui::Node* notice_ = nullptr;
  ui::Node* keysLabel_ = nullptr;
  ui::Node* contextLabel_ = nullptr;
  ui::Node* supplyLabel_ = nullptr;
  ui::Node* evalNotice_ = nullptr;
  ui::Node* forgetLabelsButton_ = nullptr;
  std::vector<ui::Node*> answerButtons_;

  std::vector<LearningSource> sources_;
  std::vector<LearningCandidate> candidates_;
  std::optional<LearningStatus> lastStatus_;
  struct Shown {
    LearningCase item;
    bool recheck = false;
  };
  std::optional<Shown> shown_;
  int inFlight_ = 0;
  ui::Node* revealing_ = nullptr;  // the notice kept in view while the commands after it run
};

}  // namespace gareum::app
