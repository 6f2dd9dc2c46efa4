// The AI writing client against fake tool executables for every failure, and against the real gareum-ai
// with a provider played on the loopback address. Time limits run on virtual time.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "../../../core/tools/ai/tests/ai_fake_http.h"
#include "platform/main_queue_fake.h"
#include "platform/processes.h"
#include "platform/processes_fake.h"
#include "test_support.h"
#include "writing/ai_writing_client.h"
#include "writing/tests/ai_tool_home.h"

namespace gareum::app {
namespace {

using ::testing::ElementsAre;
using json = nlohmann::ordered_json;
using platform::FakeMainQueue;

// Requests go through the client to a shell script written by the test, or to the built tool,
// while the test pumps a fake main queue until the completion has run. In the fixture the work
// items run on real threads, but time limits move only when a test advances the queue, so they are
// checked to the millisecond without waiting for them. What child processes do is awaited in real
// time. The scripts leave files in the tools' folder to show that they started, what they read and
// which signals they got.
constexpr const char* kTool = GAREUM_BUNDLE_DIR "/Contents/MacOS/gareum-ai";

// A valid reply to request "1", in the tool's key order.
json replyTo(const std::string& id = "1") {
  // The ordered JSON type writes the keys in the order given here. A null korean is accepted and
  // read as no value.
  return {{"schema_version", 1},
          {"request_id", id},
          {"ok", true},
          {"error", ""},
          {"providers", json::array()},
          {"proposal", ""},
          {"provider_id", ""},
          {"model_id", ""},
          {"elapsed_ms", 0},
          {"location", ""},
          {"flags", json::array()},
          {"korean", nullptr}};
}

json provider(int index) {
  return {{"id", "p" + std::to_string(index)}, {"label", "P"},      {"kind", "local"}, {"cost", "local"},
          {"location", "unverified"},          {"available", true}, {"detail", ""}};
}

// The count is of parts, not bytes: "가" 8,192 times is 8,192 scalars but 24,576 bytes.
std::string repeated(std::string_view part, std::size_t count) {
  std::string whole;
  for (std::size_t index = 0; index < count; ++index)
    whole += part;
  return whole;
}

// WNOWAIT looks at the child without reaping it, so asking does not change the answer. The call
// gives 0 for a child that still runs and for one that has ended but is not reaped; once it is
// reaped the call fails and this turns false.
bool isOurChild(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

class WritingClient : public ::testing::Test {
 protected:
  // Runs one request to its completion.
  AIWritingResult run(AIWritingClient& client, std::string_view command, AIRequestFields fields = {}) {
    // The completion writes into this local, so run must not return before it has come. If it
    // never comes, the expectation below fails the test, even where the stand-by value connection
    // happens to be the one the caller expects.
    std::optional<AIWritingResult> result;
    client.send(command, std::move(fields), 20, [&](AIWritingResult done) { result = std::move(done); });
    EXPECT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    return result.value_or(AIWritingError::connection);
  }

  // A tool that reads its request and answers with `bytes`.
  std::filesystem::path answering(std::string_view bytes) {
    // The reply goes through a file so that its bytes need no shell quoting. The script first
    // reads its input to the end, so it answers only after the client has written the request and
    // closed the pipe.
    test::write_file(tools.folder() / "reply", bytes);
    return tools.write("gareum-ai", "cat >/dev/null; cat '" + (tools.folder() / "reply").string() + "'");
  }

  std::string file(std::string_view name) const { return (tools.folder() / name).string(); }

  // Waits in real time, within a bound far beyond what the child needs.
  bool eventually(const std::function<bool()>& done) { return queue.runUntil(done, 60.0); }

  // With threads for the workers, a request can block on its child while the test's thread goes on
  // pumping the queue.
  FakeMainQueue queue{{.workers = FakeMainQueue::Workers::threads}};
  platform::FakeTools tools;
};

// The rows keep two failures apart. Output that cannot be read as a reply record, such as a
// missing key, a wrong type or no complete line, is a connection failure. A record that reads well
// but breaks a rule on version, id or size is an invalid reply, and so are bytes after the line
// and output that grows too long.
TEST_F(WritingClient, RepliesAreDecodedAndChecked) {
  struct Row {
    const char* name;
    std::string bytes;
    std::optional<AIWritingError> error;  // nothing: accepted
  };
  auto line = [](const json& reply) { return reply.dump() + "\n"; };
  auto with = [](const char* key, json value) {
    json reply = replyTo();
    reply[key] = std::move(value);
    return reply;
  };
  auto without = [](const char* key) {
    json reply = replyTo();
    reply.erase(key);
    return reply;
  };
  // A failure may come back with an empty id and is accepted; the row "success without id" shows
  // that a reply with ok set may not.
  json failed = with("ok", false);
  failed["request_id"] = "";
  failed["error"] = "invalid_request";
  json sixteen = json::array(), seventeen = json::array();
  // Indexes 0 to 15 fill the first list and 16 goes to the second. The sixteen are then put in
  // front of it, which makes 17; their order is turned round, but only the number counts here.
  for (int index = 0; index < 17; ++index)
    (index < 16 ? sixteen : seventeen).push_back(provider(index));
  for (const json& entry : sixteen)
    seventeen.insert(seventeen.begin(), entry);
  json lacking = json::array({provider(0)});
  lacking[0].erase("detail");
  // A padding key that the reply record does not name brings a line to its size.
  auto padded = [&](std::size_t size) {
    // The line is measured with an empty padding value, and each x adds one byte, so the result
    // has exactly the wanted size with its line feed counted.
    json reply = with("padding", "");
    reply["padding"] = repeated("x", size - line(reply).size());
    return line(reply);
  };
  // The limits are tried on both sides. The proposal is counted in scalars: 8,192 syllables pass
  // although they take 24,576 bytes. The line limit includes the line feed. In the last row no
  // line feed ever comes, and the size alone makes it an invalid reply, where a short line without
  // one is a connection failure.
  const std::vector<Row> rows = {
      {"valid", line(replyTo()), {}},
      {"korean left out", line(without("korean")), {}},
      {"unknown key", line(with("extra", {1, 2})), {}},
      {"error left out", line(without("error")), AIWritingError::connection},
      {"error null", line(with("error", nullptr)), AIWritingError::connection},
      {"korean not a Bool", line(with("korean", 1)), AIWritingError::connection},
      {"negative elapsed time", line(with("elapsed_ms", -1)), AIWritingError::connection},
      {"schema version as text", line(with("schema_version", "1")), AIWritingError::connection},
      {"provider without detail", line(with("providers", lacking)), AIWritingError::connection},
      {"not JSON", "hello\n", AIWritingError::connection},
      {"schema version 2", line(with("schema_version", 2)), AIWritingError::invalidReply},
      {"failure without id", line(failed), {}},
      {"success without id", line(with("request_id", "")), AIWritingError::invalidReply},
      {"another request's id", line(with("request_id", "2")), AIWritingError::invalidReply},
      {"8,192 scalars", line(with("proposal", repeated("가", 8192))), {}},
      {"8,193 scalars", line(with("proposal", repeated("가", 8193))), AIWritingError::invalidReply},
      {"16 providers", line(with("providers", sixteen)), {}},
      {"17 providers", line(with("providers", seventeen)), AIWritingError::invalidReply},
      {"bytes after the line", line(replyTo()) + "x", AIWritingError::invalidReply},
      {"no line feed", replyTo().dump(), AIWritingError::connection},
      {"nothing", "", AIWritingError::connection},
      {"a line of 1,048,576 bytes", padded(1048576), {}},
      {"a line of 1,048,577 bytes", padded(1048577), AIWritingError::invalidReply},
      {"more than 1,048,576 bytes unbroken", repeated("x", 1048577), AIWritingError::invalidReply},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new client for each row starts its ids again at "1", the id that replyTo puts into the
    // replies.
    AIWritingClient client(answering(row.bytes));
    AIWritingResult result = run(client, "providers");
    if (row.error) {
      EXPECT_EQ(result, AIWritingResult(*row.error));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<AIReply>(result));
    const AIReply& reply = std::get<AIReply>(result);
    // The expected values come from the bytes the script sent, up to the first line feed.
    json sent = json::parse(row.bytes.substr(0, row.bytes.find('\n')));
    EXPECT_EQ(reply.request_id, sent["request_id"]);
    EXPECT_EQ(reply.ok, sent["ok"]);
    EXPECT_EQ(reply.error, sent["error"]);
    EXPECT_EQ(reply.providers.size(), sent["providers"].size());
    EXPECT_EQ(reply.proposal, sent["proposal"]);
    EXPECT_EQ(reply.korean, std::nullopt);
  }
}

TEST_F(WritingClient, EveryFieldOfAReplyIsRead) {
  json reply = replyTo();
  reply["providers"] = json::array({provider(3)});
  reply["proposal"] = "다듬은 글";
  reply["provider_id"] = "ollama";
  reply["model_id"] = "m";
  // The largest unsigned 64-bit number: a signed or floating-point reading on the way would change
  // it.
  reply["elapsed_ms"] = 18446744073709551615u;
  reply["location"] = "unverified";
  reply["flags"] = {"numbers_changed"};
  reply["korean"] = true;
  AIWritingClient client(answering(reply.dump() + "\n"));
  // The whole record is compared, so a value read into the wrong member shows up as well as one
  // left out.
  AIReply expected{1,
                   "1",
                   true,
                   "",
                   {{"p3", "P", "local", "local", "unverified", true, ""}},
                   "다듬은 글",
                   "ollama",
                   "m",
                   18446744073709551615u,
                   "unverified",
                   {"numbers_changed"},
                   true};
  EXPECT_EQ(run(client, "rewrite"), AIWritingResult(expected));
}

TEST_F(WritingClient, RequestLineCarriesTheFieldsAndItsLimit) {
  // The tool answers with its input as the proposal: the request line without its line feed.
  std::filesystem::path echo = tools.write(
      "gareum-ai",
      "touch '" + file("started") +
          "'; line=$(cat); printf "
          "'{\"schema_version\":1,\"request_id\":\"1\",\"ok\":true,\"error\":\"\",\"providers\":[],"
          "\"proposal\":\"%s\",\"provider_id\":\"\",\"model_id\":\"\",\"elapsed_ms\":0,\"location\":\"\","
          "\"flags\":[]}\\n' "
          "\"$(printf '%s' \"$line\" | wc -c | tr -d ' ')\"");
  // The script answers with a byte count. The shell's $(cat) drops the line feed and wc counts the
  // rest, so a line of 65,536 bytes comes back as 65535. The file "started" shows that the script
  // ran at all.
  AIWritingClient client(echo);
  // The request with an empty text is 69 bytes, or 70 with its line feed, which leaves room for
  // 65,466 letters. An x needs no escape in JSON, so each adds exactly one byte.
  json empty = {{"command", "providers"}, {"request_id", "1"}, {"schema_version", 1}, {"text", ""}};
  std::size_t room = 65536 - (empty.dump().size() + 1);
  AIWritingResult exact = run(client, "providers", {{"text", repeated("x", room)}});
  ASSERT_TRUE(std::holds_alternative<AIReply>(exact));
  EXPECT_EQ(std::get<AIReply>(exact).proposal, "65535");  // and the line feed
  // Without this the mark of the first run would still be there when the test checks that the next
  // two requests started nothing.
  std::filesystem::remove(file("started"));

  AIWritingClient fresh(echo);
  // One byte over the limit is refused as an invalid reply, before a launch.
  EXPECT_EQ(run(fresh, "providers", {{"text", repeated("x", room + 1)}}),
            AIWritingResult(AIWritingError::invalidReply));
  // The byte 0xFF never occurs in UTF-8, so the request cannot be written as JSON. This counts as
  // a connection failure, unlike a line that is too long.
  EXPECT_EQ(run(fresh, "providers", {{"text", std::string("\xff")}}),
            AIWritingResult(AIWritingError::connection));
  EXPECT_FALSE(std::filesystem::exists(file("started")));  // neither started a tool

  // Fields of every kind; the client's three keys win over same-named fields.
  std::filesystem::path keeper =
      tools.write("gareum-ai", "cat > '" + file("request") + "'; cat '" + file("reply") + "'");
  test::write_file(tools.folder() / "reply", replyTo().dump() + "\n");
  // A new client, so that the request kept in the file has id "1" again.
  AIWritingClient other(keeper);
  run(other, "rewrite",
      {{"request_id", std::string("mine")},
       {"command", std::string("providers")},
       {"deadline_ms", std::int64_t{90000}},
       {"probe_local", true},
       {"allowed_providers", std::vector<std::string>{"ollama", "claude_cli"}}});
  std::string sent = test::read_file(file("request"));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), '\n');
  // Equality of ordered JSON also compares the order of the keys, so the expected object has to
  // list them alphabetically, as the client writes them.
  EXPECT_EQ(json::parse(sent),
            json::parse(R"({"allowed_providers":["ollama","claude_cli"],"command":"rewrite",
      "deadline_ms":90000,"probe_local":true,"request_id":"1","schema_version":1})"));
}

TEST_F(WritingClient, LaunchAndWriteFailuresAreConnectionFailures) {
  AIWritingClient missing(tools.folder() / "absent");
  EXPECT_EQ(run(missing, "providers"), AIWritingResult(AIWritingError::connection));
  // The script exists but has no execute permission, so the launch fails as it does for a missing
  // file.
  AIWritingClient plain(tools.write("gareum-ai", "exit 0", 0644));
  EXPECT_EQ(run(plain, "providers"), AIWritingResult(AIWritingError::connection));

  // A tool that is gone before it reads: writing to it is an error result, never a signal.
  ::signal(SIGPIPE, SIG_DFL);
  // The signal was set back to its default just above, so the SIG_IGN found below was put there by
  // making this client and not by an earlier one. The script closes its input and leaves at once.
  AIWritingClient gone(tools.write("gareum-ai", "exec 0<&-; exit 0"));
  struct sigaction action {};
  ::sigaction(SIGPIPE, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
  // 60,000 letters stay under the limit for a request line; a longer one would be refused as an
  // invalid reply without reaching the tool.
  EXPECT_EQ(run(gone, "providers", {{"text", repeated("x", 60000)}}),
            AIWritingResult(AIWritingError::connection));
}

TEST_F(WritingClient, RequestsRunAtTheSameTimeWithTheirOwnIds) {
  // Each script marks its own start and then waits until both marks are there, giving up after
  // some 6,000 rounds of 10 ms. Run one after the other, the first would wait in vain for the
  // second. The proposal holds the number of rounds and the shell's process id, for example "12
  // 4711".
  std::filesystem::path both = tools.write(
      "gareum-ai",
      "id=$(sed -n 's/.*\"request_id\":\"\\([0-9]*\\)\".*/\\1/p'); touch '" + file("started-") +
          "'$id\n"
          "i=0; while [ ! -e '" +
          file("started-1") + "' ] || [ ! -e '" + file("started-2") +
          "' ]; do i=$((i+1)); [ $i -gt 6000 ] && break; sleep 0.01; done\n"
          "printf '{\"schema_version\":1,\"request_id\":\"%s\",\"ok\":true,\"error\":\"\",\"providers\":[],"
          "\"proposal\":\"%s\",\"provider_id\":\"\",\"model_id\":\"\",\"elapsed_ms\":0,\"location\":\"\","
          "\"flags\":[]}\\n' \"$id\" \"$i $$\"");
  AIWritingClient client(both);
  std::vector<AIWritingResult> results;
  // Both requests are sent before the queue is pumped, so neither waits for the other's
  // completion.
  for (int request = 0; request < 2; ++request)
    client.send("providers", {}, 20, [&](AIWritingResult done) { results.push_back(std::move(done)); });
  ASSERT_TRUE(eventually([&] { return results.size() == 2; }));
  // The replies may come in either order, so ids and processes are collected in sets.
  std::set<std::string> ids, processes;
  for (const AIWritingResult& result : results) {
    ASSERT_TRUE(std::holds_alternative<AIReply>(result));
    const AIReply& reply = std::get<AIReply>(result);
    ids.insert(reply.request_id);
    processes.insert(reply.proposal.substr(reply.proposal.find(' ') + 1));
    // stoi stops at the space, so it reads the rounds alone: 12 from "12 4711". A script that gave
    // up reports 6001.
    EXPECT_LT(std::stoi(reply.proposal), 6000) << "the requests did not run at the same time";
  }
  EXPECT_THAT(ids, ElementsAre("1", "2"));
  EXPECT_EQ(processes.size(), 2u);
  // The two requests of this one client have two serial queues under the same label; on a shared
  // one the second would wait for the first.
  EXPECT_THAT(queue.serialQueueLabels(), ElementsAre("Gareum.ai-writing", "Gareum.ai-writing"));
}

TEST_F(WritingClient, ToolThatNeverAnswersIsStoppedAfterItsTimeLimit) {
  // It leads a group of its own, as the real tool does, and shrugs off SIGTERM.
  AIWritingClient client(tools.write("gareum-ai", "exec setsid sh -c 'trap \"echo term >> " +
                                                      file("signals") + "\" TERM; echo $$ > " + file("pid") +
                                                      "; while :; do sleep 1; done'"));
  std::optional<AIWritingResult> result;
  client.send("providers", {}, 20, [&](AIWritingResult done) { result = std::move(done); });
  // The script writes its process id after it has set the trap, so from here on a SIGTERM is sure
  // to meet the trap. As the shell leads a session of its own, this id is also the id of its
  // group.
  ASSERT_TRUE(eventually([&] { return !test::read_file(file("pid")).empty(); }));
  pid_t pid = std::stoi(test::read_file(file("pid")));
  // One millisecond short of the 20 seconds given to send: no signal yet.
  queue.advance(19.999);
  EXPECT_EQ(test::read_file(file("signals")), "");
  queue.advance(0.001);
  ASSERT_TRUE(eventually([&] { return test::read_file(file("signals")) == "term\n"; }));
  // SIGTERM went out at 20 seconds and the tool has one more second to leave. At 20.999 it still
  // runs, and no result has been given although the limit is past.
  queue.advance(0.999);
  EXPECT_FALSE(result);
  EXPECT_EQ(::kill(pid, 0), 0);  // nothing but SIGKILL ends it
  // At 21 seconds SIGKILL follows, which no trap can catch. The result comes only now that the
  // tool has ended.
  queue.advance(0.001);
  ASSERT_TRUE(eventually([&] { return result.has_value(); }));
  EXPECT_EQ(*result, AIWritingResult(AIWritingError::timeout));
  // The group holds the script's sleep too, so this also checks that no child was left behind.
  EXPECT_TRUE(eventually([&] { return !platform::ChildProcess::processGroupExists(pid); }));
}

TEST_F(WritingClient, CancelStopsTheToolsGroupAndKeepsItsIdUntilTheFollowUp) {
  AIWritingClient client(tools.write("gareum-ai", "exec setsid sh -c 'sleep 30 & echo $! > " + file("agent") +
                                                      "; echo $$ > " + file("pid") +
                                                      "; cat >/dev/null; wait'"));
  std::optional<AIWritingResult> result;
  std::shared_ptr<AIWritingTask> task =
      client.send("providers", {}, 20, [&](AIWritingResult done) { result = std::move(done); });
  // Both ids are needed before the cancel; a cancel that came earlier could stop the script before
  // it had started its child.
  ASSERT_TRUE(eventually(
      [&] { return !test::read_file(file("pid")).empty() && !test::read_file(file("agent")).empty(); }));
  pid_t pid = std::stoi(test::read_file(file("pid")));
  pid_t agent = std::stoi(test::read_file(file("agent")));
  // A second cancel has to be harmless: one result, still cancelled.
  task->cancel();
  task->cancel();
  // No virtual time has passed: this script has no trap, so the first signal ends it and the
  // result need not wait for the follow-up.
  ASSERT_TRUE(eventually([&] { return result.has_value(); }));
  EXPECT_EQ(*result, AIWritingResult(AIWritingError::cancelled));
  EXPECT_TRUE(eventually([&] {
    // The child lost its parent with the shell and is not the test's to reap, so it may stay a
    // zombie for a while. State Z counts as ended, like no state at all.
    return test::process_state(agent) == "" || test::process_state(agent) == "Z";
  }));  // the agent went too
  // Ended but not reaped: no other group can take its id before the SIGKILL follow-up.
  EXPECT_TRUE(eventually([&] { return test::process_state(pid) == "Z"; }));
  // The follow-up is due one second after the cancel. Until then the ended tool is kept as a
  // zombie; afterwards it is reaped, and isOurChild turns false.
  queue.advance(0.999);
  EXPECT_TRUE(isOurChild(pid));
  queue.advance(0.001);
  EXPECT_TRUE(eventually([&] { return !isOurChild(pid); }));
  task->cancel();  // after the end: nothing left to stop
}

// With the queues run on the test's thread, the cancel comes before the request's work item runs.
TEST(AIWritingClientCancel, BeforeTheToolStartsStopsItAtOnce) {
  FakeMainQueue queue;
  platform::FakeTools tools;
  test::write_file(tools.folder() / "reply", replyTo().dump() + "\n");
  AIWritingClient client(
      tools.write("gareum-ai", "cat >/dev/null; cat '" + (tools.folder() / "reply").string() + "'"));
  std::optional<AIWritingResult> result;
  std::shared_ptr<AIWritingTask> task =
      client.send("providers", {}, 20, [&](AIWritingResult done) { result = std::move(done); });
  // The completion is not called from inside cancel: the result stays empty until the queue runs.
  // The script would have given a valid reply, so the result below shows that the cancel came
  // first.
  task->cancel();
  EXPECT_FALSE(result);
  queue.runUntilIdle();
  EXPECT_EQ(result, AIWritingResult(AIWritingError::cancelled));
}

TEST(AIWritingTask, OnlyAGroupOfItsOwnIsSignalledAsAGroup) {
  using Target = AIWritingTask::StopTarget;
  struct Row {
    pid_t pid;
    Target target;
  };
  const pid_t self = 100, group = 90;
  // To kill, 0 stands for the caller's own group, and 90 plays that group here, so a group signal
  // to either would hit the caller itself. The negative id and the caller's own id are kept to a
  // single process as well. Only 4321, a group apart from the caller's, may be signalled whole.
  const Row rows[] = {{0, Target::process},
                      {-5, Target::process},
                      {self, Target::process},
                      {group, Target::process},
                      {4321, Target::group}};
  for (const Row& row : rows)
    EXPECT_EQ(AIWritingTask::stopTarget(row.pid, self, group), row.target) << row.pid;
}

TEST(AIWritingClientTexts, FailureCodesAndErrors) {
  EXPECT_EQ(AIWritingClient::message("timeout"), "시간 안에 답이 오지 않아 중단했습니다.");
  EXPECT_EQ(AIWritingClient::message("empty_proposal"), AIWritingClient::message("invalid_proposal"));
  EXPECT_EQ(AIWritingClient::message("provider_unavailable"),
            "선택한 제공자를 찾지 못했습니다. 설정에서 다른 제공자를 고르거나 ‘자동’을 쓰세요.");
  // A code without a text of its own is shown in brackets after a general sentence. The empty code
  // gets the same form, and so does "Timeout", because codes are compared with their case.
  EXPECT_EQ(AIWritingClient::message("invalid_request"), "요청을 처리하지 못했습니다 (invalid_request).");
  EXPECT_EQ(AIWritingClient::message(""), "요청을 처리하지 못했습니다 ().");
  EXPECT_EQ(AIWritingClient::message("Timeout"), "요청을 처리하지 못했습니다 (Timeout).");
  EXPECT_EQ(AIWritingClient::message(AIWritingError::cancelled), "취소했습니다.");
  EXPECT_EQ(AIWritingClient::message(AIWritingError::timeout), AIWritingClient::message("timeout"));
  // Both failures share one text; a person does not see which of the two it was.
  for (AIWritingError error : {AIWritingError::connection, AIWritingError::invalidReply})
    EXPECT_EQ(AIWritingClient::message(error),
              "AI 서비스에 연결하지 못했습니다. 서비스가 포함된 빌드인지 확인하세요.");
}

// The real tool, with a private home, temporary folder and an empty PATH.
class WritingClientWithTool : public WritingClient {
 protected:
  std::vector<std::string> environment() const { return home.environment(); }
  bool workFoldersGone() const { return home.workFoldersGone(); }

  fixtures::AIToolHome home;
};

TEST_F(WritingClientWithTool, ListsProvidersAndLeavesNoWorkFolder) {
  AIWritingClient client(kTool, environment());
  // No server has to listen at this address. The last provider's detail below is its host and port
  // without the scheme, and its place stays "unverified" even for loopback.
  AIWritingResult result =
      run(client, "providers", {{"probe_local", false}, {"base_url", std::string("http://127.0.0.1:9")}});
  ASSERT_TRUE(std::holds_alternative<AIReply>(result));
  const AIReply& reply = std::get<AIReply>(result);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.request_id, "1");
  ASSERT_EQ(reply.providers.size(), 7u);
  EXPECT_EQ(reply.providers.back(), (AIProviderInfo{"openai_compatible", "OpenAI 호환 API (내 주소·키)",
                                                    "remote", "api", "unverified", true, "127.0.0.1:9"}));
  // The reply can arrive before the tool has ended and cleared its folder, so the check waits
  // instead of looking once.
  EXPECT_TRUE(eventually([&] { return workFoldersGone(); }));
}

TEST_F(WritingClientWithTool, RewriteComesBackWithTheSelectionsEdges) {
  // The answer has the 8,192 scalars that the reply table accepts as the longest proposal.
  const std::string source = repeated("글", 4000), answer = repeated("답", 8192);
  gareum_ai::testing::FakeHttpServer server(
      [&](const gareum_ai::testing::HttpRequest&) { return gareum_ai::testing::chat_answer(answer); });
  ASSERT_TRUE(server.listening());
  AIWritingClient client(kTool, environment());
  AIRequestFields fields = {{"action", std::string("polish")},
                            {"text", "\n  " + source + " \n"},
                            {"provider", std::string("openai_compatible")},
                            {"allowed_providers", std::vector<std::string>{"openai_compatible"}},
                            {"deadline_ms", std::int64_t{90000}},
                            {"probe_local", false},
                            {"model", std::string("m")},
                            {"base_url", server.base()}};
  AIWritingResult result = run(client, "rewrite", fields);
  ASSERT_TRUE(std::holds_alternative<AIReply>(result));
  const AIReply& reply = std::get<AIReply>(result);
  EXPECT_TRUE(reply.ok) << reply.error;
  // 8,196 scalars: the tool's 8,192 and the white space it put back.
  EXPECT_EQ(reply.proposal, "\n  " + answer + " \n");
  EXPECT_EQ(reply.provider_id, "openai_compatible");
  EXPECT_EQ(reply.location, "unverified");
  EXPECT_THAT(reply.flags, ElementsAre());
  ASSERT_EQ(server.requests().size(), 1u);
  // The body is JSON, so the pattern looks for a backslash and an n, the escaped line feed. It
  // follows the last syllable directly: the selection's own trailing space and line feed were not
  // sent to the provider.
  EXPECT_NE(server.requests()[0].body.find(source + "\\n</text>"), std::string::npos);

  // The same request with no provider allowed. The refusal is a reply with ok false and not an
  // AIWritingError, and its id is "2" because the client is the same one.
  fields["allowed_providers"] = std::vector<std::string>{};
  AIWritingResult refused = run(client, "rewrite", fields);
  ASSERT_TRUE(std::holds_alternative<AIReply>(refused));
  EXPECT_FALSE(std::get<AIReply>(refused).ok);
  EXPECT_EQ(std::get<AIReply>(refused).request_id, "2");
  EXPECT_EQ(AIWritingClient::message(std::get<AIReply>(refused).error),
            "이 제공자에 글을 보내는 데 동의하지 않았습니다. 패널에서 제공자·처리 위치·보내는 내용을 "
            "확인하고 동의해야 "
            "보냅니다.");
  // Still the one request from before: the refused text never reached the server.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(eventually([&] { return workFoldersGone(); }));
}

TEST_F(WritingClientWithTool, AKeyRefusedOverPlainHttpToAnotherMachineNamesHttps) {
  AIWritingClient client(kTool, environment());
  // The host is from a block reserved for documentation, where no server answers, so the refusal
  // has to come from the tool itself and not from a provider.
  AIWritingResult result = run(client, "rewrite",
                               {{"action", std::string("polish")},
                                {"text", std::string("내일 보낼께요.")},
                                {"provider", std::string("anthropic_api")},
                                {"allowed_providers", std::vector<std::string>{"anthropic_api"}},
                                {"deadline_ms", std::int64_t{90000}},
                                {"probe_local", false},
                                {"api_key", std::string("sk-never-sent")},
                                {"base_url", std::string("http://192.0.2.1:8080")}});
  ASSERT_TRUE(std::holds_alternative<AIReply>(result));
  const AIReply& reply = std::get<AIReply>(result);
  EXPECT_FALSE(reply.ok);
  // The error code is checked through its text, so a code renamed in the tool but not in the
  // client's messages fails here.
  EXPECT_EQ(AIWritingClient::message(reply.error),
            "API 키는 https로만 보냅니다. 이 기기 밖의 서버라면 설정의 주소를 https://로 시작하게 고치세요.");
  EXPECT_TRUE(eventually([&] { return workFoldersGone(); }));
}

}  // namespace
}  // namespace gareum::app
