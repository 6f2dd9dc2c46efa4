// gareum-assist as a process: command line, line protocol, commands, modes and the shared store.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>

#include "assist_process.h"
#include "digest.h"

namespace gareum_assist::harness {
namespace {

using gareum::test::read_file;
using gareum::test::write_file;

// Runs gareum-assist as a child process and compares its replies with complete expected lines, so
// key order, spacing and the final line feed are part of what is checked. The helpers build
// requests, replies and store files as plain strings; the fixture gives each test a fresh folder
// and the arguments for a writer or a reader. Run feeds the whole input at once and suits single
// exchanges, while Tool keeps a session open so that a test can change files, or start a second
// process, between two requests.
std::string request(std::string_view id, std::string_view command, std::string_view extra = "") {
  return std::string(R"({"schema_version":1,"request_id":")") + std::string(id) + R"(","command":")" +
         std::string(command) + "\"" + std::string(extra) + "}\n";
}

// `shown` is the text as escaped in JSON when it differs from the text.
std::string item(std::string_view text,
                 unsigned copies = 0,
                 std::uint64_t day = 0,
                 std::string_view shown = "") {
  // The id is hashed from the real text and not from its escaped form, which is why a text with
  // quotes or backslashes has to be passed in both forms.
  return R"({"id":")" + gareum::digest::sha256_hex(text) + R"(","text":")" +
         std::string(shown.empty() ? text : shown) + R"(","copies":)" + std::to_string(copies) +
         R"(,"last_copied_day":)" + std::to_string(day) + "}";
}

std::string items(std::initializer_list<std::string> list) {
  std::string out;
  for (const std::string& one : list)
    out += (out.empty() ? "" : ",") + one;
  return out;
}

// `listed` takes entries already joined by items, and `tail` takes further keys with their leading
// comma, such as completions, which follow undo_id in the reply.
std::string ok(std::string_view id,
               bool enabled,
               std::string_view listed = "",
               std::string_view undo_id = "",
               std::string_view tail = "") {
  return R"({"schema_version":1,"request_id":")" + std::string(id) + R"(","ok":true,"enabled":)" +
         (enabled ? "true" : "false") + R"(,"items":[)" + std::string(listed) +
         R"(],"error":"","undo_id":")" + std::string(undo_id) + "\"" + std::string(tail) + "}\n";
}

// A failure reports enabled as false and no items even when the store is on and holds phrases, so
// a failed reply says nothing about the store's state.
std::string fail(std::string_view id, std::string_view code) {
  return R"({"schema_version":1,"request_id":")" + std::string(id) +
         R"(","ok":false,"enabled":false,"items":[],"error":")" + std::string(code) + R"(","undo_id":""})" +
         "\n";
}

// A completion carries no use count or day, unlike an item. The text goes in without escaping, so
// callers must pass text that JSON can hold as it is.
std::string completion(std::string_view text, std::string_view remainder, unsigned matched) {
  return R"({"id":")" + gareum::digest::sha256_hex(text) + R"(","text":")" + std::string(text) +
         R"(","remainder":")" + std::string(remainder) + R"(","matched_utf16":)" + std::to_string(matched) +
         "}";
}

// The value is inserted as it stands. A test that wants a quote, backslash or control character in
// the text must pass the JSON escape itself, while raw bytes reach the tool unchanged.
std::string text_key(std::string_view text) {
  return R"(,"text":")" + std::string(text) + "\"";
}
// Takes the phrase and not its id. The phrase must be in normalised form, since the stored id is
// the hash of that form.
std::string entry_key(std::string_view text) {
  return R"(,"entry_id":")" + gareum::digest::sha256_hex(text) + "\"";
}

struct Stored {
  std::string text;
  unsigned copies = 0;
  std::uint64_t day = 0;
};

// Writes the entries in the order given and without checking them, so the same helper can build
// files that break the store's rules, such as duplicates or counts out of range. Each id is
// computed from the text and therefore matches it, which leaves the intended fault as the one
// reason for a refusal.
std::string store_file(bool enabled, const std::vector<Stored>& entries) {
  std::string out =
      R"({"schema_version":1,"enabled":)" + std::string(enabled ? "true" : "false") + R"(,"entries":[)";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += (i ? "," : "") + item(entries[i].text, entries[i].copies, entries[i].day);
  }
  return out + "]}";
}

// Whole days since the Unix epoch in UTC; the division drops the part of the current day. Tests
// compare this with the day the tool writes for a use.
std::uint64_t today() {
  return static_cast<std::uint64_t>(std::time(nullptr)) / 86400;
}

// A test gets its own folder and a store path in it that does not exist yet. Tests that need
// existing contents write the file before starting the tool.
class AssistTool : public ::testing::Test {
 protected:
  std::vector<std::string> writer() const { return {"--store", path}; }
  std::vector<std::string> reader() const { return {"--store", path, "--read-only"}; }

  TempFolder folder;
  // Initialised from folder, so it has to be declared after it: members are initialised in the
  // order of their declaration.
  std::string path = (folder / "personal-expressions.json").string();
};

TEST_F(AssistTool, VersionPrintsItsLine) {
  Result result = run({"--version"}, "");
  EXPECT_EQ(result.out, "gareum-assist 0.20.27\n");
  EXPECT_EQ(result.status, 0);
}

TEST_F(AssistTool, RefusedCommandLinesAnswerOnceAndExitZero) {
  // The options are exact in spelling, case, order and number: --read-only is accepted only after
  // the store path, and only once.
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"--version", "--store"},
      {"--store"},
      {"--read-only", "--store", path},
      {"--store", path, "--read-only", "--read-only"},
      {"--store", path, "--readonly"},
      {"--Store", path},
      {"list"},
  };
  for (const auto& args : lines) {
    Result result = run(args, request("1", "list"));
    // The request waiting on standard input is not answered. The one reply has an empty request id
    // because the refusal comes from the command line and belongs to no request.
    EXPECT_EQ(result.out, fail("", "invalid_request"));
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(AssistTool, UnusableStorePathsAreStoreUnavailable) {
  // The last path is the test's folder with a trailing separator, which names a directory and no
  // file.
  const std::vector<std::string> paths = {"", "relative/personal-expressions.json", "/",
                                          (folder / "").string()};
  for (const std::string& store : paths) {
    // Both modes must refuse the path in the same way, with one reply that carries no request id
    // and with exit status 0.
    for (auto args : {std::vector<std::string>{"--store", store}, {"--store", store, "--read-only"}}) {
      Result result = run(args, request("1", "list"));
      EXPECT_EQ(result.out, fail("", "store_unavailable")) << store;
      EXPECT_EQ(result.status, 0);
    }
  }
}

TEST_F(AssistTool, FailedReplyWriteEndsWithStatusTwo) {
  Tool tool(writer());
  // The output has to be closed before the request is sent; otherwise the tool could write its
  // reply before there was anything to fail. Status 2 sets a lost reply apart from a refused
  // request, after which the tool ends with 0.
  tool.close_output();
  tool.send(request("1", "list"));
  EXPECT_EQ(tool.finish(), 2);
}

TEST_F(AssistTool, ClosedStandardInputIsTheEndOfInput) {
  // The second argument starts the tool without a standard input at all, which must count as an
  // empty input and not as an error.
  Tool tool(reader(), false);
  EXPECT_EQ(tool.finish(), 0);
  EXPECT_EQ(tool.out(), "");
}

TEST_F(AssistTool, LineOfExactlyTheLimitIsServedOneMoreEndsTheTool) {
  std::string head = request("a", "list", text_key(""));
  std::string line = head;
  // The line ends in a quote, a brace and a line feed, so size - 3 is the place just before the
  // closing quote. The padding stays inside the text value and the JSON stays valid. The limit of
  // 16384 bytes includes the line feed.
  line.insert(line.size() - 3, 16384 - head.size(), 'x');  // pad the text value
  ASSERT_EQ(line.size(), 16384u);
  Result served = run(writer(), line + request("b", "list"));
  EXPECT_EQ(served.out, ok("a", false) + ok("b", false));
  EXPECT_EQ(served.status, 0);

  std::string longer = line;
  // With 16385 bytes the line is refused and reading stops: request b gets no reply, although
  // request a, which came before, was served.
  longer.insert(longer.size() - 3, "x");
  Result refused = run(writer(), request("a", "list") + longer + request("b", "list"));
  EXPECT_EQ(refused.out, ok("a", false) + fail("", "invalid_request"));
  EXPECT_EQ(refused.status, 0);
}

TEST_F(AssistTool, UnterminatedLastLineIsRefusedAndEndsTheTool) {
  std::string line = request("a", "list");
  // Without its line feed the last line may be a request cut short, so it is refused even though
  // the JSON in it is complete.
  line.pop_back();
  Result result = run(writer(), request("z", "list") + line);
  EXPECT_EQ(result.out, ok("z", false) + fail("", "invalid_request"));
  EXPECT_EQ(result.status, 0);
}

TEST_F(AssistTool, InvalidLinesAreRefusedWithoutIdAndServingGoesOn) {
  // The cases cover blank lines, input that is no object, bytes after the object, unknown,
  // repeated or absent keys, wrong types and request ids outside the allowed form. A repeated key
  // is refused even when its first value is null. 4294967297 is 2^32 + 1 and would pass for
  // version 1 if it were cut to 32 bits. An id of 65 characters is one too long.
  const std::vector<std::string> lines = {
      "",
      "   \t",
      "not json",
      R"([1,"a","list",null,null,null,null])",
      R"({"schema_version":1,"request_id":"a","command":"list"} x)",
      R"({"schema_version":1,"request_id":"a","command":"list"}{})",
      R"({"schema_version":1,"request_id":"a","command":"list","extra":1})",
      R"({"schema_version":1,"request_id":"a","command":"list","command":"list"})",
      R"({"schema_version":1,"request_id":"a","command":"list","text":null,"text":"ab"})",
      R"({"request_id":"a","command":"list"})",
      R"({"schema_version":1,"command":"list"})",
      R"({"schema_version":1,"request_id":"a"})",
      R"({"schema_version":2,"request_id":"a","command":"list"})",
      R"({"schema_version":"1","request_id":"a","command":"list"})",
      R"({"schema_version":1.0,"request_id":"a","command":"list"})",
      R"({"schema_version":-1,"request_id":"a","command":"list"})",
      R"({"schema_version":4294967297,"request_id":"a","command":"list"})",
      R"({"schema_version":null,"request_id":"a","command":"list"})",
      R"({"schema_version":1,"request_id":"a_b","command":"list"})",
      R"({"schema_version":1,"request_id":"","command":"list"})",
      R"({"schema_version":1,"request_id":"a b","command":"list"})",
      R"({"schema_version":1,"request_id":7,"command":"list"})",
      R"({"schema_version":1,"request_id":"a","command":null})",
      R"({"schema_version":1,"request_id":"a","command":"list","text":3})",
      R"({"schema_version":1,"request_id":"a","command":"list","enabled":"true"})",
      R"({"schema_version":1,"request_id":"a","command":"list","entry_id":{}})",
      R"({"schema_version":1,"request_id":"a","command":"list","undo_id":[]})",
      "{\"schema_version\":1,\"request_id\":\"a\",\"command\":\"list\",\"text\":\"\xff\xfe\"}",
      std::string(R"({"schema_version":1,"request_id":")") + std::string(65, 'a') + R"(","command":"list"})",
      "\xEF\xBB\xBF"
      R"({"schema_version":1,"request_id":"a","command":"list"})",
      std::string(R"({"schema_version":1,"request_id":"a","command":"list"})") + '\0' + "trailing",
  };
  // The good request after the bad line shows that the tool goes on serving. The refusal has an
  // empty id even where the line held a readable one.
  for (const std::string& line : lines) {
    Result result = run(writer(), line + "\n" + request("next", "list"));
    EXPECT_EQ(result.out, fail("", "invalid_request") + ok("next", false)) << line;
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(AssistTool, AcceptedRequestForms) {
  // Builds an id of the full 64 characters that mixes letters of both cases, a digit and a hyphen.
  std::string id64(64, 'Z');
  id64.replace(0, 3, "a-9");
  // The second request shows that key order is free and that blanks, including a carriage return
  // before the line feed, may surround the object. In the third, an optional key set to null
  // counts as absent.
  std::string input = request(id64, "list") +
                      " \t{\"command\":\"list\",\"request_id\":\"r2\",\"schema_version\":1} \r\n" +
                      request("r3", "list", R"(,"text":null,"enabled":null,"entry_id":null,"undo_id":null)");
  Result result = run(writer(), input);
  EXPECT_EQ(result.out, ok(id64, false) + ok("r2", false) + ok("r3", false));
  EXPECT_EQ(result.status, 0);
}

TEST_F(AssistTool, WriterRefusesCompleteUnknownCommandsAndMissingKeys) {
  // These lines are well formed, so the refusals carry their request ids, unlike those for broken
  // lines. Command names are case-sensitive, complete belongs to the read-only mode, and a null
  // text is treated like an absent one.
  std::string input = request("1", "complete", text_key("ab")) + request("2", "List") + request("3", "add") +
                      request("4", "add", R"(,"text":null)") + request("5", "query") +
                      request("6", "copied") + request("7", "delete") + request("8", "undo") +
                      request("9", "set_enabled");
  std::string expected;
  for (int i = 1; i <= 9; ++i)
    expected += fail(std::to_string(i), "invalid_request");
  EXPECT_EQ(run(writer(), input).out, expected);
}

TEST_F(AssistTool, ReadOnlyInstanceAnswersOnlyWellFormedComplete) {
  struct Case {
    std::string line;
    std::string code;
  };
  // The mode is checked before the command name, so even an unknown command yields read_only. The
  // same goes for a complete that carries a key besides text. Only a complete in the right form
  // gets as far as the checks of its text: an absent or null one is invalid_request, one of 4097
  // bytes is invalid_text.
  const std::vector<Case> cases = {
      {request("1", "list"), "read_only"},
      {request("1", "query", text_key("ab")), "read_only"},
      {request("1", "add", text_key("ab")), "read_only"},
      {request("1", "copied", entry_key("ab")), "read_only"},
      {request("1", "undo", R"(,"undo_id":"x")"), "read_only"},
      {request("1", "delete", entry_key("ab")), "read_only"},
      {request("1", "clear"), "read_only"},
      {request("1", "set_enabled", R"(,"enabled":true)"), "read_only"},
      {request("1", "bogus"), "read_only"},
      {request("1", "complete", text_key("ab") + R"(,"enabled":false)"), "read_only"},
      {request("1", "complete", text_key("ab") + entry_key("ab")), "read_only"},
      {request("1", "complete", R"(,"undo_id":"")"), "read_only"},
      {request("1", "complete"), "invalid_request"},
      {request("1", "complete", R"(,"text":null)"), "invalid_request"},
      {request("1", "complete", text_key(std::string(4097, 'a'))), "invalid_text"},
  };
  for (const Case& c : cases) {
    Result result = run(reader(), c.line);
    EXPECT_EQ(result.out, fail("1", c.code)) << c.line;
    EXPECT_EQ(result.status, 0);
  }
  // A text of 4096 bytes is still accepted. No store file exists, so the reader answers as for an
  // empty store that is off.
  EXPECT_EQ(run(reader(), request("2", "complete", text_key(std::string(4096, 'a')))).out, ok("2", false));
  // A reader takes no lock and leaves no lock file behind, so it can run beside a writer.
  EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
}

TEST_F(AssistTool, AddNormalisesAndIgnoresDuplicates) {
  Tool tool(writer());
  EXPECT_EQ(tool.ask(request("1", "add", text_key(" good   morning "))),
            ok("1", false, item("good morning")));
  EXPECT_EQ(tool.ask(request("2", "add", text_key("good morning"))), ok("2", false, item("good morning")));
  // NFD jamo compose to the syllable; U+00A0 and U+3000 become one space.
  EXPECT_EQ(tool.ask(request("3", "add", text_key("\u1100\u1161\xc2\xa0\xe3\x80\x80x"))),
            ok("3", false, items({item("good morning"), item("가 x")})));
  // This is the JSON form of the text. The tool has to decode it before hashing and storing, so
  // the expected id below comes from the plain text, while the reply shows the escaped one.
  std::string quoted = R"(say \"hi\" \\ bye)";
  EXPECT_EQ(
      tool.ask(request("4", "add", text_key(quoted))),
      ok("4", false, items({item("good morning"), item(R"(say "hi" \ bye)", 0, 0, quoted), item("가 x")})));
  EXPECT_EQ(tool.finish(), 0);
  // Anything still pending here would be output beyond the one reply per request.
  EXPECT_EQ(tool.out(), "");
}

TEST_F(AssistTool, AddRefusesTextsNormalisationRejects) {
  // "a\\tb" and "a\\nb" put a JSON escape on the line, so the request itself is valid and the
  // control character appears only on decoding. That is why the answer is invalid_text with the
  // request's id and not a refused line.
  const std::vector<std::string> texts = {
      "a",        "  a",      std::string(257, 'a'),        "a\\tb", "a\\nb",
      "a\u200bb", "a\u2028b", std::string(4097, ' ') + "ab"};
  for (const std::string& text : texts) {
    EXPECT_EQ(run(writer(), request("1", "add", text_key(text))).out, fail("1", "invalid_text")) << text;
  }
  // A refused phrase must not cause a save, so the store file has not even been created.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(AssistTool, FullStoreRefusesOnlyNewPhrases) {
  std::vector<Stored> entries;
  for (int i = 0; i < 512; ++i)
    entries.push_back({"phrase " + std::to_string(1000 + i)});
  write_file(path, store_file(true, entries));
  Tool tool(writer());
  EXPECT_EQ(tool.ask(request("1", "add", text_key("one more"))), fail("1", "full"));
  // The two spaces normalise to one, which makes this a phrase the store already holds, so the
  // limit of 512 does not apply. The reply lists the whole store, so just its beginning is
  // compared.
  std::string again = tool.ask(request("2", "add", text_key("phrase  1000")));
  EXPECT_TRUE(again.starts_with(R"({"schema_version":1,"request_id":"2","ok":true,"enabled":true,"items":[)" +
                                item("phrase 1000") + ","));
  EXPECT_EQ(tool.finish(), 0);
}

TEST_F(AssistTool, CopiedCountsDecayedUsesAndUndoRevertsTheLastOne) {
  std::uint64_t day = today();
  // 65 days are two full periods of 30, so 40 decays to 10 and the next use makes it 11. The other
  // phrase already stands at the highest count.
  write_file(path, store_file(true, {{"old friend", 40, day - 65}, {"top phrase", 65535, day}}));
  Tool tool(writer());
  std::string reply = tool.ask(request("1", "copied", entry_key("old friend")));
  std::smatch undo;
  // The first two numbers of the undo id differ from process to process, so the id is captured
  // from the reply. The trailing 1 is the number of the use. The raw string needs its own
  // delimiter because the pattern contains a parenthesis followed by a quote.
  ASSERT_TRUE(std::regex_search(reply, undo, std::regex(R"re("undo_id":"([0-9]+-[0-9]+-1)")re"))) << reply;
  EXPECT_EQ(reply, ok("1", true, items({item("old friend", 11, day), item("top phrase", 65535, day)}),
                      undo[1].str()));

  EXPECT_EQ(tool.ask(request("2", "undo", R"(,"undo_id":")" + undo[1].str() + "\"")),
            ok("2", true, items({item("old friend", 40, day - 65), item("top phrase", 65535, day)})));
  // An undo works once; repeating it is stale and leaves the entry as restored.
  EXPECT_EQ(tool.ask(request("3", "undo", R"(,"undo_id":")" + undo[1].str() + "\"")),
            fail("3", "stale_undo"));

  std::string top = tool.ask(request("4", "copied", entry_key("top phrase")));
  EXPECT_NE(top.find(item("top phrase", 65535, day)), std::string::npos) << top;
  // The session part stays the same and the number goes on to 2: the undo in between neither used
  // up a number nor gave one back. An undo is offered here even though the count stayed at its
  // limit.
  EXPECT_NE(top.find(R"("undo_id":")" + undo[1].str().substr(0, undo[1].str().size() - 1) + "2\""),
            std::string::npos)
      << top;
  EXPECT_EQ(tool.ask(request("5", "copied", R"(,"entry_id":"nope")")), fail("5", "not_found"));
  EXPECT_EQ(tool.finish(), 0);
}

TEST_F(AssistTool, UndoFailsAfterTheEntryIsGoneOrTheStoreIsOff) {
  write_file(path, store_file(true, {{"first one"}, {"second one"}}));
  Tool tool(writer());
  // Picks the undo id out of a reply and returns it as the key for a later undo request.
  auto undo_of = [](const std::string& reply) {
    std::smatch found;
    std::regex_search(reply, found, std::regex(R"re("undo_id":"([^"]+)")re"));
    return R"(,"undo_id":")" + found[1].str() + "\"";
  };
  std::string deleted = undo_of(tool.ask(request("1", "copied", entry_key("first one"))));
  EXPECT_EQ(tool.ask(request("2", "delete", entry_key("first one"))), ok("2", true, item("second one")));
  // Deleting dropped the pending undo, so the undo cannot bring the phrase back.
  EXPECT_EQ(tool.ask(request("3", "undo", deleted)), fail("3", "stale_undo"));
  EXPECT_EQ(tool.ask(request("4", "delete", entry_key("first one"))), fail("4", "not_found"));

  std::string switched = undo_of(tool.ask(request("5", "copied", entry_key("second one"))));
  // Switching off keeps the phrases and their counts; it ends the pending undo and makes further
  // uses fail with disabled.
  EXPECT_EQ(tool.ask(request("6", "set_enabled", R"(,"enabled":false)")),
            ok("6", false, item("second one", 1, today())));
  EXPECT_EQ(tool.ask(request("7", "undo", switched)), fail("7", "stale_undo"));
  EXPECT_EQ(tool.ask(request("8", "copied", entry_key("second one"))), fail("8", "disabled"));
  EXPECT_EQ(tool.ask(request("9", "undo", R"(,"undo_id":"")")), fail("9", "stale_undo"));
  EXPECT_EQ(tool.finish(), 0);
}

TEST_F(AssistTool, NewStoreStartsOffAndClearKeepsTheFlag) {
  Tool tool(writer());
  // Phrases can be added while the store is off; it is the counting of uses that needs it switched
  // on.
  EXPECT_EQ(tool.ask(request("1", "add", text_key("hello there"))), ok("1", false, item("hello there")));
  EXPECT_EQ(tool.ask(request("2", "copied", entry_key("hello there"))), fail("2", "disabled"));
  EXPECT_EQ(tool.ask(request("3", "set_enabled", R"(,"enabled":true)")), ok("3", true, item("hello there")));
  // Setting the flag to the value it already has is a success and gives the same reply.
  EXPECT_EQ(tool.ask(request("4", "set_enabled", R"(,"enabled":true)")), ok("4", true, item("hello there")));
  EXPECT_EQ(tool.ask(request("5", "clear")), ok("5", true));
  EXPECT_EQ(tool.ask(request("6", "list")), ok("6", true));
  EXPECT_EQ(tool.finish(), 0);
  // Clearing is saved as an empty list with the flag still on, so the setting outlives both the
  // phrases and the process.
  EXPECT_EQ(read_file(path), R"({"schema_version":1,"enabled":true,"entries":[]})");
}

TEST_F(AssistTool, QueryFindsLongerPhrasesByBeginningIgnoringCase) {
  std::uint64_t day = today();
  write_file(
      path,
      store_file(
          true,
          {{"abc"}, {"abcdef", 1, day - 10}, {"Abc xyz", 8, day - 70}, {"abcq", 3, day}, {"abd nope"}}));
  Tool tool(writer());
  // Scores today: abcdef 1, "Abc xyz" 8 >> 2 = 2, abcq 3.
  EXPECT_EQ(tool.ask(request("1", "query", text_key("ABC"))),
            ok("1", true,
               items({item("abcq", 3, day), item("Abc xyz", 8, day - 70), item("abcdef", 1, day - 10)})));
  EXPECT_EQ(tool.ask(request("2", "query", text_key("a"))), ok("2", true));
  // The reply lists the whole store in byte order, where the capital letter sorts before the small
  // ones.
  EXPECT_EQ(tool.ask(request("3", "set_enabled", R"(,"enabled":false)")),
            ok("3", false,
               items({item("Abc xyz", 8, day - 70), item("abc"), item("abcdef", 1, day - 10),
                      item("abcq", 3, day), item("abd nope")})));
  // Once the store is off, a query succeeds with no items, whereas copied fails with disabled.
  EXPECT_EQ(tool.ask(request("4", "query", text_key("abc"))), ok("4", false));
  EXPECT_EQ(tool.finish(), 0);
}

TEST_F(AssistTool, WriterCreatesFoldersAndSavesOnlyOnChange) {
  std::string nested = (folder / "a/b/personal-expressions.json").string();
  Tool tool({"--store", nested});
  EXPECT_EQ(tool.ask(request("1", "list")), ok("1", false));
  // Opening as a writer creates the folders at once. The store file appears with the first change,
  // so a mere list leaves none.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b"));
  EXPECT_FALSE(std::filesystem::exists(nested));
  EXPECT_EQ(tool.ask(request("2", "add", text_key("saved text"))), ok("2", false, item("saved text")));
  EXPECT_EQ(read_file(nested),
            R"({"schema_version":1,"enabled":false,"entries":[)" + item("saved text") + "]}");
  struct stat info {};
  ASSERT_EQ(stat(nested.c_str(), &info), 0);
  // The mask drops the file type bits. Both the store and its lock file must be readable and
  // writable by their owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((folder / "a/b/personal-expressions.json.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Checked while the tool is still running: the temporary file must be gone after the save
  // itself, not just after the process ends.
  EXPECT_FALSE(std::filesystem::exists(folder / "a/b/personal-expressions.json.tmp"));
  EXPECT_EQ(tool.finish(), 0);
}

TEST_F(AssistTool, InvalidStoreFilesMakeTheStoreUnavailable) {
  // A valid entry to spoil: cut by one character it loses its closing brace, so a further key can
  // be appended or the entry left open.
  std::string good = item("two words");
  // Each file breaks one rule where it can. The entry with two spaces and the one in decomposed
  // jamo carry ids that match their text, so what is refused is the text not being normalised. The
  // counts and days lie just past their limits, 65535 and 3650000. An empty file is refused too,
  // while an absent one opens as an empty store.
  const std::vector<std::string> files = {
      "",
      "{}",
      "[1,true,[]]",
      R"({"schema_version":1,"enabled":true,"entries":[]} x)",
      R"({"schema_version":2,"enabled":true,"entries":[]})",
      R"({"schema_version":1,"enabled":true,"entries":[],"extra":0})",
      R"({"schema_version":1,"enabled":true,"enabled":true,"entries":[]})",
      R"({"schema_version":1,"enabled":1,"entries":[]})",
      R"({"schema_version":1,"entries":[]})",
      store_file(true, {{"two  words"}}),
      R"({"schema_version":1,"enabled":true,"entries":[{"id":")" +
          std::string(gareum::digest::sha256_hex("\u1100\u1161x")) +
          R"(","text":"\u1100\u1161x","copies":0,"last_copied_day":0}]})",
      store_file(true, {{"two words"}, {"two words"}}),
      store_file(true, {{"two words", 65536}}),
      store_file(true, {{"two words", 0, 3650001}}),
      R"({"schema_version":1,"enabled":true,"entries":[{"id":"x","text":"two words","copies":0,"last_copied_day":0}]})",
      R"({"schema_version":1,"enabled":true,"entries":[)" + good.substr(0, good.size() - 1) +
          R"(,"more":1}]})",
      R"({"schema_version":1,"enabled":true,"entries":[{"text":"two words","copies":0,"last_copied_day":0}]})",
      R"({"schema_version":1,"enabled":true,"entries":[)" + good + "," + good.substr(0, good.size() - 1) +
          "]}",
  };
  for (const std::string& file : files) {
    write_file(path, file);
    Result result = run(writer(), request("1", "list"));
    EXPECT_EQ(result.out, fail("", "store_unavailable")) << file;
    EXPECT_EQ(result.status, 0);
    // Refusing to open must leave the bytes alone, so that a damaged or newer file is not
    // overwritten with an empty store.
    EXPECT_EQ(read_file(path), file) << "an unreadable store is never rewritten";
  }
  // An id in upper-case hexadecimal is not the phrase's id.
  std::string id = gareum::digest::sha256_hex("two words");
  std::string upper_id = id;
  for (char& c : upper_id)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string file = store_file(true, {{"two words"}});
  // Only the stored id changes and the text stays, so the refusal comes from comparing the id
  // exactly, letter case included.
  file.replace(file.find(id), id.size(), upper_id);
  write_file(path, file);
  EXPECT_EQ(run(reader(), request("1", "complete", text_key("tw"))).out, fail("", "store_unavailable"));

  // The texts are distinct and valid; the count of 513 is the one thing wrong, one more than the
  // store may hold.
  std::vector<Stored> many(513);
  for (int i = 0; i < 513; ++i)
    many[i].text = "phrase " + std::to_string(i);
  write_file(path, store_file(true, many));
  EXPECT_EQ(run(writer(), request("1", "list")).out, fail("", "store_unavailable"));
  std::string padded = store_file(true, {});
  // Blanks after the object are valid JSON, so they can bring the file to exactly 1 MiB without
  // changing its contents. One more blank exceeds the limit.
  padded.resize(1048576, ' ');
  write_file(path, padded);
  EXPECT_EQ(run(writer(), request("1", "list")).out, ok("1", true));
  write_file(path, padded + " ");
  EXPECT_EQ(run(writer(), request("1", "list")).out, fail("", "store_unavailable"));
}

TEST_F(AssistTool, LinksAndOtherFileKindsAreRefused) {
  std::string target = (folder / "real.json").string();
  // The link's target is a valid store, so a refusal can come only from the link itself.
  write_file(target, store_file(true, {}));
  std::filesystem::create_symlink(target, path);
  EXPECT_EQ(run(writer(), request("1", "list")).out, fail("", "store_unavailable"));
  EXPECT_EQ(run(reader(), request("1", "complete", text_key("ab"))).out, fail("", "store_unavailable"));
  // Removes the link and not its target, which frees the path for the next case.
  std::filesystem::remove(path);

  // A lock file planted as a link is not followed, so its target is never created.
  std::string elsewhere = (folder / "elsewhere").string();
  std::filesystem::create_symlink(elsewhere, path + ".lock");
  EXPECT_EQ(run(writer(), request("1", "list")).out, fail("", "store_unavailable"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
  std::filesystem::remove(path + ".lock");
  // Nor is a temporary file planted as a link written through.
  std::filesystem::create_symlink(target, path + ".tmp");
  // The empty request id shows that the tool gives up while opening the store, before it has read
  // the add request.
  EXPECT_EQ(run(writer(), request("1", "add", text_key("ab"))).out, fail("", "store_unavailable"));
  EXPECT_EQ(read_file(target), store_file(true, {}));
  std::filesystem::remove(path + ".tmp");

  // The path is free again because none of the runs above could save a store there.
  std::filesystem::create_directory(path);
  EXPECT_EQ(run(writer(), request("1", "list")).out, fail("", "store_unavailable"));
}

TEST_F(AssistTool, StaleTemporaryFileIsRemovedOnOpen) {
  // A plain file left by an interrupted save is removed and its contents ignored; the store itself
  // does not exist, so the tool starts empty.
  write_file(path + ".tmp", "half a save");
  EXPECT_EQ(run(writer(), request("1", "list")).out, ok("1", false));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(AssistTool, FailedSaveLeavesStateAndFileUnchanged) {
  Tool tool(writer());
  EXPECT_EQ(tool.ask(request("1", "add", text_key("kept phrase"))), ok("1", false, item("kept phrase")));
  std::string before = read_file(path);
  // Placed after the tool has opened the store, since opening deals with leftovers under this
  // name. The failure therefore hits the save and is reported under the request's own id.
  std::filesystem::create_directory(path + ".tmp");  // the next save cannot create its temporary file
  EXPECT_EQ(tool.ask(request("2", "add", text_key("lost phrase"))), fail("2", "store_unavailable"));
  EXPECT_EQ(tool.ask(request("3", "set_enabled", R"(,"enabled":true)")), fail("3", "store_unavailable"));
  // The process must still show what is on disk: no lost phrase, and the flag still off. Changing
  // the state before the save succeeded would break this.
  EXPECT_EQ(tool.ask(request("4", "list")), ok("4", false, item("kept phrase")));
  EXPECT_EQ(read_file(path), before);
  std::filesystem::remove(path + ".tmp");
  // The same process recovers once the obstacle is gone; a failed save does not end the session.
  EXPECT_EQ(tool.ask(request("5", "add", text_key("lost phrase"))),
            ok("5", false, items({item("kept phrase"), item("lost phrase")})));
  EXPECT_EQ(tool.finish(), 0);
}

TEST_F(AssistTool, SecondWriterFailsAfterTheLockTimeout) {
  Tool first(writer());
  // The reply proves that the first writer has opened the store and holds the lock. Without
  // waiting for it, the second process could win the lock.
  EXPECT_EQ(first.ask(request("1", "list")), ok("1", false));
  auto start = std::chrono::steady_clock::now();
  Result second = run(writer(), request("1", "list"));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(second.out, fail("", "store_unavailable"));
  EXPECT_EQ(second.status, 0);
  // The second writer has to wait for the lock before it gives up. The time is checked from below
  // only, since a busy machine may take longer.
  EXPECT_GE(waited, std::chrono::milliseconds(450));
  EXPECT_EQ(first.ask(request("2", "add", text_key("still mine"))), ok("2", false, item("still mine")));
  EXPECT_EQ(first.finish(), 0);
  // The lock goes with the process.
  EXPECT_EQ(run(writer(), request("3", "list")).out, ok("3", false, item("still mine")));
}

TEST_F(AssistTool, ReaderFollowsTheWritersSaves) {
  Tool follower(reader());
  // The reader starts before the store exists and must pick it up later without being restarted.
  EXPECT_EQ(follower.ask(request("1", "complete", text_key("see you la"))), ok("1", false));
  Tool owner(writer());
  // ask waits for the reply, so the save is finished before the follower is questioned. The store
  // must be switched on before the use counted further down.
  owner.ask(request("w1", "add", text_key("see you later")));
  owner.ask(request("w2", "add", text_key("see you latte")));
  owner.ask(request("w3", "set_enabled", R"(,"enabled":true)"));
  // Both phrases have no uses, so text order decides and "later" precedes "latte". The 10 counts
  // the UTF-16 units of "see you la".
  EXPECT_EQ(
      follower.ask(request("2", "complete", text_key("see you la"))),
      ok("2", true, "", "",
         R"(,"completions":[)" +
             items({completion("see you later", "ter", 10), completion("see you latte", "tte", 10)}) + "]"));
  // A use of the second phrase leaves the file's size as it was and reorders the completions.
  owner.ask(request("w4", "copied", entry_key("see you latte")));
  // One use today gives "latte" a score of 1 against 0, which outranks the text order.
  EXPECT_EQ(
      follower.ask(request("3", "complete", text_key("see you la"))),
      ok("3", true, "", "",
         R"(,"completions":[)" +
             items({completion("see you latte", "tte", 10), completion("see you later", "ter", 10)}) + "]"));
  EXPECT_EQ(owner.finish(), 0);

  std::filesystem::remove(path);
  // An absent file is an empty store that is off, not an error, even when the reader has seen
  // phrases before.
  EXPECT_EQ(follower.ask(request("4", "complete", text_key("see you la"))), ok("4", false));
  EXPECT_EQ(follower.finish(), 0);
  EXPECT_EQ(follower.out(), "");
}

TEST_F(AssistTool, ReaderKeepsItsStateWhenTheFileTurnsBad) {
  write_file(path, store_file(false, {{"good day"}}));
  Tool follower(reader());
  // Completions are offered although the store is off. The string carries request id 1, which is
  // why the last request below uses that id again.
  std::string found = ok("1", false, "", "", R"(,"completions":[)" + completion("good day", " day", 4) + "]");
  EXPECT_EQ(follower.ask(request("1", "complete", text_key("good"))), found);
  write_file(path, "{broken");
  // A file that turns unreadable fails this one request, under its own id, and the session goes
  // on, so the repaired file is served again without a restart.
  EXPECT_EQ(follower.ask(request("2", "complete", text_key("good"))), fail("2", "store_unavailable"));
  write_file(path, store_file(false, {{"good day"}}));
  EXPECT_EQ(follower.ask(request("1", "complete", text_key("good"))), found);
  EXPECT_EQ(follower.finish(), 0);
}

TEST_F(AssistTool, ReaderNoticesAReplacementWithTheSameSizeAndTime) {
  write_file(path, store_file(false, {{"good day"}}));
  Tool follower(reader());
  EXPECT_EQ(follower.ask(request("1", "complete", text_key("good"))),
            ok("1", false, "", "", R"(,"completions":[)" + completion("good day", " day", 4) + "]"));
  // Two saves within one timestamp tick: same size, same time, another file.
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  std::string replacement = (folder / "replacement").string();
  write_file(replacement, store_file(false, {{"good dog"}}));
  // "good day" and "good dog" have the same length, and the access and modification times are
  // copied from the old file. The rename then puts a different file at the path, so a reader
  // comparing just size and modification time would go on offering "good day".
  timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, replacement.c_str(), times, 0), 0);
  std::filesystem::rename(replacement, path);
  EXPECT_EQ(follower.ask(request("2", "complete", text_key("good"))),
            ok("2", false, "", "", R"(,"completions":[)" + completion("good dog", " dog", 4) + "]"));
  EXPECT_EQ(follower.finish(), 0);
}

TEST_F(AssistTool, CompleteReportsCaseOnlyMatches) {
  write_file(path, store_file(true, {{"thank you"}, {"감사합니다 여러분"}}));
  Tool follower(reader());
  // The typed text matches the phrase only after case folding, so it is counted in normalized_only
  // and not offered. The reply then has no completions key at all, rather than an empty list.
  EXPECT_EQ(follower.ask(request("1", "complete", text_key("THANK Y"))),
            ok("1", true, "", "", R"(,"normalized_only":1)"));
  // Only the last word matches the beginning of the phrase. The match length is 2 UTF-16 units for
  // the two syllables, not their 6 bytes.
  EXPECT_EQ(follower.ask(request("2", "complete", text_key("정말 감사"))),
            ok("2", true, "", "",
               R"(,"completions":[)" + completion("감사합니다 여러분", "합니다 여러분", 2) + "]"));
  EXPECT_EQ(follower.finish(), 0);
}

}  // namespace
}  // namespace gareum_assist::harness
