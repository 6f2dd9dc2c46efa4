// The process services the tool needs of the system: its own path, children, signals, limits.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace gareum_proofread::platform {

// The path of the running executable, as the system reports it.
std::optional<std::string> executable_path();

// A started child with pipes on its standard input and output.
struct Child {
  pid_t pid = -1;
  int input = -1;   // our writing end of its standard input
  int output = -1;  // our reading end of its standard output
};

// Starts `path` with `arguments` (argv[1] onwards), standard error on the null device, and the
// environment, folder and process group of this process. Codes "worker_pipe_failed" and
// "worker_spawn_failed".
Result<Child> spawn(const std::string& path, const std::vector<std::string>& arguments);

// SIGKILL (a failure is ignored), then waits for the process, repeating interrupted waits.
void kill_and_wait(pid_t pid);

// Whether the child has ended; it is left to be waited for.
bool ended(pid_t pid);

// The resident size of a process in bytes; nothing when it cannot be sampled.
std::optional<std::uint64_t> resident_bytes(pid_t pid);

// Sets the core-file size limit, soft and hard, to 0.
bool disable_core_files();

// Writing to a closed pipe then fails with an error instead of ending the process.
void ignore_broken_pipe();

}  // namespace gareum_proofread::platform
