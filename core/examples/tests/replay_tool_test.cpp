// gareum-replay as a process: its command line, the input lines it accepts or refuses, its rows and
// the one failure line.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "test_support.h"

namespace {

using gareum::test::ChildOptions;
using gareum::test::Result;
using gareum::test::TempFolder;

// Compared with the whole of standard error, so any additional diagnostic text, which might reveal
// input, fails a test.
constexpr std::string_view kFailure = "personalize probe failed; private input is not printed\n";
constexpr std::string_view kPlainConfig = "{\"dictionary\":\"\"}\n";
// Keep and convert lists decide these words whatever the models say.
constexpr std::string_view kListConfig =
    "{\"dictionary\":\"keep | gksrnr\\nconvert | dkssud\\n# a comment\\nkeep | ok\\nkeep | go\\n\"}\n";
// The same lists with tracing on, so the traced tests can state exact texts without depending on
// the models.
constexpr std::string_view kTraceConfig =
    "{\"dictionary\":\"keep | gksrnr\\nconvert | dkssud\\nkeep | ok\\nkeep | "
    "go\\n\",\"trace_prefixes\":true}\n";

// Runs the built binary as a child process, with `input` as its whole standard input.
Result replay(std::string_view input, std::vector<std::string> arguments = {}, ChildOptions options = {}) {
  return gareum::test::run(gareum::test::command_line(GAREUM_REPLAY_BINARY, arguments), input, options);
}

// `out` is what must still have been printed before the failure: documents finished ahead of a bad
// line are expected, not dropped.
void expect_failure(const Result& result, std::string_view out, std::string_view input) {
  EXPECT_EQ(result.status, 1) << input;
  EXPECT_EQ(result.out, out) << input;
  EXPECT_EQ(result.err, kFailure) << input;
}

void expect_success(const Result& result, std::string_view out, std::string_view input) {
  EXPECT_EQ(result.status, 0) << input;
  EXPECT_EQ(result.out, out) << input;
  EXPECT_EQ(result.err, "") << input;
}

// Standard input is closed for the version run, which shows that the answer comes before any
// reading. Other arguments are ignored, so each of those runs behaves like a plain one: it
// succeeds on a configuration and fails on empty input.
TEST(ReplayTool, VersionOnlyAsTheFirstArgument) {
  Result version = replay("", {"--version"}, {.close_stdin = true});
  expect_success(version, "gareum-replay 0.20.27\n", "--version");

  const std::vector<std::vector<std::string>> ignored = {{"x", "--version"}, {"--versions"}, {"-v"}};
  for (const auto& arguments : ignored) {
    expect_success(replay(kPlainConfig, arguments), "", arguments.front());
    expect_failure(replay("", arguments), "", arguments.front());
  }
}

// In array form the places are dictionary, preferences file and trace flag, and the flag may be
// left out. In object form the order is free and unknown fields are skipped, however deeply
// nested. The third input has no line feed, so it also covers a last line that ends with the
// input.
TEST(ReplayTool, AcceptsConfigurationsInBothForms) {
  const std::string_view configs[] = {
      "[\"\",null]\n",
      "[\"\",null,true]\n",
      "[\"keep | gksrnr\",null,false]",
      "{\"dictionary\":\"\",\"extra\":[{\"a\":[1,{\"b\":null}]},[[]],\"x\"]}\n",
      "{\"trace_prefixes\":false,\"preferences_file\":null,\"dictionary\":\"잇다 => 있다\\nnofix | "
      "colour\\n\"}\n",
      " \t{\"dictionary\":\"\"} \r\n",
  };
  for (std::string_view config : configs)
    expect_success(replay(config), "", config);
}

// Each case breaks one rule: a missing or repeated field, a wrong type, a wrong array length, text
// after the value, a byte order mark, invalid UTF-8, or a dictionary line that does not parse.
TEST(ReplayTool, RefusesBadConfigurationLines) {
  const std::string_view inputs[] = {
      "",
      "\n",
      "[\"\"]\n",
      "[\"\",null,true,1]\n",
      "[]\n",
      "{\"dictionary\":\"\",\"trace_prefixes\":null}\n",
      "{\"dictionary\":\"\",\"trace_prefixes\":1}\n",
      "{\"dictionary\":null}\n",
      "{\"dictionary\":1}\n",
      "{\"preferences_file\":null}\n",
      "{\"dictionary\":\"\",\"preferences_file\":5}\n",
      "{\"dictionary\":\"\",\"dictionary\":\"\"}\n",
      "{\"dictionary\":\"\"} {}\n",
      "{\"dictionary\":\"\"\n",
      "\xEF\xBB\xBF{\"dictionary\":\"\"}\n",
      "{\"dictionary\":\"\xFF\"}\n",
      "\"\"\n",
      "{\"dictionary\":\"just a line\\n\"}\n",
      "{\"dictionary\":\"keep | has space\"}\n",
  };
  // A valid prompt follows each input, so the failure must come from the configuration. For the
  // empty input the prompt itself becomes the first line, and it is refused for having no
  // dictionary.
  for (std::string_view input : inputs)
    expect_failure(replay(std::string(input) + "{\"id\":\"p\",\"sentences\":[]}\n"), "", input);
}

TEST(ReplayTool, RefusesAnOversizedDictionary) {
  // One byte over 1 MiB (1048576 + 1). The text is a single comment line, so its size is the
  // reason for refusal and not a bad entry.
  std::string dictionary(1048577, '#');
  expect_failure(replay("[\"" + dictionary + "\",null]\n"), "", "a dictionary over 1 MiB");
}

// A blank line is refused like any other bad prompt, not skipped. The sentences must be arrays of
// arrays of strings, and "\xC3" is a UTF-8 lead byte with nothing after it.
TEST(ReplayTool, RefusesBadPromptLines) {
  const std::string_view prompts[] = {
      "\n",
      " \t\n",
      "{\"id\":1,\"sentences\":[]}\n",
      "{\"id\":\"p\"}\n",
      "{\"sentences\":[]}\n",
      "{\"id\":\"p\",\"id\":\"q\",\"sentences\":[]}\n",
      "{\"id\":\"p\",\"sentences\":[\"한국\"]}\n",
      "{\"id\":\"p\",\"sentences\":[[\"한국\",null]]}\n",
      "{\"id\":\"p\",\"sentences\":[[1]]}\n",
      "{\"id\":\"p\",\"sentences\":{}}\n",
      "[\"p\"]\n",
      "[\"p\",[],1]\n",
      "[\"p\",[[\"\xC3\"]]]\n",
      "\"p\"\n",
  };
  for (std::string_view prompt : prompts)
    expect_failure(replay(std::string(kPlainConfig) + std::string(prompt)), "", prompt);
}

// The prompt after the bad line is valid, so its absence from the output shows that the run
// stopped there instead of skipping the line.
TEST(ReplayTool, StopsAtTheFirstBadLineKeepingEarlierDocuments) {
  const std::string first = "{\"id\":\"1\",\"rows\":[],\"schema\":1}\n";
  const std::string_view breaks[] = {"[\"2\"]\n", "\n"};
  for (std::string_view bad : breaks) {
    std::string input = std::string(kPlainConfig) + "[\"1\",[]]\n" + std::string(bad) + "[\"3\",[]]\n";
    expect_failure(replay(input), first, input);
  }

  // Far more than one output buffer of documents before the bad line.
  std::string input(kPlainConfig), out;
  // A sentence without words adds no row, so each document is about 40 bytes and all 400 come to
  // 16290, against an output buffer of 8192. Part of the output is written during the run and the
  // rest by the last flush, which must happen on failure too.
  for (int i = 0; i < 400; ++i) {
    input += "[\"prompt " + std::to_string(i) + "\",[[]]]\n";
    out += "{\"id\":\"prompt " + std::to_string(i) + "\",\"rows\":[],\"schema\":1}\n";
  }
  expect_failure(replay(input + "{}\n"), out, "400 prompts, then a bad line");
  expect_success(replay(input), out, "400 prompts");
}

// The first case has its fields out of order, an unknown field and a carriage return before the
// line feed; the id must come back with the same escapes. The second shows that the keys decide
// and not the spelling: "dkssud" and "안녕" are the same six keys and both end as "안녕". In the
// third, empty words still get a row each, with an empty confidence because no key led to a
// decision.
TEST(ReplayTool, DocumentsCarryTheIdAndOneRowPerWord) {
  struct Case {
    std::string_view prompts;
    std::string_view out;
  };
  const Case cases[] = {
      {"{\"sentences\":[[],[]],\"id\":\"a\\\"b\\\\c\\n\\u0001한\",\"note\":{\"x\":[1]}}\r\n",
       "{\"id\":\"a\\\"b\\\\c\\n\\u0001한\",\"rows\":[],\"schema\":1}\n"},
      {"[\"lists\",[[\"한국\",\"dkssud\"],[],[\"안녕\"]]]",
       "{\"id\":\"lists\",\"rows\":["
       "{\"confidence\":\"Explicit\",\"keys\":\"gksrnr\",\"text\":\"gksrnr\",\"word\":\"한국\"},"
       "{\"confidence\":\"Explicit\",\"keys\":\"dkssud\",\"text\":\"안녕\",\"word\":\"dkssud\"},"
       "{\"confidence\":\"Explicit\",\"keys\":\"dkssud\",\"text\":\"안녕\",\"word\":\"안녕\"}],\"schema\":1}"
       "\n"},
      {"[\"empty\",[[\"\",\"\"]]]\n[\"second\",[]]\n",
       "{\"id\":\"empty\",\"rows\":["
       "{\"confidence\":\"\",\"keys\":\"\",\"text\":\"\",\"word\":\"\"},"
       "{\"confidence\":\"\",\"keys\":\"\",\"text\":\"\",\"word\":\"\"}],\"schema\":1}\n"
       "{\"id\":\"second\",\"rows\":[],\"schema\":1}\n"},
  };
  for (const Case& c : cases)
    expect_success(replay(std::string(kListConfig) + std::string(c.prompts)), c.out, c.prompts);
}

// No list covers these words, so the models decide. The pattern accepts any confidence name but
// fixes the texts.
TEST(ReplayTool, EverydayWordsComeOutAsTyped) {
  Result result = replay(std::string(kPlainConfig) + "[\"p\",[[\"한국어\",\"hello\"]]]\n");
  const std::string row = "\\{\"confidence\":\"(Uncertain|Pattern|Known|Personal|Explicit)\",";
  const std::regex document(
      "\\{\"id\":\"p\",\"rows\":\\[" + row +
      "\"keys\":\"gksrnrdj\",\"text\":\"한국어\",\"word\":\"한국어\"\\}," + row +
      "\"keys\":\"hello\",\"text\":\"hello\",\"word\":\"hello\"\\}\\],\"schema\":1\\}\n");
  EXPECT_TRUE(std::regex_match(result.out, document)) << result.out;
  EXPECT_EQ(result.status, 0);
}

// Every number the tool writes for a duration has a fraction or an exponent.
bool duration_form(std::string_view line, std::string_view key) {
  // The pattern alone would let a bare integer such as 8 through; the search for '.' or 'e' below
  // is what refuses it.
  static const std::regex number("-?[0-9]+(\\.[0-9]+)?(e-?[0-9]+)?");
  std::string pattern = "\"" + std::string(key) + "\":";
  // Checks each occurrence of the key in the line; a line without the key passes.
  for (std::size_t at = line.find(pattern); at != std::string_view::npos; at = line.find(pattern, at + 1)) {
    std::size_t start = at + pattern.size();
    std::size_t end = line.find_first_of(",}", start);
    std::string value(line.substr(start, end - start));
    if (!std::regex_match(value, number) || value.find_first_of(".e") == std::string::npos)
      return false;
  }
  return true;
}

// Two sentences in one document: the first has two words that come out differently from how they
// were written, the second starts with an empty word. Together they cover both contexts, the
// indexes, the number of keys and the settled texts.
TEST(ReplayTool, TracedRowsRecordEveryKey) {
  Result result = replay(std::string(kTraceConfig) + "[\"t\",[[\"한국\",\"dkssud\"],[\"\",\"안녕\"]]]\n");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(duration_form(result.out, "commit_elapsed_us")) << result.out;

  // The ordered type keeps the fields as printed; the plain `json` type sorts them and would hide
  // a wrong order.
  nlohmann::ordered_json document = nlohmann::ordered_json::parse(result.out);
  ASSERT_EQ(document["rows"].size(), 4u);
  const std::vector<std::string> keys = {
      "commit_elapsed_us", "commit_flip", "confidence", "context",    "effective_context",
      "elapsed_us",        "final",       "keys",       "preview",    "sentence_index",
      "settled_text",      "stable_key",  "text",       "typed_text", "word",
      "word_index"};
  struct Expected {
    std::string word, text, context, effective_context, settled;
    std::size_t sentence, index, key_count;
  };
  // `text` follows the lists: "한국" is kept as its keys, "dkssud" is converted. The second row
  // therefore has context "한국" but effective context "gksrnr". Both contexts start empty again in
  // the second sentence, and they are still empty after its empty word, since white space is
  // trimmed.
  const Expected expected[] = {
      {"한국", "gksrnr", "", "", "gksrnr", 0, 0, 6},
      {"dkssud", "안녕", "한국", "gksrnr", "안녕", 0, 1, 6},
      {"", "", "", "", "", 1, 0, 0},
      {"안녕", "안녕", "", "", "", 1, 1, 6},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& row = document["rows"][i];
    const Expected& want = expected[i];
    std::vector<std::string> order;
    for (const auto& [key, value] : row.items())
      order.push_back(key);
    EXPECT_EQ(order, keys);
    EXPECT_EQ(row["word"], want.word);
    EXPECT_EQ(row["text"], want.text);
    EXPECT_EQ(row["final"], want.text);
    EXPECT_EQ(row["typed_text"], want.text);
    EXPECT_EQ(row["context"], want.context);
    EXPECT_EQ(row["effective_context"], want.effective_context);
    EXPECT_EQ(row["sentence_index"], want.sentence);
    EXPECT_EQ(row["word_index"], want.index);
    // One preview and one latency per key: six for each of the Hangul words and none for the empty
    // word. The ending key is timed apart, in `commit_elapsed_us`.
    EXPECT_EQ(row["preview"].size(), want.key_count);
    EXPECT_EQ(row["elapsed_us"].size(), want.key_count);
    for (const auto& latency : row["elapsed_us"])
      EXPECT_TRUE(latency.is_number_float());
    EXPECT_TRUE(row["commit_elapsed_us"].is_number_float());
    // Worked out from the row itself, so the test holds whatever the previews show. A row without
    // previews counts as a flip.
    bool flip = row["preview"].empty() || row["preview"].back() != row["final"];
    EXPECT_EQ(row["commit_flip"], flip);
  }
  // The first sentence's line is "gksrnr 안녕"; the second has two words but one piece.
  EXPECT_EQ(document["rows"][0]["settled_text"], "gksrnr");
  EXPECT_EQ(document["rows"][1]["settled_text"], "안녕");
  // Two words against one piece do not match, so neither row is settled, not even the one whose
  // text stands in the line.
  EXPECT_TRUE(document["rows"][2]["settled_text"].is_null());
  EXPECT_TRUE(document["rows"][3]["settled_text"].is_null());
  EXPECT_EQ(document["rows"][2]["confidence"], "");
  EXPECT_TRUE(document["rows"][2]["stable_key"].is_null());  // no keys
  EXPECT_TRUE(document["rows"][0]["stable_key"].is_null());  // came out as its keys
}

TEST(ReplayTool, KeysTheSessionPassesThroughJoinTheLine) {
  // The space inside "ok go" is a key the session does not take: the host types it, so the line
  // holds one word more than the sentence and no row of that sentence is settled.
  Result result = replay(std::string(kTraceConfig) + "[\"s\",[[\"ok go\"],[\"한국\"]]]\n");
  ASSERT_EQ(result.status, 0) << result.err;
  nlohmann::json document = nlohmann::json::parse(result.out);
  const auto& joined = document["rows"][0];
  EXPECT_EQ(joined["keys"], "ok go");
  EXPECT_EQ(joined["typed_text"], "ok go");
  // `text` is what the ending key committed, so it holds just the part after the space, while
  // `typed_text` holds everything the word put on the line.
  EXPECT_EQ(joined["text"], "go");
  EXPECT_TRUE(joined["settled_text"].is_null());
  // The mismatch stays within its sentence: the next one has a line of its own and settles
  // normally.
  EXPECT_EQ(document["rows"][1]["settled_text"], "gksrnr");
}

// A snapshot with one learned entry for the keys of "한국". With an English weight of 3.0 against a
// Korean weight of 0.0, the word is expected to stay as its keys, with confidence "Personal".
std::string snapshot(bool korean) {
  return std::string("{\"Format\":2,\"Entries\":[{\"Raw\":\"gksrnr\",\"Keys\":\"gksrnr\",\"Korean\":") +
         (korean ? "true" : "false") +
         ",\"Sequence\":1,\"Context\":\"\",\"KoreanWeight\":0.0,\"EnglishWeight\":3.0}]}";
}

// The path goes into the JSON text unescaped, so it must not contain quotes, backslashes or
// control characters.
std::string config_with(const std::filesystem::path& file) {
  return "{\"dictionary\":\"\",\"preferences_file\":\"" + file.string() + "\"}\n";
}

TEST(ReplayTool, StartsFromAPreferencesSnapshotWithoutWritingIt) {
  TempFolder folder("gareum-replay");
  const auto file = folder / "words.json";
  gareum::test::write_file(file, snapshot(false));
  // The word is typed twice, so the comparison below would also catch a snapshot rewritten after
  // use.
  Result result = replay(config_with(file) + "[\"p\",[[\"한국\",\"한국\"]]]\n");
  expect_success(result,
                 "{\"id\":\"p\",\"rows\":["
                 "{\"confidence\":\"Personal\",\"keys\":\"gksrnr\",\"text\":\"gksrnr\",\"word\":\"한국\"},"
                 "{\"confidence\":\"Personal\",\"keys\":\"gksrnr\",\"text\":\"gksrnr\",\"word\":\"한국\"}],"
                 "\"schema\":1}\n",
                 "snapshot");
  EXPECT_EQ(gareum::test::read_file(file), snapshot(false));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before the comparison. The
  // lock file is the one expected addition.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"words.json", "words.json.lock"}));
}

// Opening creates the missing parent folders and the lock file, but not the snapshot itself, and
// the run goes on with no learned words.
TEST(ReplayTool, AMissingSnapshotStartsEmptyAndLeavesItsLockFile) {
  TempFolder folder("gareum-replay");
  const auto file = folder / "missing" / "deeper" / "words.json";
  expect_success(replay(config_with(file) + "[\"p\",[]]\n"), "{\"id\":\"p\",\"rows\":[],\"schema\":1}\n",
                 "missing snapshot");
  EXPECT_TRUE(std::filesystem::is_directory(file.parent_path()));
  EXPECT_TRUE(std::filesystem::exists(folder / "missing" / "deeper" / "words.json.lock"));
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Covers text that is not JSON, an unknown format number, a file of 512 KiB plus one byte, and a
// folder in place of a file.
TEST(ReplayTool, RefusesASnapshotItCannotRead) {
  TempFolder folder("gareum-replay");
  gareum::test::write_file(folder / "text.json", "not json");
  gareum::test::write_file(folder / "format.json", "{\"Format\":99,\"Entries\":[]}");
  gareum::test::write_file(folder / "large.json", std::string(524289, ' '));
  std::filesystem::create_directory(folder / "folder.json");
  for (const char* name : {"text.json", "format.json", "large.json", "folder.json"})
    expect_failure(replay(config_with(folder / name) + "[\"p\",[]]\n"), "", name);
  // An empty path is refused before the store is opened, unlike a path to a missing file, which is
  // accepted.
  expect_failure(replay("{\"dictionary\":\"\",\"preferences_file\":\"\"}\n[\"p\",[]]\n"), "", "empty path");
}

TEST(ReplayTool, FailsOnAnUnreadableInputOrAClosedOutput) {
  // Reading from a closed descriptor is an error, not an end of input; both end in the same
  // failure line.
  expect_failure(replay("", {}, {.close_stdin = true}), "", "closed standard input");
  // The document waits in the output buffer until the end of the run, so it is the last flush that
  // fails. The tool ignores SIGPIPE, which is why it can still report the failure and exit with 1
  // instead of being ended by the signal.
  Result closed = replay(std::string(kPlainConfig) + "[\"p\",[]]\n", {}, {.unread_stdout = true});
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err, kFailure);
}

}  // namespace
