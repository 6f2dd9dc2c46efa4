// The AI writing panel's sending half: the rewrite request or the local check, the consent question,
// withdrawing consent, cancelling, and the status of every reply.
#include <algorithm>
#include <cstdio>

#include "unicode.h"
#include "writing/ai_writing_panel.h"

namespace gareum::app {
namespace {

constexpr double kRewriteTimeout = 95;
// Five seconds shorter than kRewriteTimeout, so a tool that stops at its own deadline can still
// report that before the client gives up.
constexpr std::int64_t kToolDeadlineMs = 90000;

// The format must take exactly one double. Output longer than 63 characters is cut, not overrun.
std::string formatted(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

// Either checks locally and finishes at once, stops at a consent question, or sends a request that
// replied() completes. A question ends this call; grantConsent() records the answer and calls
// run() again from the top.
void AIWritingPanel::run() {
  if (!selection_ || tooLong_ || task_)
    return;
  pendingConsent_.reset();
  showConsent(false);

  if (basic()) {
    if (!config_.localProofread) {
      modeChanged();
      return;
    }
    lastReply_.reset();
    flagsLabel_->text.clear();
    std::u16string result = unicode::to_utf16(config_.localProofread(unicode::string(documentText_)));
    // Compared before the move below, which hands the text to the session and leaves result
    // unusable.
    const bool same = result == documentText_;
    showResult(std::move(result));
    status_->text = "기본 교정(로컬) 완료 · 전송 없음" +
                    (same ? std::string(" · 고칠 곳을 찾지 못했습니다") : summaryHint());
    return;
  }

  const AIAction& chosen = action();
  std::optional<AIProviderInfo> shown = menuProvider();
  std::string provider = "auto";
  std::vector<std::string> allowed;
  // In automatic mode the request says "auto" and lists every consented id, so the tool may use
  // any of them, not just the one shown. With consent for b and a, allowed is {a, b}. A provider
  // picked in the menu is the only one allowed.
  if (!shown) {
    std::optional<AIProviderInfo> automatic = autoProvider();
    if (!automatic) {
      status_->text = AIWritingClient::message("no_provider");
      return;
    }
    if (consented_.count(automatic->id) == 0)
      return askConsent(*automatic);
    allowed.assign(consented_.begin(), consented_.end());  // a set: ascending
  } else {
    provider = shown->id;
    auto listed = std::find_if(providers_.begin(), providers_.end(),
                               [&](const AIProviderInfo& each) { return each.id == provider; });
    if (listed == providers_.end())
      return;
    if (consented_.count(provider) == 0)
      return askConsent(*listed);
    allowed = {provider};
  }
  // Reached only once consent is settled, so a run that stops at the question does not change the
  // remembered action and provider.
  config_.remember(std::string(chosen.id), provider);

  // "probe_local", and "model", "base_url" and "api_key" when set, as the listing sends them.
  AIRequestFields fields =
      AIWriting::listingFields(config_.probeLocal, config_.apiKey.reveal(), config_.baseURL, config_.model);
  fields.insert({{"action", std::string(chosen.id)},
                 {"text", unicode::string(documentText_)},
                 {"provider", provider},
                 {"allowed_providers", allowed},
                 {"deadline_ms", kToolDeadlineMs}});
  if (chosen.asks)
    fields.emplace("instruction", instruction_->text);

  lastReply_.reset();
  flagsLabel_->text.clear();
  // A snapshot of who may receive this request. revokeConsent() tests against it, because
  // consented_ can change while the request is out.
  taskBoundary_ = std::set<std::string>(allowed.begin(), allowed.end());
  revokedDuringTask_.reset();
  std::optional<AIProviderInfo> named = shown ? shown : autoProvider();
  status_->text = "다듬는 중… " + (named ? named->label : std::string("자동")) + " · " +
                  AIWritingClient::locationName(named ? named->location : "");

  const double started = platform::uptime();
  // replaces is captured at sending, so the reply is handled as the action that asked for it,
  // whatever the menu says later.
  task_ =
      client_.send("rewrite", std::move(fields), kRewriteTimeout,
                   [panel = weak_from_this(), replaces = chosen.replaces, started](AIWritingResult result) {
                     if (auto held = panel.lock())
                       held->replied(std::move(result), replaces, started);
                   });
  setRunning(true);
}

void AIWritingPanel::replied(AIWritingResult result, bool replaces, double started) {
  // Cleared before the buttons are refreshed, since refreshButtons() keeps Apply off for as long
  // as task_ is set.
  task_.reset();
  setRunning(false);
  // Tested before the result itself: even a successful reply that arrives after consent was
  // withdrawn is dropped unread.
  if (revokedDuringTask_) {
    status_->text = "‘" + *revokedDuringTask_ + "’ 동의를 철회해 요청을 취소했고 결과를 쓰지 않습니다.";
    revokedDuringTask_.reset();
  } else if (const auto* error = std::get_if<AIWritingError>(&result)) {
    status_->text = AIWritingClient::message(*error) + formatted(" (%.0f초)", platform::uptime() - started);
  } else if (AIReply& reply = std::get<AIReply>(result); !reply.ok) {
    status_->text = AIWritingClient::message(reply.error) +
                    (reply.provider_id.empty() ? "" : " (" + reply.provider_id + ")");
  } else {
    flagsLabel_->text = AIWritingClient::flagText(reply.flags);
    std::u16string proposal = unicode::to_utf16(reply.proposal);
    const bool same = proposal == documentText_;
    if (replaces) {
      showResult(std::move(proposal));
    } else {
      // A draft reply must not replace the selection, so it gets no hunks and can only be copied.
      // Dropping proposalSource_ as well keeps a later restore from bringing back an earlier
      // proposal.
      session_.reset();
      proposalSource_.reset();
      proposalView_->text = reply.proposal;
      rebuildHunkRows();
    }
    status_->text = "완료 · " + reply.provider_id + " · " + AIWritingClient::locationName(reply.location) +
                    " · " + reply.model_id + " · " +
                    formatted("%.1f", static_cast<double>(reply.elapsed_ms) / 1000) + "초" +
                    (same ? " · 고칠 곳이 없다고 합니다" : "") + summaryHint();
    // Moved last, because the status line above still reads from reply.
    lastReply_ = std::move(reply);
  }
  // showResult() refreshed the buttons before lastReply_ was set, and the draft path did not
  // refresh them at all; this call is what enables Copy for a draft.
  refreshButtons();
}

std::string AIWritingPanel::consentText(const AIProviderInfo& provider) const {
  // The count is of the text a run sends now: after an apply, the applied text.
  return "처음 쓰는 제공자입니다. 보내기 전에 확인하세요.\n제공자: " + provider.label +
         "\n처리 위치: " + AIWritingClient::whereText(provider) + "\n보내는 것: 선택한 글 " +
         std::to_string(sentScalars()) + "자" + (action().asks ? " · 내가 쓴 지시" : "") +
         " · 가름의 고정 편집 규칙\n보내지 않는 것: 내 말투·개인 표현·사용자 사전 (동반 전송 꺼짐)\n동의는 "
         "이 "
         "제공자에만 적용되고, ‘동의 철회’로 언제든 거둘 수 있습니다.";
}

// Nothing is sent here. The id waits in pendingConsent_ until the user grants or declines, or
// until a new run or a switch to local mode drops the question.
void AIWritingPanel::askConsent(const AIProviderInfo& provider) {
  pendingConsent_ = provider.id;
  consentLabel_->text = consentText(provider);
  showConsent(true);
  status_->text = "보내기 전에 동의가 필요합니다: " + provider.label + " · " +
                  AIWritingClient::locationName(provider.location);
}

void AIWritingPanel::showConsent(bool shown) {
  // While the question shows, Return answers it: the run would only ask again.
  consentBox_->hidden = !shown;
  consentButton_->button().keyEquivalent = shown ? ui::Key::return_ : ui::Key::none;
  runButton_->button().keyEquivalent = shown ? ui::Key::none : ui::Key::return_;
}

void AIWritingPanel::grantConsent() {
  if (!pendingConsent_)
    return;
  std::string id = std::move(*pendingConsent_);
  pendingConsent_.reset();
  consented_.insert(id);
  config_.rememberConsent(id, true);
  showConsent(false);
  updateTransmission();
  // run() chooses the provider afresh instead of reusing the id, so if the menu was changed while
  // the question was open, it may ask again for the other provider.
  run();
}

void AIWritingPanel::declineConsent() {
  pendingConsent_.reset();
  showConsent(false);
  status_->text = "보내지 않았습니다.";
}

void AIWritingPanel::revokeShown() {
  if (std::optional<AIProviderInfo> provider = chosenProvider())
    revokeConsent(provider->id);
}

// Withdrawing consent that was not held does nothing. Otherwise the withdrawal is remembered
// first, then a running request is cancelled if this provider was among those allowed. With {a, b}
// allowed, withdrawing b cancels it even if a is the one answering.
void AIWritingPanel::revokeConsent(const std::string& id) {
  if (consented_.erase(id) == 0)
    return;
  config_.rememberConsent(id, false);
  auto listed = std::find_if(providers_.begin(), providers_.end(),
                             [&](const AIProviderInfo& each) { return each.id == id; });
  const std::string label = listed != providers_.end() ? listed->label : id;
  if (task_ && taskBoundary_.count(id) != 0) {
    // Set before cancel(), so replied() finds it even if the cancellation completes immediately,
    // and reports the withdrawal instead of an ordinary cancel.
    revokedDuringTask_ = label;
    task_->cancel();
    updateTransmission();
    return;
  }
  status_->text = "‘" + label + "’ 동의를 철회했습니다. 다음 요청부터 이 제공자에 보내지 않습니다.";
  updateTransmission();
}

void AIWritingPanel::cancelRun() {
  // task_ is left set; replied() clears it and turns the controls back on when the completion
  // arrives.
  if (task_)
    task_->cancel();
}

void AIWritingPanel::setRunning(bool running) {
  runButton_->enabled = !running && !tooLong_;
  cancelButton_->enabled = running;
  // The menus are locked during a request so the mode, action and provider on show stay those it
  // was sent with.
  modePopup_->enabled = actionPopup_->enabled = providerPopup_->enabled = !running;
  refreshButtons();
}

}  // namespace gareum::app
