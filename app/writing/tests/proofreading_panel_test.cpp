// The proofreading review panel over the demonstration editor: against the built tool with its
// dictionary, and against scripted tools for the replies a real one gives only rarely.
#include "writing/proofreading_panel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "digest.h"
#include "framework/terminal_window.h"
#include "framework/tests/terminal_screen_check.h"
#include "platform/main_queue_fake.h"
#include "platform/pasteboard_fake.h"
#include "platform/process_info_fake.h"
#include "ui/dump.h"
#include "ui/render.h"
#include "ui/window.h"
#include "unicode.h"
#include "writing/tests/proofreading_tools.h"

namespace gareum::app::proofreading_panel_test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using json = nlohmann::json;

constexpr std::string_view kChecking = "검사 중… 입력은 계속하실 수 있습니다.";
constexpr std::string_view kSelectFirst =
    "조합을 마친 뒤 검사할 글을 선택해 주세요. 입력 칸이 바뀌면 다시 선택해 주세요.";
constexpr std::string_view kChanged = "원문·선택 영역·입력 칸이 바뀌었습니다. 다시 검사해 주세요.";

// The id that request `number` is expected to carry, so a scripted reply can name a request before
// it is sent. The number is written in hexadecimal: 10 ends in A. The buffer holds 36 characters
// and the closing zero.
std::string uuid(unsigned number) {
  char text[37];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012X", number);
  return text;
}

class ProofreadingPanelTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the queue and the tools are still there to wait on.
  // Closing the panel ends its tool, and the wait makes a process left behind fail the test that
  // started it.
  ~ProofreadingPanelTest() override {
    if (ProofreadingPanel* open = ProofreadingPanel::current())
      ui::close(open->window());
    EXPECT_TRUE(eventually([&] { return tools.allEnded(); }));
  }

  ProofreadingPanel& panel() { return *ProofreadingPanel::current(); }
  ui::Node& node(std::string_view identifier) { return *ui::find(panel().window(), identifier); }
  ui::Node& button(std::string_view title, ui::Node* window = nullptr) {
    return *ui::findText(window ? *window : panel().window(), title, ui::Kind::button);
  }
  std::string status() { return node("proofreading-status").text; }
  std::vector<std::string> items() {
    std::vector<std::string> titles;
    for (const ui::ChoiceItem& item : node("proofreading-choices").choice().items)
      titles.push_back(item.title);
    return titles;
  }
  // Replies come from another process, so the tests run the fake main queue until `done` holds, or
  // up to the limit of 60, and need no fixed pause.
  bool eventually(const std::function<bool()>& done) { return queue.runUntil(done, 60.0); }
  bool statusBecomes(std::string_view text) {
    return eventually([&] { return ProofreadingPanel::current() && status() == text; });
  }
  // What the demonstration drew on a terminal given `keys`, after which its input ends.
  std::string onTerminal(std::vector<std::string> arguments, std::string_view keys) {
    // The keys go into the pipe before anything reads from it, so they must fit in its buffer.
    // Closing the write end makes the input end after them.
    int input[2];
    EXPECT_EQ(pipe(input), 0);
    EXPECT_EQ(write(input[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(input[1]);
    const std::filesystem::path drawn = tools.file("screens");
    // Truncated on opening, as a test may draw several runs into this file and must not find the
    // screens of an earlier one.
    int output = open(drawn.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_EQ(runProofreadingDemoOption(arguments, input[0], output), 0);
    close(input[0]);
    close(output);
    return gareum::test::read_file(drawn);
  }
  void inspectDemo() { ASSERT_TRUE(ui::click(button("선택한 글 검사", &demo.window()))); }

  // A tool that notes every command and answers the n-th with the file "reply-n", when there is one.
  void scriptedTool() {
    // n counts the commands of one process, so a restarted tool begins at reply-1 again. A command
    // without a reply file stays unanswered, which keeps a check running as long as a test needs
    // it. read -r and printf keep the backslashes in the JSON.
    tools.script("n=0; while read -r line; do n=$((n+1)); printf '%s\\n' \"$line\" >> '" +
                 tools.file("commands").string() + "'; [ -f '" + tools.file("reply-").string() +
                 "'$n ] && cat '" + tools.file("reply-").string() + "'$n; done");
  }
  // Has to be called before the command is sent, since the tool looks for the file once, when the
  // command arrives. dump() without an indent keeps an object on one line, as the exchange by
  // lines needs.
  void reply(int command, const std::vector<json>& lines) {
    std::string text;
    for (const json& line : lines)
      text += line.dump() + "\n";
    gareum::test::write_file(tools.file("reply-" + std::to_string(command)), text);
  }
  // The commands the tool has noted in full; a line it is still writing is left for later.
  std::vector<json> commands() {
    std::vector<json> sent;
    std::string noted = gareum::test::read_file(tools.file("commands"));
    // With no line break at all, find_last_of gives npos, npos + 1 wraps to 0 and the whole text
    // is dropped.
    noted.erase(noted.find_last_of('\n') + 1);
    std::istringstream lines(noted);
    for (std::string line; std::getline(lines, line);)
      sent.push_back(json::parse(line));
    return sent;
  }
  // A result for request `number` over the demo's whole text as it stands.
  json result(unsigned number, json findings, std::int64_t words = 9, bool limited = false) {
    // Text and revision are read at this moment, so the result fits a check only if the document
    // does not change before the reply arrives.
    const std::string& text = demo.textView().text;
    json report = {{"schema_version", 1},
                   {"request_id", uuid(number)},
                   {"document_id", "demo"},
                   {"revision", std::to_string(demo.revision())},
                   {"snapshot_sha256", digest::sha256_hex(text)},
                   {"limited", limited},
                   {"diagnostics", std::move(findings)},
                   {"checked_words", words}};
    return {{"schema_version", 1}, {"event", "result"}, {"request_id", uuid(number)}, {"report", report}};
  }
  static json finding(std::string original,
                      std::vector<std::string> suggestions,
                      json extra = json::object()) {
    // The offsets are placeholders for tests that just list findings; a test about applying sets
    // real ones. `extra` is merged last, so it adds keys such as label or message and replaces one
    // already there.
    json made = {{"kind", "unknown_word"},
                 {"utf8", {{"start", 0}, {"end", 1}}},
                 {"utf16", {{"start", 0}, {"end", 1}}},
                 {"original", std::move(original)},
                 {"suggestions", std::move(suggestions)}};
    made.update(extra);
    return made;
  }

  // Members are built in this order and destroyed in reverse, so the fakes and the tool bundle are
  // in place before the demo and outlive it.
  platform::FakeMainQueue queue{{.workers = platform::FakeMainQueue::Workers::threads}};
  platform::FakeProcessInfo processInfo;
  fixtures::ToolBundle tools;
  ProofreadingDemo demo;
};

TEST_F(ProofreadingPanelTest, TheBuiltToolReviewsTheDemoTextAndOneChoiceIsApplied) {
  tools.realTool();
  demo.present();
  inspectDemo();
  EXPECT_EQ(status(), kChecking);
  // The panel opens without taking the key window, so typing still goes to the editor while a
  // check runs.
  EXPECT_FALSE(panel().window().window().key);
  EXPECT_EQ(ui::keyWindow(), &demo.window());
  ASSERT_TRUE(statusBecomes("확인 후보 3개 · 적용할 제안을 직접 선택해 주세요."));
  std::vector<std::string> titles = items();
  // Three findings but five choices, as a choice is one suggestion: 됬다 has three, at 0 to 2, and
  // the other two words have one each. Index 3 is thus the choice for 할수있다.
  ASSERT_EQ(titles.size(), 5u);
  EXPECT_EQ(titles[0], "됬다 → 됐다 · 사전 후보");
  EXPECT_EQ(titles[3], "할수있다 → 할 수 있다 · 규칙 제안");
  EXPECT_EQ(titles[4], "되요 → 돼요 · 규칙 제안");
  EXPECT_TRUE(button("선택한 제안 적용").enabled && button("이 단어 보호").enabled);

  // With GAREUM_RENDER_DIR set the pictures are kept as files too; the checks on them are the same
  // either way.
  const char* keep = std::getenv("GAREUM_RENDER_DIR");
  ui::Rendering picture =
      keep ? ui::renderToFile(panel().window(), std::string(keep) + "/proofreading-panel.png")
           : ui::render(panel().window());
  ASSERT_TRUE(picture.ok) << picture.error;
  EXPECT_EQ(picture.unknownGlyphs, 0);
  picture = keep ? ui::renderToFile(demo.window(), std::string(keep) + "/proofreading-demo.png")
                 : ui::render(demo.window());
  EXPECT_EQ(picture.unknownGlyphs, 0);

  ASSERT_TRUE(ui::select(node("proofreading-choices"), 3));
  ASSERT_TRUE(ui::click(button("선택한 제안 적용")));
  EXPECT_EQ(demo.textView().text, "안녕하세요. 오늘은 일이 잘 됬다. 내일은 할 수 있다. 이제 되요.");
  EXPECT_EQ(status(), "제안 한 개를 적용했습니다. 되돌리기는 원래 앱의 실행 취소를 사용하세요.");
  // The remaining findings hold offsets into the text before the change, so the list is emptied
  // and a new check is needed.
  EXPECT_TRUE(items().empty());
  EXPECT_FALSE(button("선택한 제안 적용").enabled || button("이 단어 보호").enabled);

  // Protecting a word checks again without it.
  ASSERT_TRUE(ui::click(button("다시 검사")));
  ASSERT_TRUE(statusBecomes("확인 후보 2개 · 적용할 제안을 직접 선택해 주세요."));
  // The first choice is selected, so 됬다 is the word protected. The click starts the next check by
  // itself.
  ASSERT_TRUE(ui::click(button("이 단어 보호")));
  EXPECT_THAT(panel().protectedWords(), ElementsAre("됬다"));
  ASSERT_TRUE(statusBecomes("확인 후보 1개 · 적용할 제안을 직접 선택해 주세요."));
  EXPECT_THAT(items(), ElementsAre("되요 → 돼요 · 규칙 제안"));

  // Typing after the check: the revision moved, so nothing is applied.
  ASSERT_TRUE(ui::type(demo.textView(), "!"));
  // The typed mark stands behind 되요 and leaves the word where it was, but the newer revision is
  // enough to refuse.
  ASSERT_TRUE(ui::click(button("선택한 제안 적용")));
  EXPECT_EQ(status(), kChanged);
  EXPECT_EQ(demo.textView().text, "안녕하세요. 오늘은 일이 잘 됬다. 내일은 할 수 있다. 이제 되요.!");
  EXPECT_EQ(tools.pids().size(), 1u);
}

TEST_F(ProofreadingPanelTest, OnTheTerminalHostEveryControlIsReachedAndShownAtEitherSize) {
  tools.realTool();
  demo.present();
  inspectDemo();
  ASSERT_TRUE(statusBecomes("확인 후보 3개 · 적용할 제안을 직접 선택해 주세요."));
  TerminalWindow overlay([] {
    ProofreadingPanel* shown = ProofreadingPanel::current();
    return shown ? &shown->window() : nullptr;
  });
  for (auto [columns, rows] : {std::pair{80, 24}, std::pair{40, 12}})
    terminal_check::expectEveryControlHighlighted(overlay, panel().window(), columns, rows);
}

TEST_F(ProofreadingPanelTest, RepliesCountOnlyForTheCheckRunningNow) {
  scriptedTool();
  demo.present();
  // 안녕하세요 has no suggestion: it counts as one of the 2 findings but adds no choice. The three
  // choices come from 됬다, even the one equal to the original. A label in the finding is shown in
  // place of 규칙 제안 or 사전 후보.
  reply(1, {result(1, {finding("안녕하세요", {}),
                       finding("됬다", {"됐다", "되다", "됬다"},
                               {{"label", "맞춤법"}, {"message", "‘되었다’의 준말"}})})});
  inspectDemo();
  ASSERT_TRUE(statusBecomes("확인 후보 2개 · 적용할 제안을 직접 선택해 주세요."));
  EXPECT_THAT(items(), ElementsAre("됬다 → 됐다 · 맞춤법", "됬다 → 되다 · 맞춤법", "됬다 → 됬다 · 맞춤법"));
  EXPECT_EQ(node("proofreading-reason").text, "‘되었다’의 준말");
  EXPECT_EQ(panel().choiceTips()[2], "‘되었다’의 준말");

  // A late result for the earlier check is ignored; had it counted, the next one would have been.
  reply(2, {result(1, json::array()), result(2, json::array(), 7, true)});
  ASSERT_TRUE(ui::click(button("다시 검사")));
  ASSERT_TRUE(statusBecomes(
      "검사한 7개 어절에서 제안을 찾지 못했습니다. 문장 전체의 정확성을 보증하지 않습니다. 검사 "
      "한도에 도달했습니다. 짧게 선택해 주세요."));
  EXPECT_TRUE(items().empty());

  // Checking again while a check runs cancels it first; its cancellation is then no news.
  ASSERT_TRUE(ui::click(button("다시 검사")));
  // Command and request numbers part here. The third check has no reply file and keeps running;
  // the cancel is command 4 but carries the id of request 3, and the new check is command 5 with
  // request 4.
  reply(4,
        {{{"schema_version", 1}, {"event", "cancelled"}, {"request_id", uuid(3)}, {"reason", "requested"}}});
  // Equal findings are not merged: 됬다 comes twice and is listed twice. A rule_id gives the label
  // 규칙 제안, and without one it is 사전 후보.
  reply(5, {result(4, {finding("할수있다", {"할 수 있다"}, {{"rule_id", "ko-dependent-su"}}),
                       finding("됬다", {"됐다"}), finding("됬다", {"됐다"})})});
  ASSERT_TRUE(ui::click(button("다시 검사")));
  ASSERT_TRUE(statusBecomes("확인 후보 3개 · 적용할 제안을 직접 선택해 주세요."));
  EXPECT_THAT(items(), ElementsAre("할수있다 → 할 수 있다 · 규칙 제안", "됬다 → 됐다 · 사전 후보",
                                   "됬다 → 됐다 · 사전 후보"));
  EXPECT_EQ(node("proofreading-reason").text, "");
  std::vector<json> sent = commands();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[3], (json{{"schema_version", 1}, {"command", "cancel"}, {"request_id", uuid(3)}}));
  EXPECT_EQ(sent[4]["request"]["request_id"], uuid(4));

  // An error, and a report that does not match, leave nothing to review.
  json stale = result(5, {finding("됬다", {"됐다"})});
  // The hash alone differs from a matching report, as if the text had changed since. The reply
  // goes to command 6, which carries request 5.
  stale["report"]["snapshot_sha256"] = digest::sha256_hex("other");
  reply(6, {stale});
  reply(7, {{{"schema_version", 1}, {"event", "error"}, {"request_id", uuid(6)}, {"code", "timeout"}}});
  ASSERT_TRUE(ui::click(button("다시 검사")));
  ASSERT_TRUE(statusBecomes("검사를 마치지 못했습니다. 다시 검사해 주세요."));
  ASSERT_TRUE(ui::click(button("다시 검사")));
  // Both checks end with the same message, so the seventh command is what shows that the second
  // one was sent.
  ASSERT_TRUE(eventually([&] { return commands().size() == 7; }));
  ASSERT_TRUE(statusBecomes("검사를 마치지 못했습니다. 다시 검사해 주세요."));
  EXPECT_FALSE(button("선택한 제안 적용").enabled);

  // Cancelling sends a cancel for the request, running or not.
  ASSERT_TRUE(ui::click(button("검사 취소")));
  EXPECT_EQ(status(), "검사를 취소했습니다.");
  ASSERT_TRUE(eventually([&] { return commands().size() == 8; }));
  // Request 6 had already ended with an error, yet its id is the one in the cancel.
  EXPECT_EQ(commands()[7]["request_id"], uuid(6));
}

TEST_F(ProofreadingPanelTest, ProtectedWordsAreKeptOnceAndAppliedSuggestionsArePureHangul) {
  scriptedTool();
  demo.present();
  const std::string sample(ProofreadingDemo::sampleText);
  json misspelt = finding("됬다", {"됐다", "됐a"});
  // The 16 units before 됬다 are 11 syllables of three bytes and 5 spaces or full stops of one byte,
  // so in UTF-8 the word starts at 33 + 5 = 38 and ends at 44.
  misspelt["utf8"] = {{"start", 38}, {"end", 44}};
  misspelt["utf16"] = {{"start", 16}, {"end", 18}};
  reply(1, {result(1, {misspelt})});
  // The same word in decomposed jamo, five units for two syllables. Protecting it must not add a
  // second entry, as the two forms are canonically equal.
  reply(2, {result(2, {finding("\u1103\u116C\u11BB\u1103\u1161", {"됐다"})})});
  inspectDemo();
  ASSERT_TRUE(statusBecomes("확인 후보 1개 · 적용할 제안을 직접 선택해 주세요."));
  ASSERT_TRUE(ui::click(button("이 단어 보호")));
  ASSERT_TRUE(statusBecomes("확인 후보 1개 · 적용할 제안을 직접 선택해 주세요."));
  ASSERT_TRUE(ui::click(button("이 단어 보호")));
  EXPECT_THAT(panel().protectedWords(), ElementsAre("됬다"));
  ASSERT_TRUE(eventually([&] { return commands().size() == 3; }));
  EXPECT_EQ(commands()[2]["request"]["protected_words"], json({"됬다"}));

  // A suggestion with a Latin letter is not applied; the document stays as it was.
  reply(5, {result(4, {misspelt})});  // the fifth command: the check after the cancel of the third
  ASSERT_TRUE(ui::click(button("다시 검사")));
  ASSERT_TRUE(statusBecomes("확인 후보 1개 · 적용할 제안을 직접 선택해 주세요."));
  ASSERT_TRUE(ui::select(node("proofreading-choices"), 1));
  ASSERT_TRUE(ui::click(button("선택한 제안 적용")));
  EXPECT_EQ(status(), "원문을 바꾸지 못했습니다. 다시 선택해 주세요.");
  EXPECT_EQ(demo.textView().text, sample);

  // A new panel starts with nothing protected.
  demo.select({0, 5});
  inspectDemo();
  EXPECT_TRUE(panel().protectedWords().empty());
  EXPECT_EQ(panel().request()->text, "안녕하세요");
}

TEST_F(ProofreadingPanelTest, UnusableSelectionsAndAMissingOrEndedToolShowWhy) {
  demo.present();
  struct Row {
    const char* name;
    std::function<void()> arrange;
    bool sent;
  };
  const std::string most(16384, 'a');
  // The rows build on one another: the marked range set for composing lasts until the next row
  // clears it. The limit counts bytes, and 16,384 is still allowed. In the last row the accent
  // belongs to 각, so a selection of one unit ends inside a character.
  const Row rows[] = {
      {"nothing selected",
       [&] {
         demo.select({3, 0});
       },
       false},
      {"composing",
       [&] {
         demo.select({0, 5});
         demo.setMarkedRange(TextRange{4, 1});
       },
       false},
      {"16,385 bytes",
       [&] {
         ui::replaceText(demo.textView(), most + "a");
         demo.setMarkedRange(std::nullopt);
         demo.select({0, 16385});
       },
       false},
      {"16,384 bytes",
       [&] {
         ui::replaceText(demo.textView(), most);
         demo.select({0, 16384});
       },
       true},
      {"half a character",
       [&] {
         ui::replaceText(demo.textView(), "각\u0301");
         demo.select({0, 1});
       },
       false},
  };
  scriptedTool();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    inspectDemo();
    EXPECT_EQ(status(), row.sent ? kChecking : kSelectFirst);
    EXPECT_EQ(panel().running(), row.sent);
  }
  ASSERT_TRUE(eventually([&] { return commands().size() == 1; }));
  EXPECT_EQ(commands()[0]["request"]["text"], most);

  // No tool: every check tries again, and finds it once it is there.
  std::filesystem::remove(tools.data().parent_path() / "gareum-proofread");
  ui::replaceText(demo.textView(), "됬다");
  demo.select({0, 2});
  inspectDemo();
  EXPECT_EQ(status(), "검사기 파일이 없습니다. 맞춤법 패키지가 포함된 빌드를 사용해 주세요.");
  // This tool reads one command and exits without an answer, which the panel has to report as an
  // ended tool.
  tools.script("read -r line; exit 0");
  ASSERT_TRUE(ui::click(button("다시 검사")));
  EXPECT_EQ(status(), kChecking);
  // The tool ends after one command; the next check starts another.
  ASSERT_TRUE(statusBecomes("검사기가 종료되었습니다. 다시 검사해 주세요."));
  ASSERT_TRUE(ui::click(button("다시 검사")));
  EXPECT_EQ(status(), kChecking);
  // The scripted tool from the rows and the one-command tool twice make three starts; the try
  // without a file leaves no entry.
  ASSERT_TRUE(eventually([&] { return tools.pids().size() == 3; }));

  // Closing the panel during a check ends its tool.
  tools.script("cat > /dev/null");
  inspectDemo();
  ASSERT_TRUE(eventually([&] { return tools.pids().size() == 4; }));
  ui::close(panel().window());
  EXPECT_EQ(ProofreadingPanel::current(), nullptr);
  EXPECT_TRUE(eventually([&] { return tools.allEnded(); }));
}

// The menu item of `path`, e.g. {"편집", "복사"}, by the titles of the items on the way.
platform::MenuItem* menuItem(const platform::Menu& menu, std::vector<std::string_view> path) {
  // Goes down one title per call and hands on the rest of the path. The path must not be empty,
  // and a title before the last must belong to an item with a submenu; a title not found gives
  // null.
  for (const auto& item : menu.items())
    if (item->title == path.front())
      return path.size() == 1 ? item.get()
                              : menuItem(*item->submenu, std::vector(path.begin() + 1, path.end()));
  return nullptr;
}

TEST_F(ProofreadingPanelTest, DemoEditorItsMenuAndItsStart) {
  platform::FakePasteboard pasteboard;
  demo.present();
  EXPECT_EQ(ui::keyWindow(), &demo.window());
  EXPECT_EQ(demo.window().text, "가름 · 맞춤법 검증용 편집기");
  EXPECT_EQ(demo.selectedRange(), (TextRange{0, 36}));
  std::vector<std::string> titles;
  // The title comes from the submenu here, and it is empty for the first one, hence the entry that
  // begins with a slash. menuItem goes by the item's own title, which is 가름 there.
  for (const auto& top : demo.mainMenu().items())
    for (const auto& item : top->submenu->items())
      titles.push_back(top->submenu->title + "/" + item->title + " " + item->keyEquivalent);
  EXPECT_THAT(titles, ElementsAre("/종료 q", "편집/실행 취소 z", "편집/복사 c", "편집/붙여넣기 v",
                                  "편집/모두 선택 a"));

  demo.select({0, 5});
  menuItem(demo.mainMenu(), {"편집", "복사"})->choose();
  EXPECT_THAT(pasteboard.writes(), ElementsAre("안녕하세요"));
  demo.select({7, 3});
  menuItem(demo.mainMenu(), {"편집", "붙여넣기"})->choose();
  EXPECT_EQ(demo.textView().text, "안녕하세요. 안녕하세요 일이 잘 됬다. 내일은 할수있다. 이제 되요.");
  EXPECT_EQ(demo.revision(), 1);
  // Undo brings the old text back but moves the revision on to 2, so a revision number does not
  // return with its text.
  menuItem(demo.mainMenu(), {"편집", "실행 취소"})->choose();
  EXPECT_EQ(demo.textView().text, ProofreadingDemo::sampleText);
  EXPECT_EQ(demo.revision(), 2);
  menuItem(demo.mainMenu(), {"편집", "모두 선택"})->choose();
  EXPECT_EQ(demo.selectedRange(), (TextRange{0, 36}));

  // "종료" ends the event loop, and with it run().
  queue.async([&] { menuItem(demo.mainMenu(), {"가름", "종료"})->choose(); });
  // A guard on run(): were the loop to go on after the quit, this item would report a failure. It
  // is cancelled afterwards so that it does not fire once the loop has ended as it should.
  platform::WorkItem late = queue.after(3600, [] { ADD_FAILURE() << "the loop went on"; });
  demo.run();
  late.cancel();

  // The entry point starts it for the Info.plist key too; otherwise not at all.
  EXPECT_EQ(runProofreadingDemoOption({"--dump-menu"}), std::nullopt);
  tools.bundle().info_->insert_or_assign("GareumProofreadingDemo", platform::PropertyValue(true));
  // \x11 is Ctrl-Q, the key of 종료. No argument is passed, so the key set in the bundle's info is
  // what starts the demo.
  EXPECT_THAT(onTerminal({}, "\x11"), StartsWith("가름 · 맞춤법 검증용 편집기\n⟦안녕하세요."));
}

// The keys are Ctrl-E for the check, the down arrow three times and Enter. From the first choice
// that leads to index 3, the suggestion for 할수있다.
TEST_F(ProofreadingPanelTest, OnATerminalTheDemoChecksTheTextAndAppliesTheChosenSuggestion) {
  tools.realTool();
  // Check the whole text, go down to the fourth suggestion once the findings are in, and apply it.
  std::string screens = onTerminal({"--proofreading-demo"}, "\x05\x1b[B\x1b[B\x1b[B\r");
  // The output holds the drawn screens one after another, and the window title begins a screen, so
  // the last title marks the final one.
  const std::string last = screens.substr(screens.rfind("가름 · 맞춤법 검증용 편집기\n"));
  EXPECT_THAT(screens, ::testing::HasSubstr("\n검사 중… 입력은 계속하실 수 있습니다.\n"));
  EXPECT_THAT(last,
              StartsWith("가름 · 맞춤법 검증용 편집기\n⟦안녕하세요. 오늘은 일이 잘 됬다. 내일은 할 수 있다. "
                         "이제 되요.⟧\n── 한국어 표기 제안 · 실험 기능\n제안 한 개를 적용했습니다."));
  EXPECT_EQ(ProofreadingPanel::current(), nullptr);
  EXPECT_TRUE(eventually([&] { return tools.allEnded(); }));
}

TEST_F(ProofreadingPanelTest, OnATerminalTheEditorTakesTypingAndTheMenuKeys) {
  struct Row {
    const char* name;
    std::string keys;
    std::string text;  // the editor's line on the last screen
  };
  // The whole sample is selected at the start, so the first key typed replaces it. │ is the caret
  // and ⟦⟧ the selection. In the second row the left arrow puts the caret between a and b, and
  // \x7f deletes the a. In the third, two steps left and two to the right with Shift select bc,
  // which x replaces. In the last, \x1a undoes the typed b and \x01 selects what is left.
  const Row rows[] = {
      {"typing over the selection", "ab", "ab│"},
      {"moving and deleting", "ab\x1b[D\x7f", "│b"},
      {"a selection grown and replaced", "abc\x1b[D\x1b[D\x1b[1;2C\x1b[1;2Cx", "ax│"},
      {"undo and select all", "ab\x1a\x01", "⟦a⟧"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string screens = onTerminal({"--proofreading-demo"}, row.keys);
    std::string last = screens.substr(screens.rfind("가름 · 맞춤법 검증용 편집기\n"));
    // Cuts after the second line break, which leaves the title and the editor's line and drops
    // whatever is drawn below them.
    EXPECT_EQ(last.substr(0, last.find('\n', last.find('\n') + 1) + 1),
              "가름 · 맞춤법 검증용 편집기\n" + row.text + "\n");
  }
}

}  // namespace
}  // namespace gareum::app::proofreading_panel_test
