// The settings pages, their sidebar entries and the sidebar's search test.
#include "settings_window/settings_pages.h"

#include "framework/olgae.h"
#include "platform/characters.h"
#include "unicode.h"

namespace gareum::app {

namespace {

// Indexed by the tab's numeric value, so the order must follow the enumeration. A new tab needs
// its name at the same position here.
constexpr std::string_view kRawValues[] = {"switchKeys", "input",      "correction", "keys",
                                           "apps",       "dictionary", "sync",       "ai",
                                           "tools",      "display",    "about"};

}  // namespace

const std::array<SettingsTab, SettingsTab::count>& SettingsTab::allCases() {
  static constexpr std::array<SettingsTab, count> cases = {
      switchKeys, input, correction, keys, apps, dictionary, sync, ai, tools, display, about};
  return cases;
}

// The comparison is exact, including case: "switchKeys" is found, while "switchkeys" or an unknown
// name gives none, which the caller has to handle.
std::optional<SettingsTab> SettingsTab::fromRawValue(std::string_view raw) {
  for (SettingsTab tab : allCases())
    if (tab.rawValue() == raw)
      return tab;
  return std::nullopt;
}

std::string_view SettingsTab::rawValue() const {
  return kRawValues[value_];
}

SettingsGroup::SettingsGroup(SettingsTab tab, std::string title, std::string icon, std::string keywords)
    : tab(tab), title(std::move(title)), icon(std::move(icon)), keywords(std::move(keywords)) {}

// Built once, on the first call, so the references handed out stay valid. of() uses a tab's number
// as the index, so the groups must stand in the order of the enumeration, one for each tab.
// Keywords must be written in lower case, because matches() lowers only the query and the title.
const std::vector<SettingsGroup>& SettingsGroup::all() {
  static const std::vector<SettingsGroup> groups = {
      {SettingsTab::switchKeys, "시작", "power",
       "권장 설정 입력 방식 자동 한영 판별 수동 한영 전환 전환 키 shift space caps lock 오른쪽 command 자동 "
       "판별 유지 입력 소스 잠금 탭 fn"},
      {SettingsTab::input, "입력", "character.cursor.ibeam",
       "모드 자판 두벌식 세벌식 판별 민감도 보수 표준 적극 세미콜론 후보 바꾸기 후보창 안 보기 커서 앞 문장 "
       "검색 칸 주소창 밑줄 바로 입력 실시간 backspace 이어 치기 다시 열기 음절 겹자음 option 원 f12 "
       "일시정지"},
      {SettingsTab::correction, "교정", "text.badge.checkmark",
       "맞춤법 자동 교정 띄어쓰기 외래어 영어 오타 단어 팩 텍스트 대치 단축어 omw 앞 단어 다시 보기 미리보기 "
       "되돌리기 ;; 우리 사전 구독 주소 wordpress"},
      {SettingsTab::keys, "단축키",
       std::string(Olgae::SettingsGroup(Olgae::SettingsGroup::shortcuts).symbol()),
       "교정 키 f2 재변환 선택 한영 최근 세 단어 한자 모드 바로 가기"},
      {SettingsTab::apps, "앱", "app.badge",
       "앱마다 마지막 모드 기본 프로필 원격 터미널 vi esc 기존 성향 앱 성향 앱 프로필 이 앱에서는 끄기 제외"},
      {SettingsTab::dictionary, "사전", "book",
       "내 표현 tab 완성 자동 완성 이어 쓰기 개인 학습 후보 평가 직접 등록 수정 삭제 백업 복원 초기화 리셋 "
       "사용 횟수 이전 학습 미적용 예외 목록 keep convert 가져오기 내보내기"},
      {SettingsTab::sync, "동기화", "arrow.triangle.2.circlepath",
       "여러 기기 같은 기억 icloud onedrive dropbox google drive 폴더 기기 이름 지금 동기화"},
      {SettingsTab::ai, "AI 글쓰기", "sparkles",
       "ai 다듬기 선택한 글 제공자 claude codex ollama lm studio llama anthropic openai api 키 모델 로컬 "
       "서버"},
      {SettingsTab::tools, "도구", "wrench.and.screwdriver",
       "화면 잠금 방지 자리 비움 신호 간격 입력 신호 한글 도구 맞춤법 자모 합치기 숫자 한글 로마자 글자 수"},
      {SettingsTab::display, "표시", "eye",
       "모드 표시 후보창 글자 크기 모양 밝게 어둡게 메뉴 막대 아이콘 업데이트 새 판 진단"},
      {SettingsTab::about, "정보", std::string(Olgae::SettingsGroup(Olgae::SettingsGroup::about).symbol()),
       "판 빌드 github 릴리스 노트 문제 알리기 라이선스"},
  };
  return groups;
}

const SettingsGroup& SettingsGroup::of(SettingsTab tab) {
  // No search and no range check: a tab without its group at the same position would get the wrong
  // group or read past the end.
  return all()[static_cast<std::size_t>(SettingsTab::Case(tab))];
}

bool SettingsGroup::matches(std::string_view query) const {
  // The trimmed query is looked up as one piece, not word by word. "Shift Space" becomes "shift
  // space" and finds the first group, whose keywords hold those words side by side; "space shift"
  // does not.
  const std::string needle = unicode::lower_str(platform::characters::trimSpaces(query));
  // An empty query, or one of spaces alone, matches every group, so clearing the search field
  // brings the whole sidebar back.
  if (needle.empty())
    return true;
  // A part of a word is enough: "drop" finds the sync group through "dropbox". The title is
  // lowered for the comparison, so "AI" finds "AI 글쓰기".
  return unicode::lower_str(title).find(needle) != std::string::npos ||
         keywords.find(needle) != std::string::npos;
}

}  // namespace gareum::app
