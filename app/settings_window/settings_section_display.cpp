// The display page with its menu-bar icon rows and diagnostics, and the icon section of the first-run
// setup.
#include <algorithm>

#include "framework/olgae.h"
#include "settings_window/settings_sections.h"

namespace gareum::app {

// Builds the display page and the menu-bar icon rows that the first-run setup shares with it. The
// row builder checks a fixed list of three modes against the enabled modes in the system state,
// then ends with a button for the keyboard settings. The setup section takes those rows as they
// are, while the display page moves them into its advanced group ahead of the diagnostics report.
// Controls reach the settings through bindings and buttons act through captured references, so the
// model and the services must outlive the built nodes.
std::vector<std::unique_ptr<ui::Node>> IconsRows::body(ViewContext& context) const {
  std::vector<std::unique_ptr<ui::Node>> rows;
  const std::vector<InputMode>& added = model.system.get().enabledModes;
  for (InputMode mode : {InputMode::auto_, InputMode::korean, InputMode::english}) {
    // Only membership counts, so the order of the enabled list doesn't matter. With just korean
    // enabled, the three rows read not added, added, not added.
    const bool on = std::find(added.begin(), added.end(), mode) != added.end();
    auto line = row(
        8, ui::label("메뉴 막대 아이콘: " + modeName(mode)), ui::spacer(),
        ui::label(on ? "추가됨" : "추가 안 됨", ui::Font{}, on ? ui::Colour::secondary : ui::Colour::orange));
    // The identifier comes from the profile name and not from the Korean label, so rewording the
    // label leaves it unchanged.
    line->identifier = "icon-" + AppProfile::nameOf(mode);
    line->fill = true;
    rows.push_back(std::move(line));
  }
  // The click handler binds to the InputSide object itself, not to this IconsRows, which its
  // callers create as a temporary.
  InputSide& input = model.neighbours().input;
  rows.push_back(
      row(4, ui::button("키보드 설정 열기", [&input] { input.openSystemSettings(InputSide::keyboardPane); }),
          Info{"고정 모드의 아이콘(가·A)을 메뉴 막대에 보이려면 시스템 설정 > 키보드 > 입력 소스 > 편집… > + "
               "> 한국어에서 "
               "‘가름 (한글 고정)’·‘가름 (영문 고정)’도 추가하세요. 추가하지 않아도 모드는 바뀌고 입력 "
               "메뉴에 표시됩니다."}
              .body(context)));
  return rows;
}

std::unique_ptr<ui::Node> IconsSection::body(ViewContext& context) const {
  auto section = ui::section("메뉴 막대 모드 아이콘");
  // The returned vector lives until the loop ends, and each row is moved out of it because a node
  // has a single owner.
  for (std::unique_ptr<ui::Node>& each : IconsRows{model}.body(context))
    section->add(std::move(each));
  return section;
}

std::unique_ptr<ui::Node> DisplaySection::body(ViewContext& context) {
  SettingsModel& model = model_;
  AppServices& app = pages_.app;
  auto form = ui::form();
  auto shown = ui::section("표시");
  shown->add(plainToggle("모드가 바뀌면 커서 옆에 잠깐 표시", "modeNotice", model.modeNotice.binding()));
  shown->add(choiceRow<std::string>("후보창 글자 크기", "candidateSize",
                                    {{"작게", "small"}, {"보통", "medium"}, {"크게", "large"}},
                                    model.candidateSize.binding()));
  shown->add(choiceRow<std::string>("후보창 모양", "candidateTheme",
                                    {{"시스템", "system"}, {"밝게", "light"}, {"어둡게", "dark"}},
                                    model.candidateTheme.binding()));
  if (app.publicReleases())
    shown->add(toggleRow(
        Name{"하루 한 번 새 판 확인 (GitHub Releases)",
             "끄면 가름은 네트워크를 전혀 쓰지 않습니다. 켜도 입력한 글자는 보내지 않습니다.", std::nullopt}
            .body(context),
        "updateCheck", model.updateCheck.binding()));
  else
    shown->add(secondaryLabel(std::string(Olgae::Text::localOnlyDistribution)));
  // The section is handed over here, so rows have to be added to it before this point.
  form->add(std::move(shown));

  // The changed marker is left at its default on this page: the group holds icon states and
  // diagnostics, not settings that could differ from a default.
  Advanced advanced;
  for (std::unique_ptr<ui::Node>& each : IconsRows{model}.body(context))
    advanced.content.push_back(std::move(each));
  // The report text is read once, while the page is built. Nothing in this body updates the label
  // after a reset.
  auto report = ui::wrappingLabel(
      app.diagnosticsReport(),
      ui::Font{ui::styleFont(ui::TextStyle::caption).size, ui::Weight::regular, ui::Design::monospaced});
  report->identifier = "diagnosticsReport";
  report->labelStyle().selectable = true;
  advanced.content.push_back(std::move(report));
  advanced.content.push_back(
      row(4,
          ui::button("진단 집계 초기화",
                     [&app, &model] {
                       // Reset comes before save so that the cleared counts are what gets saved;
                       // the other way round, the old ones would be.
                       app.resetDiagnostics();
                       app.saveDiagnostics();
                       model.status = "진단 집계를 지웠습니다";
                     }),
          Info{"입력한 글자 없이 횟수만 셉니다(판정·확정 경로·지연·앱별 통과 사유). 터미널에서 "
               "Gareum --diagnose로도 봅니다."}
              .body(context)));
  form->add(advanced.body(context));
  return form;
}

}  // namespace gareum::app
