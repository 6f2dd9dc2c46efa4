// The server driven through its pipes: ready, results, cancel, supersede, limits, worker faults.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "process.h"

namespace {

using namespace std::chrono_literals;
using proofread_test::kFixture;
using proofread_test::mask;
using proofread_test::run;
using proofread_test::Session;

// This environment entry is given to the sessions that use the hook names. As the tests below
// show, a hook name works either as the request id or as the text.
const std::vector<std::string> kHooks = {"GAREUM_PROOFREAD_TEST_HOOKS=1"};

std::vector<std::string> serve(std::vector<std::string> extra = {},
                               const std::string& dictionary = kFixture) {
  // Extra options go last, so a test can repeat an option and see which value counts.
  std::vector<std::string> arguments = {"--dictionary", dictionary, "--serve"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

std::string check(const std::string& id, const std::string& text = "학꾜", int version = 1) {
  // Id and text are pasted in as they are, so callers pass text that is already JSON-escaped. The
  // closing newline ends the frame, and another version number makes a frame that is well formed
  // but unsupported.
  return R"({"command":"check","schema_version":)" + std::to_string(version) +
         R"(,"request":{"request_id":")" + id + R"(","document_id":"d","revision":"1","text":")" + text +
         "\"}}\n";
}

std::string cancel(const std::string& id) {
  // The members stand in another order than in check(), so the two helpers together also show that
  // the server does not depend on key order.
  return R"({"schema_version":1,"request_id":")" + id +
         R"(","command":"cancel"})"
         "\n";
}

std::string error(const std::string& id, const std::string& code) {
  // The id "null" stands for the JSON value and stays unquoted; it is expected where the server
  // could not take a request id from the frame.
  std::string quoted = id == "null" ? id : "\"" + id + "\"";
  return "{\"code\":\"" + code + "\",\"event\":\"error\",\"request_id\":" + quoted + ",\"schema_version\":1}";
}

std::string cancelled(const std::string& id, const std::string& reason) {
  return "{\"event\":\"cancelled\",\"reason\":\"" + reason + "\",\"request_id\":\"" + id +
         "\",\"schema_version\":1}";
}

std::string ready(int timeout_ms = 3000, int memory_mib = 512) {
  // The default arguments are the server's own defaults, since the run without options is compared
  // with them. A change to either default has to be made here too.
  return "{\"event\":\"ready\",\"memory_mib\":" + std::to_string(memory_mib) +
         ",\"memory_policy\":\"sampled_rss_5ms_not_hard_cap\",\"rules\":false,\"schema_version\":1,\"timeout_"
         "ms\":" +
         std::to_string(timeout_ms) + "}";
}

const std::string kReady = ready();

bool is_result(const std::optional<std::string>& line, const std::string& id) {
  // Elapsed time and peak memory differ from run to run, so only the text around them is compared.
  // Keys are sorted, which puts the id, the schema version and the peak side by side after the
  // report.
  return line && line->starts_with("{\"elapsed_ms\":") &&
         line->find("\"event\":\"result\"") != std::string::npos &&
         line->find("\"request_id\":\"" + id +
                    "\",\"schema_version\":1,\"worker_peak_sampled_rss_bytes\":") != std::string::npos;
}

std::uint64_t peak(const std::string& line) {
  // The peak is the last member, so its digits follow the last colon, and stoull stops at the
  // closing brace. A member that sorted after it would break this.
  return std::stoull(line.substr(line.rfind(':') + 1));
}

// The worker processes the server has started and not yet waited for.
std::vector<pid_t> children(pid_t server) {
  // Linux lists here the processes started by the server's main thread. If the file cannot be
  // opened, the result is an empty list and not an error.
  std::ifstream in("/proc/" + std::to_string(server) + "/task/" + std::to_string(server) + "/children");
  std::vector<pid_t> out;
  for (pid_t pid; in >> pid;)
    out.push_back(pid);
  return out;
}

TEST(ProofreadServe, ReadyReportsTheSettings) {
  // With no input given, the server still announces itself before it meets the end of input, and
  // it exits with status 0.
  auto plain = run(serve());
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, kReady + "\n");
  // The later of two equal options wins, hence 200. A leading plus sign is accepted, and --json
  // may stand beside --serve without changing the output.
  auto set =
      run(serve({"--timeout-ms", "+250", "--timeout-ms", "200", "--memory-mib", "64", "--rules", "--json"}));
  EXPECT_EQ(set.status, 0);
  EXPECT_EQ(set.out,
            "{\"event\":\"ready\",\"memory_mib\":64,\"memory_policy\":\"sampled_rss_5ms_not_hard_cap\","
            "\"rules\":true,"
            "\"schema_version\":1,\"timeout_ms\":200}\n");
}

TEST(ProofreadServe, ChecksReuseTheIdleWorker) {
  Session server(serve());
  EXPECT_EQ(server.line(), kReady);
  server.send(check("a"));
  auto first = server.line();
  ASSERT_TRUE(is_result(first, "a")) << first.value_or("");
  EXPECT_NE(mask(*first).find(",\"report\":{\"checked_words\":1,\"diagnostics\":[{\"kind\":\"unknown_word\""),
            std::string::npos);
  EXPECT_GT(peak(*first), 0u);
  // Taken after the first result, this lists the worker that is now idle. The same list after the
  // second check proves that the worker was kept.
  std::vector<pid_t> workers = children(server.pid());
  server.send(check("b", "안녕"));
  auto second = server.line();
  ASSERT_TRUE(is_result(second, "b")) << second.value_or("");
  // The peak belongs to the process and not to one request, so with the same worker the second
  // value cannot be lower than the first.
  EXPECT_GE(peak(*second), peak(*first));
  EXPECT_EQ(children(server.pid()), workers);
  // Closing the input is what ends the server; waiting for it first would block, because it would
  // still be expecting frames.
  server.close_input();
  EXPECT_EQ(server.line(), std::nullopt);
  EXPECT_EQ(server.wait(), 0);
}

TEST(ProofreadServe, InvalidFramesAreAnsweredAndTheServerGoesOn) {
  Session server(serve());
  EXPECT_EQ(server.line(), kReady);
  // An empty line counts as a frame and gets an answer. Command names are case-sensitive, the
  // schema version must be the integer 1 (1.0, -1 and 2^32 are refused), and unknown members are
  // refused both beside the request and inside it.
  const char* frames[] = {
      "\n",
      "[]\n",
      "{\"command\":\"check\"}\n",
      "{\"command\":\"stop\",\"schema_version\":1}\n",
      "{\"command\":\"Shutdown\",\"schema_version\":1}\n",
      "{\"command\":\"shutdown\",\"schema_version\":1,\"request_id\":\"a\"}\n",
      "{\"command\":\"shutdown\",\"schema_version\":1.0}\n",
      "{\"command\":\"shutdown\",\"schema_version\":-1}\n",
      "{\"command\":\"shutdown\",\"schema_version\":4294967296}\n",
      "{\"command\":\"shutdown\",\"schema_version\":1,\"schema_version\":1}\n",
      "{\"command\":\"shutdown\",\"schema_version\":1} {}\n",
      "{\"command\":\"cancel\",\"schema_version\":1,\"request_id\":7}\n",
      R"({"command":"check","schema_version":1,"request":{"request_id":"a","document_id":"d","revision":"1","text":"","x":1}})"
      "\n",
      R"({"command":"check","schema_version":1,"extra":0,"request":{"request_id":"a","document_id":"d","revision":"1","text":""}})"
      "\n",
  };
  for (const char* frame : frames) {
    server.send(frame);
    // The id is null even for frames that carry one, because a frame that fails to decode is not
    // tied to a request.
    EXPECT_EQ(server.line(), error("null", "invalid_command")) << frame;
  }
  // The frame is well formed and differs from a good one only in its schema version, 2.
  server.send(check("a", "학꾜", 2));
  EXPECT_EQ(server.line(), error("null", "invalid_command"));
  server.send(check("ok"));
  EXPECT_TRUE(is_result(server.line(), "ok"));
}

TEST(ProofreadServe, RefusedCheckLeavesTheRequestInFlight) {
  Session server(serve({"--timeout-ms", "1000"}), kHooks);
  EXPECT_EQ(server.line(), ready(1000));
  // This request hangs until the timeout, so the refusals below arrive while it is in flight.
  server.send(check("slow", "hook-hang"));
  // The frame decodes and only its empty document_id is invalid, so the error can name the request
  // instead of null.
  server.send(
      R"({"command":"check","schema_version":1,"request":{"request_id":"bad","document_id":"","revision":"1","text":""}})"
      "\n");
  EXPECT_EQ(server.line(), error("bad", "invalid_identity"));
  // The doubled backslash sends a JSON escape that decodes to a real NUL, so the refusal comes
  // from validating the text and not from parsing the frame.
  server.send(check("nul", "a\\u0000b"));
  EXPECT_EQ(server.line(), error("nul", "nul_in_text"));
  // Had either refused check superseded the slow one, a cancelled event would have come here
  // instead of its timeout.
  EXPECT_EQ(server.line(), error("slow", "timeout"));
  server.send(check("after"));
  EXPECT_TRUE(is_result(server.line(), "after"));
}

TEST(ProofreadServe, CancelEndsOnlyTheRequestInFlight) {
  Session server(serve(), kHooks);
  EXPECT_EQ(server.line(), kReady);
  // A cancel that matches nothing in flight is silent. The order of the lines proves it: the next
  // one read must already be the cancellation of the hanging request.
  server.send(cancel("nothing"));
  server.send(check("hook-hang"));
  server.send(cancel("other"));
  server.send(cancel("hook-hang"));
  EXPECT_EQ(server.line(), cancelled("hook-hang", "requested"));
  // By now the request has ended, so this late cancel must be silent too, or the result read next
  // would be something else.
  server.send(cancel("hook-hang"));
  server.send(check("next"));
  EXPECT_TRUE(is_result(server.line(), "next"));
}

TEST(ProofreadServe, NewerCheckSupersedesTheOneInFlight) {
  Session server(serve(), kHooks);
  EXPECT_EQ(server.line(), kReady);
  // Both frames go out in one write, so the server has to split them itself. The older request
  // gets its cancelled event before the newer one gets its result.
  server.send(check("first", "hook-hang") + check("second"));
  EXPECT_EQ(server.line(), cancelled("first", "superseded"));
  EXPECT_TRUE(is_result(server.line(), "second"));
  // Superseding goes by arrival and not by id, so a new check with the same id still ends the
  // older one.
  server.send(check("same", "hook-hang"));
  server.send(check("same"));
  EXPECT_EQ(server.line(), cancelled("same", "superseded"));
  EXPECT_TRUE(is_result(server.line(), "same"));
}

TEST(ProofreadServe, WorkerFaultsEndTheRequestAndTheWorker) {
  struct Case {
    const char* hook;
    const char* code;
  };
  const Case cases[] = {
      {"hook-hang", "timeout"},
      {"hook-grow", "memory_limit"},
      {"hook-die", "worker_exited"},
      {"hook-garbage", "invalid_worker_reply"},
      {"hook-stranger", "invalid_worker_identity"},
      {"hook-partial", "incomplete_frame"},
      {"hook-huge", "frame_too_large"},
  };
  // The 64 MiB limit has to be reached within 1500 ms, or the growing worker would be reported as
  // a timeout.
  Session server(serve({"--timeout-ms", "1500", "--memory-mib", "64"}), kHooks);
  EXPECT_EQ(server.line(), ready(1500, 64));
  for (const Case& c : cases) {
    server.send(check(c.hook));
    EXPECT_EQ(server.line(), error(c.hook, c.code));
    // Workers still listed right after the error belong to the failed request. The list may be
    // empty if the server has already waited for them.
    std::vector<pid_t> ended = children(server.pid());
    server.send(check("then"));
    EXPECT_TRUE(is_result(server.line(), "then")) << c.hook;
    // Signal 0 delivers nothing and only asks whether the process exists. An ended process that
    // nobody has waited for still exists in this sense, so the check demands both the end and the
    // wait.
    for (pid_t pid : ended)
      EXPECT_NE(kill(pid, 0), 0) << c.hook << ": worker left running";
  }
}

TEST(ProofreadServe, WorkerThatDiedIdleIsReplacedBeforeTheNextCheck) {
  Session server(serve(), kHooks);
  EXPECT_EQ(server.line(), kReady);
  server.send(check("hook-idle-die"));
  // The worker answers this request properly and dies only afterwards, so its death belongs to no
  // request.
  EXPECT_TRUE(is_result(server.line(), "hook-idle-die"));
  // The pause gives the worker time to die while idle. Without it the next check could reach a
  // worker that is still alive, and the replacement would go untested.
  std::this_thread::sleep_for(800ms);
  server.send(check("after"));
  auto answer = server.line();
  EXPECT_TRUE(is_result(answer, "after")) << answer.value_or("");
}

TEST(ProofreadServe, BrokenDictionaryReachesTheClientAsWorkerErrors) {
  Session server(serve({}, "/nonexistent"));
  // The server reports ready although the folder does not exist; the fault appears only with the
  // answer to a check.
  EXPECT_EQ(server.line(), kReady);
  // The second round shows that the server outlives the failure and gives the same answer again.
  for (const char* id : {"a", "b"}) {
    server.send(check(id));
    auto answer = server.line();
    ASSERT_TRUE(answer);
    // Errors passed on from a worker carry its peak memory, which the form built by error() lacks.
    // The mask turns that varying number into T.
    EXPECT_EQ(mask(*answer), "{\"code\":\"dictionary_file_missing\",\"event\":\"error\",\"request_id\":\"" +
                                 std::string(id) +
                                 "\",\"schema_version\":1,\"worker_peak_sampled_rss_bytes\":T}");
  }
}

TEST(ProofreadServe, LargestFramesAndLineBreakTexts) {
  Session server(serve());
  EXPECT_EQ(server.line(), kReady);
  std::string breaks;
  for (int i = 0; i < 16384; ++i)
    breaks += "\\n";
  server.send(check("breaks", breaks));
  EXPECT_TRUE(is_result(server.line(), "breaks"));
  std::string frame = check("padded");
  // The spaces go between the closing brace and the newline, where JSON permits whitespace. They
  // bring the frame, newline included, to exactly 65536 bytes.
  frame.insert(frame.size() - 1, 65536 - frame.size(), ' ');
  ASSERT_EQ(frame.size(), 65536u);
  server.send(frame);
  EXPECT_TRUE(is_result(server.line(), "padded"));
  // One more byte makes 65537. Unlike an invalid command, an oversized frame ends the session: one
  // error, then the end of output and exit status 0.
  server.send(" " + frame);
  EXPECT_EQ(server.line(), error("null", "frame_too_large"));
  EXPECT_EQ(server.line(), std::nullopt);
  EXPECT_EQ(server.wait(), 0);
}

TEST(ProofreadServe, IncompleteLastFrameEndsTheServer) {
  // The second frame has no closing newline before the input ends, which is what makes it
  // incomplete.
  auto outcome = run(serve(), check("a") + "{\"command\"");
  EXPECT_EQ(outcome.status, 0);
  std::istringstream lines(outcome.out);
  std::string ready, result, last, extra;
  std::getline(lines, ready);
  std::getline(lines, result);
  std::getline(lines, last);
  EXPECT_EQ(ready, kReady);
  // The check may still be in flight when the end is read; then it gets no event.
  if (result != error("null", "incomplete_frame")) {
    EXPECT_TRUE(is_result(result, "a")) << result;
    EXPECT_EQ(last, error("null", "incomplete_frame"));
  }
  // Nothing may follow the error for the cut-off frame, whichever of the two orders was seen.
  EXPECT_FALSE(std::getline(lines, extra));
}

TEST(ProofreadServe, EndOfInputOrShutdownWithARequestInFlight) {
  for (bool shutdown : {false, true}) {
    Session server(serve(), kHooks);
    EXPECT_EQ(server.line(), kReady);
    server.send(check("hook-hang"));
    std::vector<pid_t> workers;
    // The worker's pid has to be caught while the request hangs, so this polls for up to 200 times
    // 5 ms, about a second and well inside the default timeout of 3000 ms.
    for (int i = 0; i < 200 && workers.empty(); ++i) {
      std::this_thread::sleep_for(5ms);
      workers = children(server.pid());
    }
    ASSERT_EQ(workers.size(), 1u);
    if (shutdown)
      server.send("{\"command\":\"shutdown\",\"schema_version\":1}\n");
    else
      server.close_input();
    // The hanging request gets no event: the output simply ends, both after shutdown and after the
    // end of input.
    EXPECT_EQ(server.line(), std::nullopt);
    EXPECT_EQ(server.wait(), 0);
    // A worker that outlived the server would still exist under another parent, so a failing kill
    // shows that it was ended too.
    EXPECT_NE(kill(workers[0], 0), 0) << "worker left running";
  }
}

}  // namespace
