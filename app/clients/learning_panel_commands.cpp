// The learning window's commands to the learning tool: the busy count and the enabling rule, the
// reload, the evaluation case, each action with its confirmation, and the texts of the replies.
#include <algorithm>
#include <ctime>
#include <utility>

#include "clients/learning_panel.h"
#include "ui/layout.h"
#include "ui/window.h"

namespace gareum::app {
namespace {

using ui::Node;

template <class Record>
const LearningError* failure(const LearningResult<Record>& result) {
  return std::get_if<LearningError>(&result);
}

std::string number(std::int64_t value) {
  return std::to_string(value);
}

std::string verdictText(const std::string& verdict) {
  if (verdict == "verified")
    return "심사 통과";
  if (verdict == "retired")
    return "심사 근거 기간 만료(결과 유지)";
  if (verdict == "reverify")
    return "평가 사례 삭제로 다음 심사에서 다시 확인";
  if (verdict == "invalidated")
    return "자료 삭제로 일부 제거, 다음 심사에서 다시 확인";
  return verdict;
}

std::string runStatusText(const LearningRun& run) {
  if (run.status == "completed")
    return "학습을 마쳤습니다. 후보를 검토해 주세요.";
  if (run.status == "no-change")
    return "바뀐 자료가 없어 그대로 두었습니다.";
  if (run.status == "paused")
    return "학습이 일시 중지되어 있습니다.";
  if (run.status == "incomplete")
    return "이번에는 끝내지 못해 진행한 만큼 저장했습니다(" +
           LearningClient::reason(run.reason.value_or("")) + "). 다시 누르면 이어 갑니다.";
  return "학습을 실행했습니다.";
}

std::string runText(const LearningRun& run) {
  std::string text = runStatusText(run);
  if (run.files && run.files->truncated)
    text += " 자료가 너무 커서 일부 문서만 읽었습니다. 자료를 작은 폴더로 나누면 모두 읽습니다.";
  return text;
}

}  // namespace

template <class Record>
void LearningPanel::send(std::vector<std::string> words,
                         std::function<void(LearningPanel&, const LearningResult<Record>&)> done) {
  ++inFlight_;
  controls();
  std::weak_ptr<LearningPanel> weak = weak_from_this();
  client_.send<Record>(std::move(words),
                       [weak, done = std::move(done)](const LearningResult<Record>& result) {
                         std::shared_ptr<LearningPanel> self = weak.lock();
                         if (!self)
                           return;
                         --self->inFlight_;
                         done(*self, result);
                         self->controls();
                         // What the replies change above a notice moves it; it stays in view.
                         if (self->revealing_) {
                           self->reveal(*self->revealing_);
                           if (self->inFlight_ == 0)
                             self->revealing_ = nullptr;
                         }
                       });
}

void LearningPanel::act(std::vector<std::string> words,
                        Node* label,
                        std::string success,
                        void (LearningPanel::*then)(),
                        std::function<void(LearningPanel&)> succeeded) {
  send<LearningNothing>(std::move(words),
                        [label, success = std::move(success), then, succeeded = std::move(succeeded)](
                            LearningPanel& self, const LearningResult<LearningNothing>& result) {
                          if (const LearningError* error = failure(result)) {
                            self.setNotice(label, LearningClient::message(*error));
                          } else {
                            if (succeeded)
                              succeeded(self);
                            self.setNotice(label, success);
                          }
                          (self.*then)();
                        });
}

int LearningPanel::selectedIndex(const Node& table, std::size_t count) const {
  int row = ui::selectedRow(table);
  return row >= 0 && static_cast<std::size_t>(row) < count ? row : -1;
}

void LearningPanel::controls() {
  bool idle = inFlight_ == 0;
  registerButton_->enabled = idle && selectedIndex(*candidateTable_, candidates_.size()) >= 0;
  rejectButton_->enabled = registerButton_->enabled;
  forgetSourceButton_->enabled = idle && selectedIndex(*sourceTable_, sources_.size()) >= 0;
  restoreButton_->enabled = idle && lastStatus_ && !lastStatus_->restore_versions.empty();
  for (Node* control : {retryButton_, pauseBox_, addSourceButton_, forgetLabelsButton_})
    control->enabled = idle;
  for (Node* button : answerButtons_)
    button->enabled = idle && shown_.has_value();
}

void LearningPanel::reload() {
  refreshAdaptive();
  send<LearningStatus>({"status"}, [](LearningPanel& self, const LearningResult<LearningStatus>& result) {
    if (const LearningError* error = failure(result)) {
      self.status_->text = LearningClient::message(*error);
      return;
    }
    self.lastStatus_ = std::get<LearningStatus>(result);
    self.status_->text = describe(*self.lastStatus_);
    self.pauseBox_->check().on = self.lastStatus_->paused;
  });
  send<LearningSources>({"source", "list"},
                        [](LearningPanel& self, const LearningResult<LearningSources>& result) {
                          const auto* list = std::get_if<LearningSources>(&result);
                          self.sources_ = list ? list->sources : std::vector<LearningSource>{};
                          ui::reloadData(*self.sourceTable_);
                        });
  send<LearningCandidates>({"candidates", "list"},
                           [](LearningPanel& self, const LearningResult<LearningCandidates>& result) {
                             const auto* list = std::get_if<LearningCandidates>(&result);
                             self.candidates_ = list ? list->candidates : std::vector<LearningCandidate>{};
                             ui::reloadData(*self.candidateTable_);
                           });
  reloadEvaluation();
}

void LearningPanel::reloadEvaluation() {
  send<LearningPending>({"labels", "pending"},
                        [](LearningPanel& self, const LearningResult<LearningPending>& result) {
                          if (const LearningError* error = failure(result)) {
                            self.shown_.reset();
                            self.keysLabel_->text.clear();
                            self.contextLabel_->text = LearningClient::message(*error);
                            return;
                          }
                          const auto& pending = std::get<LearningPending>(result);
                          if (!pending.recheck.empty())
                            self.shown_ = Shown{pending.recheck.front(), true};
                          else if (!pending.cases.empty())
                            self.shown_ = Shown{pending.cases.front(), false};
                          else
                            self.shown_.reset();
                          self.showCase();
                          self.supplyLabel_->text = describe(pending.supply);
                        });
}

void LearningPanel::showCase() {
  if (!shown_) {
    keysLabel_->text = "확인할 사례가 없습니다";
    keysLabel_->font = {17, ui::Weight::medium};
    contextLabel_->text = "평가용 사례 모으기를 켠 경우에만 사례가 쌓입니다.";
    return;
  }
  keysLabel_->text = shown_->item.keys;
  keysLabel_->font = {30, ui::Weight::medium, ui::Design::monospaced};
  std::string context = shown_->recheck ? "다시 확인 · " : "";
  context += shown_->item.context.empty() ? "앞 문맥 없음" : "앞 문맥: " + shown_->item.context;
  contextLabel_->text = std::move(context);
}

void LearningPanel::retry() {
  setNotice(notice_, "학습하는 중… 10초 안에 끝나지 않으면 진행한 만큼 저장하고 다음에 이어 갑니다.");
  send<LearningRun>({"run", "--cadence", "daily", "--budget-seconds", "8"},
                    [](LearningPanel& self, const LearningResult<LearningRun>& result) {
                      const LearningError* error = failure(result);
                      self.setNotice(self.notice_, error ? LearningClient::message(*error)
                                                         : runText(std::get<LearningRun>(result)));
                      self.reload();
                    });
}

void LearningPanel::setNotice(Node* label, std::string text) {
  label->text = std::move(text);
  revealing_ = label;
  reveal(*label);
}

void LearningPanel::reveal(Node& label) {
  Node* scroller = label.parent;
  while (scroller != nullptr && scroller->kind != ui::Kind::scrollView)
    scroller = scroller->parent;
  if (scroller == nullptr || scroller->children.empty())
    return;
  ui::layout(*window_);
  const ui::Rect& view = scroller->frame;
  double& offset = scroller->scroll().offset;
  // In the coordinates of the scrolled column, whose top is at the view's top less the offset.
  double top = label.frame.y - view.y + offset;
  double bottom = top + label.frame.height;
  double wanted = offset;
  if (bottom > wanted + view.height)
    wanted = bottom - view.height;
  if (top < wanted)
    wanted = top;
  wanted = std::clamp(wanted, 0.0, std::max(0.0, scroller->children.front()->frame.height - view.height));
  if (wanted != offset) {
    offset = wanted;
    ui::layout(*window_);
  }
}

void LearningPanel::togglePause() {
  if (pauseBox_->check().on) {
    adaptive_->pauseImmediately();
    adaptiveStatus_->text = adaptive_->status();
    act({"pause"}, notice_, "학습을 일시 중지했습니다. 이미 적용된 결과는 그대로 씁니다.",
        &LearningPanel::reload);
    return;
  }
  act({"resume"}, notice_, "학습을 다시 켰습니다.", &LearningPanel::reload,
      [](LearningPanel& self) { self.adaptive_->resumeAfterConfirmation(); });
}

void LearningPanel::confirmRestore() {
  confirm(
      "이전 판으로 되돌릴까요?",
      "최근에 적용한 학습 판 대신 그 전 판을 씁니다. 그 사이 삭제한 자료에서 나온 규칙은 되살리지 않습니다.",
      "되돌리기", [](LearningPanel& self) { self.restore(); });
}

void LearningPanel::restore() {
  act({"restore"}, notice_, "이전 판으로 되돌렸습니다. 지금 허용한 자료에서 나온 규칙만 남겼습니다.",
      &LearningPanel::reload);
}

void LearningPanel::chooseSource() {
  ui::FilePanel panel;
  panel.chooseFiles = true;
  panel.chooseDirectories = true;
  panel.multiple = false;
  panel.message = "학습에 쓸 폴더나 .txt·.md 파일을 고르세요. AI 대화 기록 폴더는 고를 수 없습니다.";
  panel.prompt = "자료 추가";
  std::weak_ptr<LearningPanel> weak = weak_from_this();
  panel.answered = [weak](std::optional<std::vector<std::string>> paths) {
    std::shared_ptr<LearningPanel> self = weak.lock();
    if (self && paths && !paths->empty())
      self->addSource(paths->front());
  };
  ui::present(*window_, ui::openPanel(std::move(panel)));
}

void LearningPanel::addSource(const std::string& path) {
  act({"source", "add", "--path", path}, notice_, "자료를 추가했습니다. 다음 학습부터 읽습니다.",
      &LearningPanel::reload);
}

void LearningPanel::confirmForget() {
  int row = selectedIndex(*sourceTable_, sources_.size());
  if (row < 0)
    return;
  std::string id = sources_[static_cast<std::size_t>(row)].id;
  confirm(
      "이 자료를 학습에서 삭제할까요?",
      "이 자료에서 얻은 단어 관찰, 이 자료에서만 나온 후보·자동 규칙, 대기 중인 작업을 지웁니다. 이전 판 "
      "복원으로도 "
      "되살아나지 않습니다. 원본 파일은 지우지 않으며, 이미 ‘등록’한 단어는 내 사전에 남습니다.\n\n평가 "
      "사례만 "
      "지우려면 ‘평가 사례 확인’의 ‘평가 사례만 삭제’를 쓰세요. 그때는 학습 결과를 남기고 다음 심사에서 다시 "
      "확인합니다.",
      "자료 삭제", [id](LearningPanel& self) { self.forget(id); });
}

void LearningPanel::forget(const std::string& sourceID) {
  act({"source", "forget", "--id", sourceID}, notice_, "자료와 거기서 나온 학습 결과를 지웠습니다.",
      &LearningPanel::reload);
}

void LearningPanel::register_() {
  int row = selectedIndex(*candidateTable_, candidates_.size());
  if (row < 0)
    return;
  std::string id = candidates_[static_cast<std::size_t>(row)].id;
  send<LearningRegistered>(
      {"candidates", "register", "--id", id},
      [id](LearningPanel& self, const LearningResult<LearningRegistered>& result) {
        if (const LearningError* error = failure(result)) {
          self.setNotice(self.notice_, LearningClient::message(*error));
          self.reload();
          return;
        }
        const auto& registered = std::get<LearningRegistered>(result);
        if (self.registerWord_ && self.registerWord_(registered.kind, registered.word)) {
          self.setNotice(self.notice_,
                         "‘" + registered.word + "’을(를) 내 사전에 " +
                             (registered.kind == "keep" ? "영문 그대로 둘 단어" : "항상 한글로 바꿀 단어") +
                             "로 등록했습니다.");
          self.reload();
          return;
        }
        self.setNotice(self.notice_, "내 사전에 추가하지 못해 후보로 되돌렸습니다.");
        self.send<LearningNothing>(
            {"candidates", "unregister", "--id", id},
            [](LearningPanel& again, const LearningResult<LearningNothing>&) { again.reload(); });
      });
}

void LearningPanel::reject() {
  int row = selectedIndex(*candidateTable_, candidates_.size());
  if (row < 0)
    return;
  act({"candidates", "reject", "--id", candidates_[static_cast<std::size_t>(row)].id}, notice_,
      "후보에서 제외했습니다. 다시 제안하지 않습니다.", &LearningPanel::reload);
}

void LearningPanel::answer(const Node& button) {
  if (!shown_ || button.identifier.empty())
    return;
  std::vector<std::string> words =
      shown_->recheck ? std::vector<std::string>{"labels",        "recheck",    "--id",
                                                 shown_->item.id, "--expected", button.identifier}
                      : std::vector<std::string>{"labels",        "add",        "--case",
                                                 shown_->item.id, "--expected", button.identifier};
  shown_.reset();
  controls();
  act(std::move(words), evalNotice_, "답을 저장했습니다.", &LearningPanel::reloadEvaluation);
}

void LearningPanel::confirmForgetLabels() {
  confirm("평가 사례만 삭제할까요?",
          "확인한 평가 사례와 쌓인 사례를 지웁니다. 지금 적용된 학습 결과는 그대로 쓰되 ‘다시 확인 필요’로 "
          "표시하고 다음 "
          "심사에서 처음부터 확인합니다. 학습 자료는 지우지 않습니다.",
          "평가 사례만 삭제", [](LearningPanel& self) { self.forgetLabels(); });
}

void LearningPanel::forgetLabels() {
  act({"labels", "forget", "--all"}, evalNotice_,
      "평가 사례를 지웠습니다. 학습 결과는 다음 심사에서 다시 확인합니다.", &LearningPanel::reload);
}

void LearningPanel::confirm(std::string message,
                            std::string informative,
                            std::string button,
                            std::function<void(LearningPanel&)> then) {
  std::weak_ptr<LearningPanel> weak = weak_from_this();
  ui::present(*window_, ui::alert(std::move(message), std::move(informative), {"취소", std::move(button)},
                                  [weak, then = std::move(then)](int answered) {
                                    std::shared_ptr<LearningPanel> self = weak.lock();
                                    if (self && answered == 1)
                                      then(*self);
                                  }));
}

std::string LearningPanel::describe(const LearningStatus& status) {
  std::vector<std::string> lines;
  if (status.paused)
    lines.push_back("학습이 일시 중지되어 있습니다. 적용된 결과는 그대로 씁니다.");
  const LearningLastSuccess& last = status.last_success;
  if (last.daily || last.weekly)
    lines.push_back("최근 성공 · 일간 " + date(last.daily) + " · 주간 " + date(last.weekly));
  else
    lines.push_back("아직 끝난 학습이 없습니다.");
  if (status.incomplete.count > 0)
    lines.push_back(std::string(status.incomplete.attention ? "확인 필요 · " : "") +
                    number(status.incomplete.count) + "회 연속 끝내지 못했습니다(" +
                    LearningClient::reason(status.incomplete.reason) +
                    "). ‘지금 학습’으로 다시 시도하거나 일시 중지할 수 있습니다.");
  if (status.promotion.starts_with("held:"))
    lines.push_back("자동 반영 보류 · " +
                    LearningClient::reason(std::string_view(status.promotion).substr(5)));
  if (status.asset)
    lines.push_back("적용 중인 학습 판 v" + std::to_string(status.asset->version) + " · 규칙 " +
                    number(status.asset->entries) + "개 · " + verdictText(status.asset->verdict));
  if (status.block_pending)
    lines.push_back("사전 파일을 바꾸지 못한 변경이 있어 다음 학습 때 다시 반영합니다.");
  lines.push_back("허용한 자료 " + number(status.sources) + "개 · 검토할 후보 " +
                  number(status.candidates.pending) + "개 · 등록 " + number(status.candidates.registered) +
                  " · 제외 " + number(status.candidates.rejected));
  std::string text;
  for (const std::string& each : lines)
    text += (text.empty() ? "" : "\n") + each;
  return text;
}

std::string LearningPanel::describe(const LearningSupply& supply) {
  std::string text = "확인한 사례 " + number(supply.eligible) + "개 · 세션 " + number(supply.sessions) +
                     " · 날짜 " + number(supply.days) + "일 · 한글 " + number(supply.ko) + " · 영문 " +
                     number(supply.en) + " · 그대로 " + number(supply.keep);
  if (supply.recheck_pending >= 1)
    text += " · 다시 확인 대기 " + number(supply.recheck_pending);
  text += supply.minimums_met ? "\n자동 반영 심사에 필요한 사례가 모였습니다."
                              : "\n자동 반영 심사에는 사례 200개·세션 10개·7일·한글과 영문 각 50개 이상이 "
                                "필요합니다. 그 전에는 직접 등록한 단어만 반영합니다.";
  return text;
}

std::string LearningPanel::date(std::optional<std::int64_t> seconds) {
  if (!seconds)
    return "없음";
  std::time_t instant = static_cast<std::time_t>(*seconds);
  std::tm parts{};
  if (::localtime_r(&instant, &parts) == nullptr)
    return "없음";
  char text[64];
  std::snprintf(text, sizeof text, "%d월 %d일 %02d:%02d", parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                parts.tm_min);
  return text;
}

}  // namespace gareum::app
