// The caret-side panel: one borderless, non-activating floating panel below (or above) the caret that
// shows candidates, notices, the mode badge, numbered lists and completion proposals, and speaks them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/feedback.h"
#include "platform/main_queue.h"
#include "ui/controls.h"
#include "ui/node.h"

namespace gareum::app {

class CandidatePanel final : public Feedback, public std::enable_shared_from_this<CandidatePanel> {
  struct Key {};

 public:
  // The one panel of the process, made on first use.
  static std::shared_ptr<CandidatePanel> shared();
  // A panel of its own, for tests.
  static std::shared_ptr<CandidatePanel> make();
  explicit CandidatePanel(Key);
  ~CandidatePanel() override;
  CandidatePanel(const CandidatePanel&) = delete;
  CandidatePanel& operator=(const CandidatePanel&) = delete;

  // Each show returns at once and draws on a later turn of the main queue; only the last show of a
  // turn draws.
  void showCandidate(const std::string& candidate, const std::string& hint, CaretPlace near) override;
  void showNotice(const std::string& text, CaretPlace near, bool sticky) override;
  void showMode(const std::string& text, CaretPlace near) override;
  void showChoices(const std::vector<std::string>& choices,
                   int selected,
                   const std::string& title,
                   CaretPlace near) override;
  void hide() override;
  int showCompletion(const std::string& text, const std::string& hint, CaretPlace near) override;
  bool isShowing(int token) override;
  // A status line with its detail at the mouse pointer, for `seconds`.
  void showStatus(const std::string& text, const std::string& detail, double seconds);

  // The panel's tree: the window node, and its two lines.
  const ui::Node& panel() const { return *panel_; }
  const ui::Node& title() const { return *title_; }
  const ui::Node& detail() const { return *detail_; }

 private:
  struct Drawing {
    std::string text;
    std::vector<ui::Span> spans;  // the first line's styled runs, when it is attributed
    std::optional<std::string> detail;
    double size = 15;
  };

  // Runs `job` on the next turn of the main queue, in place of a job not yet run.
  void later(std::function<void(CandidatePanel&)> job);
  void show(const Drawing& drawing, std::optional<platform::ScreenRect> caret, std::optional<double> seconds);
  // Hides the panel after `seconds`, when given.
  void scheduleFade(std::optional<double> seconds);
  bool visible() const;

  std::unique_ptr<ui::Node> panel_;
  ui::Node* title_;
  ui::Node* detail_;
  platform::WorkItem fade_;
  platform::WorkItem pending_;
  int completionToken_ = 0;
  int drawnCompletion_ = 0;
};

}  // namespace gareum::app
