// The completion source: answers mapped from the tool's replies, a fresh tool after release, and
// against the real gareum-assist the completion of a saved phrase and the store watch.
#include <gtest/gtest.h>

#include "clients/assist_completion_source.h"
#include "fake_tool_support.h"
#include "platform/main_queue_fake.h"
#include "platform/processes_fake.h"

namespace gareum::app {
namespace {

using platform::FakeMainQueue;
using Answered = std::optional<std::optional<CompletionAnswer>>;

const Answered kNoAnswer{std::in_place};

Answered answered(CompletionAnswer answer) {
  return Answered(std::in_place, std::move(answer));
}

class AssistCompletion : public ::testing::Test {
 protected:
  // The answer to one query, waiting for the tool in real time.
  Answered ask(CompletionSource& source, const std::string& text) {
    Answered answer;
    source.complete(text, [&](const std::optional<CompletionAnswer>& got) { answer = got; });
    EXPECT_TRUE(queue.runUntil([&] { return answer.has_value(); }));
    return answer;
  }

  FakeMainQueue queue{{.workers = FakeMainQueue::Workers::threads}};
  platform::FakeTools tools;
};

TEST_F(AssistCompletion, RepliesBecomeAnswersAndAReleaseLetsTheToolGo) {
  const std::string starts = (tools.folder() / "starts").string();
  const std::string reply =
      "printf "
      "'{\"schema_version\":1,\"request_id\":\"%s\",\"ok\":%s,\"enabled\":true,\"items\":[],\"error\":\"\","
      "\"undo_id\":\"\"%s}\\n' \"$id\" ";
  // The first request gets a bare reply, the second one with completions, the third a failure.
  std::filesystem::path tool = tools.write(
      "gareum-assist", "echo $$ >> '" + starts + "'; n=0\nwhile read line; do n=$((n+1))\n" + kTakeRequestId +
                           "  case $n in\n"
                           "  1) " +
                           reply +
                           "true '';;\n"
                           "  2) " +
                           reply + "true ',\"completions\":[{\"id\":\"" + std::string(64, 'f') +
                           "\",\"text\":\"감사합니다\",\"remainder\":\"합니다\",\"matched_utf16\":2}],"
                           "\"normalized_only\":1';;\n"
                           "  *) " +
                           reply +
                           "false '';;\n"
                           "  esac\ndone");
  AssistCompletionSource source(tool, tools.folder() / "personal-expressions.json");
  EXPECT_EQ(ask(source, "감사"), answered({}));
  EXPECT_EQ(ask(source, "감사"), answered({{{std::string(64, 'f'), "감사합니다", "합니다", 2}}, 1}));
  EXPECT_EQ(ask(source, "감사"), kNoAnswer);
  source.release();
  EXPECT_EQ(ask(source, "감사"), answered({}));
  std::string started = test::read_file(starts);
  EXPECT_EQ(std::count(started.begin(), started.end(), '\n'), 2);
}

TEST_F(AssistCompletion, AMissingToolGivesNoAnswer) {
  AssistCompletionSource source(tools.folder() / "none", tools.folder() / "personal-expressions.json");
  EXPECT_EQ(ask(source, "감사"), kNoAnswer);
}

TEST_F(AssistCompletion, TheRealToolCompletesASavedPhraseAndItsSaveIsNoticed) {
  const std::filesystem::path tool = GAREUM_BUNDLE_DIR "/Contents/MacOS/gareum-assist";
  const std::filesystem::path store = tools.folder() / "personal-expressions.json";
  auto writer = PersonalAssistClient::make(tool, store, false);
  std::vector<AssistResult> saved;
  auto save = [&](std::string command, json::Value fields) {
    writer->send(std::move(command), std::move(fields),
                 [&](const AssistResult& result) { saved.push_back(result); });
    ASSERT_TRUE(queue.runUntil([&, count = saved.size() + 1] { return saved.size() == count; }));
    ASSERT_TRUE(std::holds_alternative<AssistReply>(saved.back()));
    EXPECT_TRUE(std::get<AssistReply>(saved.back()).ok) << std::get<AssistReply>(saved.back()).error;
  };
  save("list", json::Value::object());  // the writer holds its store from now on

  AssistCompletionSource source(tool, store);
  int changes = 0;
  source.changed = [&] { ++changes; };
  source.watch();
  save("add", {{"text", "감사합니다"}});
  EXPECT_TRUE(queue.runUntil([&] { return changes == 1; }));

  auto answer = ask(source, "정말 감사");
  ASSERT_TRUE(answer && *answer);
  ASSERT_EQ((*answer)->items.size(), 1u);
  EXPECT_EQ((*answer)->items[0].text, "감사합니다");
  EXPECT_EQ((*answer)->items[0].remainder, "합니다");
  EXPECT_EQ((*answer)->items[0].matchedUTF16, 2);

  // Another file of the folder is no change of the store; the next save is one.
  test::write_file(tools.folder() / "notes.txt", "x");
  save("add", {{"text", "수고하셨습니다"}});
  EXPECT_TRUE(queue.runUntil([&] { return changes >= 2; }));
  queue.runUntil([] { return false; }, 0.3);  // let any late notice arrive
  EXPECT_EQ(changes, 2);
  writer->close();
}

}  // namespace
}  // namespace gareum::app
