// The learning window on its view tree, driven as a user would, against a fake learning tool whose
// replies and holds the tests set, on virtual time; the texts made of replies; and the real gareum-learn.
#include "clients/learning_panel.h"

#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "clients/tests/learning_panel_fixture.h"
#include "platform/application_fake.h"
#include "platform/bundle_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/process_info_fake.h"
#include "platform/processes_fake.h"
#include "ui/layout.h"
#include "ui/render.h"
#include "ui/table.h"
#include "ui/window.h"

namespace gareum::app {
namespace {

using namespace learning_fixtures;

TEST_F(LearningWindow, EveryToolControlWaitsForTheFourRepliesOfTheFirstReload) {
  // This is the last of the four commands of a reload, so holding it leaves the reload unfinished
  // while the other three replies reach the window.
  hold("labels-pending");
  reply("status", [] {
    json::Value status = statusReply();
    status["restore_versions"] = {1};
    return status;
  }());
  // Made directly and not through open(), which would wait for the very reply that is held here.
  panel = LearningPanel::make(client(), false, adaptive, {}, {});
  const char* toolControls[] = {"지금 학습",  "학습 일시 중지", "이전 판 복원…", "자료 추가…",
                                "자료 삭제…", "등록",           "제외",          "평가 사례만 삭제…",
                                "한글",       "영문",           "그대로",        "모름"};
  // Names the first control found enabled, so that a failure tells which one broke the rule.
  auto disabled = [&] {
    for (const char* each : toolControls)
      if (control(each).enabled)
        return testing::AssertionFailure() << each << " is enabled";
    return testing::AssertionSuccess();
  };
  EXPECT_EQ(text("learning-status"), "불러오는 중…");
  EXPECT_TRUE(disabled());
  // Both conditions are needed to know that the earlier replies have arrived: a filled candidate
  // table and a status text that has changed.
  ASSERT_TRUE(queue.runUntil([&] {
    return ui::rowCount(byIdentifier("learning-candidates")) == 1 &&
           text("learning-status") != "불러오는 중…";
  }));
  // With rows selected in both tables, the selection no longer gives a reason for a button to be
  // disabled; only the outstanding reply does.
  EXPECT_TRUE(ui::selectRows(byIdentifier("learning-candidates"), {0}));
  EXPECT_TRUE(ui::selectRows(byIdentifier("learning-sources"), {0}));
  EXPECT_TRUE(disabled());
  release("labels-pending");
  ASSERT_TRUE(settle());
  for (const char* each : toolControls)
    EXPECT_TRUE(control(each).enabled) << each;
  EXPECT_EQ(commands(), kReload);
  EXPECT_EQ(text("learning-keys"), "dkssud");
  EXPECT_EQ(text("learning-context"), "앞 문맥: 오늘");

  // The restore button needs restore versions; the selection rule follows the tables.
  EXPECT_TRUE(ui::selectRows(byIdentifier("learning-candidates"), {}));
  // Clearing the selection takes effect at once, without a command or a reload.
  EXPECT_FALSE(control("등록").enabled);
  EXPECT_FALSE(control("제외").enabled);
  // The plain status has no restore versions, so the reload has to disable a button that was
  // enabled before.
  reply("status", statusReply());
  panel->reload();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(control("이전 판 복원…").enabled);
}

TEST_F(LearningWindow, EachActionReportsItsOutcomeAndReloads) {
  struct Case {
    std::string name;
    std::function<void(LearningWindow&)> act;
    // The key names the tool's reply file, while the command below is the text expected in its
    // log: "source-add" against "source add --path …".
    std::string key;
    std::optional<json::Value> body;  // none: the tool's failure "busy"
    std::string command;
    // The identifier of the label that shows the outcome; the evaluation tab has a notice of its
    // own.
    std::string label;
    std::string text;
  };
  const std::string busy = LearningClient::message("busy");
  // Returns an action that takes the fixture as its argument, because the table is built before
  // any window is open. The title is captured by value since the action runs long after this call.
  auto press = [](std::string title) {
    return [title](LearningWindow& t) { EXPECT_TRUE(ui::click(t.control(title))); };
  };
  // Button 0 cancels and button 1 confirms, so the answer 1 carries the action out.
  auto confirmed = [](std::string title) {
    return [title](LearningWindow& t) {
      EXPECT_TRUE(ui::click(t.control(title)));
      EXPECT_TRUE(ui::answer(t.sheet(), 1));
    };
  };
  auto run = [](json::Value status) {
    json::Value body = {{"status", status}};
    return body;
  };
  // For a run, an unknown status such as "started" falls back to a general sentence, a missing
  // reason leaves empty parentheses, and a truncated read appends a second sentence to the usual
  // notice.
  const Case cases[] = {
      {"run completed", press("지금 학습"), "run", run("completed"), "run --cadence daily --budget-seconds 8",
       "learning-notice", "학습을 마쳤습니다. 후보를 검토해 주세요."},
      {"run no-change", press("지금 학습"), "run", run("no-change"), "run --cadence daily --budget-seconds 8",
       "learning-notice", "바뀐 자료가 없어 그대로 두었습니다."},
      {"run paused", press("지금 학습"), "run", run("paused"), "run --cadence daily --budget-seconds 8",
       "learning-notice", "학습이 일시 중지되어 있습니다."},
      {"run incomplete", press("지금 학습"), "run", run("incomplete"),
       "run --cadence daily --budget-seconds 8", "learning-notice",
       "이번에는 끝내지 못해 진행한 만큼 저장했습니다(). 다시 누르면 이어 갑니다."},
      {"run incomplete with reason", press("지금 학습"), "run",
       json::Value{{"status", "incomplete"}, {"reason", "time_budget"}},
       "run --cadence daily --budget-seconds 8", "learning-notice",
       "이번에는 끝내지 못해 진행한 만큼 저장했습니다(시간 한도 초과). 다시 누르면 이어 갑니다."},
      {"run other", press("지금 학습"), "run", run("started"), "run --cadence daily --budget-seconds 8",
       "learning-notice", "학습을 실행했습니다."},
      {"run over a source too large", press("지금 학습"), "run",
       json::Value{{"status", "completed"}, {"files", {{"read", 5000}, {"truncated", true}}}},
       "run --cadence daily --budget-seconds 8", "learning-notice",
       "학습을 마쳤습니다. 후보를 검토해 주세요. 자료가 너무 커서 일부 문서만 읽었습니다. 자료를 작은 폴더로 "
       "나누면 모두 읽습니다."},
      {"run refused", press("지금 학습"), "run", std::nullopt, "run --cadence daily --budget-seconds 8",
       "learning-notice", busy},
      {"pause", press("학습 일시 중지"), "pause", json::Value::object(), "pause", "learning-notice",
       "학습을 일시 중지했습니다. 이미 적용된 결과는 그대로 씁니다."},
      {"restore", confirmed("이전 판 복원…"), "restore", json::Value::object(), "restore", "learning-notice",
       "이전 판으로 되돌렸습니다. 지금 허용한 자료에서 나온 규칙만 남겼습니다."},
      {"restore refused", confirmed("이전 판 복원…"), "restore", std::nullopt, "restore", "learning-notice",
       busy},
      {"add source",
       [](LearningWindow& t) {
         EXPECT_TRUE(ui::click(t.control("자료 추가…")));
         EXPECT_EQ(t.sheet().filePanel().prompt, "자료 추가");
         EXPECT_TRUE(t.sheet().filePanel().chooseDirectories);
         // The script logs its arguments joined by spaces, so the space in this folder's name
         // looks the same in the expected command as the spaces between arguments.
         EXPECT_TRUE(ui::answer(t.sheet(), std::vector<std::string>{"/Users/me/My Notes"}));
       },
       "source-add", json::Value::object(), "source add --path /Users/me/My Notes", "learning-notice",
       "자료를 추가했습니다. 다음 학습부터 읽습니다."},
      {"add source refused",
       [](LearningWindow& t) {
         EXPECT_TRUE(ui::click(t.control("자료 추가…")));
         EXPECT_TRUE(ui::answer(t.sheet(), std::vector<std::string>{"/Users/me/.codex"}));
       },
       "source-add", std::nullopt, "source add --path /Users/me/.codex", "learning-notice", busy},
      {"forget source",
       [](LearningWindow& t) {
         // Deleting needs a selected row; the id in the expected command comes from that row.
         EXPECT_TRUE(ui::selectRows(t.byIdentifier("learning-sources"), {0}));
         EXPECT_TRUE(ui::click(t.control("자료 삭제…")));
         // Fixes the order of the buttons, on which the answer 1 in this test depends.
         EXPECT_EQ(t.sheet().alert().buttons, (std::vector<std::string>{"취소", "자료 삭제"}));
         EXPECT_TRUE(ui::answer(t.sheet(), 1));
       },
       "source-forget", json::Value::object(), "source forget --id s1234567890", "learning-notice",
       "자료와 거기서 나온 학습 결과를 지웠습니다."},
      {"reject",
       [](LearningWindow& t) {
         EXPECT_TRUE(ui::selectRows(t.byIdentifier("learning-candidates"), {0}));
         EXPECT_TRUE(ui::click(t.control("제외")));
       },
       "candidates-reject", json::Value::object(), "candidates reject --id c1", "learning-notice",
       "후보에서 제외했습니다. 다시 제안하지 않습니다."},
      {"forget labels",
       [confirmed](LearningWindow& t) {
         t.showTab(1);
         confirmed("평가 사례만 삭제…")(t);
       },
       "labels-forget", json::Value::object(), "labels forget --all", "learning-eval-notice",
       "평가 사례를 지웠습니다. 학습 결과는 다음 심사에서 다시 확인합니다."},
      {"forget labels refused",
       [confirmed](LearningWindow& t) {
         t.showTab(1);
         confirmed("평가 사례만 삭제…")(t);
       },
       "labels-forget", std::nullopt, "labels forget --all", "learning-eval-notice", busy},
  };
  // The restore cases need a version to go back to. This reply stays in place for all cases, since
  // the loop removes only the reply of the action itself.
  reply("status", [] {
    json::Value status = statusReply();
    status["restore_versions"] = {1};
    return status;
  }());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    if (c.body)
      reply(c.key, *c.body);
    else
      refuse(c.key, "busy");
    c.act(*this);
    // Checked before the queue runs again: the controls are disabled by the click itself, not by
    // the reply.
    EXPECT_FALSE(control("지금 학습").enabled);
    ASSERT_TRUE(settle());
    // One command for the action and then the four of a full reload, after a refusal just as after
    // a success.
    std::vector<std::string> expected = {c.command};
    expected.insert(expected.end(), kReload.begin(), kReload.end());
    EXPECT_EQ(commands(), expected);
    EXPECT_EQ(text(c.label), c.text);
    // Takes the reply away so that the next case cannot pick up an answer left by this one.
    std::filesystem::remove(tools.folder() / ("reply-" + c.key));
    ui::close(panel->window());
    panel.reset();
  }
}

TEST_F(LearningWindow, PausingStopsCollectionAtOnceAndResumingWaitsForTheTool) {
  open();
  // Collection is switched on first; otherwise the check that pausing stops it would prove
  // nothing.
  ASSERT_FALSE(adaptive->configure(true, false, std::nullopt));
  // The held reply separates the two effects: what changes now changes before the tool has
  // answered.
  hold("pause");
  EXPECT_TRUE(ui::setChecked(control("학습 일시 중지"), true));
  EXPECT_FALSE(adaptive->collecting());
  EXPECT_EQ(text("adaptive-status"), adaptive->status());
  EXPECT_FALSE(ui::click(control("학습 일시 중지")));  // busy: one command at a time
  release("pause");
  ASSERT_TRUE(settle());
  EXPECT_EQ(commands(), (std::vector<std::string>{"pause", "status", "source list", "candidates list",
                                                  "labels pending"}));
  // The tool's state wins: it still says it is not paused.
  EXPECT_FALSE(control("학습 일시 중지").check().on);

  // Resuming only after the tool confirmed it; a refusal keeps collection paused.
  json::Value paused = statusReply();
  // From here the tool reports that it is paused, so the check box stays on after the reload and
  // can be switched off by the steps below.
  paused["paused"] = true;
  reply("status", paused);
  EXPECT_TRUE(ui::setChecked(control("학습 일시 중지"), true));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(control("학습 일시 중지").check().on);
  refuse("resume", "state_unavailable");
  EXPECT_TRUE(ui::setChecked(control("학습 일시 중지"), false));
  ASSERT_TRUE(settle());
  EXPECT_EQ(text("learning-notice"), LearningClient::message("state_unavailable"));
  // The refused resume must not restart collection, since the tool itself is still paused.
  EXPECT_FALSE(adaptive->collecting());
  // The status reply still says paused at this point, so collection starts because the resume was
  // accepted and not because of what the reload reports.
  reply("resume", json::Value::object());
  EXPECT_TRUE(ui::setChecked(control("학습 일시 중지"), false));
  ASSERT_TRUE(settle());
  EXPECT_EQ(text("learning-notice"), "학습을 다시 켰습니다.");
  EXPECT_TRUE(adaptive->collecting());
}

TEST_F(LearningWindow, RegisteringAddsTheWordOrUndoesARefusedRegistration) {
  open();
  reply("candidates-register", {{"id", "c1"}, {"kind", "keep"}, {"word", "meeting"}});
  // Each call selects the row itself, since the register button needs a selection. The second
  // click falls into the time when the tool's answer is still outstanding and must be refused, or
  // the word would be registered twice.
  auto registerFirst = [&] {
    EXPECT_TRUE(ui::selectRows(byIdentifier("learning-candidates"), {0}));
    EXPECT_TRUE(ui::click(control("등록")));
    EXPECT_FALSE(ui::click(control("등록")));  // disabled until the whole chain ends
    ASSERT_TRUE(settle());
  };
  registerFirst();
  // The kind and the word come from the tool's reply to the registration, and the dictionary is
  // asked exactly once.
  EXPECT_EQ(registered, (std::vector<std::string>{"keep meeting"}));
  EXPECT_EQ(text("learning-notice"), "‘meeting’을(를) 내 사전에 영문 그대로 둘 단어로 등록했습니다.");
  std::vector<std::string> expected = {"candidates register --id c1"};
  expected.insert(expected.end(), kReload.begin(), kReload.end());
  EXPECT_EQ(commands(), expected);

  // Only the kind decides the wording: "convert" announces a word that always becomes Hangul,
  // "keep" one that stays in English letters.
  reply("candidates-register", {{"id", "c1"}, {"kind", "convert"}, {"word", "가름"}});
  registerFirst();
  EXPECT_EQ(text("learning-notice"), "‘가름’을(를) 내 사전에 항상 한글로 바꿀 단어로 등록했습니다.");
  commands();

  // The dictionary refused the word: it goes back to the candidates, whatever that reply is.
  registerAnswer = false;
  // Even the step that takes the registration back fails here, yet the notice still tells of the
  // dictionary's refusal and not of this second error.
  refuse("candidates-unregister", "not_found");
  registerFirst();
  EXPECT_EQ(text("learning-notice"), "내 사전에 추가하지 못해 후보로 되돌렸습니다.");
  // The undo goes to the tool between the registration and the reload, so the reloaded list
  // already reflects it.
  expected = {"candidates register --id c1", "candidates unregister --id c1"};
  expected.insert(expected.end(), kReload.begin(), kReload.end());
  EXPECT_EQ(commands(), expected);

  // A failed registration asks nothing of the dictionary.
  registered.clear();
  // With the tool refusing first, the chain ends before the callback. The list was cleared above
  // so that earlier entries cannot hide a call.
  refuse("candidates-register", "not_found");
  registerFirst();
  EXPECT_TRUE(registered.empty());
  EXPECT_EQ(text("learning-notice"), LearningClient::message("not_found"));
}

TEST_F(LearningWindow, TheEvaluationCaseOnScreenAndItsAnswers) {
  // A new case and a recheck are both waiting. The recheck is shown first, with a prefix before
  // its context.
  reply("labels-pending", {{"cases", {learningCase("k1", "dkssud", "")}},
                           {"recheck", {learningCase("r1", "rkfma", "오늘은")}},
                           {"supply", supply()}});
  open();
  showTab(1);
  EXPECT_EQ(text("learning-keys"), "rkfma");
  EXPECT_EQ(byIdentifier("learning-keys").font.design, ui::Design::monospaced);
  EXPECT_EQ(text("learning-context"), "다시 확인 · 앞 문맥: 오늘은");
  // Set before the click, because the window asks for the cases again as soon as the answer is
  // stored; by then the recheck must be gone and k1 next in turn.
  reply("labels-pending", {{"cases", {learningCase("k1", "dkssud", "")}},
                           {"recheck", json::Value::array()},
                           {"supply", supply()}});
  EXPECT_TRUE(ui::click(control("영문")));
  EXPECT_FALSE(control("한글").enabled);
  ASSERT_TRUE(settle());
  // A recheck is answered with its own command and "--id", a new case with "labels add --case".
  // Either way only the case list is fetched again, not the whole window.
  EXPECT_EQ(commands(), (std::vector<std::string>{"labels recheck --id r1 --expected en", "labels pending"}));
  EXPECT_EQ(text("learning-eval-notice"), "답을 저장했습니다.");
  EXPECT_EQ(text("learning-context"), "앞 문맥 없음");

  reply("labels-pending",
        {{"cases", json::Value::array()}, {"recheck", json::Value::array()}, {"supply", supply()}});
  // The answer is refused, but the case list is still fetched again. The notice has to keep the
  // refusal although that second command succeeds.
  refuse("labels-add", "full");
  EXPECT_TRUE(ui::click(control("모름")));
  ASSERT_TRUE(settle());
  EXPECT_EQ(commands(),
            (std::vector<std::string>{"labels add --case k1 --expected unknown", "labels pending"}));
  EXPECT_EQ(text("learning-eval-notice"), LearningClient::message("full"));
  EXPECT_EQ(text("learning-keys"), "확인할 사례가 없습니다");
  // The same label serves for keys and for the empty message, so its font has to change back from
  // the monospaced one used for keys.
  EXPECT_EQ(byIdentifier("learning-keys").font.size, 17);
  EXPECT_EQ(text("learning-context"), "평가용 사례 모으기를 켠 경우에만 사례가 쌓입니다.");
  for (const char* answer : {"ko", "en", "keep", "unknown"})
    EXPECT_FALSE(byIdentifier(answer).enabled) << answer;

  // A failed case list clears the case and leaves the supply line as it was.
  std::string supplyText = text("learning-supply");
  // Two kinds of empty are told apart: no cases gives an explanation, while a failed list gives
  // blank keys and the tool's message in the context line.
  refuse("labels-pending", "state_corrupt");
  panel->reload();
  ASSERT_TRUE(settle());
  EXPECT_EQ(text("learning-keys"), "");
  EXPECT_EQ(text("learning-context"), LearningClient::message("state_corrupt"));
  EXPECT_EQ(text("learning-supply"), supplyText);
}

TEST_F(LearningWindow, FailedListsEmptyTheTablesAndAFailedStatusKeepsTheLast) {
  open();
  std::string shown = text("learning-status");
  refuse("status", "state_corrupt");
  refuse("source-list", "state_corrupt");
  refuse("candidates-list", "state_corrupt");
  panel->reload();
  ASSERT_TRUE(settle());
  // The label that held the summary now shows the tool's message, while both tables drop to zero
  // rows instead of keeping entries that may no longer be true.
  EXPECT_EQ(text("learning-status"), LearningClient::message("state_corrupt"));
  EXPECT_EQ(ui::rowCount(byIdentifier("learning-sources")), 0);
  EXPECT_EQ(ui::rowCount(byIdentifier("learning-candidates")), 0);
  // Asking for a cell beyond the last row yields no value, even for a column that exists.
  EXPECT_FALSE(ui::cellAt(byIdentifier("learning-candidates"), 0, "word"));
  EXPECT_NE(shown, text("learning-status"));
}

TEST_F(LearningWindow, CancelledDialogsSendNothing) {
  open();
  EXPECT_TRUE(ui::click(control("자료 추가…")));
  // A file panel is cancelled by answering with no paths, an alert by its first button, number 0.
  EXPECT_TRUE(ui::answer(sheet(), std::nullopt));
  EXPECT_TRUE(ui::selectRows(byIdentifier("learning-sources"), {0}));
  EXPECT_TRUE(ui::click(control("자료 삭제…")));
  EXPECT_TRUE(ui::answer(sheet(), 0));
  showTab(1);
  EXPECT_TRUE(ui::click(control("평가 사례만 삭제…")));
  EXPECT_TRUE(ui::answer(sheet(), 0));
  // Lets pending work finish before the log is read, so that a command sent by mistake has a
  // chance to appear there.
  queue.runUntilIdle();
  EXPECT_TRUE(commands().empty());
  EXPECT_TRUE(control("지금 학습").enabled);
}

TEST_F(LearningWindow, ShowMakesOneWindowAndClosingForgetsIt) {
  // show() is given no client, so the tool and the data folders come from the bundle and the home
  // folder; both are faked to lead back into the test's own folder.
  platform::FakeBundle bundle;
  platform::FakeProcessInfo info;
  info.home_ = tools.folder().string();
  bundle.folder_ = tools.folder() / "Gareum.app";
  std::filesystem::create_directories(bundle.executableFolder());
  // The copied script still has the fixture's folder written into it, so it uses the same replies
  // and the same log as the tool it was copied from.
  std::filesystem::copy_file(tool, bundle.toolPath("gareum-learn"));
  choiceStatus = [] { return std::string("개인 선택 즉시 기억: 꺼짐 · 기억한 선택 3개"); };
  LearningPanel::show(adaptive, false, choiceStatus, {});
  std::shared_ptr<LearningPanel> shown = LearningPanel::current();
  ASSERT_TRUE(shown);
  // settle(), text() and the other helpers work on this member, and the window was not made
  // through open().
  panel = shown;
  EXPECT_TRUE(shown->window().window().key);
  EXPECT_EQ(application.activations, 1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(commands(), kReload);
  // A result of 0 means that the text starts with this line: the choice status comes before the
  // recorder's own status.
  EXPECT_EQ(text("adaptive-status").rfind("개인 선택 즉시 기억: 꺼짐 · 기억한 선택 3개\n", 0), 0u);

  LearningPanel::show(adaptive, true, choiceStatus, {});
  EXPECT_EQ(LearningPanel::current(), shown);
  // The second call brings back the existing window and, with true, selects its statistics tab. It
  // sends no commands, as the empty log below confirms.
  EXPECT_EQ(ui::find(shown->window(), "adaptive")->parent->tabs().selected, 2);
  queue.runUntilIdle();
  EXPECT_TRUE(commands().empty());

  // The test gives up its own references first, so that after the close an expired pointer proves
  // nothing else keeps the panel alive.
  std::weak_ptr<LearningPanel> first = shown;
  panel.reset();
  shown.reset();
  ui::close(LearningPanel::current()->window());
  EXPECT_FALSE(LearningPanel::current());
  EXPECT_TRUE(first.expired());
  // This window is not standalone, so closing it must leave the application running.
  EXPECT_EQ(application.terminations, 0);

  LearningPanel::show(adaptive, false, {}, {});
  // Handing the new window to the fixture lets its destructor close it. Without a choice status,
  // the text is the recorder's status alone, with no line in front.
  panel = LearningPanel::current();
  EXPECT_EQ(text("learning-status"), "불러오는 중…");
  EXPECT_EQ(text("adaptive-status"), adaptive->status());
  ASSERT_TRUE(settle());
}

TEST_F(LearningWindow, RepliesToAClosedWindowAreDroppedAndAStandaloneWindowEndsTheApplication) {
  open(true);
  // Keeps the run unanswered until the window is gone, so that its reply arrives with no panel
  // left to take it.
  hold("run");
  EXPECT_TRUE(ui::click(control("지금 학습")));
  std::weak_ptr<LearningPanel> gone = panel;
  ui::close(panel->window());
  panel.reset();
  // A command still under way must not own the panel; if it did, the pointer would not have
  // expired by now.
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(application.terminations, 1);
  release("run");
  // The probe goes through the same queue as the run, so once it is answered the late reply has
  // been handled. The log then shows no reload, which a reply that was not dropped would have
  // started.
  ASSERT_TRUE(probe());
  EXPECT_EQ(commands(), (std::vector<std::string>{"run --cadence daily --budget-seconds 8", "probe"}));
}

TEST_F(LearningWindow, TheStatisticsTabShowsTheRecorderAndSavesItsSwitches) {
  // An empty choice status must add no blank line: the text below has to equal the recorder's
  // status exactly.
  choiceStatus = [] { return std::string(); };
  open();
  showTab(2);
  EXPECT_EQ(text("adaptive-status"), adaptive->status());
  // The pop-up button has no text of its own to search for, so it is found by its kind; the label
  // on the next line confirms that it is the right one.
  Node& provider = *ui::findText(panel->window(), "", ui::Kind::popUp);
  EXPECT_EQ(provider.label, "AI 실험 제공자");
  EXPECT_TRUE(ui::setChecked(byIdentifier("adaptive-enabled"), true));
  EXPECT_TRUE(adaptive->enabled());
  // Choosing a provider stores the name but does not switch the AI suggestions on; the two
  // settings are independent.
  EXPECT_TRUE(ui::select(provider, 1));
  EXPECT_EQ(adaptive->aiProvider(), "codex");
  EXPECT_FALSE(adaptive->aiEnabled());
  EXPECT_EQ(text("adaptive-status"),
            adaptive->status() + "\nCodex: 도구 차단 확인 전으로 AI 제안은 비활성입니다.");

  // A configuration that cannot be written: the controls go back to what is stored.
  std::filesystem::remove_all(adaptive->folder());
  // A plain file in the folder's place makes the save fail whatever rights the test runs with,
  // which a change of permissions would not do for root.
  test::write_file(adaptive->folder(), "not a folder");
  EXPECT_TRUE(ui::setChecked(byIdentifier("adaptive-ai-enabled"), true));
  EXPECT_FALSE(byIdentifier("adaptive-ai-enabled").check().on);
  EXPECT_EQ(text("adaptive-status"), "설정을 저장하지 못했습니다. 폴더 권한을 확인해 주세요.");
  // Refreshing writes the status anew, so the error message does not stay after it has been read.
  EXPECT_TRUE(ui::click(control("통계 새로고침")));
  EXPECT_NE(text("adaptive-status"), "설정을 저장하지 못했습니다. 폴더 권한을 확인해 주세요.");
}

TEST_F(LearningWindow, EveryTabDrawsEveryGlyph) {
  // One candidate of each kind puts both Latin and Hangul words, and the texts of both kinds, on
  // the review tab.
  reply("candidates-list",
        {{"candidates", {candidate("c1", "keep", "meeting"), candidate("c2", "convert", "가름")}},
         {"registered", 0},
         {"rejected", 0}});
  open();
  for (int tab = 0; tab < 3; ++tab) {
    SCOPED_TRACE(tab);
    showTab(tab);
    ui::Rendering picture = ui::render(panel->window());
    ASSERT_TRUE(picture.ok) << picture.error;
    // A character that the fonts cannot draw is counted rather than reported as a failed
    // rendering, so ok alone would not reveal it.
    EXPECT_EQ(picture.unknownGlyphs, 0);
    EXPECT_EQ(picture.width, 880);
  }
}

TEST_F(LearningWindow, AtItsDefaultAndSmallestSizeEveryTabShowsItsLabelsWholeAndScrollsToItsLastNote) {
  // A long status and a failed run's notice.
  reply("status", longStatusReply());
  // The refusal gives the notice a text from the tool's messages, which adds to the height on top
  // of the seven status lines.
  refuse("run", "invalid_state");
  open();
  ASSERT_TRUE(ui::click(control("지금 학습")));
  ASSERT_TRUE(settle());
  ASSERT_NE(text("learning-notice"), "");
  // control() finds the note by its complete text, so this has to match the label in the window
  // exactly, joined across the literals.
  const std::string last =
      "충돌은 같은 키로 다른 표기도 쓰였다는 뜻입니다. 자동 반영은 매주 따로 확인한 평가 사례로 심사를 "
      "통과한 "
      "경우에만 하며, 사례가 부족하면 직접 등록한 단어만 반영합니다.";
  for (ui::Size size : {ui::Size{880, 680}, ui::Size{780, 600}}) {
    for (int tab = 0; tab < 3; ++tab) {
      SCOPED_TRACE(std::to_string(tab) + " at " + std::to_string(size.width));
      showTab(tab);
      ui::RenderOptions options;
      options.size = size;
      // With this variable set, the pictures are also kept in that folder for a person to look at,
      // named by tab and width such as learning-0-880.png. The checks are the same either way.
      const char* keep = std::getenv("GAREUM_RENDER_DIR");
      ui::Rendering picture =
          keep ? ui::renderToFile(panel->window(),
                                  std::string(keep) + "/learning-" + std::to_string(tab) + "-" +
                                      std::to_string(static_cast<int>(size.width)) + ".png",
                                  options)
               : ui::render(panel->window(), options);
      ASSERT_TRUE(picture.ok) << picture.error;
      // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
      // labels concerned.
      EXPECT_EQ(picture.cutLabels, std::vector<std::string>{});
      EXPECT_EQ(picture.placeholderSymbols, std::vector<std::string>{});
    }
    // Scrolled to its end, the review tab shows its closing note inside the window.
    showTab(0);
    // Reached through the status label, two levels up. The assertion guards that assumption, since
    // the code below changes this node's scroll state.
    Node& scroll = *ui::find(panel->window(), "learning-status")->parent->parent;
    ASSERT_EQ(scroll.kind, ui::Kind::scrollView);
    ui::RenderOptions options;
    options.size = size;
    // The first rendering gives the frames for this size, and the offset is computed from them;
    // the second places the content at that offset. With the content 900 high in a view of 560,
    // the offset would be 340, and it is never below 0.
    ui::render(panel->window(), options);
    scroll.scroll().offset = std::max(0.0, scroll.children.front()->frame.height - scroll.frame.height);
    ui::render(panel->window(), options);
    const Node& note = control(last);
    EXPECT_GE(note.frame.y, scroll.frame.y);
    // The lower of the two bottoms counts, because a scroll view reaching past the window would
    // otherwise let a hidden note pass.
    EXPECT_LE(note.frame.maxY(), std::min(scroll.frame.maxY(), size.height));
    // The window is used again for the next size, which should start from the top.
    scroll.scroll().offset = 0;
  }
}

TEST_F(LearningWindow, ANoticeComesIntoViewWhenItChanges) {
  // A long status in the smallest window puts the notice below the fold.
  reply("status", longStatusReply());
  reply("source-list", {{"sources",
                         {{{"id", "s1234567890"},
                           {"path", "/Users/me/Notes"},
                           {"kind", "dir"},
                           {"added_at", 0},
                           {"documents", 0},
                           {"skipped", 0},
                           {"error", "state_corrupt"}}}}});
  reply("run", {{"status", "completed"}});
  open();
  // The smallest size has to be laid out before the first check, since the frames compared there
  // come from the layout.
  panel->window().window().contentSize = {780, 600};
  ui::layout(panel->window());
  Node& notice = byIdentifier("learning-notice");
  Node& scroll = *notice.parent->parent;
  ASSERT_EQ(scroll.kind, ui::Kind::scrollView);
  // Lays the window out again on every call, because a new offset or text reaches the frames only
  // through a layout. The notice has to fit completely, top and bottom.
  auto inView = [&] {
    ui::layout(panel->window());
    return notice.frame.y >= scroll.frame.y && notice.frame.maxY() <= scroll.frame.maxY();
  };
  // The starting point the test needs: were the notice visible already, the later checks would
  // pass without any scrolling.
  ASSERT_FALSE(inView());

  // The source whose records are damaged is listed, so that it can be forgotten; so is a run.
  EXPECT_EQ(ui::rowCount(byIdentifier("learning-sources")), 1);
  ASSERT_TRUE(ui::click(control("지금 학습")));
  // The first new text appears before the tool has answered, and that alone must bring the notice
  // into view.
  EXPECT_TRUE(inView()) << "while it runs";
  ASSERT_TRUE(settle());
  EXPECT_EQ(text("learning-notice"), "학습을 마쳤습니다. 후보를 검토해 주세요.");
  EXPECT_TRUE(inView());

  // Back to the top, so that the second action has to scroll by itself instead of profiting from
  // the first.
  scroll.scroll().offset = 0;
  EXPECT_TRUE(ui::selectRows(byIdentifier("learning-sources"), {0}));
  ASSERT_TRUE(ui::click(control("자료 삭제…")));
  ASSERT_TRUE(ui::answer(sheet(), 1));
  ASSERT_TRUE(settle());
  EXPECT_EQ(text("learning-notice"), "자료와 거기서 나온 학습 결과를 지웠습니다.");
  EXPECT_TRUE(inView());
  EXPECT_EQ(commands(),
            (std::vector<std::string>{"run --cadence daily --budget-seconds 8", "status", "source list",
                                      "candidates list", "labels pending", "source forget --id s1234567890",
                                      "status", "source list", "candidates list", "labels pending"}));
}

TEST(LearningPanelTexts, StatusSummaryLines) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  struct Case {
    // Each case alters a fresh copy of the plain status reply, so the expected text shows the
    // effect of that change alone.
    std::function<void(json::Value&)> change;
    std::string text;
  };
  // The line of counts ends every summary. The cases therefore also fix the order of the lines
  // that may come before it.
  const std::string counts = "허용한 자료 1개 · 검토할 후보 1개 · 등록 0 · 제외 0";
  // Dates are shown to the minute: 1'700'000'000 is 22:13:20 on 14 November in UTC and reads
  // 22:13. A cadence without a success reads as none, and only when both are missing does the
  // sentence about no finished learning appear.
  const Case cases[] = {
      {[](json::Value&) {}, "아직 끝난 학습이 없습니다.\n" + counts},
      {[](json::Value& s) { s["last_success"]["weekly"] = 1'700'000'000; },
       "최근 성공 · 일간 없음 · 주간 11월 14일 22:13\n" + counts},
      {[](json::Value& s) {
         s["paused"] = true;
         s["last_success"] = {{"daily", 1'704'070'800}, {"weekly", 1'700'000'000}};
       },
       "학습이 일시 중지되어 있습니다. 적용된 결과는 그대로 씁니다.\n최근 성공 · 일간 1월 1일 01:00 · 주간 "
       "11월 14일 "
       "22:13\n" +
           counts},
      {[](json::Value& s) {
         // The attention flag alone adds the words that ask for a check; the count and the reason
         // are shown with or without it, as the next case proves.
         s["incomplete"] = {{"count", 2}, {"reason", "time_budget"}, {"attention", true}};
       },
       "아직 끝난 학습이 없습니다.\n확인 필요 · 2회 연속 끝내지 못했습니다(시간 한도 초과). ‘지금 학습’으로 "
       "다시 "
       "시도하거나 일시 중지할 수 있습니다.\n" +
           counts},
      {[](json::Value& s) {
         // This reason is worded like the tool's error of the same code, so the expected text is
         // taken from the client's message and not written out.
         s["incomplete"] = {{"count", 1}, {"reason", "busy"}, {"attention", false}};
       },
       "아직 끝난 학습이 없습니다.\n1회 연속 끝내지 못했습니다(" + LearningClient::message("busy") +
           "). ‘지금 학습’으로 다시 시도하거나 일시 중지할 수 있습니다.\n" + counts},
      {[](json::Value& s) { s["promotion"] = "held:labels_insufficient"; },
       "아직 끝난 학습이 없습니다.\n자동 반영 보류 · 확인한 평가 사례 부족\n" + counts},
      {[](json::Value& s) { s["promotion"] = "held:"; },
       "아직 끝난 학습이 없습니다.\n자동 반영 보류 · \n" + counts},
      {[](json::Value& s) { s["promotion"] = "promoted:3"; }, "아직 끝난 학습이 없습니다.\n" + counts},
      {[](json::Value& s) {
         s["asset"] = {{"version", 3}, {"entries", 12}, {"verdict", "verified"}};
       },
       "아직 끝난 학습이 없습니다.\n적용 중인 학습 판 v3 · 규칙 12개 · 심사 통과\n" + counts},
      {[](json::Value& s) {
         s["asset"] = {{"version", 4}, {"entries", 0}, {"verdict", "retired"}};
       },
       "아직 끝난 학습이 없습니다.\n적용 중인 학습 판 v4 · 규칙 0개 · 심사 근거 기간 만료(결과 유지)\n" +
           counts},
      {[](json::Value& s) {
         s["asset"] = {{"version", 5}, {"entries", 1}, {"verdict", "reverify"}};
       },
       "아직 끝난 학습이 없습니다.\n적용 중인 학습 판 v5 · 규칙 1개 · 평가 사례 삭제로 다음 심사에서 다시 "
       "확인\n" +
           counts},
      {[](json::Value& s) {
         s["asset"] = {{"version", 6}, {"entries", 1}, {"verdict", "invalidated"}};
       },
       "아직 끝난 학습이 없습니다.\n적용 중인 학습 판 v6 · 규칙 1개 · 자료 삭제로 일부 제거, 다음 심사에서 "
       "다시 확인\n" +
           counts},
      {[](json::Value& s) {
         // A verdict without a wording of its own is shown as it came, so a new value from the
         // tool stays visible instead of vanishing.
         s["asset"] = {{"version", 7}, {"entries", 1}, {"verdict", "pending"}};
       },
       "아직 끝난 학습이 없습니다.\n적용 중인 학습 판 v7 · 규칙 1개 · pending\n" + counts},
      {[](json::Value& s) {
         s["block_pending"] = true;
         s["sources"] = 0;
         s["candidates"] = {{"pending", 0}, {"dev_ok", 0}, {"registered", 0}, {"rejected", 0}};
       },
       "아직 끝난 학습이 없습니다.\n사전 파일을 바꾸지 못한 변경이 있어 다음 학습 때 다시 "
       "반영합니다.\n허용한 자료 0개 · "
       "검토할 후보 0개 · 등록 0 · 제외 0"},
  };
  for (const Case& c : cases) {
    json::Value status = statusReply();
    c.change(status);
    // The trace shows the changed reply, since the cases have no names to tell them apart.
    SCOPED_TRACE(status.dump());
    EXPECT_EQ(LearningPanel::describe(decodedStatus(status)), c.text);
  }
}

TEST(LearningPanelTexts, SupplySummaryAndDates) {
  LearningSupply supply;
  // Only these fields are set; the rest stay at their defaults, which is why the text ends with 0
  // kept words and has no part about rechecks.
  supply.eligible = 2;
  supply.sessions = 1;
  supply.days = 1;
  supply.ko = 1;
  supply.en = 1;
  const std::string first = "확인한 사례 2개 · 세션 1 · 날짜 1일 · 한글 1 · 영문 1 · 그대로 0";
  EXPECT_EQ(LearningPanel::describe(supply), first +
                                                 "\n자동 반영 심사에는 사례 200개·세션 10개·7일·한글과 영문 "
                                                 "각 50개 이상이 필요합니다. 그 전에는 직접 "
                                                 "등록한 단어만 반영합니다.");
  // The second line follows the flag and not the numbers: with 2 cases, far below the 200 named in
  // the other text, it still says that enough have been gathered. The recheck part appears once
  // its count is above zero.
  supply.recheck_pending = 1;
  supply.minimums_met = true;
  EXPECT_EQ(LearningPanel::describe(supply),
            first + " · 다시 확인 대기 1\n자동 반영 심사에 필요한 사례가 모였습니다.");
  ::setenv("TZ", "Asia/Seoul", 1);
  ::tzset();
  // Seoul is nine hours ahead of UTC, so 22:13 on the 14th becomes 07:13 on the 15th. The hour and
  // the day both have to follow the local zone.
  EXPECT_EQ(LearningPanel::date(1'700'000'000), "11월 15일 07:13");
  EXPECT_EQ(LearningPanel::date(std::nullopt), "없음");
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

TEST(LearningPanelTexts, CellsOfBothTables) {
  LearningCandidate item;
  item.word = "meeting";
  item.kind = "keep";
  item.examples = 7;
  item.documents = 4;
  item.days = 2;
  // An id is shortened to its last six characters: "0123456789" gives "456789" and the shorter
  // "abcd" stays whole. The third shows that characters are counted and not bytes, since its six
  // Hangul letters take 18 bytes in UTF-8.
  item.sources = {"abcd", "0123456789", "ab가나다라마바"};
  EXPECT_EQ(LearningPanel::cellText(item, "word"), "meeting");
  EXPECT_EQ(LearningPanel::cellText(item, "kind"), "영문 그대로");
  EXPECT_EQ(LearningPanel::cellText(item, "examples"), "7");
  EXPECT_EQ(LearningPanel::cellText(item, "spread"), "4곳·2일");
  EXPECT_EQ(LearningPanel::cellText(item, "conflicts"), "없음");
  EXPECT_EQ(LearningPanel::cellText(item, "sources"), "abcd, 456789, 가나다라마바");
  EXPECT_EQ(LearningPanel::cellText(item, "dev"), "근거 부족");
  item.kind = "convert";
  item.conflicts = {"미팅", "meet"};
  item.dev_ok = true;
  EXPECT_EQ(LearningPanel::cellText(item, "kind"), "항상 한글");
  EXPECT_EQ(LearningPanel::cellText(item, "conflicts"), "미팅, meet");
  EXPECT_EQ(LearningPanel::cellText(item, "dev"), "통과");
  // A stale candidate reads as being checked again even though dev_ok is still true, so staleness
  // takes precedence over the earlier result.
  item.stale = true;
  EXPECT_EQ(LearningPanel::cellText(item, "dev"), "다시 확인 중");
  LearningSource source;
  source.path = "/Users/me/Notes";
  source.documents = 12;
  EXPECT_EQ(LearningPanel::cellText(source, "path"), "/Users/me/Notes");
  EXPECT_EQ(LearningPanel::cellText(source, "documents"), "12");
  // An error replaces the document count, here 12, because the records behind it could not be
  // read. The path stays, so the user can still tell which source is meant.
  source.error = "state_corrupt";
  EXPECT_EQ(LearningPanel::cellText(source, "path"), "/Users/me/Notes");
  EXPECT_EQ(LearningPanel::cellText(source, "documents"), "기록을 읽지 못함");
}

TEST(LearningPanelTool, TheRealLearningToolAnswersAFreshWindow) {
  // The real tool runs as a child process and needs the worker threads; the queue is declared
  // first so that it outlives the panel.
  FakeMainQueue queue{{.workers = FakeMainQueue::Workers::threads}};
  test::TempFolder home("gareum-learning-window");
  std::filesystem::path bundle = GAREUM_BUNDLE_DIR;
  // A home folder that has just been made holds no earlier learning data, so the zero counts
  // expected below come from the tool's own handling of a first start.
  std::filesystem::path appData = home.path() / "Library/Application Support/Gareum";
  std::shared_ptr<LearningPanel> panel = LearningPanel::make(
      LearningClient(bundle / "Contents/MacOS/gareum-learn", appData / "Learning", appData), false,
      AdaptiveLearning::make(appData / "SessionLearning"), {}, {});
  Node* retry = ui::findText(panel->window(), "지금 학습");
  // This button is enabled only when the whole first reload has been answered, so the texts read
  // afterwards are the results and no longer the loading message.
  ASSERT_TRUE(queue.runUntil([&] { return retry->enabled; }));
  const std::string& status = ui::find(panel->window(), "learning-status")->text;
  // Only the beginning and the part with the counts are compared, which leaves room for other
  // lines between them.
  EXPECT_EQ(status.rfind("아직 끝난 학습이 없습니다.\n", 0), 0u) << status;
  EXPECT_NE(status.find("허용한 자료 0개 · 검토할 후보 0개"), std::string::npos) << status;
  EXPECT_EQ(ui::find(panel->window(), "learning-keys")->text, "확인할 사례가 없습니다");
  EXPECT_EQ(ui::find(panel->window(), "learning-supply")->text.rfind("확인한 사례 0개 · 세션 0", 0), 0u);
  ui::close(panel->window());
}

}  // namespace
}  // namespace gareum::app
