// The dictionary page: the learned records' filter and pages, the add row, and every change made with
// its buttons against real list files, dictionary storage and engine in a temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/logger_fake.h"
#include "settings_window/tests/settings_page_fixture.h"
#include "shell/settings_adaptors.h"
#include "test_support.h"

namespace gareum::app::test {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Drives the dictionary page through its nodes, as a user would, and checks the texts, the status
// line and the order of calls made on the neighbours. The first fixture uses fakes and places
// learned records straight into the fake engine; the derived one further down swaps in real lists,
// storage and engine and counts the backup files on disk. In both, a test acts on a node, calls
// settle, and then looks nodes up again by identifier before checking them. Records changed behind
// the model's back also need a refresh first.
class DictionaryPage : public SettingsPageTest {
 protected:
  // Replaces the fake engine's records with numbered ones: learn(21) gives word0 to word20, so the
  // last index is one below the count. The even ones are marked as converted to Hangul.
  void learn(int count) {
    fake.fakeEngine.words.clear();
    for (int index = 0; index < count; ++index)
      fake.fakeEngine.words.push_back(
          {"word" + std::to_string(index), "keys" + std::to_string(index), "낱말", index % 2 == 0, 0});
  }
  // Found by position, as the last child of the root's first child, so a change in the page's
  // layout can break this helper without any text having changed.
  std::string header() { return root().children[0]->children.back()->text; }
  // The paging node is absent when there are no records, and that case reads as an empty string
  // instead of dereferencing null.
  std::string paging() { return node("learnedPaging") ? node("learnedPaging")->text : ""; }
};

TEST_F(DictionaryPage, LearnedRecordsFilterAndPageByTwenty) {
  page(SettingsTab::dictionary);
  EXPECT_EQ(header(), "이전 학습 기록 0개 · 미적용");
  EXPECT_EQ(node("learnedEmpty")->text, "아직 기억한 선택이 없습니다.");
  EXPECT_EQ(node("learnedPaging"), nullptr);

  struct Case {
    int words;
    std::string paging;
    bool previous, next;
  };
  // The two sides of the page limit: 20 records fill one page exactly and neither button is
  // enabled, while the 21st opens a second page.
  for (const Case& c :
       std::vector<Case>{{20, "1–20 / 20개", false, false}, {21, "1–20 / 21개", false, true}}) {
    learn(c.words);
    model().refresh();
    settle();
    EXPECT_EQ(paging(), c.paging);
    EXPECT_EQ(node("learnedPrevious")->enabled, c.previous);
    EXPECT_EQ(node("learnedNext")->enabled, c.next);
  }
  ASSERT_TRUE(ui::click(*node("learnedNext")));
  settle();
  EXPECT_EQ(paging(), "21–21 / 21개");
  EXPECT_FALSE(node("learnedNext")->enabled);
  EXPECT_TRUE(node("learnedPrevious")->enabled);
  // Erasing the only row of the last page shows the page before it.
  take();
  // word20 is the 21st record and stands alone on page two. A row's identifier joins the raw text
  // and the keys with a tab.
  ASSERT_TRUE(ui::click(*ui::findText(*node("learned-word20\tkeys20"), "지우기")));
  settle();
  EXPECT_EQ(paging(), "1–20 / 20개");
  // The order matters: the engine saves its records, the files are backed up, and after that the
  // word is forgotten. A backup made after the forgetting would no longer hold the word.
  EXPECT_THAT(take(), ElementsAre("engine.save", "files.backup", "engine.forgetWord word20 keys20",
                                  "shell.saveSoon"));
  EXPECT_EQ(model().status.get(), "백업했습니다: backup-1.json");

  // Filters: raw text lower-cased, Hangul as written, never the keys; any edit returns to page one.
  fake.fakeEngine.words = {{"dkssud", "dkssud", "안녕", true, 2}, {"rkskek", "rkqwer", "가나다", false, 0}};
  model().refresh();
  settle();
  struct Filter {
    std::string typed;
    std::string header;
    std::vector<std::string> rows;
  };
  // "DK" finds dkssud through its lower-cased form and "안" through the Hangul. "qwer" occurs in
  // the keys of the second record and nowhere else, so it finds nothing. Two spaces count as no
  // filter, although the header still takes its filtered form.
  for (const Filter& f : std::vector<Filter>{
           {"DK", "이전 학습 기록 2개 중 1개 · 미적용", {"dkssud\tdkssud"}},
           {"안", "이전 학습 기록 2개 중 1개 · 미적용", {"dkssud\tdkssud"}},
           {"qwer", "이전 학습 기록 2개 중 0개 · 미적용", {}},
           {"  ", "이전 학습 기록 2개 중 2개 · 미적용", {"dkssud\tdkssud", "rkskek\trkqwer"}}}) {
    ASSERT_TRUE(ui::replaceText(*node("learnedFilter"), f.typed));
    settle();
    EXPECT_EQ(header(), f.header) << f.typed;
    std::vector<std::string> rows;
    ui::forEach(root(), [&](const ui::Node& each) {
      if (each.identifier.starts_with("learned-"))
        rows.push_back(each.identifier.substr(8));
    });
    EXPECT_EQ(rows, f.rows) << f.typed;
    if (f.rows.empty()) {
      EXPECT_EQ(node("learnedEmpty")->text, "찾는 단어가 없습니다.");
    }
  }
  // The rows: the remembered form, what it came from, its contexts.
  ui::Node& korean = *node("learned-dkssud\tdkssud");
  EXPECT_NE(ui::findText(korean, "안녕"), nullptr);
  EXPECT_NE(ui::findText(korean, "← dkssud"), nullptr);
  EXPECT_NE(ui::findText(korean, "문맥 2"), nullptr);
  EXPECT_NE(ui::findText(*node("learned-rkskek\trkqwer"), "(한글로 안 바꿈: 가나다)"), nullptr);

  // "등록 편집" fills the add row with the remembered form and its side.
  ASSERT_TRUE(ui::click(*ui::findText(*node("learned-rkskek\trkqwer"), "등록 편집")));
  settle();
  EXPECT_EQ(node("word")->text, "rkskek");
  // Side 1 keeps a word in English and side 0 converts it. This record was remembered as not
  // converted, so the row opens on side 1.
  EXPECT_EQ(node("side")->choice().selected, 1);
  // Filling the row from a learned record starts a new registration, so the button does not take
  // the "수정 저장" label that editing a registered word gives it.
  EXPECT_EQ(node("putWord")->text, "등록");
}

TEST_F(DictionaryPage, TheAddRowRegistersChangesAndKeepsARefusedWord) {
  fake.lists.keepList = {"vim"};
  // Usage is keyed by side and word. The date is three days in seconds, which the page shows as
  // "day 3".
  pages.usageRecords["keep:vim"] = {4, {86400.0 * 3}};
  page(SettingsTab::dictionary);
  EXPECT_EQ(text("직접 등록한 단어 1개", ui::Kind::section)->kind, ui::Kind::section);
  EXPECT_NE(ui::findText(*node("keep:vim"), "사용 4회 · 최근 day 3"), nullptr);
  EXPECT_NE(ui::findText(*node("keep:vim"), "영문 그대로"), nullptr);
  EXPECT_FALSE(node("putWord")->enabled);

  struct Attempt {
    std::string typed;
    std::string status;
    bool kept;
  };
  // Length is measured after trimming: the last entry is 131 characters as typed but 128 without
  // its spaces, and is accepted, while 129 letters are refused. A refused text stays in the field
  // for correction and an accepted one is cleared.
  for (const Attempt& a : std::vector<Attempt>{
           {"git status", "공백 없이 단어 하나를 넣으세요 (최대 128자).", true},
           {"#tag", "공백 없이 단어 하나를 넣으세요 (최대 128자).", true},
           {std::string(129, 'a'), "공백 없이 단어 하나를 넣으세요 (최대 128자).", true},
           {"  " + std::string(128, 'a') + " ",
            "직접 등록했습니다: " + std::string(128, 'a') + " · 다음 입력부터 적용", false},
       }) {
    ASSERT_TRUE(ui::replaceText(*node("word"), a.typed));
    // The button is enabled by any of these texts, even those that will be refused; the check
    // happens on the click, so the user gets a reason.
    EXPECT_TRUE(node("putWord")->enabled);
    ASSERT_TRUE(ui::click(*node("putWord")));
    settle();
    EXPECT_EQ(model().status.get(), a.status);
    EXPECT_EQ(node("word")->text, a.kept ? a.typed : "");
  }
  // No side was chosen, so the word went to side 0, the convert list, and it was stored without
  // the surrounding spaces.
  EXPECT_THAT(fake.lists.convertList, ElementsAre(std::string(128, 'a')));
  EXPECT_NE(ui::findText(*node("convert:" + std::string(128, 'a')), "사용 기록 없음"), nullptr);

  // "수정" on the keep word, then the other side and "수정 저장", moves it.
  ASSERT_TRUE(ui::click(*ui::findText(*node("keep:vim"), "수정")));
  settle();
  EXPECT_EQ(node("word")->text, "vim");
  EXPECT_EQ(node("side")->choice().selected, 1);
  EXPECT_EQ(node("putWord")->text, "수정 저장");
  ASSERT_TRUE(ui::select(*node("side"), 0));
  settle();
  // A reload of the learning file that fails stays on screen after the change and the removal.
  fake.fakeEngine.reloadFailure = "words.json: 읽을 수 없음";
  ASSERT_TRUE(ui::click(*node("putWord")));
  settle();
  // The failed reload replaces the success message, yet the lists below show that the word did
  // move and that editing ended.
  EXPECT_EQ(model().status.get(), "학습 기록을 다시 읽지 못했습니다: words.json: 읽을 수 없음");
  EXPECT_THAT(fake.lists.keepList, ::testing::IsEmpty());
  EXPECT_THAT(fake.lists.convertList, ElementsAre(std::string(128, 'a'), "vim"));
  EXPECT_EQ(node("putWord")->text, "등록");
  ASSERT_TRUE(ui::click(*ui::findText(*node("convert:vim"), "삭제")));
  settle();
  EXPECT_EQ(model().status.get(), "학습 기록을 다시 읽지 못했습니다: words.json: 읽을 수 없음");
  EXPECT_EQ(node("convert:vim"), nullptr);

  // "취소" ends editing and keeps the side chosen.
  ASSERT_TRUE(ui::click(*ui::findText(*node("convert:" + std::string(128, 'a')), "수정")));
  settle();
  ASSERT_TRUE(ui::select(*node("side"), 1));
  settle();
  press("취소");
  settle();
  EXPECT_EQ(node("word")->text, "");
  // The side was changed to 1 during the edit, and cancelling clears the word without putting the
  // side back to 0.
  EXPECT_EQ(node("side")->choice().selected, 1);
  EXPECT_EQ(node("putWord")->text, "등록");
}

// The same page over the application's own lists, user dictionary, storage and engine.
class DictionaryFilesPage : public DictionaryPage {
 protected:
  // The folder has to exist before changes write into it, and loading the lists gives the engine
  // its exceptions before a model is built.
  DictionaryFilesPage() {
    fs::create_directories(data_);
    lists_.load(engine_);
  }
  // The base class owns the host and the model, and its members are destroyed after this class's.
  // Without these resets the model would outlive the adaptors and files it refers to.
  ~DictionaryFilesPage() override {
    host_.reset();
    model_.reset();
  }
  // Builds the model on the first call and returns the same one afterwards. The lists, user
  // dictionary, storage and, through shell_, the engine are real; the remaining neighbours stay
  // fakes, so alerts, panels and the like can still be scripted.
  SettingsModel& realModel() {
    if (!model_)
      model_ = std::make_unique<SettingsModel>(SettingsModel::Neighbours{
          shell_, fake, listsAdaptor_, dictionaryAdaptor_, fake, storageAdaptor_, fake, fake, fake});
    return *model_;
  }
  // The model must be built before the page is shown, so that the page reads from the real lists
  // and not from fakes.
  void open() {
    realModel();
    page(SettingsTab::dictionary);
  }
  // A missing folder counts as no backups, since iterating over it would throw. Directory order is
  // unspecified, so the paths are sorted; the names begin alike and carry their time, which puts
  // the newest last.
  std::vector<fs::path> backupFiles() {
    std::vector<fs::path> files;
    if (fs::exists(storage_.backups()))
      for (const auto& entry : fs::directory_iterator(storage_.backups()))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  std::string latestBackupName() {
    return backupFiles().empty() ? "" : backupFiles().back().filename().string();
  }

  // The fake shell with the real engine.
  struct Shell : FakeNeighbours {
    // Null until wired_ sets it; engine() dereferences it without a check.
    Engine* real = nullptr;
    Engine& engine() override { return *real; }
  };

  // Members are built in the order written here and the later ones use the earlier: home_ gives
  // data_, data_ gives the paths of the engine, lists and storage, and the adaptors refer to those
  // objects. Moving a line up can make it use something not yet built.
  platform::FakeLogSink log_;
  TempFolder home_{"gareum-settings-dictionary"};
  fs::path data_ = home_ / "Library/Application Support/Gareum";
  Engine engine_{home_.path().string(), (data_ / "words.json").string()};
  Lists lists_{data_, platform::Logger("org.gareum.test", "shell")};
  // The engine is handed over as a callable, so the dictionary asks for it when it needs it
  // instead of holding a reference.
  UserDictionary dictionary_{lists_, [this]() -> EngineProtocol& { return engine_; }, {}};
  DictionaryStorage storage_{data_};
  ListsAdaptor listsAdaptor_{lists_};
  UserDictionaryAdaptor dictionaryAdaptor_{dictionary_};
  DictionaryStorageAdaptor storageAdaptor_{storage_, lists_, data_ / "words.json"};
  Shell shell_;
  PageNeighbours filesNeighbours_{pages, pages, storageAdaptor_, pages};
  // Its value is of no interest; the initialiser exists for its effects. As the last member it
  // runs after the objects it connects and before the constructor's body.
  bool wired_ = [this] {
    shell_.real = &engine_;
    neighbours_ = &filesNeighbours_;
    return true;
  }();
};

TEST_F(DictionaryFilesPage, EveryChangeIsBackedUpFirstAndReportsItsOutcome) {
  open();
  struct Step {
    std::string what;
    std::function<void()> act;
    std::string status;  // a prefix when it names a backup
    bool backedUp;
  };
  const std::string manual = "직접 등록했습니다: ";
  const std::vector<Step> steps = {
      {"register",
       [&] {
         ui::replaceText(*node("word"), "iPhone");
         ui::select(*node("side"), 1);
         ui::click(*node("putWord"));
       },
       "직접 등록했습니다: iPhone · 다음 입력부터 적용", true},
      {"register on the other side",
       [&] {
         ui::replaceText(*node("word"), "dkssud");
         ui::select(*node("side"), 0);
         ui::click(*node("putWord"));
       },
       "직접 등록했습니다: dkssud · 다음 입력부터 적용", true},
      {"refused",
       [&] {
         ui::replaceText(*node("word"), "two words");
         ui::click(*node("putWord"));
       },
       "공백 없이 단어 하나를 넣으세요 (최대 128자).", false},
      {"remove", [&] { ui::click(*ui::findText(*node("keep:iPhone"), "삭제")); },
       "등록을 삭제했습니다. 이전 내용은 백업에서 복원할 수 있습니다.", true},
      {"save the list texts",
       [&] {
         // The list texts are in the advanced section, so it is opened and settled before keepText
         // is looked up.
         ui::click(advanced());
         settle();
         ui::replaceText(*node("keepText"), "vim\nGareum\n# note");
         ui::click(*text("예외 목록 저장"));
       },
       "예외 목록을 저장했습니다", true},
      {"back up now", [&] { press("지금 백업"); }, "백업했습니다: ", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    queue_.advance(1);  // a backup's name has the second it was made in
    const std::size_t before = backupFiles().size();
    step.act();
    settle();
    EXPECT_THAT(model().status.get(), StartsWith(step.status));
    // Exactly one new file for a change and none for the refused word, which shows that a text is
    // checked before anything is backed up.
    EXPECT_EQ(backupFiles().size(), before + (step.backedUp ? 1 : 0));
  }
  EXPECT_EQ(model().status.get(), "백업했습니다: " + latestBackupName());
  // iPhone was registered and then removed, and saving the texts set the keep list afresh. The "#
  // note" line is a comment, so neither the list nor the redrawn text has it.
  EXPECT_THAT(lists_.keep(), ElementsAre("vim", "Gareum"));
  EXPECT_THAT(lists_.convert(), ElementsAre("dkssud"));
  EXPECT_THAT(read_file(data_ / "keep.txt"), HasSubstr("vim\nGareum\n"));
  EXPECT_EQ(node("keepText")->text, "vim\nGareum");
  // Both sides count: vim and Gareum are kept and dkssud is converted.
  EXPECT_EQ(text("직접 등록한 단어 3개", ui::Kind::section)->kind, ui::Kind::section);

  // Resets ask first; the usage one leaves sync on, the others switch it off.
  Settings::setSyncEnabled(true);
  // One answer for each of the next three questions: 1 declines the first reset, so the lists stay
  // as they are, and the two zeros confirm the resets after it.
  fake.alertAnswers = {1, 0, 0};
  press("등록 사전 초기화…");
  settle();
  EXPECT_THAT(lists_.keep(), ElementsAre("vim", "Gareum"));
  queue_.advance(1);
  press("사용 횟수 초기화…");
  settle();
  EXPECT_EQ(model().status.get(), "초기화했습니다. 복원 백업: " + latestBackupName());
  EXPECT_TRUE(Settings::syncEnabled());
  // This backup was made by the usage reset, while the registered words were still in place, so it
  // can bring them back after the next reset empties the lists.
  const fs::path beforeReset = backupFiles().back();
  queue_.advance(1);
  press("등록 사전 초기화…");
  settle();
  EXPECT_EQ(model().status.get(), "초기화했습니다. 복원 백업: " + latestBackupName() + " · 동기화 꺼짐");
  EXPECT_FALSE(Settings::syncEnabled());
  EXPECT_TRUE(lists_.keep().empty());
  EXPECT_NE(text("직접 등록한 단어 0개", ui::Kind::section), nullptr);
  EXPECT_THAT(fake.alerts,
              Contains(StartsWith("직접 등록 사전을 초기화할까요?|먼저 개인 사전 전체를 백업합니다.")));

  // Restoring the backup made before the reset brings the words back.
  fake.panelAnswer = beforeReset;
  queue_.advance(1);
  press("백업 복원…");
  settle();
  EXPECT_EQ(model().status.get(),
            "개인 사전을 복원했습니다. 사용 횟수도 선택한 시점으로 돌아갔습니다. · 동기화 꺼짐");
  EXPECT_THAT(lists_.keep(), ElementsAre("vim", "Gareum"));
  EXPECT_EQ(fake.panels.back().directory, storage_.backups().string());

  // A backup that cannot be written stops the change before any file moves.
  const std::string keepBefore = read_file(data_ / "keep.txt");
  // With the folder moved away and a plain file under its name, no backup can be created at that
  // path.
  fs::rename(storage_.backups(), home_ / "moved");
  write_file(storage_.backups(), "not a folder");
  ui::replaceText(*node("word"), "emacs");
  ui::select(*node("side"), 1);
  ui::click(*node("putWord"));
  settle();
  EXPECT_THAT(model().status.get(), StartsWith("백업하지 못해 변경을 중단했습니다: "));
  // The file is compared as a whole, so even a rewrite that left the list's meaning unchanged
  // would fail here.
  EXPECT_EQ(read_file(data_ / "keep.txt"), keepBefore);
  EXPECT_EQ(node("word")->text, "emacs");
}

}  // namespace
}  // namespace gareum::app::test
