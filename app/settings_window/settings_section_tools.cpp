// The tools page: the keep-awake options and the note on the Hangul tools of the input menu.
#include "settings_window/settings_sections.h"

namespace gareum::app {

std::unique_ptr<ui::Node> ToolsSection::body(ViewContext& context) {
  SettingsModel& model = model_;
  ShellServices& shell = model.neighbours().shell;
  InputSide& input = model.neighbours().input;
  auto form = ui::form();
  auto awake = ui::section("화면 잠금 방지 (자리 비움)");
  awake->add(choiceRow<int>(
      Name{"신호 간격", "입력 메뉴의 ‘화면 잠금 방지’로 켭니다",
           "켜 있는 동안 화면이 꺼지지 않고, 키를 누르거나 화면을 잠그거나 잠자기에 들어가면, 또는 8시간이 "
           "지나면 "
           "꺼집니다. 입력 신호는 제자리 마우스 이동이라 Esc·기능 키처럼 앱 동작을 바꾸지 않습니다. Windows "
           "365·원격 PC 안의 잠금은 그 PC의 가름 트레이에서 켜세요."}
          .body(context),
      "keepAwakeInterval", {{"30초", 30}, {"1분", 60}, {"2분", 120}, {"4분", 240}, {"10분", 600}},
      model.keepAwakeInterval.binding()));
  awake->add(toggleRow(
      Name{"간격마다 입력 신호 보내기", "원격 데스크톱·메신저의 자리 비움 표시를 막을 때", std::nullopt}.body(
          context),
      "keepAwakeInput", model.keepAwakeInput.binding()));
  if (model.keepAwakeInput.get() && !shell.keepAwakePermitted())
    awake->add(Warning{
        "입력 신호에는 손쉬운 사용에서 가름 허용이 필요합니다.", "손쉬운 사용 설정 열기", [&input] {
          input.openSystemSettings(InputSide::accessibilityPane);
        }}.body());
  awake->add(
      plainToggle("키를 누르면 끄기 (권장)", "keepAwakeStopOnKey", model.keepAwakeStopOnKey.binding()));
  form->add(std::move(awake));

  auto tools = ui::section("한글 도구");
  tools->add(row(
      4, Caption{"입력 메뉴 > 한글 도구에서 선택한 글을 바로 바꿉니다."}.body(),
      Info{"맞춤법·띄어쓰기 고치기, 풀어진 자모 합치기(NFC), 숫자 → 한글·금액(일금 … 원정), 로마자(국어의 "
           "로마자 표기법)·로마자 이름, 글자 수(공백 포함·제외·바이트), 선택한 글자·최근 세 단어 한↔영. 앱의 "
           "실행 취소로 되돌립니다. 클립보드에도 쓸 수 있습니다."}
          .body(context)));
  form->add(std::move(tools));
  return form;
}

}  // namespace gareum::app
