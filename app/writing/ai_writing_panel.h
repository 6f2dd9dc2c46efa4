// The AI writing panel: the selection rewritten by a provider or by the local rules, reviewed hunk by
// hunk, written back only while the field still holds the expected text, and restorable for a while.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/main_queue.h"
#include "ui/node.h"
#include "writing/ai_writing.h"
#include "writing/edit_session.h"

namespace gareum::app {

// The mode menu's items, by index.
enum class AIEditorMode { editor = 0, basic = 1 };

// What the panel's last action did to the document.
enum class AIWritingOutcome { none, copied, applied, notApplied, restored, restoreRefused };

// One rewrite action: what the tool is asked for, the menu text, whether the result replaces the
// selection, and whether it takes the user's instruction.
struct AIAction {
  std::string_view id;
  std::string_view label;
  bool replaces;
  bool asks;
};

inline constexpr std::array<AIAction, 8> aiActions = {{
    {"polish", "자연스럽게 다듬기", true, false},
    {"shorten", "짧게 줄이기", true, false},
    {"formal", "격식 있게 (업무 메일)", true, false},
    {"casual", "편하게 (메신저)", true, false},
    {"translate_en", "영어로", true, false},
    {"translate_ko", "한국어로", true, false},
    {"reply", "답장 초안 (받은 글을 선택)", false, true},
    {"custom", "직접 지시 (내 말투 설명 등)", true, true},
}};

// The panel's controller; one panel is open at a time. Main thread only. Completions and timers hold
// it weakly and do nothing once it is gone.
class AIWritingPanel : public std::enable_shared_from_this<AIWritingPanel> {
 public:
  static constexpr int maxHunkRows = 300;

  // Closes the open panel (cancelling its request), opens a new one on the field's selection and
  // starts it.
  static AIWritingPanel& show(AIWritingTarget target, AIWritingConfig config, AIWritingClient& client);
  static AIWritingPanel* current();

  ~AIWritingPanel();
  AIWritingPanel(const AIWritingPanel&) = delete;
  AIWritingPanel& operator=(const AIWritingPanel&) = delete;

  ui::Node& window() { return *panel_; }
  AIWritingOutcome outcome() const { return outcome_; }
  const std::optional<EditSession>& session() const { return session_; }
  bool running() const { return task_ != nullptr; }

  // Puts a text on the pasteboard; true when it took it. The general pasteboard unless replaced.
  std::function<bool(const std::string& text)> copyText;

  // Reads the selection and, in editor mode, lists the providers.
  void start();
  // The controls' actions.
  void modeChanged();
  void actionChanged();
  void providerChanged();
  void run();
  void cancelRun();
  void grantConsent();
  void declineConsent();
  void revokeShown();
  void apply();
  void restoreEdit();
  void copyProposal();
  void copyOriginal();
  void acceptAll();
  void protectedTermsChanged();
  void closePanel();

 private:
  enum class WriteResult { written, changed, rejected };

  AIWritingPanel(AIWritingTarget target, AIWritingConfig config, AIWritingClient& client);
  void build();
  void buildColumns(ui::Node& content);
  void buildHunkList(ui::Node& content);
  void windowWillClose();

  // The review.
  void showResult(std::u16string proposal);
  // The proposal view shows the candidate, the rows and the buttons follow the session.
  void reviewChanged();
  void rebuildHunkRows();
  std::string summaryHint() const;
  void setHunk(int id, HunkState state);
  void textDidChange();
  WriteResult write(TextRange range, const std::u16string& expected, const std::u16string& text);
  void recordApplied(const std::vector<EditHunk>& applied, const std::u16string& candidate);

  // Sending and consent.
  void replied(AIWritingResult result, bool replaces, double started);
  void askConsent(const AIProviderInfo& provider);
  void showConsent(bool shown);
  void revokeConsent(const std::string& id);
  void setRunning(bool running);
  std::string consentText(const AIProviderInfo& provider) const;

  // Providers, transmission and buttons.
  void providersReplied(AIWritingResult result);
  void updateTransmission();
  void refreshButtons();

  // Derived state.
  bool basic() const;
  const AIAction& action() const;
  bool replaces() const;
  std::vector<std::u16string> protectedTerms() const;
  std::optional<AIProviderInfo> autoProvider() const;
  // The provider behind the provider menu's item, when the item has one.
  std::optional<AIProviderInfo> menuProvider() const;
  std::optional<AIProviderInfo> chosenProvider() const;
  // The scalars of the text a request sends.
  std::size_t sentScalars() const;

  std::unique_ptr<ui::Node> panel_;
  AIWritingClient& client_;
  const AIWritingTarget target_;
  AIWritingConfig config_;
  std::optional<AISelection> selection_;
  std::vector<AIProviderInfo> providers_;
  std::set<std::string> consented_;
  std::shared_ptr<AIWritingTask> task_;
  std::set<std::string> taskBoundary_;
  std::optional<std::string> revokedDuringTask_;
  std::optional<AIReply> lastReply_;
  std::optional<EditSession> session_;
  std::optional<std::u16string> proposalSource_;
  std::u16string documentText_;
  std::optional<TextRange> documentRange_;
  std::optional<EditRestoreRecord> restore_;
  platform::WorkItem restoreTimer_;
  std::optional<std::string> pendingConsent_;
  AIWritingOutcome outcome_ = AIWritingOutcome::none;
  bool tooLong_ = false;

  ui::Node* modePopup_ = nullptr;
  ui::Node* actionPopup_ = nullptr;
  ui::Node* providerPopup_ = nullptr;
  ui::Node* instruction_ = nullptr;
  ui::Node* originalView_ = nullptr;
  ui::Node* proposalView_ = nullptr;
  ui::Node* runButton_ = nullptr;
  ui::Node* cancelButton_ = nullptr;
  ui::Node* applyButton_ = nullptr;
  ui::Node* copyButton_ = nullptr;
  ui::Node* restoreButton_ = nullptr;
  ui::Node* copyOriginalButton_ = nullptr;
  ui::Node* closeButton_ = nullptr;
  ui::Node* acceptAllButton_ = nullptr;
  ui::Node* consentButton_ = nullptr;
  ui::Node* consentCancelButton_ = nullptr;
  ui::Node* revokeButton_ = nullptr;
  ui::Node* consentLabel_ = nullptr;
  ui::Node* consentBox_ = nullptr;
  ui::Node* protectedField_ = nullptr;
  ui::Node* hunkStack_ = nullptr;
  ui::Node* hunkSummary_ = nullptr;
  ui::Node* status_ = nullptr;
  ui::Node* flagsLabel_ = nullptr;
  ui::Node* whereLabel_ = nullptr;
  ui::Node* sendLabel_ = nullptr;
};

}  // namespace gareum::app
