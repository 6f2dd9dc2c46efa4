// The learning-tool client: fake tools for the command line, the reply envelope, the output cap, the
// watchdog and its forced kill, order and reaping on virtual time; and the real gareum-learn.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "clients/adaptive_learning.h"
#include "clients/learning_replies.h"
#include "clients/learning_tool_client.h"
#include "fake_tool_support.h"
#include "platform/bundle_fake.h"
#include "platform/main_queue_fake.h"
#include "platform/process_info_fake.h"
#include "platform/processes_fake.h"

namespace gareum::app {
namespace {

using platform::FakeMainQueue;
using Kind = LearningError::Kind;

// Each test writes a small shell script, or takes the built gareum-learn, sends it a command
// through LearningClient and pumps the fake main queue until the callback has stored a result.
// Worker threads do the real process work while the queue's clock moves at the tests' bidding, so
// a ten-second deadline costs no real waiting. Callbacks write into locals by reference, which is
// why a test waits for the answer before it asserts or returns. Envelope rules are checked both on
// plain strings through readLearningEnvelope and end to end through a script.
const LearningError kInvalid{Kind::invalidReply, {}};
const LearningError kConnection{Kind::connection, {}};
const LearningError kTimeout{Kind::timeout, {}};

class LearningToolClient : public ::testing::Test {
 protected:
  // The state folder lies inside the app data folder, as it does for the bundled client, and both
  // lie in the test's own tool folder.
  LearningClient client(std::string_view body) {
    return LearningClient(tools.write("gareum-learn", body), tools.folder() / "Gareum/Learning",
                          tools.folder() / "Gareum");
  }

  // Pumps the queue until the callback fires. An empty optional means that no answer came; the
  // EXPECT has then already recorded a failure, and callers assert on the result before they
  // dereference it.
  template <class Record>
  std::optional<LearningResult<Record>> run(LearningClient& learning, std::vector<std::string> words) {
    std::optional<LearningResult<Record>> result;
    learning.send<Record>(std::move(words), [&](const LearningResult<Record>& got) { result = got; });
    EXPECT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    return result;
  }

  // LearningNothing asks for no keys beyond the envelope, so the result depends on the envelope
  // and the process alone. An empty optional means success; a missing answer gives the same value
  // but has already failed the test inside run.
  std::optional<LearningError> failure(std::string_view body) {
    LearningClient learning = client(body);
    auto result = run<LearningNothing>(learning, {"pause"});
    if (!result || !std::holds_alternative<LearningError>(*result))
      return std::nullopt;
    return std::get<LearningError>(*result);
  }

  // Real threads are needed because the tools are real processes whose output takes real time to
  // arrive, even though the queue's clock is virtual.
  FakeMainQueue queue{{.workers = FakeMainQueue::Workers::threads}};
  platform::FakeTools tools;
};

TEST_F(LearningToolClient, TheBundledClientPassesItsFoldersFirst) {
  // The fake home and bundle have to be filled in before bundled() is called, because the client
  // takes its paths from them.
  platform::FakeProcessInfo info;
  info.home_ = "/Users/me";
  platform::FakeBundle bundle;
  bundle.folder_ = "/Applications/Gareum.app";
  LearningClient bundled = LearningClient::bundled();
  EXPECT_EQ(bundled.executable(), "/Applications/Gareum.app/Contents/MacOS/gareum-learn");

  std::string arguments = (tools.folder() / "arguments").string();
  // The shell's printf repeats its format for each argument, so every argument gets its own
  // brackets. A path containing "Application Support" must stay within one pair, which shows that
  // it was passed as a single argument.
  LearningClient learning(
      tools.write("gareum-learn", "printf '[%s]' \"$@\" > '" + arguments +
                                      "'\necho '{\"schema_version\":1,\"ok\":true,\"sources\":[]}'"),
      bundled.state(), bundled.appData());
  auto result = run<LearningSources>(learning, {"source", "list"});
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<LearningSources>(*result));
  EXPECT_EQ(test::read_file(arguments),
            "[--state][/Users/me/Library/Application Support/Gareum/Learning][--app-data]"
            "[/Users/me/Library/Application Support/Gareum][source][list]");
}

TEST_F(LearningToolClient, TheFirstNonEmptyLineIsTheReplyAndItsEnvelopeDecides) {
  struct Case {
    std::string output;
    std::optional<LearningError> error;
  };
  // An empty error means the envelope is accepted. Blank lines before the reply are skipped and
  // whatever follows it is ignored, even if it is not JSON. The ok field must be a boolean, so 1
  // is refused. A failure without an error text becomes a service error with an empty code, while
  // an error of the wrong type, such as 7, makes the reply invalid.
  const Case cases[] = {
      {"\n\n{\"schema_version\":1,\"ok\":true}\nnot json\n", std::nullopt},
      {"{\"schema_version\":1,\"ok\":true,\"error\":null}", std::nullopt},
      {"", kInvalid},
      {"\n\n\n", kInvalid},
      {"{\"schema_version\":2,\"ok\":true}\n", kInvalid},
      {"{\"schema_version\":1,\"ok\":1}\n", kInvalid},
      {"{\"ok\":true}\n", kInvalid},
      {"[1]\n", kInvalid},
      {"{\"schema_version\":1,\"ok\":false}\n", LearningError::service("")},
      {"{\"schema_version\":1,\"ok\":false,\"error\":\"busy\"}\n", LearningError::service("busy")},
      {"{\"schema_version\":1,\"ok\":false,\"error\":7}\n", kInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    LearningEnvelope envelope = readLearningEnvelope(c.output);
    if (c.error)
      EXPECT_EQ(std::get<LearningError>(envelope), *c.error);
    else
      EXPECT_TRUE(std::holds_alternative<json::Value>(envelope));
  }
  // A failure printed by a tool that exits 1 is used like any other reply; a record that lacks a
  // key is an invalid reply.
  EXPECT_EQ(
      failure("echo '{\"schema_version\":1,\"ok\":false,\"error\":\"dictionary_unavailable\"}'; exit 1"),
      LearningError::service("dictionary_unavailable"));
  LearningClient learning = client("echo '{\"schema_version\":1,\"ok\":true,\"status\":\"completed\"}'");
  // This local hides the fixture's template from its own initializer onward, hence the this-> here
  // and below.
  auto run = this->run<LearningRun>(learning, {"run"});
  ASSERT_TRUE(run);
  EXPECT_EQ(std::get<LearningRun>(*run), (LearningRun{"completed", std::nullopt}));
  // The record type asked for decides what must be present: the same script output that satisfied
  // LearningRun is invalid here.
  auto registered = this->run<LearningRegistered>(learning, {"candidates", "register", "--id", "c"});
  ASSERT_TRUE(registered);
  EXPECT_EQ(std::get<LearningError>(*registered), kInvalid);
}

TEST_F(LearningToolClient, OutputIsReadWholeUpToFourMebibytes) {
  // The backslashes are for the shell, since the text ends up inside double quotes in the script.
  // The printed line has none, so the size below is taken from an unescaped copy.
  const std::string reply = "{\\\"schema_version\\\":1,\\\"ok\\\":true}";
  // The reply line, then padding up to the cap exactly, or one byte past it.
  auto tool = [&](std::size_t total) {
    // The reply line takes 31 bytes with its newline, so a total of 100 would leave 69 bytes of
    // padding.
    std::size_t padding = total - (std::string("{\"schema_version\":1,\"ok\":true}\n").size());
    // The sleep keeps the output open after the last byte, so a refusal must come from the byte
    // count and not from the end of the output.
    return "printf '%s\\n' \"" + reply + "\"; head -c " + std::to_string(padding) +
           " /dev/zero; exec sleep 30";
  };
  // One byte too many spoils the whole reply, although its first line is a valid success.
  EXPECT_EQ(failure(tool(LearningClient::outputLimit + 1)), kInvalid);
  std::string exact = tool(LearningClient::outputLimit);
  // Cuts the 15-character tail so that the script ends and closes its output exactly at the cap.
  exact.replace(exact.find("; exec sleep 30"), 15, "");
  EXPECT_EQ(failure(exact), std::nullopt);
}

TEST_F(LearningToolClient, StartFailuresAreConnectionFailures) {
  LearningClient missing(tools.folder() / "none", tools.folder() / "Learning", tools.folder());
  auto result = run<LearningStatus>(missing, {"status"});
  ASSERT_TRUE(result);
  EXPECT_EQ(std::get<LearningError>(*result), kConnection);
  EXPECT_EQ(failure("exit 0"), kInvalid);  // started, but said nothing
}

TEST_F(LearningToolClient, TheWatchdogStopsTheToolAtTenSecondsAndKillsItASecondLater) {
  std::string pidFile = (tools.folder() / "pid").string();
  // The first pass ends on the stop request itself. In the second, the ignored TERM carries over
  // exec to sleep, so only the later forced kill can end it. Because exec keeps the process id,
  // the number written by $$ is also that of sleep.
  for (bool ignores : {false, true}) {
    SCOPED_TRACE(ignores);
    LearningClient learning =
        client(std::string(ignores ? "trap '' TERM; " : "") + "echo $$ > '" + pidFile + "'; exec sleep 30");
    // The file of the first pass would otherwise satisfy the wait below before the second tool had
    // started.
    std::filesystem::remove(pidFile);
    std::optional<LearningResult<LearningNothing>> result;
    // Sent directly because run would wait for the answer, and here the clock has to be moved in
    // steps first.
    learning.send<LearningNothing>({"pause"}, [&](const auto& got) { result = got; });
    queue.runUntilIdle();
    ASSERT_TRUE(appeared(pidFile));  // the tool runs its first line before the clock moves on
    queue.advance(LearningClient::deadline - 0.001);
    queue.runUntilIdle();
    EXPECT_FALSE(result);
    queue.advance(0.001);
    if (ignores) {
      // Lets the stop at the deadline take effect before the clock moves again, so that the extra
      // second is counted from there.
      queue.runUntilIdle();
      queue.advance(0.999);
      queue.runUntilIdle();
      EXPECT_FALSE(result);
      queue.advance(0.001);
    }
    ASSERT_TRUE(queue.runUntil([&] { return result.has_value(); }));
    // The outcome is a timeout whether the tool obeyed or had to be killed.
    EXPECT_EQ(std::get<LearningError>(*result), kTimeout);
    EXPECT_TRUE(reaped(std::stoi(test::read_file(pidFile))));
  }
}

TEST_F(LearningToolClient, CommandsRunOneAfterAnotherAndAnswerInOrder) {
  std::string log = (tools.folder() / "log").string();
  // A for loop without a list walks the script's arguments, so last ends up as the command word
  // after the folder options. The short sleep gives an overlapping second command time to write
  // its start line before the first one's end.
  LearningClient learning =
      client("for a; do last=$a; done; echo \"start $last\" >> '" + log + "'; sleep 0.05; echo end >> '" +
             log + "'; echo '{\"schema_version\":1,\"ok\":true}'");
  std::vector<int> order;
  learning.send<LearningNothing>({"pause"}, [&](const auto&) { order.push_back(1); });
  learning.send<LearningNothing>({"resume"}, [&](const auto&) { order.push_back(2); });
  ASSERT_TRUE(queue.runUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector{1, 2}));
  EXPECT_EQ(test::read_file(log), "start pause\nend\nstart resume\nend\n");
}

TEST_F(LearningToolClient, TextsForFailuresCodesAndReasons) {
  const std::string connection =
      "학습 도구에 연결하지 못했습니다. 학습 도구가 포함된 빌드에서 다시 시도해 주세요.";
  EXPECT_EQ(LearningClient::message(kConnection), connection);
  // An invalid reply and a failed start share one text; the timeout has its own.
  EXPECT_EQ(LearningClient::message(kInvalid), connection);
  EXPECT_EQ(LearningClient::message(kTimeout),
            "학습 도구가 10초 안에 끝나지 않아 멈췄습니다. 진행한 만큼은 저장되어 다음에 이어 갑니다.");
  EXPECT_EQ(LearningClient::message(LearningError::service("dictionary_unavailable")),
            "사전 파일을 안전하게 바꿀 수 없어 그대로 두었습니다.");
  // Empty and unrecognised codes fall back to the general text.
  EXPECT_EQ(LearningClient::message(LearningError::service("")), "학습 도구가 요청을 처리하지 못했습니다.");
  EXPECT_EQ(LearningClient::message("Busy"), "학습 도구가 요청을 처리하지 못했습니다.");
  EXPECT_EQ(LearningClient::message("too_many_sources"), "학습 자료는 64개까지 고를 수 있습니다.");
  EXPECT_EQ(LearningClient::reason(""), "");
  EXPECT_EQ(LearningClient::reason("busy"), "다른 학습 작업이 진행 중입니다. 잠시 후 다시 시도해 주세요.");
  EXPECT_EQ(LearningClient::reason("no_improvement"), "개선 없음");
  EXPECT_EQ(LearningClient::reason("memory_changed"), "심사 중 사전·선택 기록이 바뀜");
  EXPECT_EQ(LearningError::service("a"), LearningError::service("a"));
  EXPECT_FALSE(LearningError::service("a") == LearningError::service("b"));
}

TEST_F(LearningToolClient, TheRealToolsRepliesDecode) {
  test::TempFolder home("gareum-learn-home");
  // The Learning folder itself is not created here, so the tool begins without any stored state.
  const std::filesystem::path appData = home / "Library/Application Support/Gareum";
  std::filesystem::create_directories(appData);
  LearningClient learning(GAREUM_BUNDLE_DIR "/Contents/MacOS/gareum-learn", appData / "Learning", appData);
  auto sources = run<LearningSources>(learning, {"source", "list"});
  ASSERT_TRUE(sources);
  ASSERT_TRUE(std::holds_alternative<LearningSources>(*sources));
  EXPECT_TRUE(std::get<LearningSources>(*sources).sources.empty());
  auto paused = run<LearningNothing>(learning, {"pause"});
  ASSERT_TRUE(paused);
  EXPECT_TRUE(std::holds_alternative<LearningNothing>(*paused));
  EXPECT_NE(test::read_file(appData / "Learning/state.json").find("\"paused\":true"), std::string::npos);
  // The evidence recorder reads the tool's pause from its state file.
  auto recorder = AdaptiveLearning::make(appData / "SessionLearning");
  ASSERT_FALSE(recorder->configure(true, false, std::nullopt));
  // The tool changes its state file from another process, so the recorder is reloaded after each
  // change before it is asked.
  recorder->reload();
  EXPECT_FALSE(recorder->collecting());

  auto status = run<LearningStatus>(learning, {"status"});
  ASSERT_TRUE(status);
  ASSERT_TRUE(std::holds_alternative<LearningStatus>(*status));
  EXPECT_TRUE(std::get<LearningStatus>(*status).paused);
  EXPECT_EQ(std::get<LearningStatus>(*status).sources, 0);
  auto candidates = run<LearningCandidates>(learning, {"candidates", "list"});
  ASSERT_TRUE(candidates);
  EXPECT_TRUE(std::holds_alternative<LearningCandidates>(*candidates));
  auto pending = run<LearningPending>(learning, {"labels", "pending"});
  ASSERT_TRUE(pending);
  EXPECT_TRUE(std::holds_alternative<LearningPending>(*pending));
  auto resumed = run<LearningNothing>(learning, {"resume"});
  ASSERT_TRUE(resumed);
  EXPECT_TRUE(std::holds_alternative<LearningNothing>(*resumed));
  recorder->reload();
  EXPECT_TRUE(recorder->collecting());
  // The path does not exist, and the refusal arrives as the tool's own code, not as a connection
  // or decoding error.
  auto refused = run<LearningNothing>(learning, {"source", "add", "--path", (home / "missing").string()});
  ASSERT_TRUE(refused);
  EXPECT_EQ(std::get<LearningError>(*refused), LearningError::service("source_missing"));
}

}  // namespace
}  // namespace gareum::app
