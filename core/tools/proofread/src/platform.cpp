// The process services the tool needs of the system: its own path, children, signals, limits.
#include "platform.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

// Wraps the Linux process calls behind small functions that report failure by value and do not
// throw on a failed call. A child started by spawn is watched through its pid with ended and
// resident_bytes, neither of which reaps it. It must finally pass through kill_and_wait, or it
// stays behind as a zombie. The two descriptors in Child belong to the caller, who closes them.
extern char** environ;

namespace gareum_proofread::platform {

std::optional<std::string> executable_path() {
  std::string path(PATH_MAX, '\0');
  // readlink adds no terminator and cuts a long path silently, so a result that fills the whole
  // buffer is treated as a failure.
  ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
    return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  return path;
}

Result<Child> spawn(const std::string& path, const std::vector<std::string>& arguments) {
  int to_child[2];
  int from_child[2];
  // O_CLOEXEC keeps these descriptors out of every spawned program. The dup2 actions below make
  // copies without the flag, so the child keeps only its standard streams.
  if (::pipe2(to_child, O_CLOEXEC) != 0)
    return Error{"worker_pipe_failed"};
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    ::close(to_child[0]);
    ::close(to_child[1]);
    return Error{"worker_pipe_failed"};
  }
  auto close_all = [&] {
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]})
      ::close(fd);
  };
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    close_all();
    return Error{"worker_spawn_failed"};
  }
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  // The child's ends are closed whether or not the spawn worked. If from_child[1] stayed open
  // here, reading the output would never reach end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (failed != 0) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    return Error{"worker_spawn_failed"};
  }
  return Child{pid, to_child[1], from_child[0]};
}

void kill_and_wait(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool ended(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the exit status for kill_and_wait. With WNOHANG a child still running gives
  // success and si_pid 0, hence the zeroed info. A failure other than EINTR counts as ended.
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return errno != EINTR;
  return info.si_pid == pid;
}

std::optional<std::uint64_t> resident_bytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr)
    return std::nullopt;
  unsigned long long size = 0;
  unsigned long long resident = 0;
  int read = std::fscanf(file, "%llu %llu", &size, &resident);
  std::fclose(file);
  if (read != 2)
    return std::nullopt;
  long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0)
    return std::nullopt;
  // The second statm field counts pages: 2560 resident pages of 4096 bytes give 10485760.
  return static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(page);
}

bool disable_core_files() {
  rlimit limit{0, 0};
  return ::setrlimit(RLIMIT_CORE, &limit) == 0;
}

void ignore_broken_pipe() {
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace gareum_proofread::platform
