// The learning window: opening and closing it, its layout, the two tables and the statistics tab.
#include "clients/learning_panel.h"

#include <utility>

#include "platform/application.h"
#include "platform/characters.h"
#include "ui/window.h"

namespace gareum::app {
namespace {

using ui::Node;

// Builds the learning window with its three tabs and ties their controls to the panel's methods.
// The panel owns the window, the window owns the nodes, and the panel keeps plain pointers to the
// nodes it has to update. Callbacks stored in nodes hold the panel weakly, so they neither keep it
// alive nor run after it is gone. The panel must be owned by a shared pointer before its views are
// built. Tables read the panel's lists on demand, and the statistics tab copies the adaptive
// learning settings into its controls and back.
constexpr std::string_view kSaveFailed = "설정을 저장하지 못했습니다. 폴더 권한을 확인해 주세요.";
constexpr std::string_view kCodexLine = "Codex: 도구 차단 확인 전으로 AI 제안은 비활성입니다.";

// Holds the strong reference to the panel opened through show, and is empty while there is none. A
// panel obtained from make directly is not entered here, so its caller has to keep it.
std::shared_ptr<LearningPanel>& currentPanel() {
  static std::shared_ptr<LearningPanel> panel;
  return panel;
}

std::unique_ptr<Node> title(std::string text) {
  return ui::label(std::move(text), {20, ui::Weight::semibold});
}

std::unique_ptr<Node> heading(std::string text) {
  return ui::label(std::move(text), {13, ui::Weight::bold});
}

std::unique_ptr<Node> note(std::string text, ui::Colour colour = ui::Colour::secondary) {
  return ui::wrappingLabel(std::move(text), {}, colour);
}

// A wrapping label kept by the window.
std::unique_ptr<Node> line(Node*& field,
                           std::string text,
                           std::string identifier,
                           ui::Colour colour = ui::Colour::label,
                           std::string label = {}) {
  auto node = ui::wrappingLabel(std::move(text), {}, colour);
  node->identifier = std::move(identifier);
  node->label = std::move(label);
  // The pointer stays valid when the unique_ptr is moved into the window, because the node itself
  // does not move. It must not be used once the window is gone.
  field = node.get();
  return node;
}

// A tab's notice: what an action came to, brought into view when it changes.
std::unique_ptr<Node> live(std::unique_ptr<Node> label) {
  label->labelStyle().live = true;
  return label;
}

std::unique_ptr<Node> row(double spacing, std::vector<std::unique_ptr<Node>> views) {
  auto node = ui::stack(ui::Axis::horizontal, spacing);
  for (auto& view : views)
    node->add(std::move(view));
  return node;
}

// Collects the nodes in argument order. A braced initializer list would not do, as its elements
// cannot be moved out and unique_ptr cannot be copied.
template <class... Views>
std::vector<std::unique_ptr<Node>> views(Views... each) {
  std::vector<std::unique_ptr<Node>> list;
  (list.push_back(std::move(each)), ...);
  return list;
}

// Notes the node's address while passing ownership on, so that a control can be stored in a field
// in the middle of building a layout.
std::unique_ptr<Node> kept(Node*& field, std::unique_ptr<Node> node) {
  field = node.get();
  return node;
}

// Separates by ", ", so "a" and "b" give "a, b". An empty list gives an empty text.
std::string joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces)
    out += (out.empty() ? "" : ", ") + piece;
  return out;
}

}  // namespace

// A missing adaptive store is replaced by one under the client's data folder, read through the
// member client_ because the parameter has been moved from. A missing choice status becomes a
// function that returns an empty text, so showAdaptiveStatus can call it without a test. The word
// registration gets no such substitute.
LearningPanel::LearningPanel(LearningClient client,
                             bool standalone,
                             std::shared_ptr<AdaptiveLearning> adaptive,
                             ChoiceStatus choiceStatus,
                             RegisterWord registerWord)
    : client_(std::move(client)),
      registerWord_(std::move(registerWord)),
      standalone_(standalone),
      adaptive_(adaptive ? std::move(adaptive)
                         : AdaptiveLearning::make(client_.appData() / "SessionLearning")),
      choiceStatus_(choiceStatus ? std::move(choiceStatus) : [] { return std::string(); }) {}

LearningPanel::~LearningPanel() = default;

// Does the setup that the constructor cannot: the view builders take weak references to the panel,
// and these are empty until a shared pointer owns it. Callbacks made earlier would do nothing.
std::shared_ptr<LearningPanel> LearningPanel::make(LearningClient client,
                                                   bool standalone,
                                                   std::shared_ptr<AdaptiveLearning> adaptive,
                                                   ChoiceStatus choiceStatus,
                                                   RegisterWord registerWord) {
  std::shared_ptr<LearningPanel> panel(new LearningPanel(std::move(client), standalone, std::move(adaptive),
                                                         std::move(choiceStatus), std::move(registerWord)));
  auto window = ui::window("개인 학습 · 이 기기에서 처리", {880, 680});
  ui::Window& state = window->window();
  state.miniaturizable = true;
  state.resizable = true;
  state.minSize = {780, 600};
  // The window belongs to the panel, so a strong reference in its close callback would form a
  // cycle and neither would be freed.
  std::weak_ptr<LearningPanel> weak = panel;
  state.willClose = [weak] {
    if (std::shared_ptr<LearningPanel> self = weak.lock())
      self->windowWillClose();
  };
  // Taken before the window is moved into the panel; the content node keeps its address.
  Node* content = window->add(ui::stack(ui::Axis::vertical, 0, ui::Alignment::fill, ui::uniform(14)));
  panel->window_ = std::move(window);
  auto tabs = ui::tabView();
  tabs->grows = true;
  // The order of the tabs counts: show opens the statistics tab by its index, 2.
  tabs->add(ui::tab("review", "학습 후보 검토", panel->reviewView()));
  tabs->add(ui::tab("evaluation", "평가 사례 확인", panel->evaluationView()));
  tabs->add(ui::tab("adaptive", "학습 통계", panel->adaptiveView()));
  panel->tabs_ = content->add(std::move(tabs));
  ui::center(*panel->window_);
  // Comes after the three views are built, since their building fills in the node pointers.
  panel->controls();
  panel->reload();
  return panel;
}

std::shared_ptr<LearningPanel> LearningPanel::current() {
  return currentPanel();
}

// Opens the shared window or brings the existing one forward. When one is already open, the
// adaptive store and the two callbacks passed in are ignored and the first ones stay in use.
void LearningPanel::show(std::shared_ptr<AdaptiveLearning> adaptive,
                         bool statistics,
                         ChoiceStatus choiceStatus,
                         RegisterWord registerWord) {
  // A reference to the static pointer, so assigning the result of make below also registers the
  // new panel.
  std::shared_ptr<LearningPanel>& panel = currentPanel();
  // A new window has read the settings as it loaded; an open one reads them again.
  if (panel)
    panel->refreshAdaptive();
  else
    panel =
        make(LearningClient::bundled(), false, adaptive ? std::move(adaptive) : AdaptiveLearning::shared(),
             std::move(choiceStatus), std::move(registerWord));
  // Without the statistics flag the selection is left alone, so an open window stays on its tab.
  if (statistics)
    panel->tabs_->tabs().selected = 2;
  ui::makeKey(*panel->window_);
  ui::orderFront(*panel->window_);
  platform::application().activate(true);
}

void LearningPanel::windowWillClose() {
  // Clearing the shared pointer may drop the last other reference, and standalone_ is still read
  // afterwards. This copy keeps the object alive until the method returns.
  std::shared_ptr<LearningPanel> keep = shared_from_this();
  // The comparison keeps a panel made on its own from clearing the entry of another one.
  if (currentPanel().get() == this)
    currentPanel().reset();
  if (standalone_)
    platform::application().terminate();
}

// Wraps a method as a callback that does nothing once the panel is gone. While the method runs,
// the locked pointer keeps the panel alive.
std::function<void()> LearningPanel::action(void (LearningPanel::*method)()) {
  std::weak_ptr<LearningPanel> weak = weak_from_this();
  return [weak, method] {
    if (std::shared_ptr<LearningPanel> self = weak.lock())
      ((*self).*method)();
  };
}

// Needs node pointers that are already set and buttons that already have their text, because the
// text is copied into the label.
void LearningPanel::wire(std::vector<std::pair<Node*, void (LearningPanel::*)()>> pairs) {
  for (auto [button, method] : pairs) {
    button->action = action(method);
    button->label = button->text;
  }
}

// Stacks the views in a scrolling column. The fill numbers count from 1, so 2 marks the second
// view; they are not checked against the length of the list. Inserting or removing a view means
// renumbering the fill list at the call.
std::unique_ptr<Node> LearningPanel::stack(std::vector<std::unique_ptr<Node>> list, std::vector<int> fill) {
  auto column = ui::stack(ui::Axis::vertical, 10, ui::Alignment::leading, ui::uniform(12));
  // Has to come before the next loop, which moves the nodes out of the list.
  for (int number : fill)
    list[static_cast<std::size_t>(number - 1)]->fill = true;
  for (auto& view : list)
    column->add(std::move(view));
  // A tab taller than the window scrolls rather than running past its bottom.
  auto container = ui::scrollView(std::move(column));
  container->scroll().drawsBackground = false;
  return container;
}

// Serves both tables, with the flag choosing the list behind them. The callbacks read sources_ or
// candidates_ at the time of the call, so the table holds no copy of the rows.
std::unique_ptr<Node> LearningPanel::makeTable(std::string identifier,
                                               std::string label,
                                               std::vector<ui::Column> columns,
                                               bool sourcesTable) {
  auto table = ui::table(std::move(columns));
  table->identifier = std::move(identifier);
  table->label = std::move(label);
  ui::Table& state = table->table();
  state.rowHeight = 24;
  state.alternatingRows = true;
  state.uniformResizing = true;
  std::weak_ptr<LearningPanel> weak = weak_from_this();
  state.rowCount = [weak, sourcesTable] {
    std::shared_ptr<LearningPanel> self = weak.lock();
    if (!self)
      return 0;
    return static_cast<int>(sourcesTable ? self->sources_.size() : self->candidates_.size());
  };
  state.cell = [weak, sourcesTable](const std::string& column, int row) -> std::optional<ui::Cell> {
    std::shared_ptr<LearningPanel> self = weak.lock();
    // A row can be out of range if a list has shrunk since the table last asked for the count.
    // Such a request gets no cell, and the index is compared with the size before use.
    if (!self || row < 0)
      return std::nullopt;
    auto index = static_cast<std::size_t>(row);
    std::string text;
    if (sourcesTable && index < self->sources_.size())
      text = cellText(self->sources_[index], column);
    else if (!sourcesTable && index < self->candidates_.size())
      text = cellText(self->candidates_[index], column);
    else
      return std::nullopt;
    // Cutting in the middle leaves the start and the end of a long path visible.
    return ui::Cell{text, text, ui::Truncation::middle, {}};
  };
  // Each change of selection runs controls, the same method that make calls once at the start.
  state.selectionChanged = action(&LearningPanel::controls);
  return table;
}

std::unique_ptr<Node> LearningPanel::reviewView() {
  auto sources = ui::scrollView(makeTable("learning-sources", "허용한 자료 목록",
                                          {{"path", "폴더·파일", 640}, {"documents", "읽은 문서", 90}}, true),
                                true);
  // The table is wrapped in a scroll view, so its pointer is fetched back as the first child. This
  // has to happen before the scroll view is moved into the layout.
  sourceTable_ = sources->children.front().get();
  sources->minHeight = 90;
  auto candidates = ui::scrollView(makeTable("learning-candidates", "학습 후보 목록",
                                             {{"word", "단어", 160},
                                              {"kind", "처리", 100},
                                              {"examples", "사례", 50},
                                              {"spread", "문서·날짜", 80},
                                              {"conflicts", "충돌", 140},
                                              {"sources", "출처", 100},
                                              {"dev", "검증", 80}},
                                             false),
                                   true);
  candidateTable_ = candidates->children.front().get();
  candidates->minHeight = 170;
  candidates->grows = true;  // a taller window gives its room to the candidates
  auto pause = ui::checkBox("학습 일시 중지");
  pause->identifier = "learning-pause";
  // The numbers at the end mark the two notes, the status line, both tables and the notice as
  // filling: 2, 3, 6, 9, 11 and 12 of twelve views. A row of buttons counts as one view.
  auto view = stack(
      views(title("고른 문서에서 자주 쓰는 단어를 찾아 드립니다"),
            note("직접 고른 .txt·.md 문서만 이 기기에서 읽고 단어 수만 남깁니다. 문장은 저장하지 않으며 "
                 "네트워크나 "
                 "AI 모델을 쓰지 않습니다. 후보는 ‘등록’을 누른 단어만 내 사전에 들어갑니다."),
            line(status_, "불러오는 중…", "learning-status", ui::Colour::label, "학습 상태"),
            row(10, views(kept(retryButton_, ui::button("지금 학습")), kept(pauseBox_, std::move(pause)),
                          kept(restoreButton_, ui::button("이전 판 복원…")))),
            heading("허용한 자료"), std::move(sources),
            row(8, views(kept(addSourceButton_, ui::button("자료 추가…")),
                         kept(forgetSourceButton_, ui::button("자료 삭제…")))),
            heading("학습 후보"), std::move(candidates),
            row(8, views(kept(registerButton_, ui::button("등록")), kept(rejectButton_, ui::button("제외")))),
            live(line(notice_, "", "learning-notice", ui::Colour::secondary)),
            note("충돌은 같은 키로 다른 표기도 쓰였다는 뜻입니다. 자동 반영은 매주 따로 확인한 평가 사례로 "
                 "심사를 "
                 "통과한 경우에만 하며, 사례가 부족하면 직접 등록한 단어만 반영합니다.")),
      {2, 3, 6, 9, 11, 12});
  // Can run only after the layout above, because the kept calls inside it set these pointers.
  wire({{retryButton_, &LearningPanel::retry},
        {pauseBox_, &LearningPanel::togglePause},
        {restoreButton_, &LearningPanel::confirmRestore},
        {addSourceButton_, &LearningPanel::chooseSource},
        {forgetSourceButton_, &LearningPanel::confirmForget},
        {registerButton_, &LearningPanel::register_},
        {rejectButton_, &LearningPanel::reject}});
  return view;
}

std::unique_ptr<Node> LearningPanel::evaluationView() {
  auto keys = ui::label("", {30, ui::Weight::medium, ui::Design::monospaced});
  keys->identifier = "learning-keys";
  keys->label = "누른 키";
  auto answers = ui::stack(ui::Axis::horizontal, 10);
  std::weak_ptr<LearningPanel> weak = weak_from_this();
  const std::pair<const char*, const char*> kAnswers[] = {
      {"한글", "ko"}, {"영문", "en"}, {"그대로", "keep"}, {"모름", "unknown"}};
  // The four buttons share one handler. It receives the button itself, which carries its answer as
  // the identifier, for example "ko".
  for (auto [text, identifier] : kAnswers) {
    Node* button = answers->add(ui::button(text));
    button->identifier = identifier;
    button->label = text;
    // The plain button pointer is good here because the callback is stored in that same button.
    button->action = [weak, button] {
      if (std::shared_ptr<LearningPanel> self = weak.lock())
        self->answer(*button);
    };
    // The pointers are kept in the order of the table above.
    answerButtons_.push_back(button);
  }
  // Of the ten views, 2, 4, 6, 7, 8 and 10 fill the width: the notes, the context, the supply line
  // and the notice. The key display, the answer row and the delete button do not.
  auto view = stack(
      views(title("입력할 때 원하던 결과를 골라 주세요"),
            note("누른 키와 바로 앞의 짧은 문맥만 보여 드립니다. 가름이 실제로 어떻게 바꿨는지는 일부러 "
                 "숨깁니다. 이 "
                 "답은 학습 후보를 만드는 데 쓰지 않고, 새 규칙을 적용해도 되는지 심사할 때만 씁니다. 일부는 "
                 "24시간 "
                 "뒤에 한 번 더 묻습니다."),
            kept(keysLabel_, std::move(keys)),
            line(contextLabel_, "", "learning-context", ui::Colour::secondary, "앞 문맥"), std::move(answers),
            note("한글: 한글로 바뀌어야 함 · 영문: 친 그대로 영문이어야 함 · 그대로: 지금 결과를 바꾸면 안 "
                 "됨 · 모름: "
                 "판단하지 않음(심사에서 뺍니다)"),
            line(supplyLabel_, "", "learning-supply"),
            live(line(evalNotice_, "", "learning-eval-notice", ui::Colour::secondary)),
            kept(forgetLabelsButton_, ui::button("평가 사례만 삭제…")),
            note("평가 사례만 삭제하면 지금 적용된 학습 결과는 그대로 두고, 다음 심사에서 처음부터 다시 "
                 "확인합니다. "
                 "학습 자료에서 나온 규칙까지 지우려면 ‘학습 후보 검토’에서 자료를 삭제하세요.")),
      {2, 4, 6, 7, 8, 10});
  wire({{forgetLabelsButton_, &LearningPanel::confirmForgetLabels}});
  return view;
}

std::unique_ptr<Node> LearningPanel::adaptiveView() {
  auto box = ui::checkBox("입력 교정 근거를 이 기기에 수집");
  box->identifier = "adaptive-enabled";
  auto aiBox = ui::checkBox("집계 통계로 AI 실험 제안 받기");
  aiBox->identifier = "adaptive-ai-enabled";
  // Gets its action at creation and is not kept in a field, so wire does not handle it and its
  // label is set by hand below.
  auto refresh = ui::button("통계 새로고침", action(&LearningPanel::refreshAdaptive));
  refresh->identifier = "adaptive-refresh";
  refresh->label = refresh->text;
  // The order of the entries is relied on elsewhere: refreshAdaptive and toggleAdaptive take index
  // 1 for "codex" and anything else for the first entry.
  auto provider = ui::popUp({"Claude Code", "Codex"}, 0, action(&LearningPanel::toggleAdaptive));
  provider->label = "AI 실험 제공자";
  auto view =
      stack(views(title("학습·검증·반영 현황"),
                  note("직접 후보를 선택하고 확정한 단어와 그 단어의 영문 키만 이 기기에 저장합니다. 일반 "
                       "입력·삭제 후 "
                       "재입력은 횟수만 합산하고, 문장·앱 제목·경로는 저장하지 않습니다. 비밀번호 칸·제외 "
                       "앱·학습 일시 "
                       "중지 중에는 수집하지 않습니다. 최대 30일, 하루 1MB를 보관합니다.",
                       ui::Colour::label),
                  kept(adaptiveBox_, std::move(box)), line(adaptiveStatus_, "", "adaptive-status"),
                  std::move(refresh),
                  note("AI를 켜면 선택한 Claude Code 또는 Codex 서비스에 글자 없는 집계 통계만 보내 실험을 "
                       "제안받습니다. "
                       "CLI도 원격 서비스이며, 입력 단어와 키는 보내지 않습니다. 검증을 통과한 사전 보정만 "
                       "반영합니다.",
                       ui::Colour::label),
                  kept(adaptiveAIBox_, std::move(aiBox)), kept(adaptiveProvider_, std::move(provider))),
            {2, 4, 6});
  // Both boxes and the provider menu lead to the same method, which reads all three controls
  // together and so needs no word on which one changed.
  wire({{adaptiveBox_, &LearningPanel::toggleAdaptive}, {adaptiveAIBox_, &LearningPanel::toggleAdaptive}});
  return view;
}

// Reloads the store first and then copies its values into the controls, so a choice in the window
// that was not saved is overwritten.
void LearningPanel::refreshAdaptive() {
  adaptive_->reload();
  adaptiveBox_->check().on = adaptive_->enabled();
  adaptiveAIBox_->check().on = adaptive_->aiEnabled();
  adaptiveProvider_->choice().selected = adaptive_->aiProvider() == "codex" ? 1 : 0;
  showAdaptiveStatus();
}

// Puts the text together from the choice status, the store's status and, for "codex", one more
// line. An empty choice status adds no blank line at the top.
void LearningPanel::showAdaptiveStatus() {
  std::string text = choiceStatus_();
  if (!text.empty())
    text += '\n';
  text += adaptive_->status();
  if (adaptive_->aiProvider() == "codex")
    text += "\n" + std::string(kCodexLine);
  adaptiveStatus_->text = std::move(text);
}

void LearningPanel::toggleAdaptive() {
  std::optional<std::string> provider(adaptiveProvider_->choice().selected == 1 ? "codex" : "claude");
  // A true result means that saving failed. The controls then go back to the reloaded values. The
  // message must be set after refreshAdaptive, which writes the status text itself and would
  // replace it.
  if (adaptive_->configure(adaptiveBox_->check().on, adaptiveAIBox_->check().on, provider)) {
    refreshAdaptive();
    adaptiveStatus_->text = std::string(kSaveFailed);
    return;
  }
  showAdaptiveStatus();
}

std::string LearningPanel::cellText(const LearningSource& source, std::string_view column) {
  if (column == "path")
    return source.path;
  // Any column other than "path" ends here. A source with an error shows a message in place of its
  // document count.
  return source.error ? "기록을 읽지 못함" : std::to_string(source.documents);
}

// The column names must match those given to the table in reviewView. A name not tested here, such
// as "dev", falls through to the verification state at the end.
std::string LearningPanel::cellText(const LearningCandidate& candidate, std::string_view column) {
  if (column == "word")
    return candidate.word;
  if (column == "kind")
    return candidate.kind == "keep" ? "영문 그대로" : "항상 한글";
  if (column == "examples")
    return std::to_string(candidate.examples);
  if (column == "spread")
    return std::to_string(candidate.documents) + "곳·" + std::to_string(candidate.days) + "일";
  if (column == "conflicts")
    return candidate.conflicts.empty() ? "없음" : joined(candidate.conflicts);
  if (column == "sources") {
    // Each source is cut to its last six characters before joining, to suit the narrow column.
    std::vector<std::string> cut;
    for (const std::string& source : candidate.sources)
      cut.push_back(platform::characters::lastCharacters(source, 6));
    return joined(cut);
  }
  // Tested before dev_ok, so a candidate waiting for a new check does not show its earlier result.
  if (candidate.stale)
    return "다시 확인 중";
  return candidate.dev_ok ? "통과" : "근거 부족";
}

}  // namespace gareum::app
