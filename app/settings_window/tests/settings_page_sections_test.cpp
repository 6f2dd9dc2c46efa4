// The correction, applications, personal-expressions, sync, AI, tools, display and about pages: their
// conditional rows, advanced counts, texts and actions over the model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/pasteboard.h"
#include "settings_page_fixture.h"
#include "ui/dump.h"

namespace gareum::app::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class SettingsPageSections : public SettingsPageTest {
 protected:
  std::string textOf(std::string_view identifier) { return node(identifier)->text; }
  std::vector<std::string> items(std::string_view identifier) {
    std::vector<std::string> titles;
    for (const ui::ChoiceItem& item : node(identifier)->choice().items)
      titles.push_back(item.title);
    return titles;
  }
};

TEST_F(SettingsPageSections, TheCorrectionTrialRunsTheCorrectionsThenTheReplacementsFromTheEnd) {
  page(SettingsTab::correction);
  pages.replacementMatches["됐다 할 수 있다 omw brb"] = {{10, 3, "On my way!"}, {14, 3, "be right back"}};
  ui::Node* phrase = node("trial");
  EXPECT_EQ(phrase->text, "됬다 할수있다");
  ASSERT_TRUE(ui::type(*phrase, " omw brb"));
  take();
  press("현재 설정으로 시험");
  settle();
  EXPECT_EQ(textOf("trialResult"), "됐다 할 수 있다 On my way! be right back");
  EXPECT_THAT(take(), ElementsAre("engine.autocorrect", "engine.correctSpacing"));
  EXPECT_EQ(node("trial")->text, "됬다 할수있다 omw brb");  // the phrase stays as typed

  ASSERT_TRUE(ui::setChecked(*node("autocorrect"), false));
  ASSERT_TRUE(ui::setChecked(*node("autoSpacing"), false));
  settle();
  take();
  press("현재 설정으로 시험");
  settle();
  EXPECT_EQ(textOf("trialResult"), "됬다 할수있다 omw brb");
  EXPECT_THAT(take(), IsEmpty());

  // The counts line: the packs in their shown order, then the system's replacements.
  ui::click(advanced());
  settle();
  EXPECT_EQ(textOf("packCounts"),
            "단어 팩: 맞춤법·표준어 1200 · 외래어 표기 340 · 드문 뜻 56 · 영어 오타 890 · 우리 사전 7 · "
            "macOS 텍스트 "
            "대치 2");
}

TEST_F(SettingsPageSections, CorrectionPacksFollowTheSwitchAndTheSubscriptionNeedsASecureAddress) {
  page(SettingsTab::correction);
  EXPECT_EQ(advanced().disclosure().detail, "");
  ui::click(advanced());
  ASSERT_TRUE(ui::setChecked(*node("autocorrect"), false));
  settle();
  for (const char* pack : {"autocorrectLoanwords", "autocorrectOptional", "autocorrectEnglish"})
    EXPECT_FALSE(ui::usable(*node(pack))) << pack;
  EXPECT_TRUE(ui::usable(*node("correctionPreview")));
  ASSERT_TRUE(ui::setChecked(*node("correctionPreview"), true));
  settle();
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 1개");

  struct Case {
    std::string address;
    bool fetchable;
  };
  for (const Case& c : std::vector<Case>{{"HTTPS://example.org/dict.txt", true},
                                         {"  https://example.org/wp-json/wp/v2/pages?slug=x  ", true},
                                         {"http://example.org/dict.txt", false},
                                         {"https://", false},
                                         {"", false}}) {
    ASSERT_TRUE(ui::replaceText(*node("dictionaryURL"), c.address));
    settle();
    EXPECT_EQ(node("fetchDictionary")->enabled, c.fetchable) << c.address;
  }
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 1개");
  ASSERT_TRUE(ui::replaceText(*node("dictionaryURL"), "https://example.org/dict.txt"));
  settle();
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 2개");
  take();
  ASSERT_TRUE(ui::click(*node("fetchDictionary")));
  settle();
  EXPECT_THAT(take(), Contains("dictionary.fetch"));
  EXPECT_EQ(model().dictionaryStatus.get(), "받는 중…");
  fake.downloads.front()("받았습니다: 교정 3");
  settle();
  EXPECT_NE(text("받았습니다: 교정 3"), nullptr);

  // A table sheet opens, closes with its button, and another opens after it.
  ASSERT_TRUE(ui::type(*node("trial"), "!"));
  press("교정표·적용 상태 보기…");
  ui::Node* sheet = ui::keyWindow();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->text, "맞춤법 교정 원천");
  ASSERT_TRUE(ui::click(*ui::findText(*sheet, "닫기", ui::Kind::button)));
  settle();
  EXPECT_EQ(ui::keyWindow(), nullptr);
  press("띄어쓰기 규칙·적용 상태 보기…");
  ASSERT_NE(ui::keyWindow(), nullptr);
  EXPECT_EQ(ui::keyWindow()->text, "띄어쓰기 원천");
  EXPECT_EQ(node("trial")->text, "됬다 할수있다!");
}

TEST_F(SettingsPageSections, AppsListExclusionsProfilesAndTheRunningAppsToAdd) {
  const std::string terminal = AppProfile::terminals().front();
  pages.running = {{"com.example.Zed", "Zed", true},
                   {terminal, "Terminal", true},
                   {"com.example.Agent", "Agent", false},
                   {std::nullopt, "No bundle", true},
                   {"com.example.Already", "Already", true}};
  Settings::setExcludedApps({"com.example.Gone", "com.example.Zed"});
  Settings::setProfiles({{"com.example.Already", AppProfile{"english", std::nullopt, true}}});
  page(SettingsTab::apps);
  EXPECT_EQ(text("없음 — 그 앱에서 입력 메뉴의 ‘…에서 끄기’로 추가합니다."), nullptr);
  EXPECT_NE(ui::findText(*node("excluded-com.example.Gone"), "com.example.Gone", ui::Kind::label), nullptr);
  EXPECT_NE(ui::findText(*node("excluded-com.example.Zed"), "Zed"), nullptr);
  ASSERT_TRUE(ui::click(*ui::findText(*node("excluded-com.example.Gone"), "다시 켜기")));
  settle();
  EXPECT_THAT(Settings::excludedApps(), ElementsAre("com.example.Zed"));

  ASSERT_TRUE(ui::selectTitle(*node("escVi"), "모든 앱"));
  settle();
  EXPECT_NE(text("메신저·브라우저·AI 에이전트에서도 Esc마다 영문 고정이 됩니다"), nullptr);

  ui::click(advanced());
  settle();
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 1개");
  EXPECT_FALSE(ui::usable(*node("perAppMode")));
  EXPECT_NE(text("자동 모드 유지가 켜져 있어 앱마다 자동 판별로 시작합니다"), nullptr);
  EXPECT_EQ(node("mode-com.example.Already")->choice().selected, 3);
  EXPECT_THAT(items("addProfile"), ElementsAre("Terminal", "Zed"));

  // A built-in profile comes with the terminal while built-in profiles are on.
  ASSERT_TRUE(ui::selectTitle(*node("addProfile"), "Terminal"));
  settle();
  EXPECT_EQ(node("sensitivity-" + terminal)->choice().selected, 1);
  EXPECT_THAT(items("addProfile"), ElementsAre("Zed"));
  ASSERT_TRUE(ui::setChecked(*node("strict-" + terminal), true));
  settle();
  EXPECT_EQ(Settings::profiles().at(terminal), (AppProfile{std::nullopt, "conservative", true}));
  ASSERT_TRUE(ui::click(*ui::findText(*node("profile-" + terminal), "삭제")));
  settle();
  EXPECT_THAT(items("addProfile"), ElementsAre("Terminal", "Zed"));

  ASSERT_TRUE(ui::setChecked(*node("builtInProfiles"), false));
  settle();
  ASSERT_TRUE(ui::selectTitle(*node("addProfile"), "Terminal"));
  settle();
  EXPECT_EQ(node("mode-" + terminal)->choice().selected, 0);
  EXPECT_EQ(node("sensitivity-" + terminal)->choice().selected, 0);
  EXPECT_FALSE(node("strict-" + terminal)->check().on);
  Settings::setAutoLock(false);
  model_.reset();
  page(SettingsTab::apps);
  ui::click(advanced());
  ASSERT_TRUE(ui::setChecked(*node("perAppMode"), false));
  settle();
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 3개");

  // The kept tendencies: the count the engine reports, and a reset without confirmation.
  EXPECT_NE(text("앱 3개의 성향을 기억하고 있습니다."), nullptr);
  take();
  ASSERT_TRUE(ui::click(*node("clearAdaptive")));
  settle();
  EXPECT_THAT(take(), ElementsAre("engine.clearAdaptive", "shell.saveSoon"));
  EXPECT_NE(text("앱마다 배운 성향이 아직 없습니다."), nullptr);
  EXPECT_FALSE(node("clearAdaptive")->enabled);
}

TEST_F(SettingsPageSections, TabCompletionListsItsAppsOnlyWhileOn) {
  pages.installed["com.apple.TextEdit"] = "텍스트 편집기";
  page(SettingsTab::dictionary);
  EXPECT_EQ(node("tabApp-com.apple.TextEdit"), nullptr);
  take();
  press("내 표현 열기…");
  press("개인 학습 후보·평가…");
  EXPECT_THAT(take(), ElementsAre("app.showPersonalExpressions", "app.showLearning"));

  Settings::setTabCompletionApps({"com.apple.TextEdit", "com.example.Notes"});
  Settings::setTabCompletionHalted({{"com.apple.TextEdit", "느림"}});
  model().refresh();
  ASSERT_TRUE(ui::setChecked(*node("tabCompletion"), true));
  settle();
  ui::Node& halted = *node("tabApp-com.apple.TextEdit");
  EXPECT_NE(ui::findText(halted, "텍스트 편집기"), nullptr);
  EXPECT_NE(ui::findText(halted, "스스로 멈춤"), nullptr);
  EXPECT_NE(ui::findText(*node("tabApp-com.example.Notes"), "com.example.Notes"), nullptr);
  ASSERT_TRUE(ui::click(*ui::findText(halted, "다시 켜기")));
  settle();
  EXPECT_THAT(Settings::tabCompletionApps(), ElementsAre("com.example.Notes", "com.apple.TextEdit"));
  EXPECT_THAT(Settings::tabCompletionHalted(), IsEmpty());
  EXPECT_EQ(ui::findText(*node("tabApp-com.apple.TextEdit"), "스스로 멈춤"), nullptr);
  for (const char* app : {"com.example.Notes", "com.apple.TextEdit"}) {
    ASSERT_TRUE(ui::click(*ui::findText(*node(std::string("tabApp-") + app), "빼기")));
    settle();
  }
  EXPECT_NE(
      text("허용한 앱이 없습니다. 다른 앱은 그 앱에서 글을 쓰다가 입력 메뉴의 ‘(앱 이름)에서 Tab 완성’으로 "
           "허용합니다. 터미널·코드 편집기·원격 화면은 Tab이 그 앱의 기능이라 자동 제안이 없습니다."),
      nullptr);
}

TEST_F(SettingsPageSections, SyncNeedsAFolderToStartAndAChosenCandidateRunsOnce) {
  fake.fakeEngine.candidates = {{"iCloud Drive", "/home/user/Library/Mobile Documents/com~apple~CloudDocs"}};
  page(SettingsTab::sync);
  EXPECT_FALSE(node("syncEnabled")->enabled);
  EXPECT_EQ(textOf("syncFolder"), "폴더를 아직 고르지 않았습니다.");
  EXPECT_EQ(node("syncFolder")->colour, ui::Colour::secondary);
  EXPECT_EQ(textOf("syncStatus"), "아직 동기화한 적이 없습니다.");
  EXPECT_FALSE(node("syncNow")->enabled);
  EXPECT_THAT(items("chooseSyncFolder"),
              ElementsAre("iCloud Drive — /home/user/Library/Mobile Documents/com~apple~CloudDocs", "—",
                          "다른 폴더…"));

  // "다른 폴더…" stores the folder only.
  fake.panelAnswer = "/home/user/Dropbox";
  ASSERT_TRUE(ui::selectTitle(*node("chooseSyncFolder"), "다른 폴더…"));
  settle();
  EXPECT_EQ(Settings::syncFolder(), "/home/user/Dropbox");
  EXPECT_FALSE(Settings::syncEnabled());
  EXPECT_TRUE(node("syncEnabled")->enabled);
  EXPECT_THAT(take(), Not(Contains("sync.run 지금")));

  // A candidate while sync is off: stored, switched on, one run.
  ASSERT_TRUE(ui::select(*node("chooseSyncFolder"), 0));
  settle();
  EXPECT_EQ(Settings::syncFolder(), "/home/user/Library/Mobile Documents/com~apple~CloudDocs");
  EXPECT_TRUE(Settings::syncEnabled());
  Calls calls = take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "sync.run 지금"), 1);
  EXPECT_EQ(textOf("syncStatus"), "동기화 중…");
  EXPECT_TRUE(node("syncNow")->enabled);
  fake.syncs.back()("동기화했습니다: 단어 3개");
  settle();
  EXPECT_EQ(textOf("syncStatus"), "동기화했습니다: 단어 3개");

  ui::click(advanced());
  settle();
  EXPECT_NE(text("이 기기 파일: Gareum/sync/" + Settings::syncDeviceID() + ".json"), nullptr);
  ASSERT_TRUE(ui::replaceText(*node("syncLabel"), "작업용 Mac"));
  settle();
  EXPECT_EQ(Settings::syncLabel(), "작업용 Mac");
  EXPECT_THAT(take(), Not(Contains("sync.run 지금")));
}

TEST_F(SettingsPageSections, TheAIPageSearchesOnceListsProvidersAndNeverShowsTheKey) {
  fake.storedKey = platform::Secret("sk-ant-secret-value");
  page(SettingsTab::ai);
  EXPECT_THAT(take(), Contains("ai.send providers 20"));
  settle();
  EXPECT_EQ(textOf("aiStatus"), "제공자를 찾는 중…");
  AIProviderClient::Reply reply{true,
                                "",
                                {{"claude-code", "Claude Code", "cli", "", "", true, "구독"},
                                 {"ollama", "Ollama", "local", "", "", true, ""},
                                 {"openai", "OpenAI", "api", "", "", false, "키 없음"}}};
  fake.listings.back()(reply);
  settle();
  EXPECT_THAT(items("aiProvider"),
              ElementsAre("자동 — 동의한 제공자 안에서만: 설치된 구독 CLI → 이 기기 주소의 서버 → 내 키",
                          "Claude Code · 구독", "Ollama", "OpenAI · 없음"));
  EXPECT_EQ(textOf("aiStatus"), "사용 가능: Claude Code · Ollama");
  ASSERT_TRUE(ui::selectTitle(*node("aiProvider"), "OpenAI · 없음"));
  settle();
  EXPECT_EQ(Settings::aiProvider(), "openai");

  // Back on the page with providers listed: no new search.
  page(SettingsTab::ai);
  settle();
  EXPECT_THAT(take(), Not(Contains("ai.send providers 20")));
  ui::click(advanced());
  settle();
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 1개");
  EXPECT_THAT(ui::dump(root()), Not(HasSubstr("sk-ant")));

  // Return in the key field saves like the button; the search after it resets the unavailable choice.
  ASSERT_TRUE(ui::replaceText(*node("aiAPIKey"), ""));
  ASSERT_TRUE(ui::pressKey(*node("aiAPIKey"), ui::Key::return_));
  settle();
  EXPECT_EQ(fake.storedKey, std::nullopt);
  EXPECT_THAT(take(), ElementsAre("keychain.write", "ai.send providers 20"));
  fake.listings.back()(reply);
  settle();
  EXPECT_EQ(Settings::aiProvider(), "auto");
  EXPECT_EQ(node("aiProvider")->choice().selected, 0);
  ASSERT_TRUE(ui::setChecked(*node("aiProbeLocal"), false));
  settle();
  EXPECT_EQ(advanced().disclosure().detail, "기본값과 다른 항목 1개");
}

TEST_F(SettingsPageSections, ToolsStartFromTheirDefaultsAndWarnWithoutPermission) {
  page(SettingsTab::tools);
  EXPECT_EQ(node("keepAwakeInterval")->choice().selected, 1);
  EXPECT_THAT(items("keepAwakeInterval"), ElementsAre("30초", "1분", "2분", "4분", "10분"));
  EXPECT_FALSE(node("keepAwakeInput")->check().on);
  EXPECT_TRUE(node("keepAwakeStopOnKey")->check().on);
  EXPECT_EQ(text("손쉬운 사용 설정 열기"), nullptr);
  ASSERT_TRUE(ui::select(*node("keepAwakeInterval"), 3));
  EXPECT_EQ(Settings::keepAwakeInterval(), 240);

  take();
  ASSERT_TRUE(ui::setChecked(*node("keepAwakeInput"), true));
  settle();
  EXPECT_THAT(take(), ElementsAre("shell.requestPostEventAccess"));
  press("손쉬운 사용 설정 열기");
  EXPECT_THAT(take(),
              ElementsAre("input.openSystemSettings com.apple.preference.security?Privacy_Accessibility"));
  ASSERT_TRUE(ui::setChecked(*node("keepAwakeInput"), false));
  settle();
  EXPECT_EQ(text("손쉬운 사용 설정 열기"), nullptr);
  fake.permitted = true;
  ASSERT_TRUE(ui::setChecked(*node("keepAwakeInput"), true));
  settle();
  EXPECT_EQ(text("손쉬운 사용 설정 열기"), nullptr);

  // A stored interval off the segments selects none.
  Settings::setKeepAwakeInterval(45);
  model_.reset();
  page(SettingsTab::tools);
  EXPECT_EQ(node("keepAwakeInterval")->choice().selected, -1);
}

TEST_F(SettingsPageSections, DisplayShowsTheDistributionIconsAndResetsDiagnostics) {
  fake.check.enabledModes = {InputMode::auto_};
  page(SettingsTab::display);
  EXPECT_NE(text("이 Mac 전용 설치판 · 업데이트는 빌드 스크립트로 설치합니다"), nullptr);
  EXPECT_EQ(node("updateCheck"), nullptr);
  ASSERT_TRUE(ui::select(*node("candidateTheme"), 2));
  EXPECT_EQ(Settings::candidateTheme(), "dark");
  ui::click(advanced());
  settle();
  EXPECT_EQ(ui::findText(*node("icon-auto"), "추가됨")->colour, ui::Colour::secondary);
  EXPECT_EQ(ui::findText(*node("icon-korean"), "추가 안 됨")->colour, ui::Colour::orange);
  EXPECT_EQ(textOf("diagnosticsReport"), "Diagnostics since 2023-11-14\nkeys 12");
  take();
  press("진단 집계 초기화");
  settle();
  EXPECT_THAT(take(), ElementsAre("app.resetDiagnostics", "app.saveDiagnostics"));
  EXPECT_EQ(model().status.get(), "진단 집계를 지웠습니다");
  EXPECT_EQ(textOf("diagnosticsReport"), "Diagnostics since now\nkeys 0");

  pages.releases = true;
  page(SettingsTab::display);
  EXPECT_NE(node("updateCheck"), nullptr);
}

TEST_F(SettingsPageSections, AboutCopiesTheSummaryLineExactly) {
  platform::MemoryPasteboard pasteboard;
  platform::Pasteboard* replaced = platform::installGeneralPasteboard(&pasteboard);
  page(SettingsTab::about);
  EXPECT_EQ(textOf("aboutSummary"), "Gareum 1.2 (7) · macOS 14.5.0 · x86_64");
  EXPECT_NE(text("이 Mac 전용 설치판 · 업데이트는 빌드 스크립트로 설치합니다"), nullptr);
  press("버전 정보 복사");
  press("버전 정보 복사");
  settle();
  EXPECT_EQ(pasteboard.string(), "Gareum 1.2 (7) · macOS 14.5.0 · x86_64");
  EXPECT_EQ(pasteboard.changeCount(), 2);
  EXPECT_EQ(model().status.get(), "버전 정보를 복사했습니다");
  take();
  press("저장소 — github.com/gareum/gareum");
  press("정보 창 열기");
  EXPECT_THAT(take(),
              ElementsAre("workspace.openURL https://github.com/gareum/gareum", "app.showAboutWindow"));
  platform::installGeneralPasteboard(replaced);
}

}  // namespace
}  // namespace gareum::app::test
