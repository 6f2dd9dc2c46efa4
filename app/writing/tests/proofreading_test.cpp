// The proofreading records and contract, and the worker against scripted tools and the real one.
#include "writing/proofreading.h"

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "digest.h"
#include "platform/main_queue_fake.h"
#include "test_support.h"
#include "writing/proofreading_panel.h"
#include "writing/tests/proofreading_tools.h"

namespace gareum::app::proofreading_test {
namespace {

using ::testing::ElementsAre;
using Diagnostic = ProofreadingReport::Diagnostic;
using json = nlohmann::json;

// Checks proofreading at three levels: the contract that turns a finding into a preview, the JSON
// records exchanged with the tool, and the worker that runs the tool as a process. The contract
// and worker tests build on one sample request, whose byte and UTF-16 offsets are written out by
// hand. Worker tests share a fixture that collects delivered lines and counts failures while the
// fake queue runs. A worker must be started before it takes commands, and stopping or restarting
// it cuts off the earlier run's output.
constexpr std::string_view kSample = ProofreadingDemo::sampleText;

// Works on bytes, so a multi-byte syllable can be repeated, which the character-filling
// constructor of std::string cannot do.
std::string repeated(std::string_view part, std::size_t count) {
  std::string whole;
  for (std::size_t index = 0; index < count; ++index)
    whole += part;
  return whole;
}

// The identifiers A, demo and 3 are what a report must echo; tests change one side at a time to
// make them disagree.
ProofreadingRequest sampleRequest() {
  return {"A", "demo", "3", std::string(kSample), {}};
}

// The word follows 15 three-byte characters are not all that precede it: 11 syllables take 33
// bytes, and one full stop and four spaces take 5, giving byte 38 but UTF-16 unit 16. Its two
// syllables then span 6 bytes and 2 units, ending at 44 and 18.
Diagnostic misspelt() {
  return {"unknown_word", {38, 44}, {16, 18}, "됬다", {"됐다"}, std::nullopt, std::nullopt, std::nullopt};
}

// Copies the identifiers and hashes the request's own text, so the result agrees with the request
// until a test alters one of them. The final 9 is the sample's count of words separated by spaces.
ProofreadingReport reportFor(const ProofreadingRequest& request, std::vector<Diagnostic> findings) {
  return {1,
          request.request_id,
          request.document_id,
          request.revision,
          digest::sha256_hex(request.text),
          false,
          std::move(findings),
          9};
}

TEST(ProofreadingContract, PreviewReplacesOneFindingOnlyWhenEverythingAgrees) {
  const std::string fixed = "안녕하세요. 오늘은 일이 잘 됐다. 내일은 할수있다. 이제 되요.";
  ASSERT_EQ(kSample.size(), 84u);
  // The change is applied to a matching pair before the preview. An empty preview means refusal,
  // and both indexes default to the first finding and its first suggestion.
  struct Row {
    const char* name;
    std::function<void(ProofreadingRequest&, ProofreadingReport&)> change;
    std::optional<std::string> preview;
    std::int64_t diagnostic = 0, candidate = 0;
  };
  // Captures the suggestion by value because the returned function is stored in a row and runs
  // after this call has ended.
  auto suggest = [](std::string suggestion) {
    return [suggestion](ProofreadingRequest&, ProofreadingReport& report) {
      report.diagnostics[0].suggestions = {suggestion};
    };
  };
  auto nothing = [](ProofreadingRequest&, ProofreadingReport&) {};
  // 85 syllables of 3 bytes and one space make exactly 256 bytes, which is accepted with the space
  // kept. The row with 86 syllables has 258 bytes and is refused.
  const std::string eightyFive = repeated("가", 85) + " ";
  const std::vector<Row> rows = {
      {"as reported", nothing, fixed},
      {"UTF-8 start off by one", [](auto&, auto& report) { report.diagnostics[0].utf8.start = 37; }, {}},
      {"UTF-16 end past the word", [](auto&, auto& report) { report.diagnostics[0].utf16.end = 19; }, {}},
      {"schema 2", [](auto&, auto& report) { report.schema_version = 2; }, {}},
      {"another revision", [](auto&, auto& report) { report.revision = "4"; }, {}},
      {"another document", [](auto&, auto& report) { report.document_id = "other"; }, {}},
      {"another request", [](auto&, auto& report) { report.request_id = "B"; }, {}},
      {"digest of other text",
       [](auto&, auto& report) { report.snapshot_sha256 = digest::sha256_hex("x"); },
       {}},
      {"Latin letter", suggest("됐a"), {}},
      {"digit", suggest("됐1"), {}},
      {"punctuation", suggest("됐."), {}},
      {"tab", suggest("됐\t다"), {}},
      {"conjoining jamo", suggest("\u1103\u116B\u11BB다"), {}},
      {"empty", suggest(""), {}},
      {"256 bytes of syllables and a space", suggest(eightyFive),
       "안녕하세요. 오늘은 일이 잘 " + eightyFive + ". 내일은 할수있다. 이제 되요."},
      {"258 bytes", suggest(repeated("가", 86)), {}},
      {"protected word",
       [](auto& request, auto& report) {
         // The digest covers the text and not the protected words, so the rebuilt report still
         // matches and the refusal comes from the protected word itself.
         request.protected_words = {"됬다"};
         report = reportFor(request, report.diagnostics);
       },
       {}},
      {"protected word in jamo",
       [](auto& request, auto& report) {
         // These conjoining jamo are the decomposed spelling of the same word, so protection has
         // to compare canonically equivalent text, not raw bytes. The reported original gets no
         // such leniency: the row below spells it partly in jamo and is refused.
         request.protected_words = {"\u1103\u116C\u11BB\u1103\u1161"};
         report = reportFor(request, report.diagnostics);
       },
       {}},
      {"original in jamo",
       [](auto&, auto& report) { report.diagnostics[0].original = "\u1103\u116C\u11BB다"; },
       {}},
      {"negative finding", nothing, {}, -1, 0},
      {"finding past the end", nothing, {}, 1, 0},
      {"negative suggestion", nothing, {}, 0, -1},
      {"suggestion past the end", nothing, {}, 0, 1},
      {"span past the text",
       [](auto&, auto& report) {
         // The sample is 36 UTF-16 units long, so this span starts exactly at the end and reaches
         // one unit beyond it.
         report.diagnostics[0].utf16 = {36, 37};
       },
       {}},
      {"reversed span",
       [](auto&, auto& report) {
         report.diagnostics[0].utf16 = {18, 16};
       },
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Built afresh for each row, so one row's damage cannot cause the next row's refusal.
    ProofreadingRequest request = sampleRequest();
    ProofreadingReport report = reportFor(request, {misspelt()});
    row.change(request, report);
    EXPECT_EQ(ProofreadingContract::preview(request, report, row.diagnostic, row.candidate), row.preview);
  }
}

TEST(ProofreadingContract, SpansMustFallOnCharacterBoundaries) {
  // "가" then an emoji of two UTF-16 units, then "x"; and a syllable with a combining mark.
  ProofreadingRequest request{"A", "d", "1", "가😀x 각\u0301y", {}};
  // Takes both offset pairs so that a case can keep them consistent with each other and still
  // split a character. The suggestion is the same in each case.
  auto withSpan = [&](std::int64_t start, std::int64_t end, std::string original, std::int64_t bytes,
                      std::int64_t bytesEnd) {
    return reportFor(request,
                     {{"unknown_word", {bytes, bytesEnd}, {start, end}, original, {"나"}, {}, {}, {}}});
  };
  // The emoji occupies bytes 3 to 7 and UTF-16 units 1 to 3, so this span covers it whole and the
  // replacement succeeds.
  EXPECT_EQ(ProofreadingContract::preview(request, withSpan(1, 3, "😀", 3, 7), 0, 0), "가나x 각\u0301y");
  // Ends between the two surrogates. The original is the three-byte form of the high surrogate
  // alone, which is not valid UTF-8.
  EXPECT_EQ(ProofreadingContract::preview(request, withSpan(1, 2, "\xED\xA0\xBD", 3, 6), 0, 0), std::nullopt);
  // The offsets and the original agree here, but the span leaves the combining mark behind and
  // would attach it to the replacement. The next case takes the mark's two bytes as well and is
  // accepted.
  EXPECT_EQ(ProofreadingContract::preview(request, withSpan(5, 6, "각", 9, 12), 0, 0), std::nullopt);
  EXPECT_EQ(ProofreadingContract::preview(request, withSpan(5, 7, "각\u0301", 9, 14), 0, 0), "가😀x 나y");
}

TEST(ProofreadingRecords, RequestsAndReportsReadStrictly) {
  ProofreadingRequest request = sampleRequest();
  request.protected_words = {"됬다"};
  std::optional<std::string> encoded = encodeProofreadingRequest(request);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(json::parse(*encoded).size(), 5u);
  EXPECT_EQ(decodeProofreadingRequest(*encoded), request);
  // Lacks protected_words, which is required even when there are none to list.
  EXPECT_EQ(decodeProofreadingRequest(R"({"request_id":"A","document_id":"d","revision":"1","text":""})"),
            std::nullopt);
  // The byte 0xFF can never occur in UTF-8, so encoding yields no value instead of malformed JSON.
  EXPECT_EQ(encodeProofreadingRequest({"A", "d", "1", "\xff", {}}), std::nullopt);

  // Covers the tolerated variations: label is null, message is absent and normalized is a key the
  // decoded checks do not use. Strict reading still has to accept these.
  const json finding = {{"kind", "rule_suggestion"},
                        {"utf8", {{"start", 38}, {"end", 44}}},
                        {"utf16", {{"start", 16}, {"end", 18}}},
                        {"original", "됬다"},
                        {"suggestions", {"됐다"}},
                        {"rule_id", "r"},
                        {"label", nullptr},
                        {"source", "https://example"},
                        {"normalized", "됬다"}};
  const json report = {{"schema_version", 1},      {"request_id", "A"},       {"document_id", "demo"},
                       {"revision", "3"},          {"snapshot_sha256", "00"}, {"limited", true},
                       {"diagnostics", {finding}}, {"checked_words", 9},      {"engine", "e"},
                       {"dictionary", "d"},        {"skipped", json::array()}};
  std::optional<ProofreadingReport> decoded = decodeProofreadingReport(report.dump());
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->limited);
  ASSERT_EQ(decoded->diagnostics.size(), 1u);
  EXPECT_EQ(decoded->diagnostics[0].rule_id, "r");
  EXPECT_EQ(decoded->diagnostics[0].label, std::nullopt);
  EXPECT_EQ(decoded->diagnostics[0].utf8, (ProofreadingReport::Span{38, 44}));

  struct Row {
    const char* name;
    std::function<void(json&)> change;
  };
  // Each row spoils one required key or type in a report that otherwise decodes, so the refusal
  // can be traced to that change. An optional field such as message may be absent, but a wrong
  // type in it rejects the report.
  const Row broken[] = {
      {"no checked_words", [](json& value) { value.erase("checked_words"); }},
      {"limited as a number", [](json& value) { value["limited"] = 1; }},
      {"schema version as text", [](json& value) { value["schema_version"] = "1"; }},
      {"revision null", [](json& value) { value["revision"] = nullptr; }},
      {"checked_words fractional", [](json& value) { value["checked_words"] = 9.5; }},
      {"finding without suggestions", [](json& value) { value["diagnostics"][0].erase("suggestions"); }},
      {"span without end", [](json& value) { value["diagnostics"][0]["utf16"].erase("end"); }},
      {"message as a number", [](json& value) { value["diagnostics"][0]["message"] = 3; }},
      {"diagnostics as an object", [](json& value) { value["diagnostics"] = json::object(); }},
  };
  for (const Row& row : broken) {
    json changed = report;
    row.change(changed);
    EXPECT_EQ(decodeProofreadingReport(changed.dump()), std::nullopt) << row.name;
  }

  std::optional<ProofreadingEvent> event =
      readProofreadingEvent(json{{"event", "result"}, {"request_id", "A"}, {"report", report}}.dump());
  ASSERT_TRUE(event);
  EXPECT_EQ(event->request_id, "A");
  EXPECT_TRUE(event->hasReport && event->report);
  // An event survives bad contents: the numeric id reads as absent, and the empty report is noted
  // as present but undecodable. This lets a caller tell a broken report from an event that had
  // none.
  event = readProofreadingEvent(R"({"event":"result","request_id":7,"report":{}})");
  ASSERT_TRUE(event);
  EXPECT_EQ(event->request_id, std::nullopt);
  EXPECT_TRUE(event->hasReport);
  EXPECT_FALSE(event->report);
  // Without an object holding a textual event name there is no event at all, and the reader
  // returns nothing without throwing.
  for (const char* ignored : {"", "[]", "{}", R"({"event":1})", "not json"})
    EXPECT_EQ(readProofreadingEvent(ignored), std::nullopt) << ignored;
}

class ProofreadingWorkerTest : public ::testing::Test {
 protected:
  // The handlers write to the fixture's members, so a worker made here must not deliver after the
  // fixture is gone.
  std::shared_ptr<ProofreadingWorker> worker() {
    auto made = ProofreadingWorker::make();
    made->receive = [this](std::string_view line) { lines.emplace_back(line); };
    made->failed = [this] { ++failures; };
    return made;
  }
  // Runs the queue until the condition holds or the limit passes; a false result means it never
  // held, so callers assert on it.
  bool eventually(const std::function<bool()>& done) { return queue.runUntil(done, 60.0); }

  // Declared first, so it is built before the tool bundle and destroyed after the other members.
  platform::FakeMainQueue queue{{.workers = platform::FakeMainQueue::Workers::threads}};
  fixtures::ToolBundle tools;
  std::vector<std::string> lines;
  int failures = 0;
};

TEST_F(ProofreadingWorkerTest, CommandsGoOnlyToARunningToolAndLinesComeBackWhole) {
  // For each command the script records the line and answers in two writes. The first ends in b
  // without a newline and the second starts with c, so the worker must join them into bc and also
  // keep the empty line between.
  tools.script("while read -r line; do printf '%s\\n' \"$line\" >> '" + tools.file("commands").string() +
               "'; printf 'a\\n\\nb'; printf 'c\\n'; done");
  auto running = worker();
  // Sent before any start, this command is dropped, not held: the file later contains just the two
  // commands sent while the tool ran.
  running->check(sampleRequest());
  EXPECT_FALSE(std::filesystem::exists(tools.file("pids")));

  running->start();
  ProofreadingRequest request = sampleRequest();
  request.protected_words = {"됬다"};
  running->check(request);
  running->cancel("A");
  // Two commands with three lines each give six. Waiting for the sixth also ensures both commands
  // were recorded before the file is read.
  ASSERT_TRUE(eventually([&] { return lines.size() == 6; }));
  EXPECT_THAT(lines, ElementsAre("a", "", "bc", "a", "", "bc"));
  std::istringstream sent(test::read_file(tools.file("commands")));
  std::string check, cancel;
  std::getline(sent, check);
  std::getline(sent, cancel);
  // The request is nested as a JSON object, not as an encoded string, while the cancel command
  // needs just the id.
  EXPECT_EQ(json::parse(check), (json{{"schema_version", 1},
                                      {"command", "check"},
                                      {"request", json::parse(*encodeProofreadingRequest(request))}}));
  EXPECT_EQ(json::parse(cancel), (json{{"schema_version", 1}, {"command", "cancel"}, {"request_id", "A"}}));

  // Closing its input ends the tool, and nothing more of that run is delivered.
  running->stop();
  // The worker counts as stopped at once, even though the process may take a while longer to end.
  EXPECT_FALSE(running->running());
  running->check(request);
  ASSERT_TRUE(eventually([&] { return tools.allEnded(); }));
  // Delivers whatever is still queued, so a late line or a failure report would show in the counts
  // below. A requested stop must not count as a failure.
  queue.runUntilIdle();
  EXPECT_EQ(lines.size(), 6u);
  EXPECT_EQ(failures, 0);
  const std::string commands = test::read_file(tools.file("commands"));
  EXPECT_EQ(std::count(commands.begin(), commands.end(), '\n'), 2);
}

TEST_F(ProofreadingWorkerTest, AnOverlongLineOrTheEndOfOutputFailsOnce) {
  struct Row {
    const char* name;
    std::string body;
    std::vector<std::string> delivered;
  };
  // 300,000 bytes exceed the longest accepted line, 262,144 bytes. The bytes come without a
  // newline, so each row decides whether one follows.
  const std::string longLine = "head -c 300000 /dev/zero | tr '\\0' x";
  // The trailing cat keeps the first two tools alive waiting for input, so their failure comes
  // from the length and not from the end of output. The second row shows that the worker does not
  // wait for a newline to notice. The last two rows fail because output ends: a line exactly at
  // the limit is delivered first, but an unfinished last line is discarded.
  const Row rows[] = {
      {"300,000 bytes and a newline", "echo ok; " + longLine + "; echo; cat", {"ok"}},
      {"300,000 bytes without one", "echo ok; " + longLine + "; cat", {"ok"}},
      {"a line of exactly 262,144 bytes",
       "head -c 262144 /dev/zero | tr '\\0' y; echo; echo after",
       {std::string(262144, 'y'), "after"}},
      {"a partial last line", "printf 'whole\\npart'", {"whole"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The fixture's records outlive each worker, so they are cleared before the next row is
    // counted.
    lines.clear();
    failures = 0;
    tools.script(row.body);
    auto running = worker();
    running->start();
    ASSERT_TRUE(eventually([&] { return failures > 0; }));
    // The wait stops at the first failure; draining the queue gives a second one the chance to
    // appear before the exact count.
    queue.runUntilIdle();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(lines, row.delivered);
    EXPECT_FALSE(running->running());
  }
}

TEST_F(ProofreadingWorkerTest, MissingToolIsAnErrorAndTheWorkerStaysIdle) {
  auto idle = worker();
  // No tool has been placed yet, which must be distinguishable from a tool that is present but
  // cannot be launched.
  EXPECT_THROW(idle->start(), ProofreadingMissing);
  EXPECT_FALSE(idle->running());
  tools.script("exit 0");
  // Mode 0644 removes every execute permission, so the file is found but the system refuses to run
  // it.
  std::filesystem::permissions(tools.data().parent_path() / "gareum-proofread", std::filesystem::perms(0644));
  EXPECT_THROW(idle->start(), ProofreadingLaunchFailed);
  EXPECT_FALSE(idle->running());
}

TEST_F(ProofreadingWorkerTest, RealToolAnswersAndARestartDropsTheEarlierRun) {
  tools.realTool();
  auto running = worker();
  running->start();
  ProofreadingRequest early = sampleRequest();
  running->check(early);
  // Restarted at once: whatever the first run still writes, its end included, is dropped.
  running->start();
  ProofreadingRequest request = sampleRequest();
  request.request_id = "B";
  running->check(request);
  ASSERT_TRUE(eventually([&] {
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& line) { return line.find("\"result\"") != std::string::npos; });
  }));
  // The two runs may note their ids in either order; the first has ended once only one is left.
  ASSERT_TRUE(eventually([&] {
    std::vector<pid_t> pids = tools.pids();
    // Both processes have noted their ids, and a directory under /proc shows which still exist.
    // The second keeps serving, so a count of one means the first is gone.
    return pids.size() == 2 && std::count_if(pids.begin(), pids.end(), [](pid_t pid) {
                                 return std::filesystem::exists("/proc/" + std::to_string(pid));
                               }) == 1;
  }));
  queue.runUntilIdle();
  EXPECT_EQ(failures, 0);
  std::size_t readies = 0;
  std::optional<ProofreadingReport> report;
  for (const std::string& line : lines) {
    std::optional<ProofreadingEvent> event = readProofreadingEvent(line);
    ASSERT_TRUE(event) << line;
    // An event without an id also passes, as an absent optional differs from any value.
    EXPECT_NE(event->request_id, "A");
    readies += event->event == "ready" ? 1 : 0;
    if (event->event == "result")
      report = event->report;
  }
  // Each run could announce itself ready, so exactly one such event shows that the first run's
  // announcement was dropped too.
  EXPECT_EQ(readies, 1u);
  ASSERT_TRUE(report);
  // The report must agree with the second request before its first finding is used for a preview.
  EXPECT_TRUE(ProofreadingContract::matches(request, *report));
  EXPECT_EQ(ProofreadingContract::preview(request, *report, 0, 0),
            "안녕하세요. 오늘은 일이 잘 됐다. 내일은 할수있다. 이제 되요.");
  EXPECT_EQ(test::read_file(tools.file("arguments")),
            "--dictionary\n" + tools.data().string() + "\n--serve\n--rules\n");

  running->stop();
  EXPECT_TRUE(eventually([&] { return tools.allEnded(); }));
}

}  // namespace
}  // namespace gareum::app::proofreading_test
