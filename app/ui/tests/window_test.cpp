// Tests of windows: ordering and the key window, closing, sheets, modal alerts and file panels.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "ui/node.h"

namespace gareum::ui {
namespace {

TEST(Window, OneKeyWindowFollowsShowAndClose) {
  auto settings = window("가름 설정", {880, 760});
  auto learning = window("개인 학습 · 이 기기에서 처리", {880, 680});
  auto candidates = panel({0, 0});

  show(*settings);
  EXPECT_EQ(keyWindow(), settings.get());
  show(*learning);
  EXPECT_EQ(keyWindow(), learning.get());
  EXPECT_FALSE(settings->window().key);
  show(*candidates);  // a panel that never takes focus
  EXPECT_EQ(keyWindow(), learning.get());
  EXPECT_TRUE(candidates->window().shown);
  EXPECT_EQ(windows(), (std::vector<Node*>{candidates.get(), learning.get(), settings.get()}));

  close(*learning);
  EXPECT_EQ(keyWindow(), nullptr);
  EXPECT_FALSE(learning->window().shown);
  EXPECT_EQ(windows().back(), learning.get());  // hidden windows come last

  learning->window().becomesKeyOnlyIfNeeded = true;
  show(*learning);
  EXPECT_EQ(keyWindow(), nullptr);
  makeKey(*learning);
  EXPECT_EQ(keyWindow(), learning.get());

  Node* gone = learning.get();
  learning.reset();
  EXPECT_EQ(keyWindow(), nullptr);
  for (Node* each : windows())
    EXPECT_NE(each, gone);

  center(*settings);
  EXPECT_TRUE(settings->window().centred);
  EXPECT_EQ(settings->window().origin.x, (1440 - 880) / 2);
}

TEST(Window, TheCloseCallbackRunsLastAndMayReleaseTheWindow) {
  std::unique_ptr<Node> owned = window("내 표현 · 이 기기에서 처리", {760, 580});
  Node* raw = owned.get();
  show(*raw);
  bool shownDuringCallback = true;
  raw->window().willClose = [&] {
    shownDuringCallback = raw->window().shown;
    owned.reset();  // as a controller that drops its window when it closes
  };
  close(*raw);
  EXPECT_FALSE(shownDuringCallback);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(keyWindow(), nullptr);
}

TEST(Window, SheetsStandInFrontUntilAnsweredOneAtATime) {
  auto root = window("내 표현", {400, 300});
  int clicks = 0;
  Node* clear = root->add(button("전체 삭제", [&clicks] { ++clicks; }));
  std::vector<int> answers;
  Node* first = present(*root, alert("모든 표현과 순위 기억을 삭제할까요?", "", {"취소", "전체 삭제"},
                                     [&answers](int button) { answers.push_back(button); }));
  Node* second =
      present(*root, alert("또?", "", {"확인"}, [&answers](int button) { answers.push_back(10 + button); }));

  EXPECT_EQ(sheet(root.get()), first);
  EXPECT_FALSE(click(*clear));
  EXPECT_FALSE(answer(*second, 0));  // not shown yet
  EXPECT_FALSE(answer(*first, 2));   // no third button
  EXPECT_TRUE(answer(*first, 1));
  EXPECT_EQ(sheet(root.get()), second);
  EXPECT_TRUE(answer(*second, 0));
  EXPECT_EQ(sheet(root.get()), nullptr);
  EXPECT_EQ(answers, (std::vector<int>{1, 10}));
  EXPECT_TRUE(click(*clear));
  EXPECT_EQ(clicks, 1);

  // A callback may ask again at once.
  present(*root, alert("백업 후 초기화?", "", {"백업 후 초기화", "취소"},
                       [&](int) { present(*root, alert("다시?", "", {"확인"}, {})); }));
  ASSERT_TRUE(answer(*sheet(root.get()), 0));
  ASSERT_NE(sheet(root.get()), nullptr);
  EXPECT_EQ(sheet(root.get())->alert().message, "다시?");
  EXPECT_EQ(present(*root, label("not a sheet")), nullptr);
}

TEST(Window, ModalPanelsBlockEveryWindowAndAnswerWithPathsOrNone) {
  auto root = window("가름 설정", {880, 760});
  int clicks = 0;
  Node* go = root->add(button("가져오기", [&clicks] { ++clicks; }));
  std::vector<std::optional<std::vector<std::string>>> answers;
  FilePanel choose;
  choose.chooseFiles = false;
  choose.chooseDirectories = true;
  choose.prompt = "이 폴더로 동기화";
  choose.answered = [&answers](std::optional<std::vector<std::string>> paths) { answers.push_back(paths); };
  Node* shown = presentModal(openPanel(choose));
  ASSERT_EQ(sheet(nullptr), shown);
  EXPECT_FALSE(click(*go));
  EXPECT_TRUE(answer(*shown, std::vector<std::string>{"/home/me/Dropbox"}));
  EXPECT_EQ(sheet(nullptr), nullptr);
  EXPECT_TRUE(click(*go));

  FilePanel save;
  save.name = "gareum-2024-05-01.json";
  save.answered = choose.answered;
  Node* saving = presentModal(savePanel(save));
  EXPECT_FALSE(answer(*saving, 0));  // a file panel is not an alert
  EXPECT_TRUE(answer(*saving, std::nullopt));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], (std::vector<std::string>{"/home/me/Dropbox"}));
  EXPECT_EQ(answers[1], std::nullopt);
  EXPECT_FALSE(answer(*root, std::nullopt));
}

TEST(Window, AFilePanelRefusesWhatItCouldNotChooseAndSaysWhy) {
  gareum::test::TempFolder folder("gareum-file-panel");
  gareum::test::write_file(folder / "words.json", "{}");
  gareum::test::write_file(folder / "notes.txt", "");
  const std::string root = folder.path().string();
  FilePanel folders;
  folders.chooseFiles = false;
  folders.chooseDirectories = true;
  FilePanel json;
  json.allowedTypes = {"json"};
  FilePanel either;
  either.chooseDirectories = true;
  const struct {
    const FilePanel& panel;
    bool saving;
    std::string path;
    std::optional<std::string> reason;
  } cases[] = {
      {folders, false, root, std::nullopt},
      {folders, false, root + "/words.json", root + "/words.json is not a folder"},
      {folders, false, root + "/Cloud", "no such folder: " + root + "/Cloud"},
      {folders, false, "Cloud", "Cloud is not an absolute path (one that starts with /)"},
      {folders, false, "", "no path given"},
      {json, false, root + "/words.json", std::nullopt},
      {json, false, root + "/notes.txt", root + "/notes.txt is not a .json file"},
      {json, false, root, root + " is a folder, not a file"},
      {json, false, root + "/gone.json", "no such file: " + root + "/gone.json"},
      {either, false, root + "/notes.txt", std::nullopt},
      {either, false, root, std::nullopt},
      {either, false, root + "/gone", "no such file or folder: " + root + "/gone"},
      {json, true, root + "/new.json", std::nullopt},
      {json, true, root + "/words.json", std::nullopt},  // replaced
      {json, true, root, root + " is a folder; add the file's name"},
      {json, true, root + "/", root + "/ is a folder; add the file's name"},
      {json, true, root + "/Missing/new.json", "no such folder: " + root + "/Missing"},
      {json, true, "new.json", "new.json is not an absolute path (one that starts with /)"},
  };
  for (const auto& each : cases)
    EXPECT_EQ(refusal(each.panel, each.saving, each.path), each.reason) << each.path << " " << each.saving;
}

}  // namespace
}  // namespace gareum::ui
