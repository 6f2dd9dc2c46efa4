// The AI writing panel's review half: the proposal's hunks and their rows, the guarded write into the
// field, the restore window, the two copies.
#include "unicode.h"
#include "writing/ai_writing_panel.h"

namespace gareum::app {
namespace {

constexpr double kHunkLabelWidth = 700;

namespace text {
constexpr std::string_view changedField =
    "적용 안 함(원문이 바뀜) — 선택이 풀렸거나 그 자리의 글이 바뀌어 넣지 않았습니다. ‘복사’해서 붙여 "
    "넣으세요.";
constexpr std::string_view refused = "적용 안 함(앱이 받지 않음) — ‘복사’해서 붙여 넣으세요.";
constexpr std::string_view expired = "되돌리지 않았습니다 — 되돌리기 기록이 만료되었습니다(15분).";
constexpr std::string_view restoreRefused =
    "되돌리지 않았습니다 — 적용한 뒤 그 자리의 글이 바뀌었습니다. ‘원문 복사’로 이번 편집 전 원문을 복사할 "
    "수 "
    "있습니다.";
constexpr std::string_view restored = "되돌렸습니다 — 이번 편집 전의 원문으로 돌아갔습니다.";
constexpr std::string_view copied = "복사됨 — 문서에는 넣지 않았습니다. 원하는 곳에 붙여 넣으세요.";
constexpr std::string_view notCopied = "복사하지 못했습니다.";
constexpr std::string_view originalCopied = "복사됨 — 이번 편집 전 원문을 복사했습니다. 문서는 그대로입니다.";
}  // namespace text

// Joins the flags' labels with "·" and no trailing separator: two flags give "a·b", and an empty
// list gives an empty string.
std::string labels(const std::vector<MeaningFlag>& flags) {
  std::string line;
  for (MeaningFlag flag : flags)
    line.append(line.empty() ? "" : "·").append(label(flag));
  return line;
}

std::string rowText(const EditHunk& hunk) {
  std::string line = std::string(label(hunk.kind)) + " · ‘" +
                     unicode::string(EditDiff::visible(hunk.original)) + "’ → ‘" +
                     unicode::string(EditDiff::visible(hunk.proposed)) + "’";
  if (std::vector<MeaningFlag> meaning = hunk.meaningFlags(); !meaning.empty())
    line += " · 확인: " + labels(meaning);
  if (hunk.locked) {
    // The lock note names just the flags that explain a lock, a protected term or a quotation.
    // Other flags on the same hunk are left out of it.
    std::vector<MeaningFlag> locks;
    for (MeaningFlag flag : hunk.flags)
      if (flag == MeaningFlag::protectedTerm || flag == MeaningFlag::quoted)
        locks.push_back(flag);
    line += " · 잠김 (" + labels(locks) + " — 직접 수락만)";
  }
  if (hunk.state == HunkState::invalid)
    line += " · 무효(위치가 맞지 않음 — ‘다듬기’를 눌러 다시 실행)";
  else if (hunk.state == HunkState::applied)
    line += " · 적용됨";
  return line;
}

// State is tested before flags, so an applied or invalid hunk is greyed even when it carries
// flags. Orange is kept for flagged hunks that can still be decided.
ui::Colour rowColour(const EditHunk& hunk) {
  if (hunk.state == HunkState::invalid || hunk.state == HunkState::applied)
    return ui::Colour::secondary;
  return hunk.flags.empty() ? ui::Colour::label : ui::Colour::orange;
}

}  // namespace

void AIWritingPanel::showResult(std::u16string proposal) {
  // The proposal is kept beside the session because protectedTermsChanged() and restoreEdit()
  // build a new session from it without asking the provider again.
  proposalSource_ = std::move(proposal);
  session_.emplace(documentText_, *proposalSource_, protectedTerms());
  reviewChanged();
}

// Needs a session, as it is dereferenced without a test. textDidChange() avoids this method and
// refreshes only the rows and buttons, so the view the user is typing in is not refilled from the
// candidate.
void AIWritingPanel::reviewChanged() {
  proposalView_->text = unicode::string(session_->candidate());
  rebuildHunkRows();
  refreshButtons();
}

void AIWritingPanel::rebuildHunkRows() {
  hunkStack_->clear();
  if (!session_) {
    hunkSummary_->text.clear();
    return;
  }
  const std::vector<EditHunk>& hunks = session_->hunks();
  // Only the rows are capped. With 350 hunks the list shows the first 300, while the summary below
  // still counts all 350 and adds a note about the cap.
  for (std::size_t index = 0; index < hunks.size() && index < static_cast<std::size_t>(maxHunkRows);
       ++index) {
    const EditHunk& hunk = hunks[index];
    const int id = hunk.id;
    const std::string number = std::to_string(id + 1);
    const bool choosable = hunk.state == HunkState::pending || hunk.state == HunkState::accepted ||
                           hunk.state == HunkState::excluded;
    ui::Node* row = hunkStack_->add(ui::stack(ui::Axis::horizontal, 6));
    ui::Node* accept =
        row->add(ui::checkBox("수락", hunk.state == HunkState::accepted || hunk.state == HunkState::applied));
    // Both boxes write one shared state, so they cannot both be ticked: accepting an excluded hunk
    // moves it to accepted, and the rebuilt row shows the exclude box off. Unticking either one
    // returns the hunk to pending.
    accept->action = [this, id, accept] {
      setHunk(id, accept->check().on ? HunkState::accepted : HunkState::pending);
    };
    accept->label = "변경 " + number + " 수락";
    ui::Node* exclude = row->add(ui::checkBox("제외", hunk.state == HunkState::excluded));
    exclude->action = [this, id, exclude] {
      setHunk(id, exclude->check().on ? HunkState::excluded : HunkState::pending);
    };
    exclude->label = "변경 " + number + " 제외";
    // Applied and invalid hunks keep their boxes visible but disabled, because their state is no
    // longer the user's to choose.
    accept->enabled = exclude->enabled = choosable;
    ui::Node* line = row->add(ui::wrappingLabel(rowText(hunk), {}, rowColour(hunk)));
    line->labelStyle().preferredMaxWidth = kHunkLabelWidth;
    line->identifier = "ai-hunk-" + std::to_string(id);
  }
  auto count = [&](HunkState state) { return std::to_string(session_->count(state)); };
  hunkSummary_->text = "변경 " + std::to_string(hunks.size()) + "곳 · 수락 " + count(HunkState::accepted) +
                       " · 확인 필요 " + count(HunkState::pending) + " · 제외 " + count(HunkState::excluded) +
                       " · 적용됨 " + count(HunkState::applied) + " · 무효 " + count(HunkState::invalid) +
                       (hunks.size() > static_cast<std::size_t>(maxHunkRows) ? " (목록에는 앞 300곳만)" : "");
}

std::string AIWritingPanel::summaryHint() const {
  std::size_t pending = session_ ? session_->count(HunkState::pending) : 0;
  if (pending == 0)
    return {};
  return " · 확인이 필요한 변경 " + std::to_string(pending) + "곳은 직접 수락해야 들어갑니다";
}

void AIWritingPanel::setHunk(int id, HunkState state) {
  if (!session_)
    return;
  session_->set(id, state);
  // The rows are rebuilt from the session rather than from the box just clicked, so they show the
  // state the session actually holds after set().
  reviewChanged();
}

void AIWritingPanel::acceptAll() {
  if (!session_)
    return;
  session_->acceptAll(false);
  reviewChanged();
}

// Rebuilding computes the hunks anew with the current terms, and choices made in the old session
// go with it. Once a hunk has been applied the session is left alone, since a new one would lose
// the record of what is already in the document.
void AIWritingPanel::protectedTermsChanged() {
  if (!proposalSource_ || !session_ || session_->count(HunkState::applied) != 0)
    return;
  // Copied out first because emplace() destroys the current session, and the base with it, before
  // it constructs the new one.
  std::u16string base = session_->base();
  session_.emplace(std::move(base), *proposalSource_, protectedTerms());
  reviewChanged();
}

void AIWritingPanel::textDidChange() {
  if (!session_)
    return;
  std::u16string base = session_->base();
  session_.emplace(std::move(base), unicode::to_utf16(proposalView_->text), protectedTerms());
  session_->acceptAll(true);
  rebuildHunkRows();
  refreshButtons();
}

void AIWritingPanel::apply() {
  if (!selection_ || !replaces() || !session_)
    return;
  const std::u16string candidate = session_->candidate();
  if (candidate == documentText_)
    return;
  // Starts as changed, so a selection that cannot be read or no longer equals the one read at
  // opening falls through to the refusal without a write.
  WriteResult result = WriteResult::changed;
  // The first write has to find the opening selection intact. After that the text there is the
  // panel's own, so later writes use the tracked range with documentText_ as the expected content.
  if (documentRange_) {
    result = write(*documentRange_, documentText_, candidate);
  } else if (std::optional<AISelection> now = target_.read ? target_.read() : std::nullopt;
             now == selection_) {
    result = target_.replace && target_.replace(*selection_, candidate) ? WriteResult::written
                                                                        : WriteResult::rejected;
  }
  switch (result) {
    case WriteResult::written: {
      // Hunks are committed only once the field has taken the text. After a refusal they keep
      // their state, and the user can try again or copy.
      std::vector<EditHunk> applied = session_->commitAccepted();
      // Must run before documentText_ is replaced: a new restore record takes documentText_ as the
      // original. In the other order it would store the candidate, and restoring would change
      // nothing.
      recordApplied(applied, candidate);
      documentText_ = candidate;
      // The start stays put and the length follows the new text in UTF-16 units: a selection at 10
      // replaced by 7 units becomes {10, 7}.
      documentRange_ = TextRange{selection_->range.location, candidate.size()};
      outcome_ = AIWritingOutcome::applied;
      status_->text = "문서에 적용됨 · 변경 " + std::to_string(applied.size()) +
                      "곳. ‘이번 편집 되돌리기’는 이 창을 닫거나 15분이 지나면 사라집니다. 앱 자체의 실행 "
                      "취소가 이 편집을 어떻게 묶는지는 앱마다 다릅니다.";
      updateTransmission();
      break;
    }
    case WriteResult::changed:
      outcome_ = AIWritingOutcome::notApplied;
      status_->text = std::string(text::changedField);
      break;
    case WriteResult::rejected:
      outcome_ = AIWritingOutcome::notApplied;
      status_->text = std::string(text::refused);
      break;
  }
  reviewChanged();
}

void AIWritingPanel::recordApplied(const std::vector<EditHunk>& applied, const std::u16string& candidate) {
  const double now = config_.now();
  // With a first apply at minute 0 and a second at minute 10, the record still ends at minute 15,
  // and the timer already set stays right for it.
  if (restore_ && restore_->isValid(now)) {
    // A later write within the window: the record still ends when the first one's does.
    restore_->record(applied, candidate);
    return;
  }
  restore_.emplace(documentText_, selection_->range.location, candidate, applied, now);
  // The old timer clears whatever record it finds, so left running it could drop the new one
  // early.
  restoreTimer_.cancel();
  restoreTimer_ = platform::mainQueue().after(EditRestoreRecord::lifetime, [panel = weak_from_this()] {
    if (auto held = panel.lock()) {
      held->restore_.reset();
      held->refreshButtons();
    }
  });
}

// Compares before writing, by range when the target offers both range callbacks, otherwise through
// the selection. Changed means the expected text was not found and no write was tried; rejected
// means the replace callback returned false or, on the selection route, is not set.
AIWritingPanel::WriteResult AIWritingPanel::write(TextRange range,
                                                  const std::u16string& expected,
                                                  const std::u16string& text) {
  if (target_.readRange && target_.replaceRange) {
    std::optional<std::u16string> held = target_.readRange(range);
    if (!held || *held != expected)
      return WriteResult::changed;
    return target_.replaceRange(range, expected, text) ? WriteResult::written : WriteResult::rejected;
  }
  if (!selection_)
    return WriteResult::changed;
  std::optional<AISelection> now = target_.read ? target_.read() : std::nullopt;
  // Without range access the current selection must match in text, document and range. If the user
  // has moved the cursor since, the result is changed, even when the text itself is untouched.
  AISelection there{expected, selection_->document, range};
  if (!now || *now != there)
    return WriteResult::changed;
  return target_.replace && target_.replace(there, text) ? WriteResult::written : WriteResult::rejected;
}

void AIWritingPanel::restoreEdit() {
  if (!restore_)
    return;
  // The clock is checked here as well as by the timer, so an expired record is refused even if the
  // timer has not fired yet.
  if (!restore_->isValid(config_.now())) {
    restore_.reset();
    outcome_ = AIWritingOutcome::restoreRefused;
    status_->text = std::string(text::expired);
    refreshButtons();
    return;
  }
  // A failed write keeps the record, because the message sends the user to copyOriginal(), which
  // reads the original from it.
  if (write(restore_->range(), restore_->expected, restore_->original) != WriteResult::written) {
    outcome_ = AIWritingOutcome::restoreRefused;
    status_->text = std::string(text::restoreRefused);
    refreshButtons();
    return;
  }
  // Moved out before the reset, which would otherwise destroy the original and location used just
  // below.
  EditRestoreRecord record = std::move(*restore_);
  restore_.reset();
  restoreTimer_.cancel();
  documentText_ = std::move(record.original);
  documentRange_ = TextRange{record.location, documentText_.size()};
  outcome_ = AIWritingOutcome::restored;
  // The same proposal is compared with the restored text in a new session, so it can be reviewed
  // and applied again. After a reply draft there is no proposalSource_, and the panel ends up with
  // no rows.
  if (proposalSource_)
    session_.emplace(documentText_, *proposalSource_, protectedTerms());
  status_->text = std::string(text::restored);
  updateTransmission();
  if (session_)
    return reviewChanged();
  rebuildHunkRows();
  refreshButtons();
}

void AIWritingPanel::copyProposal() {
  // Copies what the view shows, including text typed by the user, and so works for reply drafts
  // that have no session.
  const std::string shown = proposalView_->text;
  if (shown.empty())
    return;
  if (!copyText(shown)) {
    status_->text = std::string(text::notCopied);
    return;
  }
  outcome_ = AIWritingOutcome::copied;
  status_->text = std::string(text::copied);
}

void AIWritingPanel::copyOriginal() {
  if (!restore_ || !copyText(unicode::string(restore_->original)))
    return;
  outcome_ = AIWritingOutcome::copied;
  status_->text = std::string(text::originalCopied);
}

}  // namespace gareum::app
