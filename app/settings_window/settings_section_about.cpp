// The about page: identity, source links, licence, and the version line to copy.
#include "framework/olgae.h"
#include "platform/pasteboard.h"
#include "settings_window/settings_sections.h"

namespace gareum::app {

// Builds the about page afresh from one AppServices::About value, as four sections: identity,
// source links, licence, and the summary line with its copy button. The closures refer to the
// model, the app services and the workspace, which must therefore outlive the returned tree. The
// texts they need from the local about value are copied into them, since that value ends with this
// call. The links and the window button hand their work to the workspace and the app services;
// only the copy button writes anything itself, to the pasteboard and to model.status.
std::unique_ptr<ui::Node> AboutSection::body(ViewContext&) {
  SettingsModel& model = model_;
  AppServices& app = pages_.app;
  AppWorkspace& workspace = pages_.workspace;
  const AppServices::About about = app.about();
  auto form = ui::form();

  auto identity = ui::section();
  // Without an icon path a symbol of the same 52 by 52 size takes the place, so the lines beside
  // it do not shift.
  auto icon = about.icon
                  ? ui::image(ui::Image{about.icon->string(), {}, {}, ui::Scaling::fill}, ui::Size{52, 52})
                  : ui::symbolImage("app", ui::Size{52, 52});
  icon->label = "가름 — 한과 A를 잇는 두 고리";
  auto lines = ui::stack(ui::Axis::vertical, 2, ui::Alignment::leading);
  lines->add(
      ui::label(about.displayTitle, ui::Font{ui::styleFont(ui::TextStyle::title3).size, ui::Weight::bold}));
  auto version = ui::label(about.versionLine);
  version->labelStyle().selectable = true;
  lines->add(std::move(version));
  lines->add(secondaryLabel(about.tagline));
  auto head = row(14, std::move(icon), std::move(lines), ui::spacer(),
                  ui::button("정보 창 열기", [&app] { app.showAboutWindow(); }));
  head->fill = true;
  identity->add(std::move(head));
  identity->add(Caption{about.distributionLine}.body());
  form->add(std::move(identity));

  // The address is needed twice, by the button and by its closure, so it is copied: function
  // arguments have no fixed order of evaluation, and a move could leave the closure with an empty
  // address.
  auto link = [&workspace](std::string title, std::string url) {
    auto node = ui::linkButton(std::move(title), url, [&workspace, url] { workspace.openURL(url); });
    return node;
  };
  auto source = ui::section("소스");
  source->add(link(std::string(Olgae::Text::repository) + " — " + about.repositoryLabel, about.repository));
  source->add(link(std::string(Olgae::Text::releaseNotes), about.releaseNotes));
  source->add(link(std::string(Olgae::Text::reportIssue), about.issues));
  source->add(Caption{"링크는 누를 때만 브라우저로 엽니다. 이 화면은 네트워크를 쓰지 않습니다."}.body());
  form->add(std::move(source));

  auto licence = ui::section("라이선스");
  licence->add(ui::wrappingLabel(about.license));
  licence->add(Caption{about.privacyLine}.body());
  licence->add(Caption{"단어 통계의 출처와 라이선스는 저장소의 NOTICE.md에 있습니다."}.body());
  form->add(std::move(licence));

  auto summary = ui::section();
  auto line = ui::label(about.summary, ui::Font{ui::styleFont(ui::TextStyle::caption).size,
                                                ui::Weight::regular, ui::Design::monospaced});
  line->identifier = "aboutSummary";
  line->labelStyle().selectable = true;
  auto copy = row(8, std::move(line), ui::spacer(),
                  ui::button(std::string(Olgae::Text::copyVersion), [&model, text = about.summary] {
                    platform::Pasteboard& pasteboard = platform::generalPasteboard();
                    // Cleared first, so that nothing from an earlier copy stays beside the new
                    // text.
                    pasteboard.clearContents();
                    pasteboard.setString(text);
                    model.status = std::string(Olgae::Text::versionCopied);
                  }));
  copy->fill = true;
  summary->add(std::move(copy));
  summary->add(Caption{"문제를 알릴 때 이 줄을 붙여 넣으세요."}.body());
  form->add(std::move(summary));
  return form;
}

}  // namespace gareum::app
