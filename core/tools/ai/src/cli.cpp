// The command-line agents claude and codex, run as children in the work folder.
#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "process.h"
#include "providers.h"
#include "text.h"
#include "unicode.h"

namespace gareum_ai::providers {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Runs an agent program as a child process and turns what it leaves behind into a Completion or a
// Failure. Both agent functions build an argument list and go through run_cli, which settles
// launch errors and timeouts. They differ in where the answer is found: claude_cli takes the last
// JSON line of the output, while codex_cli prefers a file that the agent writes in the work folder
// and falls back to the output.
std::optional<std::string> read_file(const fs::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      content.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      close(fd);
      return std::nullopt;
    }
  }
  close(fd);
  return content;
}

// The last line of the output that reads as one JSON value decides.
std::optional<json> last_json_line(std::string_view output) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    std::size_t feed = output.find('\n', start);
    lines.push_back(
        output.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start));
    if (feed == std::string_view::npos)
      break;
    start = feed + 1;
  }
  // Going backwards passes over notices printed before the answer. For a log line, an object and a
  // final newline there are three pieces: the empty last one is skipped and the object is
  // returned.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    std::string_view content = *line;
    if (content.ends_with('\r'))
      content.remove_suffix(1);
    content = text::trim(content);
    if (content.empty())
      continue;
    // With exceptions turned off, a line that is not JSON comes back as discarded and the search
    // goes on. A bare number also counts as JSON, so the caller must check for an object.
    json value = json::parse(content, nullptr, false);
    if (!value.is_discarded())
      return value;
  }
  return std::nullopt;
}

}  // namespace

// A child that ends with an error status is not a Failure here. It comes back with success false,
// and the caller decides whether its output still counts.
std::variant<CliOutput, Failure> run_cli(const fs::path& program,
                                         const std::vector<std::string>& args,
                                         std::string_view input,
                                         std::chrono::milliseconds limit,
                                         const fs::path& work_dir) {
  process::Command command;
  command.program = program;
  command.args = args;
  command.input = std::string(input);
  command.cwd = work_dir;
  command.poll = std::chrono::milliseconds(25);
  command.limit = limit;
  process::Result result = process::run(command);
  switch (result.outcome) {
    case process::Outcome::launch_failed:
      return Failure::launch("agent did not start");
    case process::Outcome::timed_out:
      return Failure::timeout();
    case process::Outcome::exited:
      break;
  }
  return CliOutput{std::move(result.output), result.success};
}

// The text travels as the child's input and the system prompt as an argument. The exit status is
// not consulted: the JSON answer must carry the subtype "success" and a string result, and must
// not set is_error.
Outcome claude_cli(const ClaudeCli& provider,
                   std::string_view system,
                   std::string_view text,
                   std::chrono::milliseconds limit,
                   const fs::path& work_dir) {
  std::vector<std::string> args = {
      "-p",
      "--output-format",
      "json",
      "--no-session-persistence",
      "--safe-mode",
      "--disable-slash-commands",
      "--strict-mcp-config",
      "--tools",
      "",
      "--permission-mode",
      "dontAsk",
      "--system-prompt",
      std::string(system),
  };
  std::string model(text::trim(provider.model));
  if (!model.empty()) {
    args.push_back("--model");
    args.push_back(model);
  }
  auto run = run_cli(provider.program, args, text, limit, work_dir);
  if (auto* failure = std::get_if<Failure>(&run))
    return std::move(*failure);
  // Repaired before parsing, because the JSON parser would discard a line that holds invalid
  // UTF-8.
  std::string output = gareum::unicode::repair_utf8(std::get<CliOutput>(run).stdout_bytes);
  std::optional<json> value = last_json_line(output);
  if (!value || !value->is_object())
    return Failure::error("no JSON answer");
  auto is_error = value->find("is_error");
  if (is_error != value->end() && is_error->is_boolean() && is_error->get<bool>())
    return Failure::error("agent error");
  auto subtype = value->find("subtype");
  if (subtype == value->end() || !subtype->is_string() || *subtype != "success")
    return Failure::error("not a success");
  auto result = value->find("result");
  if (result == value->end() || !result->is_string())
    return Failure::error("no result");
  std::string answered = provider.model.empty() ? "claude" : provider.model;
  auto usage = value->find("modelUsage");
  // The agent's own report of the model wins over the requested name. Keys of a JSON object are
  // kept sorted here, so with several models the first by name is taken.
  if (usage != value->end() && usage->is_object() && !usage->empty())
    answered = usage->begin().key();
  return Completion{result->get<std::string>(), std::move(answered)};
}

Outcome codex_cli(const CodexCli& provider,
                  std::string_view system,
                  std::string_view text,
                  std::chrono::milliseconds limit,
                  const fs::path& work_dir) {
  fs::path answer_file = work_dir / "last-message.txt";
  // A file left by an earlier run in the same folder would otherwise be read as the answer to this
  // one.
  unlink(answer_file.c_str());
  std::vector<std::string> args = {
      "exec",
      "--ephemeral",
      "--ignore-user-config",
      "--ignore-rules",
      "--skip-git-repo-check",
      "-s",
      "read-only",
      "--color",
      "never",
      "-c",
      "model_reasoning_effort=\"low\"",
      "-C",
      gareum::unicode::repair_utf8(work_dir.string()),
      "-o",
      gareum::unicode::repair_utf8(answer_file.string()),
  };
  std::string model(text::trim(provider.model));
  if (!model.empty()) {
    args.push_back("-m");
    args.push_back(model);
  }
  // Tells the agent to read the prompt from its input, where the system text and the user text are
  // joined with an empty line between them.
  args.push_back("-");
  std::string input = std::string(system) + "\n\n" + std::string(text);
  auto run = run_cli(provider.program, args, input, limit, work_dir);
  if (auto* failure = std::get_if<Failure>(&run))
    return std::move(*failure);
  CliOutput& output = std::get<CliOutput>(run);
  // A readable file with valid UTF-8 is taken even if the agent reported failure. Otherwise the
  // output stands in for it, but only after a successful exit. A blank file still counts as the
  // answer and ends in the error below.
  std::optional<std::string> answer = read_file(answer_file);
  if (answer && !gareum::unicode::valid_utf8(*answer))
    answer.reset();
  if (!answer) {
    if (!output.success)
      return Failure::error("agent failed without an answer");
    answer = gareum::unicode::repair_utf8(output.stdout_bytes);
  }
  unlink(answer_file.c_str());
  if (text::is_blank(*answer))
    return Failure::error("empty answer");
  return Completion{std::move(*answer), provider.model.empty() ? "codex" : provider.model};
}

}  // namespace gareum_ai::providers
