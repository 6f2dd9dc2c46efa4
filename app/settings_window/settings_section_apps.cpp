// The applications page: applications where the input method is off, Esc for vi, the kept tendencies,
// and the application profiles with their rows.
#include <algorithm>

#include "input/mode_id.h"
#include "settings/settings.h"
#include "settings_window/settings_sections.h"

namespace gareum::app {

namespace {

// The name in the body font over the bundle identifier in the caption font.
std::unique_ptr<ui::Node> appTitle(std::string name, std::string bundle) {
  auto column = ui::stack(ui::Axis::vertical, 2, ui::Alignment::leading);
  column->add(ui::label(std::move(name)));
  column->add(ui::label(std::move(bundle), ui::styleFont(ui::TextStyle::caption), ui::Colour::secondary));
  return column;
}

// A pop-up of optional stored texts: (title, value) pairs, none for "기본".
std::unique_ptr<ui::Node> optionalChoice(
    std::string title,
    std::string identifier,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& options,
    const std::optional<std::string>& current,
    std::function<void(std::optional<std::string>)> set) {
  std::vector<std::string> titles;
  // Stays -1 if the current value is none of the options, so an unknown stored text is not shown
  // as "기본". No value at all equals the nullopt option and does select it.
  int selected = -1;
  std::vector<std::optional<std::string>> values;
  for (std::size_t index = 0; index < options.size(); ++index) {
    titles.push_back(options[index].first);
    values.push_back(options[index].second);
    if (options[index].second == current)
      selected = static_cast<int>(index);
  }
  auto picker = ui::popUp(titles, selected);
  picker->text = std::move(title);
  picker->identifier = std::move(identifier);
  ui::Node* node = picker.get();
  // The raw node pointer is good for as long as the action can run, because the action belongs to
  // that node. The values are copied, as this function's vectors are gone by then; the range test
  // drops the -1 of an empty choice.
  picker->action = [node, values, set] {
    int index = node->choice().selected;
    if (index >= 0 && index < static_cast<int>(values.size()))
      set(values[index]);
  };
  return picker;
}

// The row of one application's profile: its name, "삭제", and the start mode, sensitivity and strictness.
std::unique_ptr<ui::Node> profileRow(const std::string& id,
                                     const AppProfile& profile,
                                     SettingsModel& model,
                                     AppWorkspace& workspace) {
  // Builds the row from the profile as it is now, but keeps only the id for later: each control
  // looks the profile up again by id when it is used, so the profile reference need not outlive
  // this call.
  auto column = ui::stack(ui::Axis::vertical, 4, ui::Alignment::leading);
  column->identifier = "profile-" + id;
  column->fill = true;
  auto name = ui::label(workspace.appName(id), ui::Font{13, ui::Weight::bold});
  column->add(row(8, std::move(name),
                  ui::label(id, ui::styleFont(ui::TextStyle::caption), ui::Colour::secondary), ui::spacer(),
                  ui::button("삭제", [&model, id] {
                    model.profiles.modify([&](AppProfiles& profiles) { profiles.erase(id); });
                  })));
  // Makes a setter for one field. The outer call takes the change to apply, the inner one the new
  // value, which lets the check box pass a bool and the pop-ups an optional text through the same
  // code.
  auto edit = [&model, id](auto change) {
    return [&model, id, change](auto value) {
      model.profiles.modify([&](AppProfiles& profiles) {
        auto entry = profiles.find(id);
        // The stored profile is read again at the time of the edit, so changes from the row's
        // other controls are kept: with strict already on, choosing "영문" stores mode "english" and
        // strict true. If the id is no longer stored, the edit starts from a default profile and
        // adds it.
        AppProfile edited = entry != profiles.end() ? entry->second : AppProfile();
        change(edited, value);
        profiles.insert_or_assign(id, edited);
      });
    };
  };
  auto strict = ui::checkBox("보호 강화", profile.strict);
  strict->identifier = "strict-" + id;
  ui::Node* strictNode = strict.get();
  auto setStrict = edit([](AppProfile& edited, bool on) { edited.strict = on; });
  // The state is read from the node when the box is clicked; the profile passed in still holds the
  // value from the last drawing.
  strict->action = [strictNode, setStrict] { setStrict(strictNode->check().on); };
  column->add(row(
      8,
      optionalChoice("시작 모드", "mode-" + id,
                     {{"기본", std::nullopt}, {"자동", "auto"}, {"한글", "korean"}, {"영문", "english"}},
                     profile.mode,
                     edit([](AppProfile& edited, std::optional<std::string> mode) { edited.mode = mode; })),
      optionalChoice(
          "민감도", "sensitivity-" + id,
          {{"기본", std::nullopt}, {"보수", "conservative"}, {"표준", "balanced"}, {"적극", "aggressive"}},
          profile.sensitivity, edit([](AppProfile& edited, std::optional<std::string> sensitivity) {
            edited.sensitivity = sensitivity;
          })),
      std::move(strict)));
  return column;
}

}  // namespace

// Gives the (bundle identifier, name) pairs offered for a new profile. Applications that already
// have a profile are left out, so the menu cannot overwrite one that is listed in the rows above
// it.
std::vector<std::pair<std::string, std::string>> AppsSection::runningApps() const {
  std::vector<std::pair<std::string, std::string>> apps;
  for (const AppWorkspace::RunningApp& app : pages_.workspace.runningApplications()) {
    // A copy of the input method itself (such as a settings window) is no application to type in.
    if (!app.regular || !app.bundle || *app.bundle == ModeID::base ||
        model_.profiles.get().contains(*app.bundle))
      continue;
    // Several running processes can share one bundle identifier; the first one found stands for
    // them all, since profiles are kept per identifier.
    if (std::any_of(apps.begin(), apps.end(), [&](const auto& each) { return each.first == *app.bundle; }))
      continue;
    // An application without a name is listed under its bundle identifier.
    apps.emplace_back(*app.bundle, app.name.value_or(*app.bundle));
  }
  // Names are compared byte by byte, so "Zed" comes before "app" and Latin names before Hangul
  // ones. Equal names keep the order in which the workspace reported them.
  std::stable_sort(apps.begin(), apps.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  return apps;
}

// Lays out the excluded applications, the per-application switches, and an advanced group with the
// profile rows and the menu that adds one. Handlers change the model through bindings, modify or
// its own methods, and none of them asks for a redraw itself.
std::unique_ptr<ui::Node> AppsSection::body(ViewContext& context) {
  SettingsModel& model = model_;
  AppWorkspace& workspace = pages_.workspace;
  auto form = ui::form();

  auto off = ui::section("이 앱에서는 끄기");
  if (model.excluded.get().empty())
    off->add(Caption{"없음 — 그 앱에서 입력 메뉴의 ‘…에서 끄기’로 추가합니다."}.body());
  for (const std::string& id : model.excluded.get()) {
    auto line =
        row(8, appTitle(workspace.appName(id), id), ui::spacer(), ui::button("다시 켜기", [&model, id] {
              // The closure holds its own copy of the id. A reference to the list's element would
              // be unsound here, as std::erase moves and destroys elements of that same list while
              // comparing them with the id.
              model.excluded.modify([&](Settings::TextList& list) { std::erase(list, id); });
            }));
    line->identifier = "excluded-" + id;
    line->fill = true;
    off->add(std::move(line));
  }
  form->add(std::move(off));

  auto each = ui::section("앱마다");
  each->add(choiceRow<std::string>(
      Name{"Esc로 영문 전환 (vi)",
           model.escVi.get() == "all"
               ? std::optional<std::string>("메신저·브라우저·AI 에이전트에서도 Esc마다 영문 "
                                            "고정이 됩니다")
               : std::nullopt,
           "Esc·⌃[가 조합을 확정하고 영문 고정으로 바꾼 뒤 앱에 그대로 갑니다. 전환 키를 누르면 이전 모드로 "
           "돌아갑니다. 자동 모드 유지가 켜져 있으면 이 영문은 그 앱에서 다음 전환 키까지만입니다. vi를 쓰지 "
           "않으면 끔을 권합니다."}
          .body(context),
      "escVi", {{"끔", "off"}, {"터미널·편집기", "apps"}, {"모든 앱", "all"}}, model.escVi.binding()));
  each->add(toggleRow(
      Name{"기존 앱 성향 반영", "이전에 집계한 앱별 성향을 애매한 단어에만 반영합니다",
           "후보 선택 자동 학습을 없앴으므로 새 성향을 자동으로 쌓지 않습니다. 기존 adaptive.json의 "
           "앱 ID별 집계만 30일마다 절반으로 줄고, 판별이 보류한 단어에 ±1.0 안에서 작용합니다. "
           "후보창에 ‘앱 성향’으로 표시됩니다. 아래에서 전체를 초기화하거나 이 스위치를 꺼 적용을 "
           "멈출 수 있습니다."}
          .body(context),
      "adaptive", model.adaptive.binding()));
  form->add(std::move(each));

  Advanced advanced;
  // The two switches count when off and the profiles count once, however many there are:
  // perAppMode off, builtInProfiles on and three profiles give 2.
  advanced.changed =
      count(!model.perAppMode.get(), !model.builtInProfiles.get(), !model.profiles.get().empty());
  auto perApp = toggleRow(
      Name{"앱마다 마지막 모드 기억",
           model.autoLock.get()
               ? std::optional<std::string>("자동 모드 유지가 켜져 있어 앱마다 자동 판별로 시작합니다")
               : std::nullopt,
           std::nullopt}
          .body(context),
      "perAppMode", model.perAppMode.binding());
  // With the automatic mode kept, applications start in automatic detection, so the remembered
  // mode has no say. The switch is only disabled; its stored value stays and applies again once
  // autoLock is off.
  if (model.autoLock.get())
    ui::find(*perApp, "perAppMode")->enabled = false;
  advanced.content.push_back(std::move(perApp));
  advanced.content.push_back(
      toggleRow(Name{"기본 앱 프로필 (권장)",
                     "원격·가상 머신은 영문 고정으로 시작, 터미널·코드 편집기는 보수 판별", std::nullopt}
                    .body(context),
                "builtInProfiles", model.builtInProfiles.binding()));
  // Read once, so the line of text and the state of the reset button agree: with 0 the button is
  // disabled and the other sentence is shown.
  const std::uint32_t kept = model.adaptiveApps.get();
  auto clear = ui::button("앱별 성향 초기화", [&model] { model.clearAdaptive(); });
  clear->identifier = "clearAdaptive";
  clear->enabled = kept != 0;
  auto keptLine = ui::label(kept != 0 ? "앱 " + std::to_string(kept) + "개의 성향을 기억하고 있습니다."
                                      : "앱마다 배운 성향이 아직 없습니다.",
                            ui::styleFont(ui::TextStyle::callout), ui::Colour::secondary);
  auto adaptiveRow = row(8, std::move(keptLine), ui::spacer(), std::move(clear));
  adaptiveRow->fill = true;
  advanced.content.push_back(std::move(adaptiveRow));
  // The map's own order sets the order of the rows, so a row keeps its place when its profile is
  // edited.
  for (const auto& [id, profile] : model.profiles.get())
    advanced.content.push_back(profileRow(id, profile, model, workspace));

  std::vector<std::pair<std::string, std::string>> running = runningApps();
  // Position k in names is position k in running; the action below relies on this to get from the
  // chosen title back to the bundle identifier.
  std::vector<std::string> names;
  for (const auto& app : running)
    names.push_back(app.second);
  // Nothing is selected at first, because this menu starts an action and does not show a stored
  // value.
  auto add = ui::popUp(names, -1);
  add->identifier = "addProfile";
  add->text = "앱 프로필 추가 (실행 중인 앱)";
  add->choice().pullsDown = true;
  ui::Node* addNode = add.get();
  // Works on a copy of the running list as it was when the menu was drawn, so an application that
  // starts or quits later cannot shift the indexes.
  add->action = [addNode, running, &model] {
    int index = addNode->choice().selected;
    if (index < 0 || index >= static_cast<int>(running.size()))
      return;
    const std::string& id = running[index].first;
    // The new row starts from the settings that Settings::profile gives for this application, or
    // from a default profile if it gives none.
    AppProfile profile = Settings::profile(id).value_or(AppProfile());
    model.profiles.modify([&](AppProfiles& profiles) { profiles.insert_or_assign(id, profile); });
  };
  advanced.content.push_back(row(4, std::move(add),
                                 Info{"프로필은 앱이 처음 초점을 받을 때의 모드와, 그 앱에서 쓰는 "
                                      "민감도·보호 강화를 정합니다. 보호 강화는 "
                                      "통계 추정만으로는 한글로 바꾸지 않고 확인을 받습니다."}
                                     .body(context),
                                 ui::spacer()));
  form->add(advanced.body(context));
  return form;
}

}  // namespace gareum::app
