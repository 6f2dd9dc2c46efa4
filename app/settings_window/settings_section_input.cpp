// The input page: the Korean layout and its preview, candidates and deleting, and the advanced input
// details.
#include "settings_window/keyboard_diagram.h"
#include "settings_window/settings_sections.h"

namespace gareum::app {

namespace {

// Builds the input page from three groups: the layout with its preview, candidates and deleting,
// and the advanced details. Values read with get() decide which captions, details and buttons this
// build contains, while binding() ties each control to its setting. The small helpers turn a
// choice or a mode into the text shown beside it.
std::unique_ptr<ui::Node> header(std::string title) {
  return ui::section(std::move(title));
}

// The detail under the direct-insertion choice.
std::optional<std::string> insertionDetail(const std::string& choice, bool trusted) {
  // This test comes first because underlined composition is described the same way with or without
  // accessibility access. For the other choices, access means no detail at all, while its lack is
  // reported: "search" gets the plain notice and anything else, such as "all", the one naming the
  // terminals.
  if (choice == "off")
    return "단어가 끝날 때까지 밑줄로 보여 줍니다";
  if (trusted)
    return std::nullopt;
  if (choice == "search")
    return "손쉬운 사용 허용이 필요합니다 — 지금 허용 안 됨";
  return "Orca·VS Code 터미널은 손쉬운 사용 허용이 필요합니다 — 지금 허용 안 됨";
}

}  // namespace

// The default branch serves auto_ and would also label any mode added later as automatic, without
// a compiler warning. The display page's icon rows use these names too, so a change here shows in
// both places.
std::string modeName(InputMode mode) {
  switch (mode) {
    case InputMode::korean:
      return "한글 고정";
    case InputMode::english:
      return "영문 고정";
    default:
      return "자동 판별";
  }
}

std::unique_ptr<ui::Node> InputSection::body(ViewContext& context) {
  SettingsModel& model = model_;
  // Access is read once per build, so the detail under the insertion choice and the button that
  // opens the permission pane can't disagree.
  const bool trusted = model.neighbours().input.accessibilityTrusted();
  auto form = ui::form();

  auto layout = header("자판 배열");
  layout->add(choiceRow<KeyboardKind>("자판", "keyboard",
                                      {{"두벌식", KeyboardKind::dubeolsik},
                                       {"세벌식 390", KeyboardKind::sebeolsik390},
                                       {"세벌식 최종", KeyboardKind::sebeolsikFinal}},
                                      model.keyboard.binding()));
  // The caption depends on the layout alone, while the button below it also needs a style other
  // than manual. With sebeolsik390 and manual already chosen, only the caption appears.
  if (model.keyboard.get() != KeyboardKind::dubeolsik) {
    layout->add(
        Caption{"세벌식은 자동 판별 없이 한글로 조합합니다(자동 판별은 두벌식 전용). ‘수동 한/영 전환’을 "
                "권합니다."}
            .body());
    if (model.style.get() != InputStyle::manual)
      layout->add(ui::button("수동 한/영 전환으로", [&model] { model.style = InputStyle::manual; }));
  }
  // The preview gets the layout and won-sign values as they are at this build; it isn't given a
  // binding.
  layout->add(KeyboardPreview{model.keyboard.get(), model.wonSign.get()}.body(context));
  form->add(std::move(layout));

  auto candidates = header("후보와 지우기");
  // The detail line exists only for "never"; with the other two choices the row has just its title
  // and info note.
  const bool never = model.candidateWindow.get() == "never";
  candidates->add(choiceRow<std::string>(
      Name{"후보창", never ? std::optional<std::string>("보류한 단어에 점선 밑줄만 남깁니다") : std::nullopt,
           "‘안 보기’는 보류한 단어에 점선 밑줄만 남기고 창을 띄우지 않습니다. ;·F2로 바꾸기와 Space 확정은 "
           "그대로이며, 판정은 창과 무관하게 자동입니다. 교정 미리보기 창은 ‘교정’의 설정을 따릅니다."}
          .body(context),
      "candidateWindow", {{"보류일 때만", "uncertain"}, {"늘 표시", "always"}, {"안 보기", "never"}},
      model.candidateWindow.binding()));
  candidates->add(toggleRow(Name{"단어 뒤 ;로 후보 바꾸기", ";;는 실제 ;", std::nullopt}.body(context),
                            "semicolon", model.semicolon.binding()));
  candidates->add(
      toggleRow(Name{"Backspace로 글자 단위 지우기", "끄면 낱자(자모) 단위", std::nullopt}.body(context),
                "deleteSyllable", model.deleteSyllable.binding()));
  form->add(std::move(candidates));

  // Each argument of count is true when a setting is away from its normal value. pauseKey is
  // negated because on is normal for it. With sensitivity "aggressive", pauseKey off and the rest
  // untouched, two of the seven are true. A setting added to this group needs an argument here
  // too, or the changed marker will ignore it.
  Advanced advanced;
  // The current mode is live state, not a setting with a default.
  advanced.changed =
      count(model.sensitivity.get() != "balanced", model.caretContext.get(),
            model.inlineComposition.get() != "search", model.msClusters.get(),
            model.optionKey.get() != KeyMap::OptionKey::special, model.wonSign.get(), !model.pauseKey.get());
  advanced.content.push_back(choiceRow<std::string>(
      Name{"판별 민감도", "보수는 덜, 적극은 더 한글로 바꿉니다", std::nullopt}.body(context), "sensitivity",
      {{"보수", "conservative"}, {"표준", "balanced"}, {"적극", "aggressive"}}, model.sensitivity.binding()));
  // Labels come from modeName, so the picker and the menu-bar icon rows use the same wording.
  std::vector<std::pair<std::string, InputMode>> modes;
  for (InputMode mode : {InputMode::auto_, InputMode::korean, InputMode::english})
    modes.emplace_back(modeName(mode), mode);
  advanced.content.push_back(choiceRow<InputMode>("지금 모드", "mode", modes, model.mode.binding()));
  advanced.content.push_back(toggleRow(
      Name{"커서 앞 문장의 언어로 애매한 첫 단어 보정 (실험)", std::nullopt,
           "커서를 옮긴 뒤 첫 단어가 애매하면 앞 문장 언어를 따릅니다. 검사에서 한글 단어 놓침은 1,000개 "
           "중 15→6으로 줄었고, 한글 문장 속 영어 단어 1,000개 중 4개가 한글로 바뀌었습니다."}
          .body(context),
      "caretContext", model.caretContext.binding()));
  // One copy feeds both the detail text and the button condition below, which keeps the two in
  // step.
  const std::string insertion = model.inlineComposition.get();
  advanced.content.push_back(choiceRow<std::string>(
      Name{"치는 단어를 바로 입력", insertionDetail(insertion, trusted),
           "치는 단어를 밑줄 조합 대신 글자로 바로 넣고, 판별이 바뀌면 그 글자를 고칩니다. 앱의 실시간 "
           "검색·추천·주소창 "
           "자동 완성이 영문 입력처럼 첫 글자부터 반응합니다. 터미널에서는 바뀐 글자를 Backspace(DEL)로 "
           "지우고 다시 "
           "칩니다. Orca·VS Code·Cursor처럼 터미널과 편집기가 한 창에 있는 앱은 어느 칸인지 알아본 뒤에 바로 "
           "넣으며, "
           "그러려면 시스템 설정 > 개인정보 보호 및 보안 > 손쉬운 사용에서 가름을 켜야 합니다(‘검색 "
           "칸·주소창만’도 "
           "같음). Warp·Zed·JetBrains와 원격 데스크톱은 밑줄 조합을 유지합니다."}
          .body(context),
      "inlineComposition", {{"모든 칸", "all"}, {"검색 칸·주소창만", "search"}, {"밑줄 조합", "off"}},
      model.inlineComposition.binding()));
  // This condition matches the cases where insertionDetail reports missing access: "all" without
  // access gives notice and button, while "off" gives neither.
  if (insertion != "off" && !trusted)
    advanced.content.push_back(ui::button("손쉬운 사용 설정 열기", [&model] {
      model.neighbours().input.openSystemSettings(InputSide::accessibilityPane);
    }));
  advanced.content.push_back(plainToggle("자음만 이어 치면 겹자음으로 (ㄱ+ㅅ → ㄳ, Windows 방식)",
                                         "msClusters", model.msClusters.binding()));
  advanced.content.push_back(choiceRow<KeyMap::OptionKey>("⌥ + 키", "optionKey",
                                                          {{"특수 문자", KeyMap::OptionKey::special},
                                                           {"⌥ 무시", KeyMap::OptionKey::ignore},
                                                           {"영문 글자", KeyMap::OptionKey::english}},
                                                          model.optionKey.binding()));
  advanced.content.push_back(
      plainToggle("한글 고정 모드에서 ` 키로 ₩ 입력", "wonSign", model.wonSign.binding()));
  advanced.content.push_back(
      plainToggle("F12로 일시정지(그대로 입력) 켜고 끄기", "pauseKey", model.pauseKey.binding()));
  // The group is rendered last, once its content and changed marker are complete.
  form->add(advanced.body(context));
  return form;
}

}  // namespace gareum::app
