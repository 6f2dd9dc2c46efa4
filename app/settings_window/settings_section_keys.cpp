// The keys page: the command shortcuts, paired brackets and extended hanja.
#include "settings_window/settings_sections.h"

namespace gareum::app {

// Builds the keys page: a main section of recorders for the correction commands with the bracket
// switch, and an advanced group for Tab undo, the mode keys and extended hanja. Each recorder is
// made from a command and a title by one local helper that passes the same recording_ member to
// all of them. Other settings are tied to the model through bindings.
std::unique_ptr<ui::Node> KeysSection::body(ViewContext& context) {
  SettingsModel& model = model_;
  // The helper captures by reference and is meant for use inside this body only; it must not be
  // stored in a handler that runs later.
  auto recorder = [&](Command command, std::string title) {
    return KeyRecorder{command, std::move(title), model}.body(recording_);
  };
  auto form = ui::form();
  auto keys = ui::section("교정 키");
  keys->add(
      toggleRow(Name{"TextEdit에서 괄호 자동 닫기", "[ ] · { } · ( ) 사이에 입력 · 기본 끔",
                     "두벌식에서 사용합니다. 같은 닫는 괄호는 건너뛰고 빈 쌍은 Backspace로 지웁니다. 손쉬운 "
                     "사용 권한과 입력 위치가 확인될 때만 동작합니다. IDE·터미널·선택한 글은 앱의 기능을 "
                     "사용합니다."}
                    .body(context),
                "pairedBrackets", model.pairedBrackets.binding()));
  keys->add(recorder(Command::undoTyping, "가름 변경 계속 되돌리기"));
  keys->add(
      Caption{"기본 ⌘⌥Z · Space 뒤 더 입력해도 교정·완성을 역순으로 되돌립니다. 앱의 ⌘Z는 그대로이며 같은 "
              "문서 입력 칸에서 최대 32건·15분 동안 가능합니다. 터미널 입력창은 문서 복원을 지원하지 "
              "않습니다. ⌘ 키와 괄호 보조는 손쉬운 사용 권한이 필요합니다."}
          .body());
  keys->add(recorder(Command::candidate, "후보 바꾸기 · 직전 단어 재변환"));
  keys->add(recorder(Command::flip, "선택한 글자 한↔영"));
  keys->add(recorder(Command::recent, "최근 세 단어 한↔영"));
  keys->add(recorder(Command::hanja, "한자로 바꾸기"));
  keys->add(recorder(Command::pause, "일시정지 켜고 끄기"));
  auto note =
      Caption{
          "F2만으로 안 되면 Fn+F2를 누르세요. F13 키가 있으면 옆 메뉴에서 지정할 수 있습니다. 오른쪽 ⌘ "
          "탭은 조합 중 후보를 바꿉니다."}
          .body();
  // Set before the note is moved into the row below, since the pointer is empty afterwards.
  note->grows = true;
  keys->add(
      row(4, std::move(note),
          Info{"탐색기 이름 바꾸기·코드 편집기 등과 겹치면 다른 키로 바꾸세요. 바꾸면 원래 키는 앱에 그대로 "
               "갑니다."}
              .body(context)));
  form->add(std::move(keys));

  const Settings::Bindings& bindings = model.bindings.get();
  Advanced advanced;
  // contains asks whether an entry exists, not whether it holds a key. A command cleared to no
  // key, stored as an empty optional, therefore counts as changed too. Only commands shown in this
  // group are tested; a rebound key from the main section doesn't mark it.
  advanced.changed = count(bindings.contains(Command::modeAuto), bindings.contains(Command::modeKorean),
                           bindings.contains(Command::modeEnglish),
                           bindings.contains(Command::undoCompletion), model.hanjaExtended.get());
  advanced.content.push_back(recorder(Command::undoCompletion, "이번 Tab 완성 되돌리기"));
  advanced.content.push_back(recorder(Command::modeAuto, "자동 판별로"));
  advanced.content.push_back(recorder(Command::modeKorean, "한글 고정으로"));
  advanced.content.push_back(recorder(Command::modeEnglish, "영문 고정으로"));
  advanced.content.push_back(toggleRow(
      Name{"확장 한자까지 보이기 (KS X 1002·인명용)", std::nullopt,
           "한글 한 글자 뒤에서, 또는 한 글자를 선택하고 한자 키를 누르면 후보가 뜹니다. 숫자·↩로 고르고 "
           "Esc로 취소합니다. 자료: Unicode Unihan."}
          .body(context),
      "hanjaExtended", model.hanjaExtended.binding()));
  form->add(advanced.body(context));
  return form;
}

}  // namespace gareum::app
