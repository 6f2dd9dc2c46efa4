// The AI writing panel after it opens: the selection, the provider catalogue and the automatic choice,
// the processing-location and what-is-sent lines, the menus and the state of every button.
#include "platform/characters.h"
#include "unicode.h"
#include "writing/ai_writing_panel.h"

namespace gareum::app {
namespace {

constexpr double kListingTimeout = 20;
constexpr std::string_view kAnthropicAPI = "anthropic_api";
constexpr std::size_t kLongestProviderTitle = 90;  // characters

namespace text {
constexpr std::string_view selectFirst =
    "글을 먼저 선택하세요 (4,096자까지). 선택한 뒤 입력 메뉴에서 다시 여세요.";
constexpr std::string_view basicReady =
    "‘로컬 교정’을 누르면 변경을 비교합니다. 수락한 부분만 문서에 적용하며 되돌릴 수 있습니다.";
constexpr std::string_view listing = "제공자를 찾는 중…";
constexpr std::string_view noLocalRules =
    "이 창에서는 로컬 규칙 엔진을 쓸 수 없습니다. 입력 메뉴의 ‘선택한 글: 한국어 표기 검사’로 이 기기에서 "
    "검사하세요.";
constexpr std::string_view basicWhere =
    "기기 내 처리 · 가름의 띄어쓰기·맞춤법 규칙과 사전 — 모델과 네트워크를 쓰지 않습니다";
constexpr std::string_view notSent =
    " · 가름의 고정 편집 규칙  |  보내지 않는 것: 내 말투·개인 표현·사용자 사전 (동반 전송 꺼짐)";
}  // namespace text

// An unavailable provider shows only its label and the "없음" note, without location or detail. An
// available one reads label · location, with the detail added only when it is not empty.
std::string menuTitle(const AIProviderInfo& provider) {
  if (!provider.available)
    return provider.label + " · 없음";
  std::string title = provider.label + " · " + AIWritingClient::locationName(provider.location);
  if (!provider.detail.empty())
    title += " · " + provider.detail;
  return title;
}

}  // namespace

// Each early return leaves a different state. With no selection, selection_ stays empty and run()
// does nothing. With an over-long text, selection_ and documentText_ are set so the text and its
// count can be shown, and tooLong_ is what holds run() back. In basic-only mode no listing is
// requested, so providers_ stays empty.
void AIWritingPanel::start() {
  std::optional<AISelection> read = target_.read ? target_.read() : std::nullopt;
  if (!read || read->text.empty()) {
    originalView_->text.clear();
    status_->text = std::string(text::selectFirst);
    runButton_->enabled = false;
    return;
  }
  selection_ = std::move(read);
  documentText_ = selection_->text;
  originalView_->text = unicode::string(documentText_);
  // The limit counts Unicode scalars, not UTF-16 units: 4,096 characters outside the BMP take
  // 8,192 units in documentText_ and still pass, while 4,097 Latin letters do not.
  std::size_t scalars = EditDiff::scalarCount(documentText_);
  if (scalars > EditDiff::maxScalars) {
    tooLong_ = true;
    runButton_->enabled = false;
    status_->text = "선택한 글이 " + std::to_string(scalars) +
                    "자(Unicode scalar)로 한도 4,096자를 넘습니다. 잘라서 보내거나 고치지 않습니다 — 선택은 "
                    "그대로 두었으니 4,096자 이하로 줄여 다시 여세요.";
    updateTransmission();
    return;
  }
  if (config_.basicOnly) {
    modeChanged();
    // Without local rules modeChanged() has said why nothing can run.
    if (config_.localProofread)
      status_->text = std::string(text::basicReady);
    return;
  }
  status_->text = std::string(text::listing);
  AIRequestFields fields =
      AIWriting::listingFields(config_.probeLocal, config_.apiKey.reveal(), config_.baseURL, config_.model);
  // The listing's task is not kept in task_, so running() stays false while it is out and
  // cancelRun() does not reach it. The weak pointer lets the panel close before the answer comes.
  client_.send("providers", std::move(fields), kListingTimeout,
               [panel = weak_from_this()](AIWritingResult result) {
                 if (auto held = panel.lock())
                   held->providersReplied(std::move(result));
               });
  // Called last so the menus, the run button and the two information lines match the mode at once,
  // with the listing still unanswered. In editor mode it leaves the "listing" status in place.
  modeChanged();
}

void AIWritingPanel::providersReplied(AIWritingResult result) {
  if (const auto* error = std::get_if<AIWritingError>(&result)) {
    status_->text = AIWritingClient::message(*error);
    return;
  }
  AIReply& reply = std::get<AIReply>(result);
  if (!reply.ok) {
    status_->text = AIWritingClient::message(reply.error);
    return;
  }
  providers_ = std::move(reply.providers);
  ui::Choice& menu = providerPopup_->choice();
  // Item 0, the automatic choice, survives the resize, and the providers follow in order, so
  // providers_[i] sits at menu item i + 1. menuProvider() relies on that offset, so the two must
  // change together.
  menu.items.resize(1);
  menu.selected = 0;
  std::size_t available = 0;
  for (std::size_t index = 0; index < providers_.size(); ++index) {
    const AIProviderInfo& provider = providers_[index];
    menu.items.push_back({platform::characters::firstCharacters(menuTitle(provider), kLongestProviderTitle),
                          provider.available});
    available += provider.available ? 1 : 0;
    // The configured provider is preselected only when it is available; otherwise the menu stays
    // on automatic. Testing for 0 keeps the first match if an id is listed twice.
    if (menu.selected == 0 && provider.available && provider.id == config_.provider)
      menu.selected = static_cast<int>(index) + 1;
  }
  if (!basic())
    status_->text = available == 0 ? AIWritingClient::message("no_provider")
                                   : "제공자 " + std::to_string(available) +
                                         "개 사용 가능. 작업을 고르고 ‘다듬기’를 누르세요.";
  updateTransmission();
}

// Picks in list order, with consent counting for more than position. If A is unavailable, B is
// available and C is available with consent, C is returned; without any consent it is B. The
// result may therefore lack consent, and run() has to check before it sends.
std::optional<AIProviderInfo> AIWritingPanel::autoProvider() const {
  // As the tool chooses: with a base address, which is the OpenAI-compatible server's, the key is
  // never sent as an Anthropic key.
  const bool baseAddress = !platform::characters::trimWhitespace(config_.baseURL).empty();
  const AIProviderInfo* first = nullptr;
  for (const AIProviderInfo& provider : providers_) {
    if (!provider.available || (baseAddress && provider.id == kAnthropicAPI))
      continue;
    if (consented_.count(provider.id) != 0)
      return provider;
    if (first == nullptr)
      first = &provider;
  }
  return first ? std::optional(*first) : std::nullopt;
}

std::optional<AIProviderInfo> AIWritingPanel::menuProvider() const {
  int index = providerPopup_->choice().selected;
  // Item 0 gives no provider, and so does an index past the list. Item 3 with two providers would
  // look up providers_[2], which the second test stops.
  if (index >= 1 && static_cast<std::size_t>(index - 1) < providers_.size())
    return providers_[index - 1];
  return std::nullopt;
}

std::optional<AIProviderInfo> AIWritingPanel::chosenProvider() const {
  std::optional<AIProviderInfo> chosen = menuProvider();
  return chosen ? chosen : autoProvider();
}

// The lines are computed from the mode, the menus, consented_ and the text to be sent, and nothing
// refreshes them by itself. Code that changes one of these has to call this afterwards, as
// apply(), restoreEdit() and grantConsent() do.
void AIWritingPanel::updateTransmission() {
  const std::string count = std::to_string(sentScalars());
  if (basic()) {
    whereLabel_->text = std::string(text::basicWhere);
    sendLabel_->text = "보내는 것: 없음 — 선택한 글 " + count + "자를 이 기기에서만 검사합니다";
    revokeButton_->hidden = true;
    return;
  }
  std::optional<AIProviderInfo> provider = chosenProvider();
  // The "자동 → " prefix needs both an automatic choice and a provider found for it; with none
  // found, whereText() gets an empty optional and its text stands alone.
  const bool automatic = !menuProvider();
  whereLabel_->text = (automatic && provider ? "자동 → " : "") + AIWritingClient::whereText(provider);
  sendLabel_->text = "보내는 것: 선택한 글 " + count + "자" + (action().asks ? " · 내가 쓴 지시" : "") +
                     std::string(text::notSent);
  const bool consented = provider && consented_.count(provider->id) != 0;
  revokeButton_->hidden = !consented;
  if (consented)
    revokeButton_->text = revokeButton_->label = "동의 철회: " + provider->label;
}

void AIWritingPanel::modeChanged() {
  const bool local = basic();
  actionPopup_->hidden = providerPopup_->hidden = local;
  if (local) {
    // A question left open would keep Return bound to the consent button after the switch to local
    // rules. showConsent(false) gives the key back to the run button.
    pendingConsent_.reset();
    showConsent(false);
  }
  runButton_->text = runButton_->label = local ? "로컬 교정" : "다듬기";
  // Local mode also needs the localProofread callback; editor mode does not wait for the listing,
  // and run() reports a missing provider itself.
  runButton_->enabled =
      selection_ && !tooLong_ && !task_ && (!local || static_cast<bool>(config_.localProofread));
  if (local && !config_.localProofread)
    status_->text = std::string(text::noLocalRules);
  actionChanged();
}

void AIWritingPanel::actionChanged() {
  instruction_->hidden = basic() || !action().asks;
  applyButton_->text = applyButton_->label =
      replaces() ? "문서에 적용" : "문서에 적용 (답장은 복사해서 쓰세요)";
  updateTransmission();
  refreshButtons();
}

void AIWritingPanel::providerChanged() {
  updateTransmission();
}

void AIWritingPanel::refreshButtons() {
  // After a successful apply documentText_ equals the candidate, so Apply turns off until another
  // choice or edit makes the two differ again.
  const bool unchanged = !session_ || session_->candidate() == documentText_;
  applyButton_->enabled = replaces() && !unchanged && !task_ && selection_;
  // A reply draft has no session, so lastReply_ is what enables copying it. A local result has no
  // reply and relies on the session instead.
  copyButton_->enabled = !proposalView_->text.empty() && (session_ || lastReply_);
  bool reviewable = false;
  if (session_)
    for (const EditHunk& hunk : session_->hunks())
      reviewable = reviewable ||
                   (!hunk.locked && (hunk.state == HunkState::pending || hunk.state == HunkState::excluded));
  // Locked hunks do not count, since their rows say they take direct acceptance only. If the
  // locked ones are all that is still open, the button is off.
  acceptAllButton_->enabled = reviewable;
  restoreButton_->enabled = restore_ && restore_->isValid(config_.now());
  // Needs only a record, not a valid one: once the time is up but the record has not been cleared
  // yet, restoring is off while the original can still be copied.
  copyOriginalButton_->enabled = restore_.has_value();
}

}  // namespace gareum::app
