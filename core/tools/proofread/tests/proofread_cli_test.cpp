// gareum-proofread as a process: command line, help and version, one-shot reports and errors.
#include <gtest/gtest.h>

#include "digest.h"
#include "process.h"

namespace {

using proofread_test::DictionaryCopy;
using proofread_test::error_line;
using proofread_test::kFixture;
using proofread_test::mask;
using proofread_test::run;

// Runs the built tool as a child process and compares its exit status and both output streams with
// exact text. A report comes with status 0 on standard output, a refusal with status 2 and one
// JSON error line on standard error. Timings differ between runs and are masked before whole
// reports are compared. All but the last test use the small fixture dictionary; that one runs the
// shipped binary and dictionary.
const char kHelp[] =
    "Usage: gareum-proofread --dictionary DIR [--json | --serve] [--rules]\n"
    "Read UTF-8 text (or one JSON Request with --json) from stdin.\n"
    "--serve: bounded JSONL check/cancel/shutdown protocol, isolated native child.\n"
    "--timeout-ms 1..10000 (default 3000); --memory-mib 64..1024 (default 512).\n"
    "Resource policy is reported by the ready event; macOS RSS is sampled, not a hard cap.\n"
    "Exit 0: inspected; exit 2: invalid input/data. Unknown words need review.\n"
    "No network, input logging, or document mutation. Limits are reported.\n";

// The keys between the diagnostics and the skips, in the alphabetical order in which the tool
// writes them. The values are those given to plain text input, where no request supplies an
// identity. The dictionary id is computed from the fixture files, so a change to them needs no
// edit here.
std::string header() {
  return "\"dictionary\":\"" + proofread_test::fixture_id() +
         "\",\"document_id\":\"stdin\",\"engine\":\"hunspell-1.7.1/gareum-native-1\",\"limited\":false,"
         "\"request_id\":\"cli-1\",\"revision\":\"1\",\"schema_version\":1,";
}

TEST(ProofreadCli, HelpAndVersion) {
  // Arguments are taken from left to right and the first deciding one wins: `--help` is answered
  // before `--bogus` is seen, while the reverse order in the next test is refused. In the same way
  // `--version` wins over a later `--help`.
  auto help = run({"--help", "--bogus"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, kHelp);
  // Pins the length separately, so an edit made alike to the program and to `kHelp` is still
  // noticed.
  EXPECT_EQ(help.out.size(), 515u);
  EXPECT_EQ(help.err, "");
  auto version = run({"--rules", "--version", "--help"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "gareum-proofread 0.20.27 (experimental)\n");
}

TEST(ProofreadCli, RefusedCommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    const char* code;
  };
  // No case gives a usable dictionary together with valid options, so each must stop at its
  // command line. "dictionary_required" after a number means that the number was accepted: "+250"
  // and "00010000" parse, and the numeric options may be repeated, unlike `--dictionary` or the
  // flags. Faulty arguments are reported ahead of the absent dictionary.
  const Case cases[] = {
      {{}, "dictionary_required"},
      {{"--json"}, "dictionary_required"},
      {{"--bogus", "--help"}, "invalid_arguments"},
      {{"\xff"}, "invalid_arguments"},
      {{"-"}, "invalid_arguments"},
      {{"--serve", "--worker"}, "invalid_arguments"},
      {{"--worker", "--serve"}, "invalid_arguments"},
      {{"--serve", "--serve"}, "invalid_arguments"},
      {{"--json", "--json"}, "invalid_arguments"},
      {{"--rules", "--rules"}, "invalid_arguments"},
      {{"--dictionary", "a", "--dictionary", "b"}, "invalid_arguments"},
      {{"--dictionary"}, "missing_dictionary_argument"},
      {{"--timeout-ms"}, "invalid_timeout"},
      {{"--timeout-ms", "0"}, "invalid_timeout"},
      {{"--timeout-ms", "-5"}, "invalid_timeout"},
      {{"--timeout-ms", "10001"}, "invalid_timeout"},
      {{"--timeout-ms", "1e3"}, "invalid_timeout"},
      {{"--timeout-ms", ""}, "invalid_timeout"},
      {{"--timeout-ms", "+"}, "invalid_timeout"},
      {{"--timeout-ms", "++5"}, "invalid_timeout"},
      {{"--timeout-ms", " 5"}, "invalid_timeout"},
      {{"--timeout-ms", "99999999999999999999999"}, "invalid_timeout"},
      {{"--timeout-ms", "+250", "--timeout-ms", "00010000"}, "dictionary_required"},
      {{"--memory-mib", "63"}, "invalid_memory_limit"},
      {{"--memory-mib", "1025"}, "invalid_memory_limit"},
      {{"--memory-mib", "64", "--memory-mib", "1024"}, "dictionary_required"},
      {{"--memory-mib"}, "invalid_memory_limit"},
  };
  for (const Case& c : cases) {
    // The input is valid text, so the error can come only from the arguments.
    auto outcome = run(c.arguments, "안녕");
    EXPECT_EQ(outcome.status, 2) << c.code;
    EXPECT_EQ(outcome.err, error_line(c.code)) << c.arguments.size();
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(ProofreadCli, PlainTextReport) {
  // 안녕하세요 takes 15 bytes and the space one, so 학꾜 covers 16 to 22; after the full stop and a
  // space, abc covers 24 to 27. The skipped abc is not counted in `checked_words` and does not set
  // `limited`. The digest covers the final newline too.
  std::string text = "안녕하세요 학꾜. abc\n";
  auto outcome = run({"--dictionary", kFixture}, text);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(mask(outcome.out),
            "{\"checked_words\":2,\"diagnostics\":[{\"kind\":\"unknown_word\",\"normalized\":\"학꾜\","
            "\"original\":\"학꾜\",\"suggestions\":[\"학교\"],\"utf16\":{\"end\":8,\"start\":6},"
            "\"utf8\":{\"end\":22,\"start\":16}}]," +
                header() +
                "\"skipped\":[{\"reason\":\"mixed_or_non_korean\",\"utf8\":{\"end\":27,\"start\":24}}],"
                "\"snapshot_sha256\":\"" +
                gareum::digest::sha256_hex(text) + "\",\"timing_ms\":{\"check\":T,\"load\":T}}\n");
}

TEST(ProofreadCli, JsonRequestWithRulesAndProtectedWords) {
  std::string request =
      R"({"protected_words":["학꾜"],"text":"할수있다 학꾜","revision":"r9","document_id":"doc","request_id":"q"})";
  // The members come in no special order and blank lines follow the object; both must be accepted.
  // Other text after the object is refused, as a later test shows.
  auto outcome = run({"--json", "--rules", "--dictionary", kFixture}, request + "\n\n");
  EXPECT_EQ(outcome.status, 0);
  std::string out = mask(outcome.out);
  // Compares exactly up to the dictionary id and then looks for single pieces. The first word
  // takes 12 bytes, so the protected one covers 13 to 19; it is skipped and leaves `checked_words`
  // at 1.
  EXPECT_EQ(out.substr(0, out.find("\"dictionary\"")),
            "{\"checked_words\":1,\"diagnostics\":[{\"kind\":\"rule_suggestion\","
            "\"message\":\"‘수’는 의존 명사이므로 앞말과 띄어 씁니다(한글 맞춤법 제42항).\","
            "\"normalized\":\"할수있다\",\"original\":\"할수있다\",\"rule_id\":\"ko-dependent-su\","
            "\"source\":\"https://korean.go.kr/kornorms/m/m_regltn.do\",\"suggestions\":[\"할 수 있다\"],"
            "\"utf16\":{\"end\":4,\"start\":0},\"utf8\":{\"end\":12,\"start\":0}}],");
  EXPECT_NE(out.find("\"document_id\":\"doc\""), std::string::npos);
  EXPECT_NE(out.find("\"request_id\":\"q\",\"revision\":\"r9\""), std::string::npos);
  EXPECT_NE(out.find("\"skipped\":[{\"reason\":\"protected_word\",\"utf8\":{\"end\":19,\"start\":13}}]"),
            std::string::npos);
}

TEST(ProofreadCli, EmptyInputIsAnEmptyText) {
  // No input at all is a valid text and not an error: the report is complete, with empty lists and
  // the digest of zero bytes.
  auto outcome = run({"--dictionary", kFixture}, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(mask(outcome.out), "{\"checked_words\":0,\"diagnostics\":[]," + header() +
                                   "\"skipped\":[],\"snapshot_sha256\":\"" + gareum::digest::sha256_hex("") +
                                   "\",\"timing_ms\":{\"check\":T,\"load\":T}}\n");
}

TEST(ProofreadCli, InputErrorsInTheirOrder) {
  DictionaryCopy broken;
  // Without this file the dictionary cannot load, so a case that uses the folder shows which check
  // runs first. Bad UTF-8 and bad JSON are reported before the load, an overlong text only after
  // it.
  std::filesystem::remove(broken.file("ko.aff"));
  // Well-formed JSON whose text is 16,385 bytes long. Against the broken folder it must give the
  // dictionary error, not "text_too_large".
  std::string too_long =
      R"({"request_id":"q","document_id":"d","revision":"1","text":")" + std::string(16385, 'a') + "\"}";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    const char* code;
  };
  // 65,536 bytes can still be read and then fail as text, while one byte more already fails in
  // reading. The NUL case needs an explicit length, or the string would end after "a". A null
  // `protected_words` is refused, although the member may be left out. In the last case
  // `--dictionary` takes `--json` as its value, so "{" is plain text and the folder is what fails.
  const Case cases[] = {
      {"65,536 bytes read whole", {"--dictionary", kFixture}, std::string(65536, 'a'), "text_too_large"},
      {"65,537 bytes", {"--dictionary", kFixture}, std::string(65537, 'a'), "request_too_large"},
      {"16,385 bytes", {"--dictionary", kFixture}, std::string(16385, 'a'), "text_too_large"},
      {"bad UTF-8", {"--dictionary", broken.path()}, "안녕\xff", "invalid_utf8"},
      {"NUL", {"--dictionary", kFixture}, std::string("a\0b", 3), "nul_in_text"},
      {"bad JSON first", {"--json", "--dictionary", broken.path()}, "{", "invalid_request_json"},
      {"null words",
       {"--json", "--dictionary", kFixture},
       R"({"request_id":"q","document_id":"d","revision":"1","text":"","protected_words":null})",
       "invalid_request_json"},
      {"schema_version member",
       {"--json", "--dictionary", kFixture},
       R"({"request_id":"q","document_id":"d","revision":"1","text":"","schema_version":1})",
       "invalid_request_json"},
      {"text after object",
       {"--json", "--dictionary", kFixture},
       R"({"request_id":"q","document_id":"d","revision":"1","text":""} [])",
       "invalid_request_json"},
      {"identity",
       {"--json", "--dictionary", kFixture},
       R"({"request_id":"","document_id":"d","revision":"1","text":""})",
       "invalid_identity"},
      {"dictionary before limits",
       {"--json", "--dictionary", broken.path()},
       too_long,
       "dictionary_file_missing"},
      {"--json taken as folder", {"--dictionary", "--json"}, "{", "dictionary_file_missing"},
  };
  for (const Case& c : cases) {
    auto outcome = run(c.arguments, c.input);
    EXPECT_EQ(outcome.status, 2) << c.name;
    EXPECT_EQ(outcome.err, error_line(c.code)) << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
  }
}

TEST(ProofreadCli, ClosedOutputIsAWriteFailure) {
  // With nobody reading standard output the report cannot be delivered. The tool must live through
  // the failed write and report it on standard error with status 2, instead of being ended by a
  // broken-pipe signal.
  auto outcome = run({"--dictionary", kFixture}, "안녕", {.unread_stdout = true});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, error_line("stdout_write_failed"));
}

TEST(ProofreadCli, ShippedDictionarySmoke) {
  // Names the shipped binary, since `run` would otherwise start the fixture build.
  auto outcome = run({"--dictionary", PROOFREAD_DICTIONARY, "--rules"}, "안녕하세요. 학꾜에 갑니다", {},
                     PROOFREAD_BINARY);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Only the start of the id is compared, which leaves the digest at its end open. Likewise only
  // the first suggestion is fixed below, so the list may go on after it.
  EXPECT_NE(outcome.out.find("\"dictionary\":\"hunspell-ko-0.7.92-"), std::string::npos);
  EXPECT_NE(outcome.out.find("\"original\":\"학꾜에\",\"suggestions\":[\"학교에\""), std::string::npos);
  // 안녕하세요, 학꾜에 and 갑니다: the full stop adds no word.
  EXPECT_NE(outcome.out.find("\"checked_words\":3"), std::string::npos);
}

}  // namespace
