// The framework's version, the interface texts its applications share, and the standard groups of a
// settings window with their order rule.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::app::Olgae {

// The framework's own version.
inline constexpr std::string_view version = "0.1.4";

namespace Text {
inline constexpr std::string_view settings = "설정…";
inline constexpr std::string_view checkForUpdates = "업데이트 확인…";
inline constexpr std::string_view copyVersion = "버전 정보 복사";
inline constexpr std::string_view versionCopied = "버전 정보를 복사했습니다";
inline constexpr std::string_view launchAtLogin = "로그인할 때 자동 시작";
inline constexpr std::string_view openSystemSettings = "시스템 설정 열기";
inline constexpr std::string_view repository = "저장소";
inline constexpr std::string_view releaseNotes = "릴리스 노트";
inline constexpr std::string_view reportIssue = "문제 알리기";
inline constexpr std::string_view localOnlyDistribution =
    "이 Mac 전용 설치판 · 업데이트는 빌드 스크립트로 설치합니다";
inline constexpr std::string_view recordHint = "키를 누르세요 (Esc 취소 · ⌫ 해제)";
inline constexpr std::string_view recordHintShort = "키를 누르세요…";
inline constexpr std::string_view shortcutHelp = "Esc 취소 · ⌫ 해제";
inline constexpr std::string_view settingsSearch = "설정 검색";
inline constexpr std::string_view noShortcut = "없음";
inline constexpr std::string_view restoreDefaults = "기본값 복원";

// Texts built from the application's short name.
std::string about(std::string_view name);
std::string quit(std::string_view name);
std::string settingsWindowTitle(std::string_view name);

namespace State {
inline constexpr std::string_view idle = "준비";
inline constexpr std::string_view loading = "처리 중";
inline constexpr std::string_view empty = "항목 없음";
inline constexpr std::string_view error = "처리 실패";
inline constexpr std::string_view success = "완료";
inline constexpr std::string_view disabled = "사용 불가";
}  // namespace State
}  // namespace Text

// The standard groups (tabs) of a settings window, in their standard order; the raw value is the title.
class SettingsGroup {
 public:
  enum Case : std::uint8_t { general, display, shortcuts, privacy, diagnostics, about };
  static constexpr std::size_t count = 6;

  constexpr SettingsGroup(Case value) : value_(value) {}
  constexpr operator Case() const { return value_; }

  static const std::array<SettingsGroup, count>& allCases();
  // The group whose title is exactly `raw`.
  static std::optional<SettingsGroup> fromRawValue(std::string_view raw);
  std::string_view rawValue() const { return title(); }
  std::string_view title() const;
  // The system symbol drawn for the group.
  std::string_view symbol() const;

  // What is wrong with a window's group titles, in window order: the common groups out of their
  // standard order, and a last group other than the about group. Empty when nothing is.
  static std::vector<std::string> violations(const std::vector<std::string>& titles);

 private:
  Case value_;
};

}  // namespace gareum::app::Olgae
