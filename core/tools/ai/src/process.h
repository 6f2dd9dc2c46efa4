// Running a child program with a time limit: input on a pipe, output collected, polled exit.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gareum_ai::process {

struct Command {
  std::filesystem::path program;
  std::vector<std::string> args;     // after the program name
  std::optional<std::string> input;  // none: standard input is /dev/null
  std::optional<std::filesystem::path> cwd;
  std::chrono::milliseconds poll{25};
  std::chrono::milliseconds limit{60000};
  // After the child exits, its output is awaited until the limit, and at least this long.
  std::chrono::milliseconds drain{50};
};

enum class Outcome {
  exited,     // the child ended on its own
  timed_out,  // killed with SIGKILL at the limit
  launch_failed,
};

struct Result {
  Outcome outcome = Outcome::launch_failed;
  bool success = false;          // exited normally with status 0
  bool output_complete = false;  // the output was read to its end
  std::string output;
};

// Runs the program in the caller's process group with standard error discarded and the
// tool's environment; SIGPIPE is back to its default in the child.
Result run(const Command& command);

}  // namespace gareum_ai::process
