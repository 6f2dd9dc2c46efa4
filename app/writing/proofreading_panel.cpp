// The proofreading review panel: its window, checks through its own tool, and applying one finding.
#include "writing/proofreading_panel.h"

#include <algorithm>

#include "platform/characters.h"
#include "platform/process_info.h"
#include "ui/layout.h"
#include "ui/window.h"
#include "unicode.h"

namespace gareum::app {
namespace {

constexpr ui::Size kContent{610, 370};
constexpr double kInset = 22;
// Limits the excerpt shown in the panel; the request still carries the full selection.
constexpr std::size_t kShownCharacters = 240;

namespace text {
constexpr std::string_view title = "한국어 표기 제안 · 실험 기능";
constexpr std::string_view introduction =
    "선택한 글을 이 기기에서 검사합니다. 사전에 없는 단어는 확인 후보이며, 오류로 확정하지 않습니다. 어법 "
    "규칙은 이유를 함께 보여 드립니다.";
constexpr std::string_view reading = "선택한 글을 확인하고 있습니다.";
constexpr std::string_view checking = "검사 중… 입력은 계속하실 수 있습니다.";
constexpr std::string_view selectFirst =
    "조합을 마친 뒤 검사할 글을 선택해 주세요. 입력 칸이 바뀌면 다시 선택해 주세요.";
constexpr std::string_view missingTool =
    "검사기 파일이 없습니다. 맞춤법 패키지가 포함된 빌드를 사용해 주세요.";
constexpr std::string_view toolEnded = "검사기가 종료되었습니다. 다시 검사해 주세요.";
constexpr std::string_view cancelled = "검사를 취소했습니다.";
constexpr std::string_view unfinished = "검사를 마치지 못했습니다. 다시 검사해 주세요.";
constexpr std::string_view changed = "원문·선택 영역·입력 칸이 바뀌었습니다. 다시 검사해 주세요.";
constexpr std::string_view notApplied = "원문을 바꾸지 못했습니다. 다시 선택해 주세요.";
constexpr std::string_view applied =
    "제안 한 개를 적용했습니다. 되돌리기는 원래 앱의 실행 취소를 사용하세요.";
constexpr std::string_view limited = " 검사 한도에 도달했습니다. 짧게 선택해 주세요.";
constexpr std::string_view ruleLabel = "규칙 제안";
constexpr std::string_view dictionaryLabel = "사전 후보";
}  // namespace text

// Holds the open panel and keeps it alive. Emptying the slot destroys the panel unless someone
// else shares it at that moment.
std::shared_ptr<ProofreadingPanel>& slot() {
  static std::shared_ptr<ProofreadingPanel> panel;
  return panel;
}

std::unique_ptr<ui::Node> wideLabel(std::string_view words,
                                    ui::Font font = {},
                                    ui::Colour colour = ui::Colour::label) {
  auto label = ui::wrappingLabel(std::string(words), font, colour);
  label->fill = true;
  return label;
}

}  // namespace

ProofreadingPanel& ProofreadingPanel::show(ProofreadingTarget target) {
  // The old panel closes before the new one takes the slot; its closing stops its worker and
  // empties the slot.
  if (slot())
    ui::close(slot()->window());
  // The constructor is private, so make_shared cannot reach it and the panel is created with new.
  std::shared_ptr<ProofreadingPanel> panel(new ProofreadingPanel(std::move(target)));
  slot() = panel;
  ui::center(panel->window());
  ui::orderFront(panel->window());
  // The check starts after the slot is filled, so current() already finds this panel while the
  // check is being set up. The returned reference is good until the panel closes.
  panel->inspect();
  return *panel;
}

ProofreadingPanel* ProofreadingPanel::current() {
  return slot().get();
}

ProofreadingPanel::ProofreadingPanel(ProofreadingTarget target)
    : worker_(ProofreadingWorker::make()), target_(std::move(target)) {
  build();
}

ProofreadingPanel::~ProofreadingPanel() = default;

void ProofreadingPanel::build() {
  window_ = ui::make(ui::Kind::panel);
  window_->text = std::string(text::title);
  ui::Window& state = window_->window();
  state.contentSize = kContent;
  // The panel must leave the keyboard with the document. The demonstration editor gives its
  // selection just while it is the key window, so a panel that became key would make every read
  // from it fail.
  state.nonActivating = true;
  state.canBecomeKey = false;
  state.becomesKeyOnlyIfNeeded = true;
  state.hidesOnDeactivate = false;
  state.level = 3;
  state.willClose = [this] { windowWillClose(); };

  ui::Node* content = window_->add(
      ui::stack(ui::Axis::vertical, 18, ui::Alignment::leading, {kInset, kInset, kInset, kInset}));
  content->add(wideLabel(text::introduction, {}, ui::Colour::secondary));
  original_ = content->add(wideLabel("", {16}));
  original_->labelStyle().maxLines = 4;
  original_->labelStyle().truncation = ui::Truncation::tail;
  status_ = content->add(wideLabel(text::reading));
  status_->identifier = "proofreading-status";
  // The list starts empty with -1 as its selection, which chosenRow() takes as no choice.
  choices_ = content->add(ui::popUp({}, -1, [this] { choiceChanged(); }));
  choices_->identifier = "proofreading-choices";
  choices_->fill = true;
  reason_ = content->add(wideLabel("", {}, ui::Colour::secondary));
  reason_->labelStyle().maxLines = 3;
  reason_->labelStyle().truncation = ui::Truncation::tail;
  reason_->identifier = "proofreading-reason";

  ui::Node* buttons = content->add(ui::stack(ui::Axis::horizontal, 8));
  buttons->add(ui::button("다시 검사", [this] { inspect(); }));
  buttons->add(ui::button("검사 취소", [this] { cancelCheck(); }));
  protect_ = buttons->add(ui::button("이 단어 보호", [this] { protectWord(); }));
  apply_ = buttons->add(ui::button("선택한 제안 적용", [this] { applyChoice(); }));
  // Both buttons act on a finding, so they stay disabled until accept() has rows to offer.
  protect_->enabled = apply_->enabled = false;

  // The worker is the panel's alone and goes with it, so its hooks never outlive the panel.
  worker_->receive = [this](std::string_view line) { received(line); };
  worker_->failed = [this] { toolEnded(); };
}

// Starts a check of the current selection, dropping any earlier result. The answer comes later
// through received(), or toolEnded() if the worker fails.
void ProofreadingPanel::inspect() {
  if (request_ && running_)
    worker_->cancel(request_->request_id);
  invalidate(std::string(text::checking));
  std::optional<ProofreadingSelection> read = target_.read ? target_.read() : std::nullopt;
  // The limit counts bytes, not characters: at three UTF-8 bytes a syllable, 5461 Hangul syllables
  // make 16383 bytes and still fit, while one more does not.
  if (!read || read->text.empty() || read->text.size() > maxTextBytes) {
    invalidate(std::string(text::selectFirst));
    return;
  }
  selection_ = std::move(read);
  original_->text = platform::characters::firstCharacters(selection_->text, kShownCharacters);
  // A fresh identifier for each check lets received() tell its answer from a late one to an
  // earlier request.
  request_ = ProofreadingRequest{platform::processInfo().randomUUID(), selection_->document,
                                 selection_->revision, selection_->text, protected_};
  // Set before the request is sent, because received() drops events while this is false. A failed
  // start clears it again through invalidate().
  running_ = true;
  // One worker serves repeated checks and is started when it is not running, at the first check or
  // after it has ended.
  if (!worker_->running()) {
    try {
      worker_->start();
    } catch (const std::exception&) {
      invalidate(std::string(text::missingTool));
      return;
    }
  }
  worker_->check(*request_);
}

// Clears the result and shows the message. rows_, tips_ and the pop-up's items share one index and
// must be emptied together. The request, the selection and the protected words are kept, and the
// worker is not told anything.
void ProofreadingPanel::invalidate(std::string message) {
  running_ = false;
  report_.reset();
  rows_.clear();
  tips_.clear();
  choices_->choice().items.clear();
  choices_->choice().selected = -1;
  choices_->toolTip.clear();
  reason_->text.clear();
  apply_->enabled = protect_->enabled = false;
  status_->text = std::move(message);
}

void ProofreadingPanel::received(std::string_view line) {
  std::optional<ProofreadingEvent> event = readProofreadingEvent(line);
  // Unreadable lines and the "ready" notice carry no result and leave the panel as it is.
  if (!event || event->event == "ready")
    return;
  // Drops answers that are no longer awaited. If check A is replaced by B, the late "cancelled"
  // for A has another identifier; without this test it would clear the state of B.
  if (!request_ || event->request_id != request_->request_id || !running_)
    return;
  // A report must also match the request before it is shown. A result that does not, or that has
  // no report, falls through to the unfinished message.
  if (event->event == "result" && event->report && ProofreadingContract::matches(*request_, *event->report)) {
    accept(std::move(*event->report));
    return;
  }
  invalidate(std::string(event->event == "cancelled" ? text::cancelled : text::unfinished));
}

void ProofreadingPanel::accept(ProofreadingReport report) {
  running_ = false;
  // The report is stored first, because the rows hold indexes into it and chosenRow() gives
  // nothing without it.
  report_ = std::move(report);
  for (std::size_t finding = 0; finding < report_->diagnostics.size(); ++finding) {
    const ProofreadingReport::Diagnostic& diagnostic = report_->diagnostics[finding];
    // The finding's own label wins; without one, a rule identifier marks it as a rule's suggestion
    // and its absence as a dictionary candidate.
    std::string label = diagnostic.label     ? *diagnostic.label
                        : diagnostic.rule_id ? std::string(text::ruleLabel)
                                             : std::string(text::dictionaryLabel);
    // Each suggestion gets its own row. Two findings with 2 and 1 suggestions give (0,0), (0,1)
    // and (1,0). A finding without suggestions adds no row, though the status below still counts
    // it.
    for (std::size_t suggestion = 0; suggestion < diagnostic.suggestions.size(); ++suggestion) {
      rows_.emplace_back(finding, suggestion);
      choices_->choice().items.push_back(
          {diagnostic.original + " → " + diagnostic.suggestions[suggestion] + " · " + label});
      tips_.push_back(diagnostic.message.value_or(""));
    }
  }
  apply_->enabled = protect_->enabled = !rows_.empty();
  std::string status = report_->diagnostics.empty()
                           ? "검사한 " + std::to_string(report_->checked_words) +
                                 "개 어절에서 제안을 찾지 못했습니다. 문장 전체의 정확성을 보증하지 않습니다."
                           : "확인 후보 " + std::to_string(report_->diagnostics.size()) +
                                 "개 · 적용할 제안을 직접 선택해 주세요.";
  if (report_->limited)
    status += text::limited;
  status_->text = std::move(status);
  choices_->choice().selected = rows_.empty() ? -1 : 0;
  // Fills in the reason and tool tip for the first row, which has just been chosen in code.
  choiceChanged();
}

// Turns the pop-up's index into a finding and suggestion. The sign is tested before the cast,
// since -1 as an unsigned number would be huge.
std::optional<std::pair<std::size_t, std::size_t>> ProofreadingPanel::chosenRow() const {
  int chosen = choices_->choice().selected;
  if (!report_ || chosen < 0 || static_cast<std::size_t>(chosen) >= rows_.size())
    return std::nullopt;
  return rows_[chosen];
}

void ProofreadingPanel::choiceChanged() {
  std::optional<std::pair<std::size_t, std::size_t>> row = chosenRow();
  reason_->text = row ? report_->diagnostics[row->first].message.value_or("") : "";
  choices_->toolTip = row ? tips_[choices_->choice().selected] : "";
}

void ProofreadingPanel::cancelCheck() {
  if (request_)
    worker_->cancel(request_->request_id);
  // The panel is reset at once without waiting for the worker. Its later "cancelled" event then
  // finds running_ false and is dropped.
  invalidate(std::string(text::cancelled));
}

void ProofreadingPanel::protectWord() {
  std::optional<std::pair<std::size_t, std::size_t>> row = chosenRow();
  // At 256 protected words the request is ignored and no new check starts.
  if (!row || protected_.size() >= maxProtectedWords)
    return;
  const std::string& word = report_->diagnostics[row->first].original;
  // Words are compared in NFC, so a syllable written as one code point equals the same syllable
  // written as separate jamo, and the word is not listed twice.
  const std::u16string canonical = platform::characters::nfc(unicode::to_utf16(word));
  bool known = std::any_of(protected_.begin(), protected_.end(), [&](const std::string& each) {
    return platform::characters::nfc(unicode::to_utf16(each)) == canonical;
  });
  if (!known)
    protected_.push_back(word);
  // The new check carries the longer list. It must come last: inspect() clears report_, and word
  // refers into that report.
  inspect();
}

void ProofreadingPanel::applyChoice() {
  std::optional<std::pair<std::size_t, std::size_t>> row = chosenRow();
  // Reads the document again; a missing row, request, selection or reader gives none and ends in
  // the same message as a changed text.
  std::optional<ProofreadingSelection> now =
      row && request_ && selection_ && target_.read ? target_.read() : std::nullopt;
  if (!now || *now != *selection_) {
    invalidate(std::string(text::changed));
    return;
  }
  std::optional<std::string> replaced = ProofreadingContract::preview(
      *request_, *report_, static_cast<std::int64_t>(row->first), static_cast<std::int64_t>(row->second));
  // The write is tried only when the preview gave a text, and the target may still refuse it.
  bool written = replaced && target_.replace && target_.replace(*selection_, *replaced);
  // The findings are cleared even on success, because they describe the text before the change.
  // Applying a second one takes a new check.
  invalidate(std::string(written ? text::applied : text::notApplied));
}

void ProofreadingPanel::toolEnded() {
  // The panel stays open after a failure, and the next inspect() starts the worker again if it is
  // not running.
  invalidate(std::string(text::toolEnded));
}

void ProofreadingPanel::windowWillClose() {
  // The worker is stopped first, while the panel surely still exists; emptying the slot below may
  // destroy it.
  worker_->stop();
  // The last owner may be the slot: the panel goes with it, after which nothing here is touched.
  if (slot().get() == this)
    slot().reset();
}

}  // namespace gareum::app
