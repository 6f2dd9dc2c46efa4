// The command line: grammar and conversions, and gareum-learn as a process (exit statuses, exact
// replies, folders, HOME, TMPDIR, the test clock and the state file it writes).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>

#include "child_process.h"
#include "cli.h"
#include "fsx.h"
#include "state.h"
#include "test_support.h"

namespace gareum_learn::cli {
namespace {

namespace fs = std::filesystem;
using gareum::test::mode_of;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;

// Replies are compared byte for byte, so the sorted keys and the final line feed are part of what
// is expected. The same invalid_request text comes with exit status 1 or 2, which is why the tests
// check the status separately.
const std::string kInvalid = "{\"error\":\"invalid_request\",\"ok\":false,\"schema_version\":1}\n";
const std::string kNoSources = "{\"ok\":true,\"schema_version\":1,\"sources\":[]}\n";

// An option takes the next argument whatever it looks like, so "--all" becomes the value of "--id"
// and is not a flag. A repeated option keeps its last value, "/b" here. Arguments without two
// leading dashes, including "-", "-x" and the empty string, are words and keep their order.
TEST(Cli, ParseSplitsWordsOptionsAndFlags) {
  auto args =
      parse({"source", "--id", "--all", "-", "", "--if-due", "--path", "/a", "-x", "--path", "/b", "add"});
  ASSERT_TRUE(args);
  EXPECT_EQ(args->words, (std::vector<std::string>{"source", "-", "", "-x", "add"}));
  EXPECT_EQ(args->options, (std::map<std::string, std::string>{{"--id", "--all"}, {"--path", "/b"}}));
  EXPECT_EQ(args->flags, (std::vector<std::string>{"--if-due"}));
  EXPECT_TRUE(args->flag("--if-due"));
  EXPECT_FALSE(args->flag("--all"));

  // Parsing fails as a whole on an unknown name with two dashes, a bare "--", an option at the end
  // without its value, and bytes that are not valid UTF-8, such as a lead byte with nothing after
  // it, whether in a word or in a value.
  for (const std::vector<std::string>& refused :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"status", "--"},
                                             {"source", "forget", "--id"},
                                             {"--verbose", "status"},
                                             {"--path", "\xff"},
                                             {"status", "\xc3"},
                                             {"--state"}}) {
    EXPECT_FALSE(parse(refused)) << refused.front();
  }
}

// One leading plus is accepted and the whole text must be digits, so spaces, a hexadecimal prefix
// and even "-0" are refused. 18446744073709551615 is the largest 64-bit value; one more is refused
// instead of wrapping round to 0.
TEST(Cli, NumbersConvertOnlyInTheirExactForms) {
  EXPECT_EQ(unsigned_decimal("0"), 0u);
  EXPECT_EQ(unsigned_decimal("+7"), 7u);
  EXPECT_EQ(unsigned_decimal("18446744073709551615"), 18446744073709551615u);
  for (const char* refused : {"", "+", "-1", "-0", " 1", "1 ", "0x1", "++1", "18446744073709551616"})
    EXPECT_EQ(unsigned_decimal(refused), std::nullopt) << refused;

  // Leading lower-case v's are dropped before the digits are read, so "12", "v12" and "vv12" all
  // mean 12. Digits must remain: "v" alone has no number.
  EXPECT_EQ(version_number("12"), 12u);
  EXPECT_EQ(version_number("v12"), 12u);
  EXPECT_EQ(version_number("vv12"), 12u);
  for (const char* refused : {"v", "vv", "vx", "V12", "v-1"})
    EXPECT_EQ(version_number(refused), std::nullopt) << refused;

  // Both ends of the signed 64-bit range convert, and one step beyond either end gives no value. A
  // sign may appear once, so "+-1" is refused.
  EXPECT_EQ(signed_decimal("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(signed_decimal("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(signed_decimal("+5"), 5);
  for (const char* refused :
       {"9223372036854775808", "-9223372036854775809", "-", "123 ", "+-1", "-+1", "1.5"})
    EXPECT_EQ(signed_decimal(refused), std::nullopt) << refused;
}

// A budget above the cap is lowered, not refused: 1000 seconds becomes 120 for a daily run and 300
// for a weekly one, and 4096 MiB becomes 512. Memory also has a floor of 1 MiB, so 0 gives
// 1,048,576 bytes, while 0 seconds stays 0. A malformed number or an unknown cadence gives no
// request at all.
TEST(Cli, RunOptionsGiveTheBudget) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<RunRequest> expected;
  };
  constexpr std::uint64_t MiB = 1'048'576;
  const Case cases[] = {
      {{"run"}, RunRequest{"daily", false, 120, 512 * MiB}},
      {{"run", "--cadence", "weekly", "--budget-seconds", "1000"},
       RunRequest{"weekly", false, 300, 512 * MiB}},
      {{"run", "--budget-seconds", "1000"}, RunRequest{"daily", false, 120, 512 * MiB}},
      {{"run", "--cadence", "weekly", "--budget-seconds", "5", "--if-due"},
       RunRequest{"weekly", true, 5, 512 * MiB}},
      {{"run", "--budget-seconds", "0", "--budget-rss-mib", "0"}, RunRequest{"daily", false, 0, MiB}},
      {{"run", "--budget-rss-mib", "4096"}, RunRequest{"daily", false, 120, 512 * MiB}},
      {{"run", "--budget-rss-mib", "+64"}, RunRequest{"daily", false, 120, 64 * MiB}},
      {{"run", "--budget-seconds", "-5"}, std::nullopt},
      {{"run", "--budget-rss-mib", ""}, std::nullopt},
      {{"run", "--cadence", "hourly"}, std::nullopt},
      {{"run", "--cadence", "Daily"}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto args = parse(c.arguments);
    ASSERT_TRUE(args);
    auto request = run_request(*args);
    // Presence is compared first, because the fields may be read only when both sides hold a
    // request.
    ASSERT_EQ(request.has_value(), c.expected.has_value()) << c.arguments.size();
    if (!request)
      continue;
    EXPECT_EQ(request->cadence, c.expected->cadence);
    EXPECT_EQ(request->if_due, c.expected->if_due);
    EXPECT_EQ(request->seconds, c.expected->seconds);
    EXPECT_EQ(request->bytes, c.expected->bytes);
  }
}

// Keys are sorted by byte at every level, so "A" precedes "b" in the nested object. Control
// characters become escapes, with the short forms for line feed and tab, while Hangul stays as
// plain UTF-8.
TEST(Cli, RepliesAreCompactWithSortedKeys) {
  EXPECT_EQ(print(fail(codes::state_corrupt)),
            "{\"error\":\"state_corrupt\",\"ok\":false,\"schema_version\":1}\n");
  EXPECT_EQ(print({{"z", "\"\\\x01\x1f\n\t한"}, {"a", {{"b", 1}, {"A", -2}}}}),
            "{\"a\":{\"A\":-2,\"b\":1},\"z\":\"\\\"\\\\\\u0001\\u001f\\n\\t한\"}\n");
}

// A home, a temporary folder and the environment that names them.
struct Machine {
  // The members below are built from this one in the order declared, so it must come first. The
  // state path is where the program keeps its files when only HOME tells it where to look.
  TempFolder root{"gareum-learn-cli"};
  fs::path home = root / "home";
  fs::path tmp = root / "tmp";
  fs::path state = home / "Library/Application Support/Gareum/Learning";
  // A later test replaces TMPDIR by its position, index 1, so the order of these two entries
  // matters.
  std::vector<std::string> environment = {"HOME=" + home.string(), "TMPDIR=" + tmp.string()};

  // Only the home and the temporary folder are made. The state folder is left to the program,
  // which lets the tests see whether a command created it.
  Machine() {
    fs::create_directories(home);
    fs::create_directories(tmp);
  }

  gareum::test::Result learn(const std::vector<std::string>& arguments) {
    return learn_with(arguments, environment);
  }
  // The child gets exactly the variables passed in and nothing from the test's own environment, so
  // a HOME or clock set on the developer's machine cannot change a result. Each call also requires
  // that nothing is written to standard error.
  gareum::test::Result learn_with(const std::vector<std::string>& arguments, std::vector<std::string> env) {
    gareum::test::Result result =
        gareum::test::run(gareum::test::command_line(GAREUM_LEARN_BINARY, arguments), "",
                          {.environment = std::move(env), .inherit_environment = false});
    EXPECT_EQ(result.err, "");
    return result;
  }
};

// On its own "--version" answers even with an empty environment, where other commands fail for
// want of HOME. Among other arguments it is an ordinary option that takes the next one as its
// value: "x" is consumed and "source list" runs.
TEST(CliProcess, VersionAloneNeedsNothing) {
  Machine machine;
  auto result = machine.learn_with({"--version"}, {});
  EXPECT_EQ(result.out, "gareum-learn 0.20.27\n");
  EXPECT_EQ(result.status, 0);

  auto listed = machine.learn({"--version", "x", "source", "list"});
  EXPECT_EQ(listed.out, kNoSources);
  EXPECT_EQ(listed.status, 0);
}

// Status 2 means the arguments could not be parsed, and nothing has been created by then. Status 1
// means they parsed but the command was refused, usually after the folders were prepared; a
// relative or empty folder path is refused before that. Options a command does not use are not
// converted, so "source list" succeeds despite a budget of -1.
TEST(CliProcess, ExitStatusesAndReplies) {
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
    int status;
    bool prepared;  // the private folders exist afterwards
  };
  const Case cases[] = {
      {{}, kInvalid, 1, true},
      {{"--help"}, kInvalid, 2, false},
      {{"source", "list", "--"}, kInvalid, 2, false},
      {{"source", "forget", "--id"}, kInvalid, 2, false},
      {{"source", "list", "\xff"}, kInvalid, 2, false},
      {{"source", "list", "extra"}, kInvalid, 1, true},
      {{"pause", ""}, kInvalid, 1, true},
      {{"Pause"}, kInvalid, 1, true},
      {{"a", "b", "c"}, kInvalid, 1, true},
      {{"source", "add"}, kInvalid, 1, true},
      {{"--state", "relative", "source", "list"}, kInvalid, 1, false},
      {{"--app-data", "", "source", "list"}, kInvalid, 1, false},
      {{"source", "list", "--path", "/x", "--all", "--if-due", "--budget-seconds", "-1"},
       kNoSources,
       0,
       true},
  };
  for (const Case& c : cases) {
    // Each case needs its own machine, since folders left by an earlier case would make the check
    // for prepared folders pass or fail wrongly.
    Machine machine;
    auto result = machine.learn(c.arguments);
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(result.out, c.out) << shown;
    EXPECT_EQ(result.status, c.status) << shown;
    EXPECT_EQ(fs::is_directory(machine.state / "reports"), c.prepared) << shown;
  }
}

TEST(CliProcess, HomeMustBeAnAbsolutePathEvenWithBothFoldersGiven) {
  Machine machine;
  std::vector<std::string> arguments = {"--state",    (machine.root / "s").string(),
                                        "--app-data", (machine.root / "a").string(),
                                        "source",     "list"};
  // HOME is missing, empty and relative in turn. Each is refused even though both folders are
  // given, and before the state folder is created.
  for (const std::vector<std::string>& env :
       std::vector<std::vector<std::string>>{{}, {"HOME="}, {"HOME=home"}}) {
    auto result = machine.learn_with(arguments, env);
    EXPECT_EQ(result.out, kInvalid);
    EXPECT_EQ(result.status, 1);
  }
  EXPECT_FALSE(fs::exists(machine.root / "s"));

  auto result = machine.learn(arguments);
  EXPECT_EQ(result.out, kNoSources);
  // The empty suffix stands for the state folder itself, which must be as private as the folders
  // inside it. The application folder named on the command line is not created by a listing, and
  // nothing appears under HOME.
  for (const char* sub : {"", "/observations", "/assets", "/eval", "/reports"})
    EXPECT_EQ(mode_of(machine.root / ("s" + std::string(sub))), 0700u) << sub;
  EXPECT_FALSE(fs::exists(machine.root / "a"));
  EXPECT_FALSE(fs::exists(machine.home / "Library"));
}

TEST(CliProcess, AFolderThatCannotBePrivateFailsEveryCommand) {
  Machine machine;
  fs::create_directories(machine.root / "real");
  fs::create_directory_symlink(machine.root / "real", machine.root / "link");
  write_file(machine.root / "file", "");
  fs::create_directories(machine.root / "s");
  write_file(machine.root / "s/eval", "");
  // A symbolic link is refused even though it leads to a real folder, and "s" is refused because
  // its "eval" is a file where a folder belongs. A path below a regular file cannot be created at
  // all, which gives the other code.
  const std::pair<fs::path, std::string> cases[] = {
      {machine.root / "link", "state_unsafe"},
      {machine.root / "file", "state_unsafe"},
      {machine.root / "s", "state_unsafe"},
      {machine.root / "file/below", "state_unavailable"},
  };
  for (const auto& [folder, code] : cases) {
    auto result = machine.learn({"--state", folder.string(), "pause"});
    EXPECT_EQ(result.out, "{\"error\":\"" + code + "\",\"ok\":false,\"schema_version\":1}\n") << folder;
    EXPECT_EQ(result.status, 1);
  }
  // Refusing the link also means that no subfolder was made in its target.
  EXPECT_TRUE(fs::is_empty(machine.root / "real"));
}

TEST(CliProcess, PauseAndResumeWriteTheWholeStateFile) {
  Machine machine;
  std::string fresh = state::serialize(state::new_state());
  std::string paused = fresh;
  // The text "paused":false is 14 characters long, quotes and colon included, so exactly that pair
  // is swapped and every other byte must match the file on disk.
  paused.replace(paused.find("\"paused\":false"), 14, "\"paused\":true");

  // The second round shows that pausing twice succeeds and leaves the same bytes.
  for (int round = 0; round < 2; ++round) {
    auto result = machine.learn({"pause"});
    EXPECT_EQ(result.out, "{\"ok\":true,\"paused\":true,\"schema_version\":1}\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(machine.state / "state.json"), paused);
  }
  EXPECT_EQ(mode_of(machine.state / "state.json"), 0600u);

  auto resumed = machine.learn({"resume"});
  EXPECT_EQ(resumed.out, "{\"ok\":true,\"paused\":false,\"schema_version\":1}\n");
  // Resuming brings back the exact bytes of a new state, so the pause left no other trace in the
  // file.
  EXPECT_EQ(read_file(machine.state / "state.json"), fresh);
  // Listing the whole folder shows that no temporary file is left behind by the writes. The lock
  // file stays after its lock is released.
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(machine.state))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names,
            (std::set<std::string>{"assets", "eval", "observations", "reports", "run.lock", "state.json"}));
}

TEST(CliProcess, AHeldRunLockMakesAStateChangeBusy) {
  Machine machine;
  // The program has not run yet, so the test must make the folder before it can create the lock
  // file there.
  ASSERT_TRUE(fsx::private_dir(machine.state).ok());
  // flock locks belong to the open file description, so the child's own open of the same file
  // meets this lock. Close-on-exec keeps the child from inheriting this descriptor, and the lock
  // lasts until the descriptor is closed at the end of the test.
  gareum::UniqueFd held(::open((machine.state / "run.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
  auto result = machine.learn({"pause"});
  EXPECT_EQ(result.out, "{\"error\":\"busy\",\"ok\":false,\"schema_version\":1}\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(fs::exists(machine.state / "state.json"));
  EXPECT_EQ(machine.learn({"source", "list"}).out, kNoSources);  // readers take no lock
}

// The clock is fixed so that whether a run is due does not depend on when the test runs. Requests
// that cannot be converted are refused before any state is written.
TEST(CliProcess, RunAnswersWithItsReportAndNeverWaitsForTheLock) {
  Machine machine;
  std::vector<std::string> env = machine.environment;
  env.push_back("GAREUM_LEARN_TEST_NOW=1704067200");
  EXPECT_EQ(machine.learn_with({"run", "--cadence", "hourly"}, env).out, kInvalid);
  auto negative = machine.learn_with({"run", "--budget-seconds", "-5"}, env);
  EXPECT_EQ(negative.out, kInvalid);
  EXPECT_EQ(negative.status, 1);
  EXPECT_FALSE(fs::exists(machine.state / "state.json"));

  // With no sources the first run still completes, with zero training documents, and a second one
  // at the same time finds nothing changed.
  auto first = machine.learn_with({"run"}, env);
  EXPECT_EQ(first.status, 0);
  auto report = nlohmann::json::parse(first.out);
  EXPECT_EQ(report["status"], "completed");
  EXPECT_EQ(report["cadence"], "daily");
  EXPECT_EQ(report["split"]["train_docs"], 0);
  EXPECT_EQ(nlohmann::json::parse(machine.learn_with({"run"}, env).out)["status"], "no-change");
  // The daily runs do not count towards the weekly cadence, so this run is still due. The next one
  // at the same clock is not, and answers with a short reply instead of a report.
  auto weekly = machine.learn_with({"run", "--cadence", "weekly", "--if-due"}, env);
  EXPECT_EQ(nlohmann::json::parse(weekly.out)["promotion"], "held:no_candidates");
  EXPECT_EQ(machine.learn_with({"run", "--cadence", "weekly", "--if-due"}, env).out,
            "{\"cadence\":\"weekly\",\"ok\":true,\"schema_version\":1,\"status\":\"not-due\"}\n");

  // The earlier runs already created the lock file, so it is opened without O_CREAT. A run that
  // finds the lock held reports busy at once instead of waiting.
  gareum::UniqueFd held(::open((machine.state / "run.lock").c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
  auto busy = machine.learn_with({"run"}, env);
  EXPECT_EQ(busy.out, "{\"error\":\"busy\",\"ok\":false,\"schema_version\":1}\n");
  EXPECT_EQ(busy.status, 1);
}

// Rebuilds the id expected for a source: "s-" and the first 16 characters of the hash of path,
// time and "0" joined by tabs. The time is passed as text, so a negative clock is hashed with its
// sign.
std::string id_of(const fs::path& path, std::string_view now) {
  return "s-" + fsx::sha(path.string() + "\t" + std::string(now) + "\t0").substr(0, 16);
}

// The clock may lie before 1970: -86400 is one day earlier and is stored as it is.
TEST(CliProcess, SourcesUseTheTestClockAndTheTemporaryFolder) {
  Machine machine;
  fs::create_directories(machine.root / "scratch/tmp");
  fs::create_directories(machine.root / "docs");
  fs::create_directories(machine.root / "other");
  std::vector<std::string> env = machine.environment;
  env.push_back("GAREUM_LEARN_TEST_NOW=-86400");

  // Here the temporary folder lies inside the folder being added, so that folder is too broad to
  // be a source. The next call accepts the same folder once TMPDIR points elsewhere.
  std::vector<std::string> scratch_tmp = env;
  scratch_tmp[1] = "TMPDIR=" + (machine.root / "scratch/tmp").string();
  auto refused =
      machine.learn_with({"source", "add", "--path", (machine.root / "scratch").string()}, scratch_tmp);
  EXPECT_EQ(refused.out, "{\"error\":\"source_too_broad\",\"ok\":false,\"schema_version\":1}\n");
  EXPECT_EQ(refused.status, 1);

  // Of the two paths the last one wins, so "scratch" is added and "other" is not.
  auto added = machine.learn_with({"source", "add", "--path", (machine.root / "other").string(), "--path",
                                   (machine.root / "scratch").string()},
                                  env);
  EXPECT_EQ(added.out, "{\"added\":true,\"id\":\"" + id_of(machine.root / "scratch", "-86400") +
                           "\",\"kind\":\"dir\",\"ok\":true,\"schema_version\":1}\n");
  EXPECT_EQ(added.status, 0);

  // The trailing space makes the test clock malformed, so the program falls back to the real time.
  // Taking the time before the call gives a lower bound for the added_at checked below.
  std::time_t before = std::time(nullptr);
  env.back() = "GAREUM_LEARN_TEST_NOW=123 ";
  ASSERT_EQ(machine.learn_with({"source", "add", "--path", (machine.root / "docs").string()}, env).status, 0);

  // Sources are listed in the order they were added, which the indexes below rely on.
  auto listed = machine.learn({"source", "list"});
  auto reply = nlohmann::json::parse(listed.out);
  ASSERT_EQ(reply["sources"].size(), 2u);
  EXPECT_EQ(reply["sources"][0]["added_at"], -86400);
  EXPECT_EQ(reply["sources"][0]["path"], (machine.root / "scratch").string());
  EXPECT_GE(reply["sources"][1]["added_at"].get<std::int64_t>(), before);
}

// Builds the reply for any error code in the same form as kInvalid, for comparison byte for byte.
std::string failure(std::string_view code) {
  return "{\"error\":\"" + std::string(code) + "\",\"ok\":false,\"schema_version\":1}\n";
}

TEST(CliProcess, TheCommandsConvertTheirOptionsBeforeTheyRun) {
  Machine machine;
  std::vector<std::string> env = machine.environment;
  env.push_back("GAREUM_LEARN_TEST_NOW=1704067200");  // 2024-01-01, in any zone within a day of UTC
  // The cases share one machine and run in order: queueing creates e-1, labelling it creates g-1,
  // the pending reply counts that one label, and forgetting all removes it. "vv12" converts to 12,
  // which does not exist, whereas "v" does not convert at all. "--id --all" looks for a source
  // called "--all" instead of forgetting everything.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"restore", "--version", "vv12"}, failure("not_found")},
      {{"restore", "--version", "v"}, kInvalid},
      {{"restore", "--version", "-1"}, kInvalid},
      {{"candidates", "register"}, kInvalid},
      {{"source", "forget", "--all"}, kInvalid},
      {{"source", "forget", "--id", "--all"}, failure("not_found")},
      {{"labels", "add", "--case", "e-1"}, kInvalid},
      {{"labels", "queue", "--keys", "dkssud", "--session", "s"}, kInvalid},
      {{"labels", "forget"}, kInvalid},
      {{"labels", "recheck", "--id", "g-1"}, kInvalid},
      {{"labels", "queue", "--keys", "dkssud", "--session", "s", "--day", "2024-01-01", "--context", "앞"},
       "{\"id\":\"e-1\",\"ok\":true,\"schema_version\":1}\n"},
      {{"labels", "add", "--case", "e-1", "--expected", "ko"},
       "{\"id\":\"g-1\",\"ok\":true,\"recheck\":\"none\",\"recheck_due_at\":null,\"schema_version\":1}\n"},
      {{"labels", "pending"},
       "{\"cases\":[],\"ok\":true,\"recheck\":[],\"schema_version\":1,\"supply\":{\"days\":1,\"eligible\":1,"
       "\"en\":0,\"g_total\":1,\"keep\":0,\"ko\":1,\"minimums_met\":false,\"mismatched\":0,\"pending_cases\":"
       "0,"
       "\"recheck_due\":0,\"recheck_pending\":0,\"sessions\":1,\"unknown\":0}}\n"},
      {{"labels", "forget", "--all"},
       "{\"labels_removed\":1,\"ok\":true,\"schema_version\":1,\"verdicts_affected\":0}\n"},
      {{"candidates", "list"},
       "{\"candidates\":[],\"ok\":true,\"registered\":0,\"rejected\":0,\"schema_version\":1}\n"},
  };
  for (const auto& [arguments, out] : cases) {
    auto result = machine.learn_with(arguments, env);
    EXPECT_EQ(result.out, out) << arguments[0] << " " << arguments[1];
    // The expected status follows from the expected reply: 0 when it says ok, otherwise 1, as
    // every case here gets past parsing.
    EXPECT_EQ(result.status, out.find("\"ok\":true") != std::string::npos ? 0 : 1) << arguments[0];
  }
  // A separate process reads the state afterwards, so the removed label is gone from disk and not
  // only from the reply.
  auto status = nlohmann::json::parse(machine.learn({"status"}).out);
  EXPECT_EQ(status["labels"]["g_total"], 0);
  EXPECT_EQ(status["status"], "active");
}

}  // namespace
}  // namespace gareum_learn::cli
