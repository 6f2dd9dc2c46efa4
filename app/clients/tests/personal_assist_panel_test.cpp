// The personal-expressions panel on its view tree against a fake tool on virtual time: the search
// delay, stale replies, filtering and order, insertion and copying, undo, the switch, closing; the real
// gareum-assist; and `Gareum --personal-expressions` on a pipe.
#include "clients/personal_assist_panel.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "clients/personal_assist_terminal.h"
#include "fake_tool_support.h"
#include "framework/terminal_window.h"
#include "framework/tests/terminal_screen_check.h"
#include "platform/application_fake.h"
#include "platform/bundle_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/process_info_fake.h"
#include "platform/processes.h"
#include "platform/processes_fake.h"
#include "ui/render.h"
#include "ui/table.h"
#include "ui/window.h"

namespace gareum::app {
namespace {

using platform::FakeMainQueue;
using ui::Node;

// The tests work PersonalAssistPanel as a user would, by typing, clicking and pressing keys on its
// view nodes, and then check the status line, the rows and the requests that reached the tool. In
// the fixture the tool is a shell loop that answers from files, so a reply has to be written with
// answer or fail before the action that asks for it. After the action a test waits in settle until
// the panel is no longer busy, and reads the logged requests, which also empties the log. Search
// delays pass on the fake queue's clock. The tests after the fixture's own run the built programs,
// with a real store, a pipe and a terminal.
const std::string kCount = "개 · ↑↓ 선택 · Return 사용 · 더블클릭으로 사용";
const std::string kInserted = "표현을 원래 입력 칸에 보냈습니다. 되돌리기 키는 입력 메뉴에 표시됩니다.";

// A stored entry with an id made of its number.
json::Value item(int number, std::string text, int copies = 0, int day = 0) {
  // Pads the number to 64 characters: item 12 gets 62 zeros followed by 12.
  std::string id = std::to_string(number);
  return {{"id", std::string(64 - id.size(), '0') + id},
          {"text", text},
          {"copies", copies},
          {"last_copied_day", day}};
}

std::string idOf(int number) {
  // The text is thrown away; the id depends on the number alone.
  return item(number, "xx")["id"];
}

class ExpressionsPanel : public ::testing::Test {
 protected:
  // The script handles one request per line. It logs the request before it looks for the hold
  // file, so a test can see that a request is in flight while its answer is held back. Then it
  // takes the reply file named after the command, or the general one if there is none, and wraps
  // it with the schema version and the id of the request.
  ExpressionsPanel() {
    std::string dir = tools.folder().string();
    tool = tools.write("gareum-assist",
                       "dir='" + dir +
                           "'\n"
                           "echo $$ > \"$dir/pid\"\n"
                           "while read line; do\n" +
                           std::string(kTakeRequestId) +
                           "  command=$(printf '%s' \"$line\" | sed "
                           "'s/.*\"command\":\"\\([^\"]*\\)\".*/\\1/')\n"
                           "  printf '%s\\n' \"$line\" >> \"$dir/requests\"\n"
                           "  while [ -e \"$dir/hold\" ]; do sleep 0.01; done\n"
                           "  reply=\"$dir/reply-$command\"\n"
                           "  [ -f \"$reply\" ] || reply=\"$dir/reply\"\n"
                           "  printf '{\"schema_version\":1,\"request_id\":\"%s\",%s}\\n' \"$id\" "
                           "\"$(cat \"$reply\")\"\n"
                           "done");
    // A general reply has to exist before the first panel opens, because opening sends a list
    // request at once.
    answer("", json::Value::array());
  }

  // Runs before the members are destroyed, so the window closes while the queue, the application
  // and the tool folder still exist. A test that has let go of its panel leaves the pointer null.
  ~ExpressionsPanel() override {
    if (panel)
      ui::close(panel->window());
  }

  // What the tool answers to `command` (every command without an answer of its own: ""): `ok` with
  // the items, or the failure code.
  void answer(const std::string& command,
              json::Value items,
              bool enabled = true,
              std::string undo = "",
              std::string error = "") {
    json::Value body = {
        {"ok", error.empty()}, {"enabled", enabled}, {"items", items}, {"error", error}, {"undo_id", undo}};
    // The script adds the outer braces itself together with the version and the request id, so
    // they are cut off here: {"ok":true} would be stored as "ok":true.
    std::string text = body.dump();
    test::write_file(tools.folder() / (command.empty() ? "reply" : "reply-" + command),
                     text.substr(1, text.size() - 2));
  }
  // A failure also carries enabled as false and an empty undo id. Tests rely on both: the switch
  // must not follow the first, and the second must disable undo.
  void fail(const std::string& command, std::string error) {
    answer(command, json::Value::array(), false, "", error);
  }
  // While this file exists the tool sits on a request it has already logged. The tool looks for it
  // every 0.01 real seconds, so a release is noticed without moving the fake clock.
  void hold() { test::write_file(tools.folder() / "hold", ""); }
  void release() { std::filesystem::remove(tools.folder() / "hold"); }

  // The requests since the last call, without their ids.
  std::vector<json::Value> requests() {
    // An absent log gives an empty list, which is how tests show that nothing was sent. Removing
    // the log at the end means that a second call sees only newer requests.
    std::vector<json::Value> lines;
    std::istringstream in(test::read_file(tools.folder() / "requests"));
    for (std::string line; std::getline(in, line);) {
      json::Value request = json::Value::parse(line);
      request.erase("request_id");
      request.erase("schema_version");
      lines.push_back(request);
    }
    std::filesystem::remove(tools.folder() / "requests");
    return lines;
  }
  // Empties the log as requests does, so a test step can use one or the other but not both.
  std::vector<std::string> commands() {
    std::vector<std::string> names;
    for (const json::Value& request : requests())
      names.push_back(request["command"]);
    return names;
  }

  // Reads the tool path at the time of the call, so a test may replace the tool before it opens
  // the panel.
  std::shared_ptr<PersonalAssistClient> client() {
    return PersonalAssistClient::make(tool, tools.folder() / "store.json", false);
  }

  // Waits for the first list and drops its request from the log, so tests see only what their own
  // actions send. The assertion leaves this helper alone, not the test that called it.
  void open(PersonalAssistPanel::InsertText insert = nullptr, bool standalone = false) {
    panel = PersonalAssistPanel::make(
        standalone, client(),
        [this](const std::string& text) {
          // The text is recorded even when the copy is set to fail, so copies holds attempts and
          // not successes.
          copies.push_back(text);
          return copyWorks;
        },
        std::move(insert));
    ASSERT_TRUE(settle());
    requests();
  }

  bool settle() {
    return queue.runUntil([&] { return panel && !panel->busy(); });
  }
  // Types a search and lets its delay pass.
  void search(std::string text) {
    ui::replaceText(panel->searchField(), std::move(text));
    queue.advance(PersonalAssistPanel::searchDelay);
    ASSERT_TRUE(settle());
  }

  // A missing control is reported as a failure, and an empty shared node is returned so that the
  // test can go on without a null reference.
  Node& control(std::string_view text) {
    Node* node = ui::findText(panel->window(), text);
    EXPECT_NE(node, nullptr) << text;
    static Node none(ui::Kind::label);
    return node != nullptr ? *node : none;
  }
  // Looks the node up anew each time and dereferences it unchecked, so a panel must be open.
  const std::string& status() { return ui::find(panel->window(), "assist-status")->text; }
  Node& list() { return *ui::find(panel->window(), "assist-items"); }
  std::vector<std::string> rows() {
    std::vector<std::string> texts;
    for (int row = 0; row < ui::rowCount(list()); ++row)
      texts.push_back(ui::cellAt(list(), row, "expression")->text);
    return texts;
  }
  // Opens the management section, which tests do before they use undo, delete or clear.
  void manage() { ASSERT_TRUE(ui::setChecked(control("표현 관리"), true)); }

  FakeMainQueue queue{{.workers = FakeMainQueue::Workers::threads}};
  platform::FakeTools tools;
  platform::FakeApplication application;
  std::filesystem::path tool;
  std::vector<std::string> copies;
  bool copyWorks = true;
  // Declared last and therefore destroyed first, before the copies, the application, the tools and
  // the queue.
  std::shared_ptr<PersonalAssistPanel> panel;
};

TEST_F(ExpressionsPanel, ASearchWaitsForTheLastLetterAndMatchesWithoutCaseOrAccents) {
  answer("", {item(1, "Café latte", 1), item(2, "cake"), item(3, "decaf coffee", 7), item(4, "CAFE 24", 2)});
  open();
  EXPECT_EQ(status(), "4" + kCount);
  // The letters come 0.05 seconds apart, and each one empties the list at once and starts the
  // delay again.
  for (char letter : std::string("caf")) {
    ASSERT_TRUE(ui::type(panel->searchField(), std::string(1, letter)));
    EXPECT_EQ(ui::rowCount(list()), 0);
    queue.advance(0.05);
  }
  // 0.05 seconds have already passed since the last letter, so this stops one millisecond short of
  // its delay. A delay counted from the first letter would have sent a request by now.
  queue.advance(PersonalAssistPanel::searchDelay - 0.05 - 0.001);
  queue.runUntilIdle();
  EXPECT_TRUE(requests().empty());
  queue.advance(0.001);
  ASSERT_TRUE(settle());
  // Three letters led to a single request.
  EXPECT_EQ(commands(), (std::vector<std::string>{"list"}));
  // "CAFE 24" with 2 uses and "Café latte" with 1 both start with the search and rank by use.
  // "decaf coffee" has 7 uses but only contains it, so it comes last, and "cake" drops out.
  EXPECT_EQ(rows(), (std::vector<std::string>{"CAFE 24", "Café latte", "decaf coffee"}));
  EXPECT_EQ(status(), "3" + kCount);
  EXPECT_EQ(ui::selectedRow(list()), 0);
}

TEST_F(ExpressionsPanel, RowsComePrefixFirstThenByUseThenByDayThenByName) {
  answer("", {item(1, "나가자", 9), item(2, "가나다", 0, 0), item(3, "가방 10개", 0, 5),
              item(4, "가방 9개", 0, 5), item(5, "다음에 봐요", 1), item(6, "사과 가게", 2, 3)});
  open();
  // With no search, uses come first: 9, 2, 1. The three unused entries follow, the two from day 5
  // ahead of the one from day 0, and their tie is settled with 9 before 10, by number and not by
  // digit.
  EXPECT_EQ(rows(), (std::vector<std::string>{"나가자", "사과 가게", "다음에 봐요", "가방 9개", "가방 10개",
                                              "가나다"}));
  // The surrounding space and tab do not count. The three entries that start with the letter now
  // lead although they were never used, and the entry with 9 uses moves behind them.
  search(" 가\t");
  EXPECT_EQ(rows(), (std::vector<std::string>{"가방 9개", "가방 10개", "가나다", "나가자", "사과 가게"}));
  search("없는 말");
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(status(), "일치하는 표현이 없습니다. 자주 쓰는 문장을 아래에서 등록하세요.");
  // With no rows there is no selection, and copying is switched off with it.
  EXPECT_EQ(ui::selectedRow(list()), -1);
  EXPECT_FALSE(control("복사").enabled);
}

TEST_F(ExpressionsPanel, AChangeOfSearchDuringARequestSetsTheStaleReplyAside) {
  answer("", {item(1, "감사합니다"), item(2, "안녕하세요")});
  hold();
  // Made directly because open would wait for the panel to settle, which cannot happen while the
  // tool holds its answer.
  panel = PersonalAssistPanel::make(false, client(), nullptr, nullptr);
  // The log proves that the first request has reached the tool, so the search below really changes
  // during it.
  ASSERT_TRUE(queue.runUntil([&] { return std::filesystem::exists(tools.folder() / "requests"); }));
  ASSERT_TRUE(ui::type(panel->searchField(), "감"));
  // The delay of the new search runs out while the first answer is still outstanding. The panel
  // stays busy and does not show a result yet.
  queue.advance(PersonalAssistPanel::searchDelay);
  queue.runUntilIdle();
  EXPECT_TRUE(panel->busy());
  EXPECT_EQ(status(), "불러오는 중…");
  release();
  ASSERT_TRUE(settle());
  // The second list is sent after the first answer, which was for the old search. Both answers
  // hold both entries, so the single row that follows is the panel's own filtering.
  EXPECT_EQ(commands(), (std::vector<std::string>{"list", "list"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"감사합니다"}));
  EXPECT_EQ(status(), "1" + kCount);
}

TEST_F(ExpressionsPanel, AnAddedExpressionsMessageLeadsTheNextListStatus) {
  open();
  answer("add", {item(1, "감사합니다"), item(2, "잘 부탁드립니다")});
  Node& field = *ui::find(panel->window(), "assist-expression");
  // The leading spaces reach the tool unchanged, as the request below shows.
  field.text = "  잘 부탁드립니다";
  ASSERT_TRUE(ui::click(control("등록")));
  // The button is off while the request is out, which keeps a second click from sending the
  // expression twice.
  EXPECT_FALSE(control("등록").enabled);
  ASSERT_TRUE(settle());
  EXPECT_EQ(requests(), (std::vector<json::Value>{{{"command", "add"}, {"text", "  잘 부탁드립니다"}}}));
  // With no search shown, the items in the add reply are used directly. That is why the log holds
  // no list request.
  EXPECT_EQ(status(), "표현을 저장했습니다.");
  EXPECT_EQ(field.text, "");
  EXPECT_EQ(rows().size(), 2u);
  answer("", {item(1, "감사합니다"), item(2, "잘 부탁드립니다")});
  search("부탁");
  // The saved message stays in front of the count of the next list only; the list after that shows
  // the bare count.
  EXPECT_EQ(status(), "표현을 저장했습니다. 1" + kCount);
  search("");
  EXPECT_EQ(status(), "2" + kCount);

  // With a search shown, the reply's items wait for a list of their own.
  search("감사");
  // Drops the list requests of the three searches so that the next check sees only what the add
  // causes.
  requests();
  field.text = "감사해요";
  // Only the general reply learns of the third entry; the add reply still has two. The new row can
  // therefore come only from the list that follows the add.
  answer("", {item(1, "감사합니다"), item(2, "잘 부탁드립니다"), item(3, "감사해요")});
  ASSERT_TRUE(ui::click(control("등록")));
  ASSERT_TRUE(settle());
  EXPECT_EQ(commands(), (std::vector<std::string>{"add", "list"}));
  EXPECT_EQ(status(), "표현을 저장했습니다. 2" + kCount);
  EXPECT_EQ(rows(), (std::vector<std::string>{"감사합니다", "감사해요"}));

  // A refusal empties the list.
  fail("add", "invalid_text");
  // The tool script is told to refuse. The panel sends the text on and turns the error code into
  // the message below.
  field.text = "가";
  ASSERT_TRUE(ui::click(control("등록")));
  ASSERT_TRUE(settle());
  EXPECT_EQ(status(), "줄바꿈·제어문자 없이 2~256자로 등록해 주세요.");
  EXPECT_TRUE(rows().empty());
}

TEST_F(ExpressionsPanel, InsertionHappensOnceAndReturnCopiesAfterIt) {
  answer("", {item(1, "감사합니다"), item(2, "안녕하세요")});
  std::vector<std::string> inserted;
  open([&](const std::string& text) {
    inserted.push_back(text);
    return true;
  });
  EXPECT_EQ(ui::defaultButton(panel->window()), &control("커서에 넣기"));
  EXPECT_TRUE(control("추천 사용 · 복사 선택을 순위에 반영").check().on);
  // The first row is selected once the list arrives, so one step down makes Return use the second
  // entry.
  ASSERT_TRUE(ui::pressKey(panel->searchField(), ui::Key::down));
  ASSERT_TRUE(ui::pressKey(panel->searchField(), ui::Key::return_));
  // The insertion happens within the key press, before the tool has answered anything.
  EXPECT_EQ(inserted, (std::vector<std::string>{"안녕하세요"}));
  EXPECT_FALSE(control("커서에 넣기").enabled);
  ASSERT_TRUE(settle());
  // An insertion is reported to the tool with the same command as a copy, so both count towards
  // the ranking.
  EXPECT_EQ(requests(), (std::vector<json::Value>{{{"command", "copied"}, {"entry_id", idOf(2)}}}));
  EXPECT_EQ(status(), kInserted);
  // After the one insertion Return belongs to the copy button, so a repeated Return cannot insert
  // a second time.
  EXPECT_EQ(ui::defaultButton(panel->window()), &control("복사"));

  ASSERT_TRUE(ui::pressKey(panel->searchField(), ui::Key::return_));
  ASSERT_TRUE(settle());
  EXPECT_EQ(inserted.size(), 1u);
  // The reply to the first use brought a new list and put the selection back on the first row, so
  // this Return copies the first entry and not the one just inserted.
  EXPECT_EQ(copies, (std::vector<std::string>{"감사합니다"}));
  EXPECT_EQ(commands(), (std::vector<std::string>{"copied"}));
  EXPECT_EQ(status(), "복사했습니다. 선택을 순위에 반영했습니다.");

  // A target that refuses the text: nothing is sent, and the next use copies.
  ui::close(panel->window());
  open([](const std::string&) { return false; });
  // The refused insertion still uses up the one attempt: the status tells the user to copy, and
  // the same double click below does so.
  ASSERT_TRUE(ui::doubleClick(list(), 1));
  EXPECT_EQ(status(), "입력 칸이나 커서가 바뀌어 넣지 않았습니다. 복사해서 원하는 곳에 붙여넣으세요.");
  queue.runUntilIdle();
  EXPECT_TRUE(requests().empty());
  ASSERT_TRUE(ui::doubleClick(list(), 1));
  ASSERT_TRUE(settle());
  EXPECT_EQ(copies.back(), "안녕하세요");
}

TEST_F(ExpressionsPanel, CopiesThatRankNothingOrFail) {
  // With ranking off, neither the insertion nor the copies below are reported to the tool, so the
  // log must stay empty to the end of this part.
  answer("", {item(1, "감사합니다")}, false);
  open([](const std::string&) { return true; });
  EXPECT_FALSE(control("추천 사용 · 복사 선택을 순위에 반영").check().on);
  ASSERT_TRUE(ui::pressKey(panel->searchField(), ui::Key::return_));
  EXPECT_EQ(status(), kInserted);
  ASSERT_TRUE(ui::click(control("복사")));
  EXPECT_EQ(status(), "복사했습니다. 추천이 꺼져 있어 순위는 바꾸지 않았습니다.");
  // The clipboard now reports failure, and the status must not claim a copy.
  copyWorks = false;
  ASSERT_TRUE(ui::click(control("복사")));
  EXPECT_EQ(status(), "클립보드에 복사하지 못했습니다. 순위는 바꾸지 않았습니다.");
  queue.runUntilIdle();
  EXPECT_TRUE(requests().empty());

  // The switch says on, but the tool refuses the use.
  copyWorks = true;
  // Changing the reply file does not reach the open panel by itself; the reload below makes it
  // read that ranking is on.
  answer("", {item(1, "감사합니다")}, true);
  ASSERT_TRUE(ui::click(control("표현 관리")));
  ASSERT_TRUE(ui::click(control("다시 불러오기")));
  ASSERT_TRUE(settle());
  // The reply says both disabled and enabled false. The copy itself has already happened, so the
  // status reports success for it and failure only for the ranking.
  fail("copied", "disabled");
  ASSERT_TRUE(ui::click(control("복사")));
  ASSERT_TRUE(settle());
  EXPECT_EQ(status(), "복사는 완료됐지만 순위를 저장하지 못했습니다. 추천 사용을 켜면 순위를 기억합니다.");
  EXPECT_TRUE(control("추천 사용 · 복사 선택을 순위에 반영").check().on);  // as the last list said
  EXPECT_TRUE(rows().empty());
}

TEST_F(ExpressionsPanel, UndoIsOfferedOnlyWhileTheLastChangeLeftAnUndoRecord) {
  answer("", {item(1, "감사합니다")});
  open();
  manage();
  Node& undo = control("최근 순위 기억 되돌리기");
  EXPECT_FALSE(undo.enabled);
  // The undo id in a reply is what switches the undo button on.
  answer("copied", {item(1, "감사합니다", 1)}, true, "u1");
  ASSERT_TRUE(ui::click(control("복사")));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(undo.enabled);
  // This reply has an empty undo id, so undoing once leaves nothing further to undo.
  answer("undo", {item(1, "감사합니다")});
  ASSERT_TRUE(ui::click(undo));
  ASSERT_TRUE(settle());
  EXPECT_EQ(status(), "최근 순위 기억을 복원했습니다. 문서와 클립보드는 바꾸지 않았습니다.");
  EXPECT_FALSE(undo.enabled);
  ASSERT_TRUE(ui::click(control("복사")));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(undo.enabled);
  // The failed delete carries no undo id either, and that alone withdraws the undo offered by the
  // copy before it.
  fail("delete", "not_found");
  ASSERT_TRUE(ui::click(control("삭제")));
  ASSERT_TRUE(settle());
  EXPECT_EQ(status(), "표현이 삭제되었습니다. 다시 불러와 주세요.");
  EXPECT_FALSE(undo.enabled);
  // Undo sends back the id that the copy's reply gave, u1.
  EXPECT_EQ(requests(), (std::vector<json::Value>{{{"command", "copied"}, {"entry_id", idOf(1)}},
                                                  {{"command", "undo"}, {"undo_id", "u1"}},
                                                  {{"command", "copied"}, {"entry_id", idOf(1)}},
                                                  {{"command", "delete"}, {"entry_id", idOf(1)}}}));
}

TEST_F(ExpressionsPanel, ArrowsMoveTheSelectionWithinTheRows) {
  answer("", {item(1, "하나", 3), item(2, "둘", 2), item(3, "셋", 1)});
  open();
  Node& search = panel->searchField();
  // Starts with no row selected, a state in which up must pick the first row instead of moving
  // before it.
  ASSERT_TRUE(ui::selectRows(list(), {}));
  EXPECT_FALSE(control("복사").enabled);
  ASSERT_TRUE(ui::pressKey(search, ui::Key::up));
  EXPECT_EQ(ui::selectedRow(list()), 0);
  EXPECT_TRUE(control("복사").enabled);
  ASSERT_TRUE(ui::pressKey(search, ui::Key::up));
  EXPECT_EQ(ui::selectedRow(list()), 0);
  // Three steps from row 0 of three rows: 1, 2, and then 2 again, because the selection stops at
  // the end.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(ui::pressKey(search, ui::Key::down));
  EXPECT_EQ(ui::selectedRow(list()), 2);
  // The table is scrolled along with the selection, so the chosen row stays in view.
  EXPECT_EQ(list().table().scrolledTo, 2);
  search.text.clear();
  // Reporting a change empties the list at once, before the search delay has passed, even though
  // the text is the same.
  search.field().changed();
  EXPECT_TRUE(ui::pressKey(search, ui::Key::down));  // consumed with no rows
  EXPECT_EQ(ui::selectedRow(list()), -1);
}

TEST_F(ExpressionsPanel, ClearingAsksFirstAndTheSwitchReturnsToTheToolsState) {
  answer("", {item(1, "감사합니다")}, false);
  open();
  manage();
  ASSERT_TRUE(ui::click(control("전체 삭제")));
  Node* sheet = ui::sheet(&panel->window());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->alert().message, "모든 표현과 순위 기억을 삭제할까요?");
  EXPECT_EQ(sheet->alert().buttons, (std::vector<std::string>{"취소", "전체 삭제"}));
  // Index 0 is the cancelling button, and nothing may reach the tool after it.
  ASSERT_TRUE(ui::answer(*sheet, 0));
  queue.runUntilIdle();
  EXPECT_TRUE(requests().empty());
  answer("clear", json::Value::array(), false);
  ASSERT_TRUE(ui::click(control("전체 삭제")));
  ASSERT_TRUE(ui::answer(*ui::sheet(&panel->window()), 1));
  ASSERT_TRUE(settle());
  EXPECT_EQ(commands(), (std::vector<std::string>{"clear"}));
  EXPECT_EQ(status(), "모든 표현을 삭제했습니다.");

  Node& ranking = control("추천 사용 · 복사 선택을 순위에 반영");
  answer("set_enabled", json::Value::array(), true);
  // The tool confirms the switch as on; this is the state that the failed change below has to
  // return to.
  ASSERT_TRUE(ui::setChecked(ranking, true));
  ASSERT_TRUE(settle());
  EXPECT_EQ(requests(), (std::vector<json::Value>{{{"command", "set_enabled"}, {"enabled", true}}}));
  EXPECT_EQ(status(), "추천 설정을 저장했습니다.");
  fail("set_enabled", "store_unavailable");
  ASSERT_TRUE(ui::setChecked(ranking, false));
  ASSERT_TRUE(settle());
  // The failed reply itself says enabled false, so the switch shows the last confirmed state and
  // not the value that came with the failure.
  EXPECT_TRUE(ranking.check().on);
  EXPECT_EQ(status(), PersonalAssistClient::message("store_unavailable"));
}

TEST_F(ExpressionsPanel, AToolThatCannotBeReachedLeavesAnEmptyListAndItsText) {
  // The tool ends without answering, and the panel must leave its busy state and show the
  // connection text.
  tool = tools.write("gareum-assist", "exit 0");
  open();
  EXPECT_EQ(status(), "추천 서비스에 연결하지 못했습니다. 서비스가 포함된 빌드에서 다시 시도해 주세요.");
  EXPECT_TRUE(rows().empty());
}

TEST_F(ExpressionsPanel, ShowReusesThePanelAndClosingAStandalonePanelEndsTheApplication) {
  platform::FakeBundle bundle;
  platform::FakeProcessInfo info;
  info.home_ = tools.folder().string();
  bundle.folder_ = tools.folder() / "Gareum.app";
  std::filesystem::create_directories(bundle.executableFolder());
  // show finds its tool through the bundle, so the script is copied there. It names the test
  // folder by its full path, so the reply files and the log still work from the new place.
  std::filesystem::copy_file(tool, bundle.toolPath("gareum-assist"));
  answer("", {item(1, "감사합니다"), item(2, "안녕하세요")});

  PersonalAssistPanel::show(true, std::nullopt, nullptr);
  panel = PersonalAssistPanel::current();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->window().window().shown);
  // On the first show the window appears without taking the keyboard, and the application is not
  // activated.
  EXPECT_FALSE(panel->window().window().key);
  EXPECT_EQ(application.activations, 0);
  ASSERT_TRUE(settle());
  std::vector<json::Value> first = requests();
  ASSERT_EQ(first.size(), 1u);

  std::vector<std::string> inserted;
  // The second call reuses the panel and hands it a new search and a new insertion target. It
  // passes false for standalone, yet closing below still ends the application, so the panel keeps
  // the choice it was made with.
  PersonalAssistPanel::show(false, "안녕", [&](const std::string& text) {
    inserted.push_back(text);
    return true;
  });
  EXPECT_EQ(PersonalAssistPanel::current(), panel);
  EXPECT_EQ(panel->searchField().text, "안녕");
  queue.advance(PersonalAssistPanel::searchDelay);
  ASSERT_TRUE(settle());
  EXPECT_EQ(rows(), (std::vector<std::string>{"안녕하세요"}));
  ASSERT_TRUE(ui::pressKey(panel->searchField(), ui::Key::return_));
  EXPECT_EQ(inserted, (std::vector<std::string>{"안녕하세요"}));
  ASSERT_TRUE(settle());

  pid_t pid = std::stoi(test::read_file(tools.folder() / "pid"));
  // Once the test drops its own pointer, the weak one shows whether anything else, such as a
  // pending callback, still keeps the closed panel alive.
  std::weak_ptr<PersonalAssistPanel> gone = panel;
  ui::close(panel->window());
  panel.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_FALSE(PersonalAssistPanel::current());
  EXPECT_EQ(application.terminations, 1);
  // The tool must be gone and collected once the kill delay has passed.
  queue.advance(PersonalAssistClient::killSeconds);
  queue.runUntilIdle();
  EXPECT_TRUE(reaped(pid));

  // A panel that is not standalone closes without ending the application, so the count stays at 1.
  open();
  ui::close(panel->window());
  panel.reset();
  EXPECT_EQ(application.terminations, 1);
}

TEST_F(ExpressionsPanel, ThePanelDrawsEveryGlyphAndReadsAsTextOnATerminal) {
  answer("", {item(1, "감사합니다", 2), item(2, "좋은 하루 보내세요")});
  open();
  manage();
  ui::Rendering picture = ui::render(panel->window());
  ASSERT_TRUE(picture.ok) << picture.error;
  // The picture is checked for characters without a glyph, for symbols drawn as placeholders and
  // for labels that do not fit.
  EXPECT_EQ(picture.unknownGlyphs, 0);
  EXPECT_EQ(picture.placeholderSymbols, std::vector<std::string>{});
  EXPECT_EQ(picture.cutLabels, std::vector<std::string>{});
  EXPECT_EQ(picture.width, 760);
  // The management section is open, yet the text form leaves its controls out and names key
  // combinations for adding and deleting instead.
  EXPECT_EQ(terminalText(*panel),
            "내 표현 · 이 기기에서 처리\n"
            "찾기: \n"
            "  ▸ 감사합니다\n"
            "    좋은 하루 보내세요\n"
            "2개 · ↑↓ 선택 · Return 사용 · 더블클릭으로 사용\n"
            "글자: 찾기 · ↑↓ 선택 · Return 사용 · Ctrl+A 찾는 글을 새 표현으로 등록 · Ctrl+D 선택한 표현 "
            "삭제 · Esc "
            "닫기\n");
}

TEST_F(ExpressionsPanel, OnTheTerminalHostEveryControlIsReachedAndShownAtEitherSize) {
  answer("", {item(1, "감사합니다", 2), item(2, "좋은 하루 보내세요"),
              item(3, "회의는 내일 오후 세 시에 3층에서 합니다")});
  // An insertion target is given and the management section opened so that their controls are
  // among those visited.
  open([](const std::string&) { return true; });
  manage();
  ui::orderFront(panel->window());
  TerminalWindow overlay([this] { return &panel->window(); }, [this] { return panel->busy(); });
  // Runs the same check at 80 by 24 and at 40 by 12, where the same controls have half the width
  // and half the lines.
  for (auto [columns, rows] : {std::pair{80, 24}, std::pair{40, 12}})
    terminal_check::expectEveryControlHighlighted(overlay, panel->window(), columns, rows);
}

TEST(PersonalAssistPanelTool, TheRealToolStoresSearchesAndRanks) {
  FakeMainQueue queue{{.workers = FakeMainQueue::Workers::threads}};
  test::TempFolder home("gareum-expressions");
  std::filesystem::path bundle = GAREUM_BUNDLE_DIR;
  std::vector<std::string> copied;
  // The client gets a store inside the temporary folder, and with no insertion target Return
  // copies.
  std::shared_ptr<PersonalAssistPanel> panel = PersonalAssistPanel::make(
      false,
      PersonalAssistClient::make(bundle / "Contents/MacOS/gareum-assist",
                                 home.path() / "personal-expressions.json", false),
      [&](const std::string& text) {
        copied.push_back(text);
        return true;
      },
      nullptr);
  auto settle = [&] { return queue.runUntil([&] { return !panel->busy(); }); };
  ASSERT_TRUE(settle());
  Node& status = *ui::find(panel->window(), "assist-status");
  EXPECT_EQ(status.text, "일치하는 표현이 없습니다. 자주 쓰는 문장을 아래에서 등록하세요.");
  Node& field = *ui::find(panel->window(), "assist-expression");
  for (std::string text : {"감사합니다 좋은 하루 되세요", "Café au lait 두 잔"}) {
    field.text = text;
    ASSERT_TRUE(ui::click(*ui::findText(panel->window(), "등록")));
    ASSERT_TRUE(settle());
    EXPECT_EQ(status.text, "표현을 저장했습니다.");
  }
  // One character is below the minimum of two, and here the real tool is the one that refuses it.
  field.text = "x";
  ASSERT_TRUE(ui::click(*ui::findText(panel->window(), "등록")));
  ASSERT_TRUE(settle());
  EXPECT_EQ(status.text, "줄바꿈·제어문자 없이 2~256자로 등록해 주세요.");

  // Plain letters must find the accented "Café", so the filtering is tried on what the real tool
  // stored.
  ui::replaceText(panel->searchField(), "cafe");
  queue.advance(PersonalAssistPanel::searchDelay);
  ASSERT_TRUE(settle());
  ASSERT_EQ(panel->items().size(), 1u);
  EXPECT_EQ(panel->items()[0].text, "Café au lait 두 잔");
  // The last saved expression's message still leads the next list's status.
  EXPECT_EQ(status.text, "표현을 저장했습니다. 1개 · ↑↓ 선택 · Return 사용 · 더블클릭으로 사용");
  ASSERT_TRUE(ui::setChecked(*ui::findText(panel->window(), "표현 관리"), true));
  Node& ranking = *ui::findText(panel->window(), "추천 사용 · 복사 선택을 순위에 반영");
  // The starting state comes from the tool, so the switch is turned on only if it is off. The copy
  // below has to count towards the ranking.
  if (!ranking.check().on) {
    ASSERT_TRUE(ui::setChecked(ranking, true));
    ASSERT_TRUE(settle());
  }
  ASSERT_TRUE(ui::pressKey(panel->searchField(), ui::Key::return_));
  ASSERT_TRUE(settle());
  EXPECT_EQ(copied, (std::vector<std::string>{"Café au lait 두 잔"}));
  // With a search shown, a list follows the use and carries its message.
  EXPECT_EQ(status.text,
            "복사했습니다. 선택을 순위에 반영했습니다. 1개 · ↑↓ 선택 · Return 사용 · 더블클릭으로 사용");

  // The used one leads the whole list; undo puts the ranking back.
  ui::replaceText(panel->searchField(), "");
  queue.advance(PersonalAssistPanel::searchDelay);
  ASSERT_TRUE(settle());
  ASSERT_EQ(panel->items().size(), 2u);
  EXPECT_EQ(panel->items()[0].text, "Café au lait 두 잔");
  EXPECT_EQ(panel->items()[0].copies, 1u);
  Node& undo = *ui::findText(panel->window(), "최근 순위 기억 되돌리기");
  ASSERT_TRUE(ui::click(undo));
  ASSERT_TRUE(settle());
  EXPECT_EQ(status.text, "최근 순위 기억을 복원했습니다. 문서와 클립보드는 바꾸지 않았습니다.");
  ASSERT_EQ(panel->items().size(), 2u);
  // The sum is checked because the order of the two entries does not matter once neither has a use
  // left.
  EXPECT_EQ(panel->items()[0].copies + panel->items()[1].copies, 0u);
  ui::close(panel->window());
}

TEST(PersonalAssistPanelProgram, TheProgramShowsThePanelOnItsTerminalAndEndsWithItsInput) {
  test::TempFolder home("gareum-expressions-program");
  std::filesystem::path program = std::filesystem::path(GAREUM_BUNDLE_DIR) / "Contents/MacOS/Gareum";
  // Types a search, registers it as an expression with Ctrl+A, then ends the input.
  std::string command = "printf 'good morning\\001' | HOME='" + home.path().string() + "' '" +
                        program.string() + "' --personal-expressions";
  platform::SpawnOptions options;
  options.executable = "/bin/sh";
  options.arguments = {"-c", command};
  // Only the shell's own input is empty; the program reads from the pipe inside the command.
  options.input = platform::Stream::null;
  options.output = platform::Stream::pipe;
  options.error = platform::Stream::null;
  std::shared_ptr<platform::ChildProcess> child = platform::ChildProcess::spawn(options).child;
  ASSERT_TRUE(child);
  // The output is read to its end before the wait, so the child cannot get stuck on a full pipe.
  // The limits are one mebibyte and 60 seconds.
  platform::ReadResult read =
      child->readToEnd(platform::ChildProcess::Output::output, 1 << 20, platform::uptime() + 60);
  ASSERT_EQ(read.outcome, platform::ReadOutcome::data);
  std::string output = read.bytes;
  std::optional<platform::ExitStatus> status = child->wait(platform::uptime() + 60);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  // Every redraw is appended to the output, so the last heading marks the final frame. The cut
  // below ends it just before the line of key help.
  std::size_t last = output.rfind("내 표현 · 이 기기에서 처리\n");
  ASSERT_NE(last, std::string::npos) << output;
  // The last frame: the search, its one row and a count; whether the saved message still leads the
  // count depends on whether the delayed search ran before or after the list that followed the add.
  std::string frame = output.substr(last, output.find("글자:", last) - last);
  const std::string rows = "내 표현 · 이 기기에서 처리\n찾기: good morning\n  ▸ good morning\n";
  EXPECT_EQ(frame.substr(0, rows.size()), rows) << output;
  EXPECT_TRUE(frame.ends_with("1개 · ↑↓ 선택 · Return 사용 · 더블클릭으로 사용\n")) << output;
  // The file under the temporary home shows that the expression was stored and not merely drawn.
  EXPECT_NE(test::read_file(home.path() / "Library/Application Support/Gareum/personal-expressions.json")
                .find("good morning"),
            std::string::npos);
}

// Reads what the program draws on its terminal until `wanted` appears or the generous limit passes.
bool readUntil(int terminal, std::string& screen, const std::string& wanted) {
  // Real time is used because the program on the other end is a separate process that the fake
  // clock does not govern.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (screen.find(wanted) == std::string::npos) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0)
      return false;
    pollfd ready{terminal, POLLIN, 0};
    // A timeout or an interrupted wait goes back to the top, where the remaining time is worked
    // out again and ends the loop once it is used up.
    if (::poll(&ready, 1, static_cast<int>(left)) <= 0)
      continue;
    char bytes[4096];
    ssize_t count = ::read(terminal, bytes, sizeof bytes);
    // A closed terminal ends the reading, but what was drawn before that may already contain the
    // wanted text.
    if (count <= 0)
      return screen.find(wanted) != std::string::npos;
    // The caller's string keeps growing over several calls, and a text may arrive split between
    // two reads, so the whole string is searched each time.
    screen.append(bytes, static_cast<std::size_t>(count));
  }
  return true;
}

TEST(PersonalAssistPanelProgram, OnATerminalTheKeysWorkTheSearchAndEscapeEndsTheProgram) {
  test::TempFolder home("gareum-expressions-terminal");
  const std::string program = std::string(GAREUM_BUNDLE_DIR) + "/Contents/MacOS/Gareum";
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 120;
  int terminal = -1;
  // The child gets the new terminal as its input, output and error, while the parent keeps the
  // other end. If the program cannot be started, the child leaves with 127 at once and does not
  // run on into the test's code.
  pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid == 0) {
    ::setenv("HOME", home.path().c_str(), 1);
    ::execl(program.c_str(), "Gareum", "--personal-expressions", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  std::string screen;
  // Typing waits for the first empty list, which shows that the program is up and reading its
  // tool's answers.
  ASSERT_TRUE(readUntil(terminal, screen, "일치하는 표현이 없습니다.")) << screen;
  auto type = [&](std::string_view keys) {
    ASSERT_EQ(::write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
  // The control byte after the text registers the search as a new expression. The row is awaited
  // before Escape, so that the program is not closed while the expression is still on its way.
  type("good day\x01");
  EXPECT_TRUE(readUntil(terminal, screen, "  ▸ good day")) << screen;
  // A lone ESC, with no sequence after it, is the Escape key: the panel closes and the program ends.
  type("\x1b");
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(terminal);
  // Tells a normal exit from an end by a signal; the exit code has a meaning only in the first
  // case.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(test::read_file(home.path() / "Library/Application Support/Gareum/personal-expressions.json")
                .find("good day"),
            std::string::npos);
}

}  // namespace
}  // namespace gareum::app
