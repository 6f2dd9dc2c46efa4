// Input styles and recommendations over the settings.
#include "settings/input_style.h"

#include "settings/settings.h"

namespace gareum::app {

namespace {

// Derives the input style from the switch settings, and checks, applies and describes the
// recommended values. A Recommendation holds nothing but its case: the case indexes the text
// table, while isMet() and apply() switch on it to reach the matching setting. No result is kept
// here, so current() and pending() ask Settings again on each call. The problem texts describe the
// unmet state, so they fit the entries that pending() returns.
struct RecommendationText {
  std::string_view raw;
  std::string_view title;
  std::string_view problem;
  std::string_view fix;
};

// The rows stand in the order of Recommendation::Case, because the text getters index them by
// value_. A row too many does not compile, but a row too few does and leaves its texts empty.
constexpr std::array<RecommendationText, Recommendation::count> kRecommendations = {{
    {"autoLock", "자동 모드 유지", "꺼져 있어 한글·영문 고정이 남고 자동 판별이 풀린 채로 이어집니다.", "켬"},
    {"lockSource", "입력 소스 잠금", "꺼져 있어 ABC 등으로 바뀌면 가름으로 돌아오지 않습니다.", "켬"},
    {"escVi", "Esc로 영문 전환",
     "‘모든 앱’이라 메신저·브라우저·AI 에이전트에서 Esc를 누를 때마다 영문 고정이 됩니다.", "끔"},
    {"builtInProfiles", "기본 앱 프로필",
     "꺼져 있어 원격 데스크톱은 한글로, 터미널은 표준 민감도로 시작합니다.", "켬"},
    {"keepAwakeStopOnKey", "화면 잠금 방지 — 키를 누르면 끄기",
     "꺼져 있어 돌아와 키를 눌러도 잠금 방지가 계속 켜져 있습니다.", "켬"},
}};

}  // namespace

const std::array<InputStyle, InputStyle::count>& InputStyle::allCases() {
  static constexpr std::array<InputStyle, count> cases = {automatic, manual};
  return cases;
}

InputStyle InputStyle::current() {
  return Settings::switchKind() == SwitchKind::toggle && !Settings::autoLock() ? manual : automatic;
}

std::string_view InputStyle::title() const {
  return value_ == automatic ? "자동 한/영 판별" : "수동 한/영 전환";
}

const std::array<Recommendation, Recommendation::count>& Recommendation::allCases() {
  static constexpr std::array<Recommendation, count> cases = {autoLock, lockSource, escVi, builtInProfiles,
                                                              keepAwakeStopOnKey};
  return cases;
}

std::optional<Recommendation> Recommendation::fromRawValue(std::string_view raw) {
  for (Recommendation recommendation : allCases())
    if (recommendation.rawValue() == raw)
      return recommendation;
  return std::nullopt;
}

std::string_view Recommendation::rawValue() const {
  return kRecommendations[value_].raw;
}

std::vector<Recommendation> Recommendation::pending() {
  std::vector<Recommendation> unmet;
  for (Recommendation recommendation : allCases())
    if (!recommendation.isMet())
      unmet.push_back(recommendation);
  return unmet;
}

bool Recommendation::isMet() const {
  switch (value_) {
    case autoLock:
      // The manual style turns automatic mode off on purpose.
      return Settings::autoLock() || Settings::switchKind() == SwitchKind::toggle;
    case lockSource:
      return Settings::lockSource();
    case escVi:
      // Only "all" is unmet. Other values pass as they are, although apply() would write "off".
      return Settings::escVi() != "all";
    case builtInProfiles:
      return Settings::builtInProfiles();
    case keepAwakeStopOnKey:
      return Settings::keepAwakeStopOnKey();
  }
  // Reached only by a value outside the five cases; counting it as met keeps it out of pending().
  return true;
}

void Recommendation::apply() const {
  switch (value_) {
    case autoLock:
      // The switch kind is not touched. Once autoLock() reads true, InputStyle::current() gives
      // automatic even with the toggle kind.
      return Settings::setAutoLock(true);
    case lockSource:
      return Settings::setLockSource(true);
    case escVi:
      return Settings::setEscVi("off");
    case builtInProfiles:
      return Settings::setBuiltInProfiles(true);
    case keepAwakeStopOnKey:
      return Settings::setKeepAwakeStopOnKey(true);
  }
}

std::string_view Recommendation::title() const {
  return kRecommendations[value_].title;
}

std::string_view Recommendation::problem() const {
  return kRecommendations[value_].problem;
}

std::string_view Recommendation::fix() const {
  return kRecommendations[value_].fix;
}

}  // namespace gareum::app
