// The personal-expressions section of the dictionary page: its panel, the learning window, and Tab
// completion with the applications that allow it.
#include "settings_window/settings_sections.h"

namespace gareum::app {

// Builds one section with buttons for the expressions panel and the learning window, the Tab
// completion switch and, only while that switch is on, a row for each allowed application.
// Resuming and removing an application both go through setTabCompletion with its id, so the list
// is never edited here directly.
std::unique_ptr<ui::Node> PersonalExpressionsSection::body(ViewContext& context) {
  SettingsModel& model = model_;
  AppServices& app = pages_.app;
  auto form = ui::form();
  auto section = ui::section("내 표현과 Tab 완성");
  section->add(
      Caption{"자주 쓰는 문장·표현을 직접 등록해 두고 복사하거나, 치던 단어 뒤에 이어질 내 표현을 Tab으로 "
              "넣습니다. 등록한 내 표현만 쓰며 AI를 부르지 않습니다."}
          .body());
  section->add(row(8, ui::button("내 표현 열기…", [&app] { app.showPersonalExpressions(); }),
                   ui::button("개인 학습 후보·평가…", [&app] { app.showLearning(); })));
  section->add(toggleRow(
      Name{"Tab 완성 사용 (내 표현)",
           "단어를 치고 Space 뒤 잠깐 멈추면 이어질 내 표현을 커서 옆에 보이고, Tab을 누를 때만 넣습니다",
           "허용한 앱에서만 동작합니다(처음에는 TextEdit). 제안은 본문에 넣지 않고 보이기만 하며, Tab을 "
           "누르면 같은 "
           "칸·커서·앞뒤 글인지 다시 읽고 나머지만 넣습니다. 다르면 Tab은 앱의 Tab입니다. Esc는 제안만 닫고, "
           "넣은 "
           "직후의 Shift-Tab(또는 입력 메뉴 ‘이번 Tab 완성 되돌리기’·단축키에서 정한 키)은 60초 안에 그 "
           "삽입만 "
           "지웁니다. 쓰기를 확인하지 못하거나 앱 응답이 느리면 그 앱에서 스스로 멈춥니다. 터미널·원격·검색 "
           "칸·보안 입력·VoiceOver 사용 중에는 자동 제안이 없고, 입력 메뉴 ‘내 표현…’이 커서 앞 단어로 열려 "
           "복사합니다. 읽은 글은 저장·전송하지 않습니다."}
          .body(context),
      "tabCompletion", model.tabCompletion.binding()));
  if (model.tabCompletion.get()) {
    for (const std::string& id : model.tabCompletionApps.get()) {
      // A halted application stays in the allowed list; being halted only adds a note and a resume
      // button to its row.
      const bool halted = model.tabCompletionHalted.get().contains(id);
      // Handlers copy the id because the loop's reference needn't outlive the loop. An application
      // without an installed name is shown by its id, and nullptr fills the places of the two
      // halted-only children, so row() has to accept empty ones.
      auto line =
          row(8, ui::label(pages_.workspace.installedName(id).value_or(id)),
              halted ? ui::label("스스로 멈춤", ui::styleFont(ui::TextStyle::caption), ui::Colour::secondary)
                     : nullptr,
              halted ? ui::button("다시 켜기", [&model, id] { model.setTabCompletion(true, id); }) : nullptr,
              ui::spacer(), ui::button("빼기", [&model, id] { model.setTabCompletion(false, id); }));
      line->identifier = "tabApp-" + id;
      line->fill = true;
      section->add(std::move(line));
    }
    // This caption follows the rows even when there are none; an empty list just puts one more
    // sentence in front.
    section->add(
        Caption{std::string(model.tabCompletionApps.get().empty() ? "허용한 앱이 없습니다. " : "") +
                "다른 앱은 그 앱에서 글을 쓰다가 입력 메뉴의 ‘(앱 이름)에서 Tab 완성’으로 허용합니다. "
                "터미널·코드 편집기·원격 화면은 Tab이 그 앱의 기능이라 자동 제안이 없습니다."}
            .body());
  }
  form->add(std::move(section));
  return form;
}

}  // namespace gareum::app
