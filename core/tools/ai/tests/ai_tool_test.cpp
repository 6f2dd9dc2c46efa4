// gareum-ai as a process: command line, request loop, line limits and the work folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ai_harness.h"

namespace gareum_ai::testing {
namespace {

// Starts the tool as a child process, writes request lines to its standard input and checks the
// reply lines, the exit status and what is left on disk. Each test has its own temporary folder,
// and base_env builds the environment from it, so runs do not see each other's files. Refused
// requests still end with status 0; the error travels in the reply. The shared request has no line
// feed, which lets a test choose how the line ends.
const std::string kProviders = R"({"schema_version":1,"request_id":"a","command":"providers"})";

// Lists whatever is in the folder without filtering by name, so an empty result means that nothing
// at all was left behind.
std::vector<fs::path> work_folders(const fs::path& tmp) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(tmp))
    found.push_back(entry.path());
  return found;
}

TEST(Tool, VersionAndBadCommandLines) {
  TempFolder dir;
  Env env = base_env(dir.path());
  ToolRun version = run_tool({"--version"}, "", env);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "gareum-ai 0.20.27\n");
  // A valid request waits on standard input in each run, yet the single reply is the refusal: with
  // bad arguments the input is not answered. "--version" counts only as the sole argument.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version", "x"}, {"serve"}}) {
    ToolRun run = run_tool(args, kProviders + "\n", env);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.out,
        R"({"schema_version":1,"request_id":"","ok":false,"error":"invalid_request","providers":[],"proposal":"",)"
        R"("provider_id":"","model_id":"","elapsed_ms":0,"location":"","flags":[],"korean":null})"
        "\n");
  }
  EXPECT_TRUE(work_folders(dir / "tmp").empty());
  EXPECT_TRUE(run_tool({}, "", env).err.empty());
}

TEST(Tool, EmptyInputWritesNothingAndRemovesTheWorkFolder) {
  TempFolder dir;
  ToolRun run = run_tool({}, "", base_env(dir.path()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(work_folders(dir / "tmp").empty());
}

TEST(Tool, AnswersEachLineInOrderAndSkipsBlankLines) {
  TempFolder dir;
  // Eight lines go in and six replies come out, as the two blank ones are passed over without a
  // reply. A refusal in the middle does not stop the loop: the last request is still served.
  std::string input = kProviders + "\n \t\r\n\n" +
                      R"({"schema_version":1,"request_id":"b-2","command":"Rewrite"})"
                      "\n" +
                      R"({"schema_version":2,"request_id":"c","command":"providers"})"
                      "\n" +
                      R"({"schema_version":1,"request_id":"a b","command":"providers"})"
                      "\n" +
                      R"({"schema_version":1,"request_id":"a","command":"providers","extra":1})"
                      "\n" +
                      R"({"schema_version":1,"request_id":"d","command":"providers"})"
                      "\n";
  ToolRun run = run_tool({}, input, base_env(dir.path()));
  EXPECT_EQ(run.status, 0);
  auto replies = run.replies();
  ASSERT_EQ(replies.size(), 6u);
  EXPECT_EQ(replies[0]["request_id"], "a");
  EXPECT_EQ(replies[0]["ok"], true);
  EXPECT_EQ(replies[0]["providers"].size(), 7u);
  // The id is echoed once the line has decoded and its version and id are accepted, so an unknown
  // command still returns "b-2". The next three fail earlier and get an empty id.
  EXPECT_EQ(replies[1]["request_id"], "b-2");
  EXPECT_EQ(replies[1]["error"], "invalid_request");
  for (int i : {2, 3, 4}) {
    EXPECT_EQ(replies[i]["request_id"], "");
    EXPECT_EQ(replies[i]["error"], "invalid_request");
  }
  EXPECT_EQ(replies[5]["request_id"], "d");
  std::vector<std::string> keys;
  // This checks the order only because the replies keep the order of their keys; nlohmann's plain
  // json type would list them alphabetically.
  for (const auto& [key, value] : replies[1].items())
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"schema_version", "request_id", "ok", "error", "providers",
                                            "proposal", "provider_id", "model_id", "elapsed_ms", "location",
                                            "flags", "korean"}));
}

// The second line is a complete JSON object, but without its line feed the tool cannot know that
// the input was not cut off, so it is refused with no id.
TEST(Tool, LastLineWithoutLineFeedIsRefused) {
  TempFolder dir;
  ToolRun run = run_tool({}, kProviders + "\n" + kProviders, base_env(dir.path()));
  EXPECT_EQ(run.status, 0);
  auto replies = run.replies();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0]["ok"], true);
  EXPECT_EQ(replies[1]["request_id"], "");
  EXPECT_EQ(replies[1]["error"], "invalid_request");
}

TEST(Tool, LineLimitIsSixtyFourKibibytes) {
  TempFolder dir;
  Env env = base_env(dir.path());
  // The total includes the line feed. It must be at least the length of head and tail together, or
  // the unsigned subtraction wraps round to a huge count.
  auto padded = [](std::size_t total) {
    std::string head = R"({"schema_version":1,"request_id":"a","command":"providers","context":")";
    std::string tail = "\"}\n";
    return head + std::string(total - head.size() - tail.size(), 'x') + tail;
  };
  ToolRun fits = run_tool({}, padded(65536) + kProviders + "\n", env);
  auto replies = fits.replies();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0]["ok"], true);

  // One byte more is too much. The valid request behind it gets no reply, unlike one that follows
  // a malformed line of normal length.
  ToolRun over = run_tool({}, padded(65537) + kProviders + "\n", env);
  EXPECT_EQ(over.status, 0);
  replies = over.replies();
  ASSERT_EQ(replies.size(), 1u);  // the loop ends after the refusal
  EXPECT_EQ(replies[0]["error"], "invalid_request");
  EXPECT_EQ(replies[0]["request_id"], "");
}

TEST(Tool, UnusableWorkFolderIsReported) {
  TempFolder dir;
  Env env = base_env(dir.path());
  write_file(dir / "not-a-folder", "x");
  // A plain file stands where a folder is needed, so no work folder can be created inside it. The
  // reply carries no request id, though the request itself is valid.
  env["TMPDIR"] = (dir / "not-a-folder").string();
  ToolRun run = run_tool({}, kProviders + "\n", env);
  EXPECT_EQ(run.status, 0);
  auto reply = run.reply();
  EXPECT_EQ(reply["error"], "workdir_unavailable");
  EXPECT_EQ(reply["request_id"], "");
}

TEST(Tool, WritingToAClosedOutputFails) {
  TempFolder dir;
  Env env = base_env(dir.path());
  // The tool's standard output is a pipe whose reader is gone before the reply.
  ToolRun run = run_tool({}, kProviders + "\n", env, {.unread_stdout = true});
  // By default, writing to a pipe without a reader kills a process with SIGPIPE. The tool has to
  // survive that and report the failure by its exit status, which means something only if no
  // signal ended it.
  ASSERT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1);
}

// Leaves a folder and a link under the names the tool would take first.
void occupy_work_names(pid_t pid, const char* tmp) {
  char number[24];
  int length = 0;
  char digits[24];
  // The digits come out last first and are reversed below: 4217 is collected as 7, 1, 2, 4.
  for (pid_t value = pid; value > 0; value /= 10)
    digits[length++] = static_cast<char>('0' + value % 10);
  for (int i = 0; i < length; ++i)
    number[i] = digits[length - 1 - i];
  number[length] = '\0';
  char path[4096];
  snprintf(path, sizeof path, "%s/tmp/gareum-ai-%s-0", tmp, number);
  // This folder has mode 755 and a file in it, so a tool that reused it would show up by the wrong
  // mode or by the missing file.
  mkdir(path, 0755);
  char file[4200];
  snprintf(file, sizeof file, "%s/left-behind", path);
  close(open(file, O_CREAT | O_WRONLY, 0644));
  char link_path[4096], target[4096];
  snprintf(link_path, sizeof link_path, "%s/tmp/gareum-ai-%s-1", tmp, number);
  snprintf(target, sizeof target, "%s/victim", tmp);
  // The link leads to a real folder. A tool that followed it would work, and later delete, inside
  // victim.
  symlink(target, link_path);
}

TEST(Tool, WorkFolderIsFreshAndPrivate) {
  TempFolder dir;
  Env env = base_env(dir.path());
  fs::create_directories(dir / "victim");
  write_file(dir / "victim/keep", "x");
  // The fake agent reports where it runs and how that folder is set up.
  write_script(
      dir / "bin/claude",
      "case \"$1\" in --version) exit 0;; esac\n"
      "cat >/dev/null\n"
      "pwd > " +
          (dir / "cwd.txt").string() +
          "\n"
          "stat -c %a . > " +
          (dir / "mode.txt").string() +
          "\n"
          "ln -s " +
          (dir / "victim").string() +
          " escape\n"
          "printf '{\"type\":\"result\",\"subtype\":\"success\",\"result\":\"다듬은 글입니다\"}\\n'\n");
  std::string input = line(request(
      "rewrite", {{"action", "polish"}, {"text", "다듬을 글입니다"}, {"allowed_providers", {"claude_cli"}}}));
  std::string root = dir.path().string();
  // The names contain the tool's process id, which is known only once the child exists. The hook
  // runs in that child before exec, and exec keeps the id.
  ToolRun run =
      run_tool({}, input, env, {.before_exec = [&root] { occupy_work_names(getpid(), root.c_str()); }});
  auto reply = run.reply();
  EXPECT_EQ(reply["ok"], true) << run.out;
  std::string cwd = read_file(dir / "cwd.txt");
  // Numbers 0 and 1 are taken, so the tool has to move on to 2.
  EXPECT_EQ(cwd, (dir / "tmp").string() + "/gareum-ai-" + std::to_string(run.pid) + "-2\n");
  EXPECT_EQ(read_file(dir / "mode.txt"), "700\n");
  // Taken names are left alone, and removal does not reach through links.
  EXPECT_TRUE(fs::exists(dir / "tmp" / ("gareum-ai-" + std::to_string(run.pid) + "-0/left-behind")));
  EXPECT_TRUE(fs::is_symlink(dir / "tmp" / ("gareum-ai-" + std::to_string(run.pid) + "-1")));
  EXPECT_FALSE(fs::exists(dir / "tmp" / ("gareum-ai-" + std::to_string(run.pid) + "-2")));
  // Covers both ways into victim: the link planted beforehand and the one the agent made inside
  // the work folder.
  EXPECT_TRUE(fs::exists(dir / "victim/keep"));
}

}  // namespace
}  // namespace gareum_ai::testing
