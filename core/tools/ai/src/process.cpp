// Child processes on posix_spawn, with one poll loop for input, output and exit.
#include "process.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace gareum_ai::process {
namespace {

using Clock = std::chrono::steady_clock;

bool make_pipe(gareum::UniqueFd& read_end, gareum::UniqueFd& write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return true;
}

void set_nonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0)
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

int reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

Result run(const Command& command) {
  Result result;
  gareum::UniqueFd input_read, input_write, output_read, output_write;
  if (command.input && !make_pipe(input_read, input_write))
    return result;
  if (!make_pipe(output_read, output_write))
    return result;

  SpawnSetup setup;
  if (command.input) {
    posix_spawn_file_actions_adddup2(&setup.actions, input_read.get(), STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&setup.actions, output_write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (command.cwd)
    posix_spawn_file_actions_addchdir_np(&setup.actions, command.cwd->c_str());
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&mask);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  posix_spawnattr_setsigmask(&setup.attributes, &mask);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string program = command.program.string();
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> args = command.args;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ) != 0) {
    return result;
  }
  Clock::time_point start = Clock::now();
  Clock::time_point deadline = start + command.limit;
  input_read.close();
  output_write.close();
  if (command.input) {
    set_nonblocking(input_write.get());
    if (command.input->empty())
      input_write.close();
  }
  set_nonblocking(output_read.get());

  std::size_t written = 0;
  bool exited = false;
  int status = 0;
  Clock::time_point drain_until;
  char buffer[65536];
  for (;;) {
    Clock::time_point now = Clock::now();
    if (!exited) {
      pid_t waited = waitpid(pid, &status, WNOHANG);
      if (waited < 0 && errno != EINTR) {
        kill(pid, SIGKILL);
        return result;
      }
      if (waited == pid) {
        exited = true;
        input_write.close();
        drain_until = std::max(deadline, now + command.drain);
      }
    }
    if (exited) {
      if (!output_read.valid()) {
        result.output_complete = true;
        break;
      }
      if (now >= drain_until)
        break;
    } else if (now >= deadline) {
      kill(pid, SIGKILL);
      reap(pid);
      result.outcome = Outcome::timed_out;
      return result;
    }

    pollfd fds[2];
    nfds_t count = 0;
    if (output_read.valid())
      fds[count++] = {output_read.get(), POLLIN, 0};
    if (input_write.valid())
      fds[count++] = {input_write.get(), POLLOUT, 0};
    Clock::time_point until = exited ? drain_until : deadline;
    auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - now) + std::chrono::milliseconds(1);
    int timeout = static_cast<int>(std::clamp(wait, std::chrono::milliseconds(0), command.poll).count());
    if (poll(fds, count, timeout) < 0 && errno != EINTR) {
      if (exited)
        break;
      kill(pid, SIGKILL);
      reap(pid);
      return result;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0)
        continue;
      if (fds[i].fd == output_read.get()) {
        ssize_t got = read(output_read.get(), buffer, sizeof buffer);
        if (got > 0) {
          result.output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          output_read.close();  // end of output, or a read error: keep what was read
        }
      } else if (fds[i].fd == input_write.get()) {
        ssize_t put =
            write(input_write.get(), command.input->data() + written, command.input->size() - written);
        if (put > 0) {
          written += static_cast<std::size_t>(put);
          if (written == command.input->size())
            input_write.close();
        } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
          input_write.close();  // the child closed its input early
        }
      }
    }
  }
  result.outcome = Outcome::exited;
  result.success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace gareum_ai::process
