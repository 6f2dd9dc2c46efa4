// The settings model's actions: recommendations, shortcuts and taps, and every change of the personal
// dictionary with its backup, status text and sync suspension; settings bundles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings_model_fixture.h"
#include "test_support.h"

namespace gareum::app::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

using Outcome = DictionaryFiles::Outcome;

// Every pass must start with just one recommendation unmet. That holds because the store starts
// with the others met and each applied recommendation stays met for the passes after it.
TEST_F(SettingsModelTest, EachRecommendationStoresItsValueThroughItsProperty) {
  struct Case {
    Recommendation recommendation;
    std::function<void()> unmeet;
    // The complete log expected from applying the recommendation. An empty list means that the
    // value is stored without a call to any neighbour.
    Calls followUp;
  };
  const std::vector<Case> cases = {
      {Recommendation::autoLock, [] { Settings::setAutoLock(false); }, {"engine.setAutoLock true"}},
      {Recommendation::lockSource, [] { Settings::setLockSource(false); }, {"shell.updateSourceLock"}},
      {Recommendation::escVi, [] { Settings::setEscVi("all"); }, {}},
      {Recommendation::builtInProfiles, [] { Settings::setBuiltInProfiles(false); }, {}},
      {Recommendation::keepAwakeStopOnKey, [] { Settings::setKeepAwakeStopOnKey(false); }, {}},
  };
  for (const Case& c : cases) {
    c.unmeet();
    // The setting was changed behind the model's back, so the old model is dropped and the next
    // model() builds one that reads the changed store.
    model_.reset();
    SettingsModel& settings = model();
    ASSERT_THAT(settings.pendingRecommendations(), ElementsAre(c.recommendation));
    // Empties the log of whatever building the model recorded, so that the next take() holds only
    // the calls of applyRecommendation.
    take();
    settings.applyRecommendation(c.recommendation);
    EXPECT_EQ(take(), c.followUp) << c.recommendation.rawValue();
    EXPECT_THAT(settings.pendingRecommendations(), IsEmpty());
    EXPECT_EQ(settings.status.get(), "권장값으로 바꿨습니다: " + std::string(c.recommendation.title()));
  }
  // The third case set this to "all". The model built for the last case still reads the "off" that
  // applying the recommendation stored.
  EXPECT_EQ(model().escVi.get(), "off");
}

// A shortcut has three states: no entry gives the command's default, an entry holding nullopt
// means no shortcut at all, and an entry with a binding replaces the default.
TEST_F(SettingsModelTest, BindingsHideTheDefaultOnlyWithAnEntryAndTapsToggleOneCode) {
  SettingsModel& settings = model();
  EXPECT_EQ(settings.binding(Command::candidate), Command(Command::candidate).defaultBinding());
  // The entry for candidate is present but empty, which must not be taken for a missing entry.
  // Otherwise a shortcut the user removed would come back as its default.
  settings.bindings = {{Command::candidate, std::nullopt}, {Command::switchKey, KeyBinding(49, 1)}};
  EXPECT_EQ(settings.binding(Command::candidate), std::nullopt);
  EXPECT_EQ(settings.binding(Command::switchKey), KeyBinding(49, 1));

  Binding<bool> leftShift = settings.tap(TapKey::leftShift);
  leftShift.set(true);
  // Set a second time on purpose: the stored list must hold a code once, so the result below is
  // 56, 63 and not 56, 56, 63.
  leftShift.set(true);
  settings.tap(TapKey::function).set(true);
  EXPECT_THAT(Settings::extraTaps(), ElementsAre(56, 63));
  // Switching one tap off takes out its own code alone: 56 goes, and 63 stays for the function
  // key.
  leftShift.set(false);
  EXPECT_FALSE(leftShift.get());
  EXPECT_THAT(settings.extraTaps.get(), ElementsAre(63));
}

TEST_F(SettingsModelTest, AskingForInputMonitoringRefreshesAfterwards) {
  SettingsModel& settings = model();
  take();
  // Changed after the model was built, so the denied state seen at the end can only have been read
  // anew after the request.
  fake.access = InputSide::CapsAccess::denied;
  settings.requestCapsAccess();
  // The fake answers the request with false here, as access is not granted, and the monitor is
  // updated all the same.
  EXPECT_EQ(take(), (Calls{"input.requestCapsAccess", "shell.updateCapsMonitor"}));
  EXPECT_EQ(settings.capsAccess.get(), InputSide::CapsAccess::denied);
}

// One change of the dictionary, and what it must not have done when its backup failed.
struct Change {
  // Names the change in failure messages, since all changes run through the same expectations.
  std::string name;
  std::function<void(SettingsModel&)> run;
};

// The changes that must save the engine and back up the dictionary before they touch anything. A
// new kind of change belongs in this list, so that both failures are tried on it.
std::vector<Change> changes() {
  return {
      {"forget",
       [](SettingsModel& model) {
         model.forget({"rk", "rk", "가", true, 0});
       }},
      {"saveLists", [](SettingsModel& model) { model.saveLists(); }},
      {"putWord", [](SettingsModel& model) { model.putWord("vim", false); }},
      {"removeWord",
       [](SettingsModel& model) {
         model.removeWord({"git", false});
       }},
      {"importBundle", [](SettingsModel& model) { model.importBundle(); }},
  };
}

// Two steps come before a change: the engine saves, then the files are backed up. Each is made to
// fail in turn, and the last logged call shows how far the change got.
TEST_F(SettingsModelTest, AFailedBackupStopsEveryChangeBeforeAnyFileIsTouched) {
  gareum::test::TempFolder folder;
  // importBundle reads the chosen file before it saves the engine. Without a readable file it
  // would stop earlier and log nothing, and calls.front() would have no element to return.
  gareum::test::write_file(folder / "bundle.json", "{}");
  fake.panelAnswer = folder / "bundle.json";
  fake.lists.keepList = {"git"};
  for (const Change& change : changes()) {
    for (bool saveFails : {true, false}) {
      // With a text here the change stops at engine.save. With an empty one the save passes, and
      // the failing outcome on the next line stops it at files.backup.
      fake.fakeEngine.saveFailure = saveFails ? "disk full" : "";
      fake.backupOutcome = {std::nullopt, "폴더를 만들 수 없습니다"};
      // A new model for each round, so that a status text left by the round before cannot satisfy
      // the expectation.
      model_.reset();
      SettingsModel& settings = model();
      take();
      change.run(settings);
      Calls calls = take();
      EXPECT_EQ(calls.front(), "engine.save") << change.name;
      EXPECT_EQ(calls.back(), saveFails ? "engine.save" : "files.backup") << change.name;
      EXPECT_EQ(settings.status.get(), saveFails
                                           ? "백업 중단: disk full"
                                           : "백업하지 못해 변경을 중단했습니다: 폴더를 만들 수 없습니다")
          << change.name;
    }
  }
  // Checked once after all ten rounds, five changes with two failures each: a single round that
  // got through to the list would show here.
  EXPECT_THAT(fake.lists.keepList, ElementsAre("git"));
}

// The engine is saved first, then the files are backed up, and only then is the word dropped and a
// later save requested. In any other order the backup could miss the word that is being forgotten.
TEST_F(SettingsModelTest, ForgettingAWordSavesAfterItsBackupAndKeepsTheBackupLine) {
  fake.fakeEngine.words = {{"rk", "rk", "가", true, 0}, {"dkssud", "dkssud", "안녕", true, 0}};
  SettingsModel& settings = model();
  take();
  settings.forget(settings.learned.get()[0]);
  EXPECT_EQ(take(), (Calls{"engine.save", "files.backup", "engine.forgetWord rk rk", "shell.saveSoon"}));
  // The line naming the backup stays as the final status, because it tells the user where the
  // forgotten word can be found again.
  EXPECT_EQ(settings.status.get(), "백업했습니다: backup-1.json");
  // The model reads the learned words again after forgetting, so its list shrinks from two to one
  // without being rebuilt.
  EXPECT_EQ(settings.learned.get().size(), 1u);
}

TEST_F(SettingsModelTest, SavingTheListsRewritesBothTextsOrKeepsWhatWasTyped) {
  SettingsModel& settings = model();
  // Of these four lines the comment and the blank one are dropped and " git " is trimmed. That
  // leaves vim and git, and the text field is rewritten from those entries.
  settings.keepText = "# mine\nvim\n\n git ";
  settings.convertText = "dkssud";
  settings.saveLists();
  EXPECT_THAT(fake.lists.keepList, ElementsAre("vim", "git"));
  EXPECT_EQ(settings.keepText.get(), "vim\ngit");
  EXPECT_EQ(settings.status.get(), "예외 목록을 저장했습니다");

  // From here the fake refuses to save and keeps its lists. The typed text must then stay in the
  // field, or the user's edit would be lost with the failed save.
  fake.lists.saveOK = false;
  settings.keepText = "ls";
  settings.saveLists();
  EXPECT_EQ(settings.keepText.get(), "ls");
  EXPECT_EQ(settings.status.get(), "저장하지 못했습니다. 이전 파일과 백업을 보존했습니다.");
}

TEST_F(SettingsModelTest, PuttingAWordRefusesAnythingButOneWordOfAtMost128Characters) {
  SettingsModel& settings = model();
  const std::string limit(128, 'a');
  // In turn: 129 characters, a space inside the word, a leading # that would read as a comment in
  // a list, and nothing left after trimming.
  for (std::string word :
       {limit + "a", std::string("two words"), std::string("#tag"), std::string("  \n ")}) {
    // Clears the log for each word, so that the empty log expected below speaks for this refusal
    // alone.
    take();
    EXPECT_FALSE(settings.putWord(word, false)) << word;
    EXPECT_EQ(settings.status.get(), "공백 없이 단어 하나를 넣으세요 (최대 128자).");
    EXPECT_THAT(take(), IsEmpty());  // no backup either
  }
  // 128 Hangul syllables written as conjoining jamo are 128 characters.
  std::string jamo;
  // Each pass adds two code points that form one syllable. The result is 256 code points and 768
  // bytes of UTF-8 but 128 characters, so a limit counted in bytes or code points would refuse it.
  for (int i = 0; i < 128; ++i)
    jamo += "\u1100\u1161";
  EXPECT_TRUE(settings.putWord(jamo, true));
  // Exactly 128 characters are still accepted. The first word refused above is longer by one.
  EXPECT_TRUE(settings.putWord(limit, false));
  EXPECT_EQ(settings.status.get(), "직접 등록했습니다: " + limit + " · 다음 입력부터 적용");
}

// A word may stand in the two lists once in total, judged by the keys that type it. Putting it
// removes the matching entries from both lists and appends the new one at the end.
TEST_F(SettingsModelTest, PuttingAWordRemovesEntriesTypedWithTheSameKeys) {
  fake.lists.keepList = {"hello", "vim"};
  fake.lists.convertList = {"HELLO", "dkssud"};
  SettingsModel& settings = model();
  take();
  // The spaces and the newline around the word are trimmed. For a word to keep, case is ignored in
  // both lists, so "hello" and "HELLO" both give way to "Hello".
  EXPECT_TRUE(settings.putWord("  Hello \n", false));
  EXPECT_THAT(fake.lists.keepList, ElementsAre("vim", "Hello"));
  EXPECT_THAT(fake.lists.convertList, ElementsAre("dkssud"));
  // Backup first, then one save of both lists together, then the engine and the neighbours read
  // their data again. The lists are compared as printed by the fake, quotes and braces included.
  EXPECT_EQ(take(), (Calls{"engine.save", "files.backup", "lists.save { \"vim\", \"Hello\" } { \"dkssud\" }",
                           "engine.reloadLearning", "lists.load", "dictionary.load", "files.reloadUsage"}));

  // A Korean word: convert entries must match its keys exactly, case included.
  fake.fakeEngine.keys = {{"안녕", "dkssud"}, {"앉녕", "dKssud"}, {"DKSSUD", "DKSSUD"}};
  // This entry differs from the keys dkssud only in case and is still removed, since entries to
  // keep are matched without regard to case.
  fake.lists.keepList = {"DKSSUD"};
  // The keys of the first entry are dKssud, so it stays. The second entry has no keys of its own
  // in the fake, counts as dkssud itself and is replaced by the new word.
  fake.lists.convertList = {"앉녕", "dkssud"};
  EXPECT_TRUE(settings.putWord("안녕", true));
  EXPECT_THAT(fake.lists.keepList, IsEmpty());
  EXPECT_THAT(fake.lists.convertList, ElementsAre("앉녕", "안녕"));
}

TEST_F(SettingsModelTest, EditingAWordMovesItAndRemovingOneLeavesTheOtherList) {
  fake.lists.keepList = {"gksrmf", "vim"};
  fake.lists.convertList = {"vim"};
  SettingsModel& settings = model();
  // The third argument names the entry being edited. The fake knows no keys for the new word, so
  // the old entry goes because it was named and not because its keys match.
  EXPECT_TRUE(settings.putWord("한글", true, ManualWord{"gksrmf", false}));
  EXPECT_THAT(fake.lists.keepList, ElementsAre("vim"));
  EXPECT_THAT(fake.lists.convertList, ElementsAre("vim", "한글"));
  // Edited onto itself: the old entry is taken out and the word appended, so it moves behind the
  // other one and is not doubled. Its namesake in the keep list goes too, as both have the same
  // keys.
  EXPECT_TRUE(settings.putWord("vim", true, ManualWord{"vim", true}));
  EXPECT_THAT(fake.lists.convertList, ElementsAre("한글", "vim"));

  // Puts the word back into the keep list so that it stands in both. Removing must then use the
  // list given with the word and leave the other copy.
  fake.lists.keepList = {"vim"};
  settings.removeWord({"vim", false});
  EXPECT_THAT(fake.lists.keepList, IsEmpty());
  EXPECT_THAT(fake.lists.convertList, ElementsAre("한글", "vim"));
  EXPECT_EQ(settings.status.get(), "등록을 삭제했습니다. 이전 내용은 백업에서 복원할 수 있습니다.");
  EXPECT_THAT(settings.manualWords(), ElementsAre(ManualWord{"한글", true}, ManualWord{"vim", true}));
  // The id carries the name of the list before the word, so the same text in both lists would
  // still give two different ids.
  EXPECT_EQ(settings.manualWords()[0].id(), "convert:한글");

  // With saving refused, adding and removing each report the failure in words of their own, and
  // both say that the backup is still there.
  fake.lists.saveOK = false;
  EXPECT_FALSE(settings.putWord("ls", false));
  EXPECT_EQ(settings.status.get(), "저장하지 못했습니다. 백업을 보존했습니다.");
  settings.removeWord({"vim", true});
  EXPECT_EQ(settings.status.get(), "삭제하지 못했습니다. 백업을 보존했습니다.");
}

TEST_F(SettingsModelTest, AFailedReloadOfTheLearningFileIsNotHiddenBySuccess) {
  SettingsModel& settings = model();
  fake.fakeEngine.reloadFailure = "words.json: 읽을 수 없음";
  // The call still returns true because the word itself was stored. Only the status tells of the
  // failed reload, in place of the success text.
  EXPECT_TRUE(settings.putWord("vim", false));
  EXPECT_EQ(settings.status.get(), "학습 기록을 다시 읽지 못했습니다: words.json: 읽을 수 없음");
}

// The object particle depends on the last syllable of the title: 를 follows a vowel, as in 횟수, and
// 을 follows a final consonant, as in 기록 and 사전.
TEST_F(SettingsModelTest, TheResetQuestionTakesTheParticleOfItsTitle) {
  EXPECT_EQ(SettingsModel::resetQuestion("사용 횟수"), "사용 횟수를 초기화할까요?");
  EXPECT_EQ(SettingsModel::resetQuestion("이전 학습 기록"), "이전 학습 기록을 초기화할까요?");
  EXPECT_EQ(SettingsModel::resetQuestion("직접 등록 사전"), "직접 등록 사전을 초기화할까요?");
}

TEST_F(SettingsModelTest, ResetAsksFirstAndChangesNothingWhenCancelled) {
  Settings::setSyncEnabled(true);
  SettingsModel& settings = model();
  take();
  // No answer is queued, so the fake alert answers 1, which cancels. Neither the backup nor the
  // suspension of sync may happen before the question is confirmed.
  settings.resetDictionary(SettingsModel::learningPart(), "이전 학습 기록");
  EXPECT_THAT(take(), IsEmpty());
  ASSERT_EQ(fake.alerts.size(), 1u);
  EXPECT_THAT(fake.alerts[0], StartsWith("이전 학습 기록을 초기화할까요?|먼저 개인 사전 전체를 백업합니다."));
  // The warning about sync is part of the question here, because this reset would switch sync off.
  EXPECT_THAT(fake.alerts[0], HasSubstr("\n동기화를 꺼서"));
  EXPECT_TRUE(Settings::syncEnabled());
}

TEST_F(SettingsModelTest, TheUsageResetLeavesSyncAloneAndTheOthersSwitchItOff) {
  Settings::setSyncEnabled(true);
  SettingsModel& settings = model();
  take();
  // One confirming answer for each of the two resets below. Answer 0 is the button that goes
  // ahead.
  fake.alertAnswers = {0, 0};
  settings.resetDictionary(SettingsModel::usagePart(), "사용 횟수");
  // No sync.suspend and no files.backup in this log: the usage part leaves sync running, and the
  // outcome of files.reset itself names the backup to restore from.
  EXPECT_EQ(take(), (Calls{"engine.save", "files.reset { \"dictionary-usage.json\" }",
                           "engine.reloadLearning", "lists.load", "dictionary.load", "files.reloadUsage"}));
  EXPECT_EQ(settings.status.get(), "초기화했습니다. 복원 백업: backup-2.json");
  EXPECT_THAT(fake.alerts[0], Not(HasSubstr("동기화")));
  EXPECT_TRUE(Settings::syncEnabled());

  Settings::setSyncEnabled(false);
  settings.resetDictionary(SettingsModel::learningPart(), "이전 학습 기록");
  // Sync is suspended before anything else, and this happens even though the setting is already
  // off.
  EXPECT_EQ(take().front(), "sync.suspend");
  EXPECT_FALSE(Settings::syncEnabled());
  EXPECT_EQ(settings.status.get(), "초기화했습니다. 복원 백업: backup-2.json · 동기화 꺼짐");
}

// Sync is switched off before the steps that can fail and is not switched on again when one does.
// Each failure text must therefore end with the note about sync.
TEST_F(SettingsModelTest, AResetThatStopsSaysThatSyncWasSwitchedOff) {
  Settings::setSyncEnabled(true);
  SettingsModel& settings = model();
  fake.alertAnswers = {0, 0};
  fake.fakeEngine.saveFailure = "disk full";
  settings.resetDictionary(SettingsModel::manualPart(), "직접 등록 사전");
  EXPECT_EQ(settings.status.get(), "초기화 중단: disk full · 동기화 꺼짐");
  // Read from the model and not from the store, since the window shows the model's value and it
  // must follow the change.
  EXPECT_FALSE(settings.syncEnabled.get());

  // Lets the engine save pass, so that the second reset gets as far as files.reset and fails there
  // instead.
  fake.fakeEngine.saveFailure = "";
  fake.resetOutcome = {std::nullopt, "사전이 사용 중입니다"};
  settings.resetDictionary(SettingsModel::manualPart(), "직접 등록 사전");
  EXPECT_EQ(settings.status.get(), "초기화하지 못했습니다: 사전이 사용 중입니다 · 동기화 꺼짐");
}

TEST_F(SettingsModelTest, RestoreStartsInTheBackupsAndAlwaysSwitchesSyncOff) {
  Settings::setSyncEnabled(true);
  SettingsModel& settings = model();
  take();
  // With no panel answer set the choice counts as cancelled: the panel was shown, but nothing was
  // called.
  settings.restoreDictionary();
  EXPECT_THAT(take(), IsEmpty());
  ASSERT_EQ(fake.panels.size(), 1u);
  EXPECT_EQ(fake.panels[0].directory, "/support/Dictionary Backups");
  EXPECT_THAT(fake.panels[0].allowedTypes, ElementsAre("json"));
  EXPECT_THAT(fake.panels[0].message, StartsWith("개인 사전을 백업한 뒤"));

  fake.panelAnswer = "/support/Dictionary Backups/backup-0.json";
  settings.restoreDictionary();
  EXPECT_EQ(take().front(), "sync.suspend");
  EXPECT_FALSE(Settings::syncEnabled());
  EXPECT_EQ(settings.status.get(),
            "개인 사전을 복원했습니다. 사용 횟수도 선택한 시점으로 돌아갔습니다. · 동기화 꺼짐");

  // Even a restore that fails reports sync as off, because the suspension came before the attempt.
  fake.restoreOutcome = {std::nullopt, "되돌리지 못했습니다"};
  settings.restoreDictionary();
  EXPECT_EQ(settings.status.get(), "복원하지 못했습니다: 되돌리지 못했습니다 · 동기화 꺼짐");
}

TEST_F(SettingsModelTest, ADictionaryChangeWaitsForARunningSyncPassWithoutBlocking) {
  Settings::setSyncEnabled(true);
  // Makes the fake keep the continuation in fake.suspended instead of running it at once. The test
  // decides when the pass ends by calling it.
  fake.passRunning = true;
  fake.alertAnswers = {0};
  fake.panelAnswer = "/support/Dictionary Backups/backup-0.json";
  SettingsModel& settings = model();
  take();
  // The call returns at once with sync off; the dictionary is left alone until the pass ends.
  settings.resetDictionary(SettingsModel::learningPart(), "이전 학습 기록");
  EXPECT_EQ(take(), Calls{"sync.suspend"});
  EXPECT_FALSE(Settings::syncEnabled());
  EXPECT_EQ(settings.status.get(), "동기화가 끝나면 이어서 바꿉니다…");
  ASSERT_EQ(fake.suspended.size(), 1u);
  // Plays the end of the pass. Only now do the save and the reset run, and the waiting text gives
  // way to the result.
  fake.suspended[0]();
  EXPECT_EQ(take().front(), "engine.save");
  EXPECT_FALSE(settings.syncEnabled.get());
  EXPECT_EQ(settings.status.get(), "초기화했습니다. 복원 백업: backup-2.json · 동기화 꺼짐");

  // passRunning is still set, so the restore has to wait in the same way, with a continuation of
  // its own in the second place.
  settings.restoreDictionary();
  EXPECT_EQ(take(), Calls{"sync.suspend"});
  ASSERT_EQ(fake.suspended.size(), 2u);
  fake.suspended[1]();
  EXPECT_THAT(take(), Contains("files.restore /support/Dictionary Backups/backup-0.json"));
  EXPECT_EQ(settings.status.get(),
            "개인 사전을 복원했습니다. 사용 횟수도 선택한 시점으로 돌아갔습니다. · 동기화 꺼짐");

  // A window closed meanwhile: the pass's end changes nothing.
  settings.restoreDictionary();
  ASSERT_EQ(fake.suspended.size(), 3u);
  take();
  // The continuation outlives the model that handed it over. It must notice that the model is gone
  // and return without touching it or the dictionary.
  model_.reset();
  fake.suspended[2]();
  EXPECT_THAT(take(), IsEmpty());
}

TEST_F(SettingsModelTest, ExportSuggestsTheDateAndWritesTheBundle) {
  // 1797638400 is midnight UTC at the start of 2026-12-19, and the added 3600 seconds make it one
  // in the morning of that day.
  EXPECT_EQ(SettingsModel::exportName(1797638400.0 + 3600), "gareum-2026-12-19.json");
  gareum::test::TempFolder folder;
  Settings::setEscVi("apps");
  SettingsModel& settings = model();
  // Cancelled, as no panel answer is set yet. The panel still records the suggested name, which is
  // all this first export is for.
  settings.export_();
  ASSERT_EQ(fake.panels.size(), 1u);
  EXPECT_EQ(fake.panels[0].name, "gareum-2023-11-14.json");

  fake.panelAnswer = folder / "out.json";
  settings.export_();
  EXPECT_EQ(settings.status.get(), "내보냈습니다: 기억한 선택 0개 · 예외 목록 · 설정");
  EXPECT_THAT(gareum::test::read_file(folder / "out.json"), HasSubstr("\"escVi\":\"apps\""));

  // The parent folder does not exist, so writing fails. The rest of the text depends on the
  // system, which is why only its beginning is compared.
  fake.panelAnswer = folder / "missing" / "out.json";
  settings.export_();
  EXPECT_THAT(settings.status.get(), StartsWith("내보내지 못했습니다: "));
}

TEST_F(SettingsModelTest, ImportBacksUpMergesAndRebuildsTheListsWithoutTheDictionarysOwnWords) {
  gareum::test::TempFolder folder;
  gareum::test::write_file(folder / "bundle.json", "{\"gareum\":1}");
  fake.panelAnswer = folder / "bundle.json";
  // Twelve words, three and two exceptions, and a settings object with two keys. The status adds
  // the exceptions up to 5 and counts the keys as 2 settings.
  fake.fakeEngine.imported = {12, 3, 2, "{\"escVi\":\"apps\",\"wonSign\":true}", ""};
  fake.fakeEngine.keepAll = {"vim", "git", "kubectl"};
  fake.fakeEngine.convertAll = {"dkssud", "git"};
  // Words that come from the user's dictionary are left out, each list against its own
  // counterpart. kubectl leaves the keep list and git the convert list, while git stays among the
  // words to keep.
  fake.dictionaryInfo.keep = {"kubectl"};
  fake.dictionaryInfo.convert = {"git"};
  SettingsModel& settings = model();
  take();
  settings.importBundle();
  // The backup precedes the merge. The lists are saved after it because they are rebuilt from what
  // the engine then holds, and the window is reloaded last to show the new settings.
  EXPECT_EQ(take(), (Calls{"engine.save", "files.backup", "engine.importBundle {\"gareum\":1}",
                           "lists.save { \"vim\", \"git\" } { \"dkssud\" }", "shell.reapplySettings",
                           "shell.saveSoon", "window.reload"}));
  EXPECT_EQ(settings.status.get(), "가져왔습니다: 단어 12개 · 예외 5개 · 설정 2개");
  EXPECT_EQ(Settings::escVi(), "apps");

  // The words and settings are already merged when the lists fail to save, so the import still
  // counts as done and the failure is added at the end.
  fake.lists.saveOK = false;
  settings.importBundle();
  EXPECT_EQ(settings.status.get(),
            "가져왔습니다: 단어 12개 · 예외 5개 · 설정 2개 · 예외 목록은 저장하지 못했습니다");
}

TEST_F(SettingsModelTest, ImportReportsAnUnreadableFileAndARefusedBundle) {
  gareum::test::TempFolder folder;
  SettingsModel& settings = model();
  settings.importBundle();  // cancelled
  EXPECT_EQ(settings.status.get(), "");

  fake.panelAnswer = folder / "absent.json";
  take();
  settings.importBundle();
  EXPECT_EQ(settings.status.get(), "가져오지 못했습니다: 파일을 읽을 수 없습니다.");
  // An unreadable file is noticed before the engine save and the backup, so nothing at all is
  // called.
  EXPECT_THAT(take(), IsEmpty());

  gareum::test::write_file(folder / "other.json", "{}");
  fake.panelAnswer = folder / "other.json";
  fake.fakeEngine.imported.error = "가름 설정 묶음이 아닙니다";
  settings.importBundle();
  EXPECT_EQ(settings.status.get(), "가져오지 못했습니다: 가름 설정 묶음이 아닙니다");
  // The engine refuses only after the backup was made. Its call is the last one: no lists are
  // saved and no settings are applied.
  EXPECT_EQ(take().back(), "engine.importBundle {}");
}

// Each question is asked twice: once answered while its model lives, and once after that model was
// destroyed, when the answer must have no effect.
TEST_F(SettingsModelTest, AnAnswerGivenLaterActsOnlyWhileTheModelThatAskedLives) {
  namespace fs = std::filesystem;
  gareum::test::TempFolder folder;
  gareum::test::write_file(folder / "bundle.json", "{\"gareum\":1}");
  fake.fakeEngine.imported = {12, 3, 2, "{}", ""};
  struct Case {
    std::string what;
    std::function<void(SettingsModel&)> ask;
    std::optional<fs::path> path;  // the panel's answer; an alert's is its first button
    // Reads the place where the result shows: the stored folder for the sync folder, the status
    // text for the others. It must differ from the expected text before the answer and equal it
    // afterwards.
    std::function<std::string(SettingsModel&)> outcome;
    std::string acted;
  };
  auto shownStatus = [](SettingsModel& model) { return model.status.get(); };
  const Case cases[] = {
      {"sync folder", [](SettingsModel& model) { model.chooseSyncFolder(); }, fs::path("/cloud/Gareum"),
       [](SettingsModel&) { return Settings::syncFolder(); }, "/cloud/Gareum"},
      {"reset", [](SettingsModel& model) { model.resetDictionary(SettingsModel::usagePart(), "사용 횟수"); },
       std::nullopt, shownStatus, "초기화했습니다. 복원 백업: backup-2.json"},
      {"restore", [](SettingsModel& model) { model.restoreDictionary(); },
       fs::path("/support/Dictionary Backups/backup-0.json"), shownStatus,
       "개인 사전을 복원했습니다. 사용 횟수도 선택한 시점으로 돌아갔습니다. · 동기화 꺼짐"},
      {"export", [](SettingsModel& model) { model.export_(); }, folder / "out.json", shownStatus,
       "내보냈습니다: 기억한 선택 0개 · 예외 목록 · 설정"},
      {"import", [](SettingsModel& model) { model.importBundle(); }, folder / "bundle.json", shownStatus,
       "가져왔습니다: 단어 12개 · 예외 5개 · 설정 0개"},
  };
  fake.answersLater = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings::setSyncFolder("");
    // Assigned anew for each case, so that answers which a panel question left unused do not pile
    // up. The reset uses both, one for each time it asks.
    fake.alertAnswers = {0, 0};
    fake.panelAnswer = c.path;
    fake.unanswered.clear();
    model_.reset();
    // This reference is good only until the model is reset further down. After that only the
    // store, the log and the files may be looked at.
    SettingsModel& asking = model();
    take();
    c.ask(asking);
    ASSERT_EQ(fake.unanswered.size(), 1u);
    // Asking alone must cause no call. The work belongs in the answer, or a cancelled question
    // would already have changed something.
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_NE(c.outcome(asking), c.acted);
    fake.unanswered[0]();
    EXPECT_EQ(c.outcome(asking), c.acted);

    // Asked again, and the window shown anew before the answer: the answer goes nowhere.
    Settings::setSyncFolder("");
    // Takes back what the first answer did, as the folder setting is above, so that a trace found
    // at the end can only come from the second answer. Removing a file that is not there is no
    // error.
    fs::remove(folder / "out.json");
    c.ask(asking);
    ASSERT_EQ(fake.unanswered.size(), 2u);
    model_.reset();
    // Drops what asking and closing the window may have logged, leaving the log to the late answer
    // alone.
    take();
    fake.unanswered[1]();
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(Settings::syncFolder(), "");
    EXPECT_FALSE(fs::exists(folder / "out.json"));
  }
}

}  // namespace
}  // namespace gareum::app::test
