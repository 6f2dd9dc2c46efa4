// The personal-expressions client: reply frames and records, and fake tools for ids, reuse, the
// watchdog and its forced kill, early exits, closing and reaping, all on virtual time.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

#include "clients/assist_client.h"
#include "fake_tool_support.h"
#include "platform/main_queue_fake.h"
#include "platform/processes_fake.h"

namespace gareum::app {
namespace {

using platform::FakeMainQueue;

// The reply check takes an id of this length. Cutting one letter with substr(1) gives the
// 63-letter id that the decoding test expects to be refused.
const std::string kId(64, 'a');

// Answers every request line with its own request id and the tool's process id as undo id; `extra`
// runs before each answer.
std::string echoTool(std::string_view extra = "") {
  // The shell loops over its input, so one process answers many requests, and $$ stays the same
  // for its whole life. Two replies with equal undo ids therefore came from one tool, and
  // different undo ids mean a new one was started.
  return std::string("while read line; do\n") + kTakeRequestId + std::string(extra) +
         "\n  printf '{\"schema_version\":1,\"request_id\":\"%s\",\"ok\":true,\"enabled\":true,\"items\":[],"
         "\"error\":\"\",\"undo_id\":\"%s\"}\\n' \"$id\" \"$$\"\n"
         "done";
}

// Each test writes a shell script as the tool, sends requests through a client and pumps the queue
// until the callbacks have filled `results`. The tools are real processes served by worker
// threads, while timeouts follow the fake clock, which the tests move with advance(). Tests read
// results by position, so the order of the answers counts.
class AssistClient : public ::testing::Test {
 protected:
  // Writes the script under the tool's name before the client is made. The store path is only
  // passed on; nothing here creates that file.
  std::shared_ptr<PersonalAssistClient> start(std::string_view body, bool readOnly = false) {
    return PersonalAssistClient::make(tools.write("gareum-assist", body), tools.folder() / "store.json",
                                      readOnly);
  }

  // The callback captures the fixture and appends, so an index in `results` is the order of
  // answering. Replies and errors both take a place.
  void send(PersonalAssistClient& client, std::string command, json::Value fields = json::Value::object()) {
    client.send(std::move(command), std::move(fields),
                [this](const AssistResult& result) { results.push_back(result); });
  }

  // `count` is the total since the test began, not the number of new answers: after answered(1),
  // the wait for one more is answered(2).
  bool answered(std::size_t count) {
    return queue.runUntil([&] { return results.size() >= count; });
  }

  // The reply at `index`; fails the test for an error.
  const AssistReply& reply(std::size_t index) {
    // Static, so that the reference returned after a failed expectation still points to a living
    // object and the test can go on to its next line.
    static const AssistReply none;
    // The index is checked before the access, and get_if gives null when the result holds an
    // error, so both cases end in the same expectation.
    const AssistReply* got = index < results.size() ? std::get_if<AssistReply>(&results[index]) : nullptr;
    EXPECT_NE(got, nullptr) << "result " << index << " is not a reply";
    return got != nullptr ? *got : none;
  }

  // True only for a connection error. A result that has not arrived, a reply with ok false and an
  // invalidReply error all give false.
  bool failed(std::size_t index) {
    return index < results.size() && std::holds_alternative<AssistError>(results[index]) &&
           std::get<AssistError>(results[index]) == AssistError::connection;
  }

  FakeMainQueue queue{{.workers = FakeMainQueue::Workers::threads}};
  platform::FakeTools tools;
  // Appending to a deque leaves references to its elements valid, so what reply() returned
  // survives later answers.
  std::deque<AssistResult> results;
};

TEST_F(AssistClient, FramesAreAssembledAndBoundedToOneLine) {
  // Makes a source that hands out one piece per call. The queue is held by a shared pointer, so
  // copies of the returned function go on from the same position.
  auto reader = [](std::vector<std::string> pieces) {
    auto queued = std::make_shared<std::deque<std::string>>(pieces.begin(), pieces.end());
    return [queued] {
      // After the last piece the source returns an empty string, which readFrame takes as the end
      // of the tool's output.
      if (queued->empty())
        return std::string();
      std::string next = queued->front();
      queued->pop_front();
      return next;
    };
  };
  using Frame = std::variant<std::string, AssistError>;
  // The line break ends the frame and is not part of it, and pieces may be split anywhere.
  EXPECT_EQ(PersonalAssistClient::readFrame(reader({"{\"a\"", ":1", "}\n"})), Frame("{\"a\":1}"));
  // Any byte after the line break spoils the frame, even a second whole reply in the same piece;
  // one request gets one line.
  EXPECT_EQ(PersonalAssistClient::readFrame(reader({"{}\n{}\n"})), Frame(AssistError::invalidReply));
  EXPECT_EQ(PersonalAssistClient::readFrame(reader({"{}", "\nx"})), Frame(AssistError::invalidReply));
  // Output that ends before a line break is a lost connection, not a bad reply, even when the text
  // so far is complete JSON.
  EXPECT_EQ(PersonalAssistClient::readFrame(reader({"{}"})), Frame(AssistError::connection));
  EXPECT_EQ(PersonalAssistClient::readFrame(reader({})), Frame(AssistError::connection));

  // The line break counts towards the limit: replyLimit - 1 letters and the break make exactly
  // replyLimit bytes and pass. One more letter, below, is refused.
  const std::string exact(PersonalAssistClient::replyLimit - 1, 'x');
  EXPECT_EQ(PersonalAssistClient::readFrame(reader({exact.substr(0, 1000), exact.substr(1000), "\n"})),
            Frame(exact));
  EXPECT_EQ(PersonalAssistClient::readFrame(reader({exact, "x\n"})), Frame(AssistError::invalidReply));
}

TEST_F(AssistClient, RepliesDecodeAndPassTheirChecksOrAreRefused) {
  const std::string item =
      R"({"id":")" + kId + R"(","text":"감사합니다","copies":2,"last_copied_day":19000})";
  const std::string completion =
      R"({"id":")" + kId + R"(","text":"감사합니다","remainder":"합니다","matched_utf16":2})";
  // Builds a reply to request 7 with everything up to `enabled` in order, so that a case spells
  // out only the part it varies.
  auto line = [](const std::string& tail, const std::string& id = "7") {
    return R"({"schema_version":1,"request_id":")" + id + R"(","ok":true,"enabled":true,)" + tail + "}";
  };
  auto repeated = [](const std::string& element, std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
      list += (i ? "," : "") + element;
    return "[" + list + "]";
  };
  // Changes the first match only. `from` has to occur in the text: otherwise find gives npos and
  // replace throws, so a mistyped case cannot pass unnoticed.
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    std::string line;
    bool accepted;
  };
  const std::string plain = R"("error":"","undo_id":"")";
  // Limits are tested from both sides where it matters: 512 items pass and 513 fail, 256 letters
  // pass and 257 fail, 3 completions pass and 4 fail. The copies value 4294967296 is 2^32, one
  // more than 32 unsigned bits hold.
  const Case cases[] = {
      {line(R"("items":[)" + item + "]," + plain), true},
      {line(R"("items":[],)" + plain + R"(,"completions":)" + repeated(completion, 3) +
            R"(,"normalized_only":1)"),
       true},
      {line(R"("items":[],)" + plain + R"(,"completions":null,"unknown":{"deep":[1]})"), true},
      {line(R"("items":)" + repeated(item, 512) + "," + plain), true},
      {line(R"("items":[],"error":"")"), false},    // no undo_id
      {line(R"("items":[],"undo_id":"")"), false},  // no error
      {line(R"("items":)" + repeated(item, 513) + "," + plain), false},
      {line(R"("items":[)" + replace(item, kId, kId.substr(1)) + "]," + plain), false},
      {line(R"("items":[)" + replace(item, "감사합니다", "") + "]," + plain), false},
      {line(R"("items":[)" + replace(item, "감사합니다", std::string(257, 'a')) + "]," + plain), false},
      {line(R"("items":[)" + replace(item, "감사합니다", std::string(256, 'a')) + "]," + plain), true},
      {line(R"("items":[)" + replace(item, ":2,", ":-1,") + "]," + plain), false},
      {line(R"("items":[)" + replace(item, ":2,", ":4294967296,") + "]," + plain), false},
      {line(R"("items":[],)" + plain + R"(,"completions":)" + repeated(completion, 4)), false},
      {line(R"("items":[],)" + plain + R"(,"completions":[)" +
            replace(completion, R"("remainder":"합니다")", R"("remainder":"")") + "]"),
       false},
      {line(R"("items":[],)" + plain + R"(,"completions":[)" + replace(completion, ":2}", ":0}") + "]"),
       false},
      {line(R"("items":[],)" + plain, "8"), false},  // another request's id
      {replace(line(R"("items":[],)" + plain), R"("ok":true)", R"("ok":false)"), true},
      {replace(line(R"("items":[],)" + plain, ""), R"("ok":true)", R"("ok":false)"), true},
      {line(R"("items":[],)" + plain, ""), false},  // an empty id only goes with a failure
      {replace(line(R"("items":[],)" + plain), R"("schema_version":1)", R"("schema_version":2)"), false},
      {replace(line(R"("items":[],)" + plain), R"("enabled":true)", R"("enabled":null)"), false},
      {"[]", false},
      {line(R"("items":[],)" + plain) + "x", false},
  };
  for (const Case& c : cases) {
    // Cut to 300 bytes, because the lines with 512 or 513 items would flood the output of a
    // failure.
    SCOPED_TRACE(c.line.substr(0, 300));
    std::optional<AssistReply> decoded = AssistReply::decode(c.line);
    // A line is accepted only if it decodes and then passes the check against id 7. The table does
    // not tell which of the two steps refused it.
    EXPECT_EQ(decoded && acceptableReply(*decoded, "7"), c.accepted);
  }
  std::optional<AssistReply> decoded = AssistReply::decode(line(R"("items":[)" + item + "]," + plain));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->items, (std::vector<AssistItem>{{kId, "감사합니다", 2, 19000}}));
  // Members the tool left out stay nullopt, which keeps "not sent" apart from an empty list or a
  // zero.
  EXPECT_EQ(decoded->completions, std::nullopt);
  EXPECT_EQ(decoded->normalized_only, std::nullopt);
}

TEST_F(AssistClient, MessagesForEveryCode) {
  EXPECT_EQ(PersonalAssistClient::message("full"),
            "512개까지 저장할 수 있습니다. 사용하지 않는 표현을 삭제해 주세요.");
  EXPECT_EQ(
      PersonalAssistClient::message("store_unavailable"),
      "저장소를 열거나 저장하지 못했습니다. 다른 내 표현 창을 닫고 재시도해 주세요. 손상 파일은 덮어쓰지 "
      "않습니다.");
  const std::string general =
      "추천 서비스에 연결하지 못했습니다. 서비스가 포함된 빌드에서 다시 시도해 주세요.";
  // Codes are matched by exact case, so "FULL" gets the general text, as do the empty code and
  // codes without a text of their own.
  for (std::string_view code : {"connection_failed", "", "read_only", "FULL"})
    EXPECT_EQ(PersonalAssistClient::message(code), general) << code;
}

TEST_F(AssistClient, RequestsGetCountingIdsAndShareOneToolUntilAFailure) {
  // The first answer of every process carries a wrong id once; the marker makes it once in all.
  std::string marker = (tools.folder() / "marker").string();
  // The first process answers request 1, then creates the marker and answers request 2 as 99. The
  // client gives that request an error and starts a second process, which finds the marker and
  // answers 3 and 4 correctly.
  auto client = start(
      echoTool("  if [ \"$id\" = 2 ] && [ ! -e '" + marker + "' ]; then : > '" + marker + "'; id=99; fi"));
  json::Value fields = {{"text", "감사합니다"}, {"command", "ignored"}};
  send(*client, "add", fields);
  send(*client, "list");
  send(*client, "list");
  send(*client, "list");
  ASSERT_TRUE(answered(4));
  EXPECT_EQ(reply(0).request_id, "1");
  EXPECT_TRUE(failed(1));  // another request's id
  // The failed request used up its number, so the next one is 3 and not 2 again.
  EXPECT_EQ(reply(2).request_id, "3");
  EXPECT_EQ(reply(3).request_id, "4");
  EXPECT_NE(reply(2).undo_id, reply(0).undo_id);  // a new tool after the failure
  EXPECT_EQ(reply(3).undo_id, reply(2).undo_id);  // then reused
  // Lets the time for a forced kill of the replaced tool pass, so that its end does not depend on
  // how it took the request to terminate.
  queue.advance(PersonalAssistClient::killSeconds);
  queue.runUntilIdle();
  EXPECT_TRUE(reaped(std::stoi(reply(0).undo_id)));
}

TEST_F(AssistClient, AFailureTheToolTiesToNoRequestIsARepliedError) {
  // An empty request id together with ok false is accepted as the answer to the waiting request.
  // Unlike a wrong id, it does not cost the tool its life.
  auto client = start(
      "while read line; do printf '{\"schema_version\":1,\"request_id\":\"\",\"ok\":false,\"enabled\":false,"
      "\"items\":[],\"error\":\"invalid_request\",\"undo_id\":\"%s\"}\\n' \"$$\"; done");
  send(*client, "list");
  send(*client, "list");
  ASSERT_TRUE(answered(2));
  EXPECT_FALSE(reply(0).ok);
  EXPECT_EQ(reply(0).error, "invalid_request");
  EXPECT_EQ(reply(1).undo_id, reply(0).undo_id);  // the tool keeps running
}

TEST_F(AssistClient, ALineOverItsBoundIsNeverWritten) {
  auto client = start(echoTool());
  // The length of the line with an empty text, plus its line break: 63 + 1 = 64 bytes. Both ids
  // have one digit, so the sum holds for both requests; the first text makes the line one byte too
  // long and the second fills it exactly.
  const std::size_t frame =
      std::string(R"({"command":"add","request_id":"1","schema_version":1,"text":""})").size() + 1;
  send(*client, "add", {{"text", std::string(PersonalAssistClient::requestLimit + 1 - frame, 'a')}});
  send(*client, "add", {{"text", std::string(PersonalAssistClient::requestLimit - frame, 'a')}});
  ASSERT_TRUE(answered(2));
  EXPECT_TRUE(failed(0));
  // The refused request had already taken id 1.
  EXPECT_EQ(reply(1).request_id, "2");
}

TEST_F(AssistClient, WatchdogEndsASilentToolAtThreeSecondsAndTheNextRequestStartsAgain) {
  std::string marker = (tools.folder() / "marker").string();
  // The first process never answers; later ones do.
  auto client =
      start("if [ ! -e '" + marker + "' ]; then : > '" + marker + "'; exec sleep 30; fi\n" + echoTool());
  double start = platform::uptime();
  send(*client, "list");
  // The request has to reach the tool before the clock moves, or the time would not count against
  // it.
  queue.runUntilIdle();
  ASSERT_TRUE(appeared(marker));  // the first process is the silent one
  // One millisecond short of the limit nothing may have been answered; the next step reaches it
  // exactly.
  queue.advance(PersonalAssistClient::watchdogSeconds - 0.001);
  queue.runUntilIdle();
  EXPECT_TRUE(results.empty());
  queue.advance(0.001);
  ASSERT_TRUE(answered(1));
  EXPECT_TRUE(failed(0));
  // uptime() follows the fake clock, so the difference is exact however long the process really
  // took to end.
  EXPECT_DOUBLE_EQ(platform::uptime() - start, PersonalAssistClient::watchdogSeconds);
  send(*client, "list");
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(reply(1).request_id, "2");
}

TEST_F(AssistClient, AToolThatIgnoresTheRequestToTerminateIsKilledASecondLater) {
  // An ignored signal stays ignored across exec, so sleep ignores TERM too. The process id also
  // survives exec, so the number written to the file is that of the sleeper.
  auto client = start("trap '' TERM; echo $$ > '" + (tools.folder() / "pid").string() + "'; exec sleep 30");
  send(*client, "list");
  queue.runUntilIdle();
  ASSERT_TRUE(appeared(tools.folder() / "pid"));  // TERM is ignored from here on
  queue.advance(PersonalAssistClient::watchdogSeconds);
  // The watchdog's work has to run before the clock moves on, because the second until the kill
  // starts from there.
  queue.runUntilIdle();
  queue.advance(PersonalAssistClient::killSeconds - 0.001);
  queue.runUntilIdle();
  // The request is answered only once the tool has really ended, so the error comes at
  // watchdogSeconds + killSeconds and not at the watchdog.
  EXPECT_TRUE(results.empty());
  queue.advance(0.001);
  ASSERT_TRUE(answered(1));
  EXPECT_TRUE(failed(0));
  std::string pid = test::read_file(tools.folder() / "pid");
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(reaped(std::stoi(pid)));
}

TEST_F(AssistClient, AToolThatExitedIsAnErrorAndTheApplicationLivesOn) {
  // The tool exits without reading. Writing to a pipe nobody reads raises SIGPIPE, which by
  // default ends the writing process, so reaching the end of this test is part of what it shows.
  auto client = start("exit 0");
  for (int i = 0; i < 3; ++i)
    send(*client, "list");
  ASSERT_TRUE(answered(3));
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(failed(i));
}

TEST_F(AssistClient, AClosedClientNeverAnswersAndEndsItsTool) {
  auto client = start(echoTool(), true);
  send(*client, "list");
  ASSERT_TRUE(answered(1));
  // With echoTool the undo id is the process id. It has to be taken now, as no reply comes after
  // the close.
  pid_t pid = std::stoi(reply(0).undo_id);
  send(*client, "list");  // queued behind nothing: may run or be dropped, but never answers
  client->close();
  // Sending after the close and closing twice are both allowed and leave no result.
  send(*client, "list");
  client->close();
  queue.runUntilIdle();
  queue.advance(PersonalAssistClient::killSeconds);
  queue.runUntilIdle();
  EXPECT_EQ(results.size(), 1u);
  EXPECT_TRUE(reaped(pid));
}

TEST_F(AssistClient, AClosedClientKillsAndReapsAToolThatIgnoresTheRequestToTerminate) {
  auto client = start("trap '' TERM\n" + echoTool(), true);
  send(*client, "list");
  // The trap comes before the loop in the script, so an answer proves that TERM is already ignored
  // when the client closes.
  ASSERT_TRUE(answered(1));
  pid_t pid = std::stoi(reply(0).undo_id);
  client->close();
  queue.runUntilIdle();
  queue.advance(PersonalAssistClient::killSeconds);
  queue.runUntilIdle();
  EXPECT_TRUE(reaped(pid));  // while the client still holds the process
}

TEST_F(AssistClient, AReadOnlyClientStartsTheToolWithItsStoreAndFlag) {
  std::string arguments = (tools.folder() / "arguments").string();
  // Writes each argument on its own line before the loop starts, so the file is complete once the
  // first answer is in. The comparison below covers the order and rules out further arguments.
  auto client = start("printf '%s\\n' \"$@\" > '" + arguments + "'\n" + echoTool(), true);
  send(*client, "complete", {{"text", "감사"}});
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(test::read_file(arguments),
            "--store\n" + (tools.folder() / "store.json").string() + "\n--read-only\n");
}

}  // namespace
}  // namespace gareum::app
