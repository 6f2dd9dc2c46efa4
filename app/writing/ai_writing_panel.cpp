// The AI writing panel's window: opening it, its layout and controls, closing it, and the state the
// other parts derive from its menus.
#include "writing/ai_writing_panel.h"

#include <algorithm>
#include <tuple>

#include "platform/characters.h"
#include "platform/pasteboard.h"
#include "ui/window.h"
#include "unicode.h"

namespace gareum::app {
namespace {

constexpr ui::Size kContent{860, 780};
constexpr ui::Size kMinimum{700, 640};
constexpr ui::Insets kInsets{18, 20, 18, 20};
constexpr double kTextMinHeight = 130;
// The provider menu's titles run long: it is at most this wide, and in a narrow window the menus
// give up width before the run and cancel buttons beside them leave the window.
constexpr double kProviderMenuWidth = 210;

namespace text {
constexpr std::string_view title = "다듬기 · 선택한 글";
constexpr std::string_view basicTitle = "선택한 글 교정 · 이 기기에서 처리";
constexpr std::string_view introduction =
    "기본 교정은 이 기기의 규칙만 씁니다. 편집자(AI)는 고른 제공자에 ‘다듬기’를 누를 때만 선택한 글을 "
    "보냅니다. 결과는 제안입니다 — 변경마다 수락·제외하고 ‘문서에 적용’을 눌러야 들어갑니다.";
constexpr std::string_view editorMode = "편집자(AI) — 자연스럽게·짧게·격식·직접 지시";
constexpr std::string_view basicMode = "기본 교정(로컬) — 띄어쓰기·맞춤법 규칙, 전송 없음";
constexpr std::string_view automatic = "자동 — 동의한 제공자 안에서만";
constexpr std::string_view instruction =
    "지시 또는 답장 의도 (예: 정중하게 거절 · 더 짧게 · 내 말투: 짧고 단정하게)";
constexpr std::string_view originalColumn = "원문";
constexpr std::string_view proposalColumn = "결과 (수락한 변경 · 직접 고칠 수 있음)";
constexpr std::string_view protectedTerms = "보호할 이름·용어 (쉼표로 구분)";
constexpr std::string_view reading = "선택한 글을 확인하고 있습니다.";
}  // namespace text

std::shared_ptr<AIWritingPanel>& slot() {
  static std::shared_ptr<AIWritingPanel> panel;
  return panel;
}

std::unique_ptr<ui::Node> wide(std::unique_ptr<ui::Node> node) {
  node->fill = true;
  return node;
}

std::unique_ptr<ui::Node> wideLabel(std::string_view words = {}, ui::Colour colour = ui::Colour::label) {
  return wide(ui::wrappingLabel(std::string(words), {}, colour));
}

// A pop-up button with its accessibility label and identifier.
std::unique_ptr<ui::Node> menu(std::vector<std::string> items,
                               int selected,
                               std::string label,
                               std::string identifier,
                               std::function<void()> action) {
  auto node = ui::popUp(std::move(items), selected, std::move(action));
  node->label = std::move(label);
  node->identifier = std::move(identifier);
  return node;
}

// A push button whose accessibility label is its title.
std::unique_ptr<ui::Node> push(std::string_view title, std::function<void()> action, bool enabled = true) {
  auto node = ui::button(std::string(title), std::move(action));
  node->label = node->text;
  node->enabled = enabled;
  return node;
}

std::string joined(const std::vector<std::string>& terms) {
  std::string line;
  for (const std::string& term : terms)
    line += (line.empty() ? "" : ", ") + term;
  return line;
}

}  // namespace

AIWritingPanel& AIWritingPanel::show(AIWritingTarget target,
                                     AIWritingConfig config,
                                     AIWritingClient& client) {
  if (slot())
    ui::close(slot()->window());
  std::shared_ptr<AIWritingPanel> panel(new AIWritingPanel(std::move(target), std::move(config), client));
  slot() = panel;
  ui::center(panel->window());
  ui::orderFront(panel->window());
  panel->start();
  return *panel;
}

AIWritingPanel* AIWritingPanel::current() {
  return slot().get();
}

AIWritingPanel::AIWritingPanel(AIWritingTarget target, AIWritingConfig config, AIWritingClient& client)
    : copyText(platform::copyToGeneralPasteboard),
      client_(client),
      target_(std::move(target)),
      config_(std::move(config)),
      consented_(config_.consented) {
  build();
  actionChanged();
}

AIWritingPanel::~AIWritingPanel() {
  restoreTimer_.cancel();
}

void AIWritingPanel::build() {
  panel_ = ui::make(ui::Kind::panel);
  panel_->text = std::string(text::title);
  ui::Window& state = panel_->window();
  state.contentSize = kContent;
  state.minSize = kMinimum;
  state.titled = state.closable = state.resizable = true;
  state.nonActivating = true;
  state.becomesKeyOnlyIfNeeded = true;
  state.hidesOnDeactivate = false;
  state.level = 3;
  state.willClose = [this] { windowWillClose(); };

  ui::Node* content = panel_->add(ui::stack(ui::Axis::vertical, 8, ui::Alignment::leading, kInsets));
  content->add(wideLabel(text::introduction, ui::Colour::secondary));

  ui::Node* controls = content->add(ui::stack(ui::Axis::horizontal, 8));
  modePopup_ = controls->add(menu({std::string(text::editorMode), std::string(text::basicMode)}, 0, "모드",
                                  "ai-mode", [this] { modeChanged(); }));
  std::vector<std::string> actions;
  int chosen = 0;
  for (std::size_t row = 0; row < aiActions.size(); ++row) {
    actions.emplace_back(aiActions[row].label);
    if (aiActions[row].id == config_.action && chosen == 0)
      chosen = static_cast<int>(row);
  }
  actionPopup_ = controls->add(menu(actions, chosen, "작업", "ai-action", [this] { actionChanged(); }));
  providerPopup_ = controls->add(
      menu({std::string(text::automatic)}, 0, "제공자", "ai-provider", [this] { providerChanged(); }));
  providerPopup_->maxWidth = kProviderMenuWidth;
  runButton_ = controls->add(push("다듬기", [this] { run(); }));
  runButton_->button().keyEquivalent = ui::Key::return_;
  cancelButton_ = controls->add(push(
      "취소", [this] { cancelRun(); }, false));

  instruction_ = content->add(wide(ui::textField({}, std::string(text::instruction))));
  instruction_->label = "지시";
  instruction_->identifier = "ai-instruction";
  whereLabel_ = content->add(wideLabel(AIWritingClient::whereText(std::nullopt), ui::Colour::secondary));
  whereLabel_->identifier = "ai-where";
  sendLabel_ = content->add(wideLabel({}, ui::Colour::secondary));
  sendLabel_->identifier = "ai-send";

  consentBox_ = content->add(wide(ui::stack(ui::Axis::vertical, 6, ui::Alignment::leading)));
  consentBox_->hidden = true;
  consentLabel_ = consentBox_->add(wideLabel());
  consentLabel_->identifier = "ai-consent";
  ui::Node* answers = consentBox_->add(ui::stack(ui::Axis::horizontal, 8));
  consentButton_ = answers->add(push("동의하고 보내기", [this] { grantConsent(); }));
  consentCancelButton_ = answers->add(push("보내지 않기", [this] { declineConsent(); }));

  buildColumns(*content);

  ui::Node* hunkBar = content->add(wide(ui::stack(ui::Axis::horizontal, 8)));
  // Long counts wrap in a narrow window rather than lose their end.
  hunkSummary_ = hunkBar->add(ui::wrappingLabel({}));
  hunkSummary_->identifier = "ai-hunk-summary";
  acceptAllButton_ = hunkBar->add(push(
      "전체 수락", [this] { acceptAll(); }, false));
  protectedField_ =
      hunkBar->add(ui::textField(joined(config_.protectedTerms), std::string(text::protectedTerms)));
  protectedField_->label = "보호할 이름·용어";
  protectedField_->identifier = "ai-protected";
  protectedField_->grows = true;
  protectedField_->action = [this] { protectedTermsChanged(); };

  buildHunkList(*content);

  flagsLabel_ = content->add(wideLabel({}, ui::Colour::orange));
  flagsLabel_->identifier = "ai-flags";
  status_ = content->add(wideLabel(text::reading));
  status_->identifier = "ai-status";
  status_->label = "상태";
  status_->labelStyle().live = true;

  ui::Node* bottom = content->add(ui::stack(ui::Axis::horizontal, 8));
  applyButton_ = bottom->add(push(
      "문서에 적용", [this] { apply(); }, false));
  copyButton_ = bottom->add(push(
      "복사", [this] { copyProposal(); }, false));
  restoreButton_ = bottom->add(push(
      "이번 편집 되돌리기", [this] { restoreEdit(); }, false));
  copyOriginalButton_ = bottom->add(push(
      "원문 복사", [this] { copyOriginal(); }, false));
  revokeButton_ = bottom->add(push("이 제공자 동의 철회", [this] { revokeShown(); }));
  revokeButton_->hidden = true;
  closeButton_ = bottom->add(push("닫기", [this] { closePanel(); }));

  if (config_.basicOnly) {
    modePopup_->choice().selected = static_cast<int>(AIEditorMode::basic);
    modePopup_->choice().items[static_cast<int>(AIEditorMode::editor)].enabled = false;
    panel_->text = std::string(text::basicTitle);
  }
}

void AIWritingPanel::buildColumns(ui::Node& content) {
  ui::Node* columns = content.add(wide(ui::stack(ui::Axis::horizontal, 12, ui::Alignment::fill)));
  columns->stack().distribution = ui::Distribution::fillEqually;
  columns->grows = true;
  for (auto [title, view, identifier] : {std::tuple{text::originalColumn, &originalView_, "ai-original"},
                                         std::tuple{text::proposalColumn, &proposalView_, "ai-proposal"}}) {
    ui::Node* column = columns->add(ui::stack(ui::Axis::vertical, 4, ui::Alignment::leading));
    column->add(ui::label(std::string(title), {12, ui::Weight::semibold}));
    const bool editable = view == &proposalView_;
    auto textView = ui::textView({}, editable);
    textView->font = {15};
    textView->label = std::string(title);
    textView->identifier = identifier;
    *view = textView.get();
    ui::Node* scroll = column->add(wide(ui::scrollView(std::move(textView), true)));
    scroll->minHeight = kTextMinHeight;
    scroll->grows = true;
  }
  proposalView_->field().changed = [this] { textDidChange(); };
}

void AIWritingPanel::buildHunkList(ui::Node& content) {
  auto rows = ui::stack(ui::Axis::vertical, 4, ui::Alignment::leading, {4, 6, 4, 6});
  rows->identifier = "ai-hunks";
  rows->label = "변경 목록";
  hunkStack_ = rows.get();
  ui::Node* list = content.add(wide(ui::scrollView(std::move(rows), true)));
  list->minHeight = kTextMinHeight;
}

void AIWritingPanel::closePanel() {
  ui::close(*panel_);
}

void AIWritingPanel::windowWillClose() {
  if (task_)
    task_->cancel();
  restoreTimer_.cancel();
  restore_.reset();
  session_.reset();
  proposalSource_.reset();
  // The slot may hold the last reference: nothing here is touched after it lets go.
  if (slot().get() == this)
    slot().reset();
}

bool AIWritingPanel::basic() const {
  return modePopup_->choice().selected == static_cast<int>(AIEditorMode::basic);
}

const AIAction& AIWritingPanel::action() const {
  int row = std::clamp(actionPopup_->choice().selected, 0, static_cast<int>(aiActions.size()) - 1);
  return aiActions[row];
}

bool AIWritingPanel::replaces() const {
  return basic() || action().replaces;
}

std::vector<std::u16string> AIWritingPanel::protectedTerms() const {
  // Pieces between commas, without the space separators and tabs at their ends; line breaks stay.
  std::vector<std::u16string> terms;
  std::string_view rest = protectedField_->text;
  while (true) {
    std::size_t comma = rest.find(',');
    std::string piece = platform::characters::trimSpaces(rest.substr(0, comma));
    if (!piece.empty())
      terms.push_back(unicode::to_utf16(piece));
    if (comma == std::string_view::npos)
      return terms;
    rest.remove_prefix(comma + 1);
  }
}

std::size_t AIWritingPanel::sentScalars() const {
  return EditDiff::scalarCount(documentText_);
}

}  // namespace gareum::app
