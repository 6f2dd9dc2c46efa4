// The sync page: the switch, the shared folder with its candidates, the last status, and this device's
// name and file.
#include "settings_window/settings_sections.h"

namespace gareum::app {

std::unique_ptr<ui::Node> SyncSection::body(ViewContext& context) {
  SettingsModel& model = model_;
  const bool enabled = model.syncEnabled.get();
  const std::string& folder = model.syncFolder.get();
  auto form = ui::form();
  auto section = ui::section("여러 기기에서 같은 기억 쓰기");
  auto toggle = toggleRow(
      Name{"동기화", "고른 단어·예외 목록·앱 성향·설정을 클라우드 폴더로 다른 내 컴퓨터와 맞춥니다",
           "오가는 것: 직접 고른 단어의 키열과 한글/영문 선택·가중치, 앞 단어의 지문(SHA-256), 예외 목록, 앱 "
           "ID별 교정 횟수, 이동 가능한 설정값. 오가지 않는 것: 입력한 문장, 비밀번호 칸의 입력(처음부터 "
           "기억하지 않음), API 키(키체인), 기기별 권한·경로. 서버·계정·네트워크 통신은 없고, 폴더를 옮기는 "
           "일은 iCloud Drive·OneDrive 같은 서비스가 합니다."}
          .body(context),
      "syncEnabled", model.syncEnabled.binding());
  // Sync cannot be switched on without a folder, but can always be switched off.
  ui::find(*toggle, "syncEnabled")->enabled = !(folder.empty() && !enabled);
  section->add(std::move(toggle));

  auto path = ui::label(folder.empty() ? "폴더를 아직 고르지 않았습니다." : folder,
                        ui::styleFont(ui::TextStyle::callout),
                        folder.empty() ? ui::Colour::secondary : ui::Colour::label);
  path->identifier = "syncFolder";
  path->labelStyle().maxLines = 2;
  path->labelStyle().wraps = true;
  path->labelStyle().truncation = ui::Truncation::middle;
  path->labelStyle().selectable = true;
  path->grows = true;
  std::vector<std::string> items;
  std::vector<std::function<void()>> actions;
  for (const SyncCandidate& candidate : model.syncCandidates.get()) {
    items.push_back(candidate.label + " — " + candidate.path);
    actions.push_back([&model, target = candidate.path] {
      model.syncFolder = target;
      if (!model.syncEnabled.get())
        model.syncEnabled = true;
    });
  }
  auto menu = ui::popUp({}, -1);
  menu->text = "폴더 고르기";
  menu->identifier = "chooseSyncFolder";
  menu->choice().pullsDown = true;
  for (std::string& item : items)
    menu->choice().items.push_back({std::move(item)});
  if (items.empty()) {
    menu->choice().items.push_back(
        {"iCloud Drive·OneDrive·Dropbox·Google Drive 폴더를 찾지 못했습니다", false});
    actions.push_back({});
  }
  menu->choice().items.push_back({"—", false});
  actions.push_back({});
  menu->choice().items.push_back({"다른 폴더…"});
  actions.push_back([&model] { model.chooseSyncFolder(); });
  ui::Node* menuNode = menu.get();
  menu->action = [menuNode, actions] {
    int index = menuNode->choice().selected;
    menuNode->choice().selected = -1;
    if (index >= 0 && index < static_cast<int>(actions.size()) && actions[index])
      actions[index]();
  };
  auto folderRow = row(8, std::move(path), std::move(menu));
  folderRow->fill = true;
  section->add(std::move(folderRow));

  const std::string& last = model.syncStatus.get();
  auto status = ui::label(last.empty() ? "아직 동기화한 적이 없습니다." : last,
                          ui::styleFont(ui::TextStyle::callout), ui::Colour::secondary);
  status->identifier = "syncStatus";
  status->labelStyle().maxLines = 2;
  status->labelStyle().wraps = true;
  status->grows = true;
  auto now = ui::button("지금 동기화", [&model] { model.syncNow(); });
  now->identifier = "syncNow";
  now->enabled = enabled && !folder.empty();
  auto statusRow = row(8, std::move(status), std::move(now));
  statusRow->fill = true;
  section->add(std::move(statusRow));
  form->add(std::move(section));

  Advanced advanced;
  advanced.content.push_back(
      textInput("다른 기기에 보일 이 기기 이름", "syncLabel", model.syncLabel.binding()));
  advanced.content.push_back(
      row(4, Caption{"이 기기 파일: Gareum/sync/" + model.syncDeviceID() + ".json"}.body(),
          Info{"합치는 규칙: 같은 단어는 더 나중에 고친 기기가 이기고, 한 기기에서 지운 단어는 다른 "
               "기기에서도 지워집니다. "
               "예외 목록은 합집합, 앱 성향은 기기별로 큰 쪽을, 설정은 더 나중에 바꾼 값을 씁니다. 시작할 "
               "때·바꾼 뒤 "
               "30초·10분마다 자동으로 돌며, 글자 입력에는 끼어들지 않습니다. 파일은 words.json과 같은 "
               "내용이며 사람이 "
               "읽을 수 있는 JSON입니다."}
              .body(context)));
  form->add(advanced.body(context));
  return form;
}

}  // namespace gareum::app
