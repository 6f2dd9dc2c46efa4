// The input-source lock's decisions and its hold notices.
#include "input/source_lock_rule.h"

#include "input/mode_id.h"

namespace gareum::app {

// Decides how the input-source lock reacts, from the arguments alone. Nothing is remembered
// between calls, so the caller keeps the elapsed seconds, the last application a notice was given
// for and whether the stuck notice was shown. A restore verdict leads to choosing a source, and
// the result is then rated as lost, unanswered or fine.
std::string_view SourceLockRule::rawValue(Outcome outcome) {
  return outcome == Outcome::lost ? "lost" : "unanswered";
}

std::string_view SourceLockRule::rawValue(HoldNotice notice) {
  return notice == HoldNotice::away ? "away" : "stuck";
}

const std::set<std::string, std::less<>>& SourceLockRule::systemPrompts() {
  static const std::set<std::string, std::less<>> prompts = {
      "com.apple.SecurityAgent", "com.apple.LocalAuthentication.UIAgent", "coreautha", "com.apple.coreauthd"};
  return prompts;
}

SourceLockRule::Verdict SourceLockRule::verdict(std::string_view id, bool isKeyboardLayout, bool secure) {
  // Tested first, so an own mode stays ours even while secure input is on.
  if (ModeID::mode(id))
    return Verdict::ours;
  if (!isKeyboardLayout)
    return Verdict::other;
  if (secure)
    return Verdict::secure;
  return Verdict::restore;
}

std::optional<std::size_t> SourceLockRule::target(const std::vector<Source>& sources) {
  // The automatic source first, so that a user of automatic mode keeps automatic detection.
  for (InputMode mode : ModeID::all) {
    const std::string id = ModeID::id(mode);
    // Mode order outranks list order: with English at 0 and Korean at 1, both usable, the result
    // is 1.
    for (std::size_t index = 0; index < sources.size(); ++index) {
      const Source& source = sources[index];
      if (source.id == id && source.enabled && source.selectable)
        return index;
    }
  }
  return std::nullopt;
}

std::optional<SourceLockRule::Outcome> SourceLockRule::outcome(bool ours, bool activated) {
  // A lost source is reported as lost whether or not a client was activated.
  if (!ours)
    return Outcome::lost;
  if (!activated)
    return Outcome::unanswered;
  return std::nullopt;
}

std::optional<SourceLockRule::HoldNotice> SourceLockRule::holdNotice(
    std::string_view holder,
    std::string_view front,
    int seconds,
    const std::optional<std::string>& lastAway,
    bool saidStuck) {
  if (holder == "?" || holder.empty() || systemPrompts().contains(holder))
    return std::nullopt;
  if (front == "?" || front.empty() || front == loginWindow)
    return std::nullopt;
  // A holder that is itself in front gets 20 seconds and a single notice.
  if (holder == front) {
    if (seconds >= 20 && !saidStuck)
      return HoldNotice::stuck;
    return std::nullopt;
  }
  // The login window gets longer: at 4 seconds it is still passed over, while another holder is
  // reported from 2.
  int grace = holder == loginWindow ? 5 : 2;
  if (seconds < grace)
    return std::nullopt;
  // Repeats are held back per front application, so moving to a different one brings the notice
  // again.
  if (!lastAway || *lastAway != front)
    return HoldNotice::away;
  return std::nullopt;
}

SourceLockRule::Text SourceLockRule::holdText(HoldNotice notice,
                                              std::string_view holder,
                                              std::string_view holderName) {
  if (notice == HoldNotice::stuck)
    return {"보안 입력 중 — 한글 입력이 꺼져 있습니다", "비밀번호 칸을 벗어나면 돌아옵니다"};
  if (holder == loginWindow)
    return {"보안 입력 중(잠금 화면) — 한글 입력이 꺼졌습니다",
            "잠금 해제 뒤에도 이어지고 있습니다 · 계속되면 화면을 잠갔다 다시 풀어 보세요"};
  std::string name(holderName);
  return {"보안 입력 중(" + name + ") — 한글 입력이 꺼졌습니다",
          name + "의 비밀번호 칸을 벗어나면 돌아옵니다"};
}

}  // namespace gareum::app
