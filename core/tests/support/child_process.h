// A child process with piped standard streams for the process tests, and a one-shot run of one.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "unique_fd.h"

extern char** environ;

namespace gareum::test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline constexpr milliseconds kProcessWait{60000};  // writes, waits and one-shot runs
inline constexpr milliseconds kLineWait{10000};     // one line or a few bytes of output

struct ChildOptions {
  std::vector<std::string> environment{};     // "NAME=value" entries, over the inherited ones
  bool inherit_environment = true;            // false: `environment` is all the child gets
  std::filesystem::path working_directory{};  // empty: the parent's
  bool close_stdin = false;                   // the child starts with descriptor 0 closed
  bool unread_stdout = false;                 // standard output is a pipe nobody reads
  // Runs in the child between fork and exec: async-signal-safe work only.
  std::function<void()> before_exec{};
};

// How a child ended and what it wrote.
struct Result {
  std::string out;  // standard output not taken by line() or read()
  std::string err;
  int status = -1;         // exit code, or 128 + the signal that ended the child
  int signal = 0;          // the signal that ended the child, 0 when it exited
  bool timed_out = false;  // killed at the deadline
  milliseconds elapsed{0};
  pid_t pid = -1;
};

namespace child_detail {

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

inline Pipe make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

inline std::vector<std::string> environment_of(const ChildOptions& options) {
  std::vector<std::string> entries;
  if (options.inherit_environment) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string_view inherited = *entry;
      std::string_view name = inherited.substr(0, inherited.find('=') + 1);  // "NAME="
      bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                  [&](const std::string& given) { return given.starts_with(name); });
      if (!replaced)
        entries.emplace_back(inherited);
    }
  }
  entries.insert(entries.end(), options.environment.begin(), options.environment.end());
  return entries;
}

// The null-terminated pointer array execve takes.
inline std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& text : strings)
    out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

inline int poll_timeout(Clock::time_point deadline) {
  auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

inline milliseconds time_left(Clock::time_point deadline) {
  return milliseconds(poll_timeout(deadline));
}

}  // namespace child_detail

// `program` followed by `arguments`, as Child and run() take them.
inline std::vector<std::string> command_line(const std::string& program,
                                             const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// A running program: `argv[0]` is its path. Output is collected whenever the child is written
// to or read from, so that no pipe fills up; the destructor kills a child still running.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv, const ChildOptions& options = {}) {
    child_detail::Pipe in;
    if (!options.close_stdin)
      in = child_detail::make_pipe();
    child_detail::Pipe out = child_detail::make_pipe();
    child_detail::Pipe err = child_detail::make_pipe();
    if (options.unread_stdout)
      out.read.reset();
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = child_detail::environment_of(options);
    std::vector<char*> argument_pointers = child_detail::pointers(arguments);
    std::vector<char*> environment_pointers = child_detail::pointers(environment);
    const char* folder = options.working_directory.empty() ? nullptr : options.working_directory.c_str();

    ::signal(SIGPIPE, SIG_IGN);  // a child that stops reading makes a write fail, not this process
    started_ = Clock::now();
    result_.pid = ::fork();
    if (result_.pid < 0)
      throw std::system_error(errno, std::generic_category(), "fork");
    if (result_.pid == 0) {
      if (in.read.valid())
        ::dup2(in.read.get(), 0);
      else
        ::close(0);
      ::dup2(out.write.get(), 1);
      ::dup2(err.write.get(), 2);
      ::signal(SIGPIPE, SIG_DFL);  // the program meets a closed pipe as it would outside the tests
      if (folder != nullptr && ::chdir(folder) != 0)
        ::_exit(127);
      if (options.before_exec)
        options.before_exec();
      ::execve(argument_pointers[0], argument_pointers.data(), environment_pointers.data());
      ::_exit(127);
    }
    input_ = std::move(in.write);
    output_ = std::move(out.read);
    errors_ = std::move(err.read);
    if (input_.valid())
      ::fcntl(input_.get(), F_SETFL, ::fcntl(input_.get(), F_GETFL) | O_NONBLOCK);
  }

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  ~Child() {
    if (!ended_) {
      ::kill(result_.pid, SIGKILL);
      while (::waitpid(result_.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }

  pid_t pid() const { return result_.pid; }
  // The clock reading that Result::elapsed counts from.
  Clock::time_point started() const { return started_; }

  // Writes all of `bytes`; false when the child stopped reading or `limit` ran out.
  bool send(std::string_view bytes, milliseconds limit = kProcessWait) {
    auto deadline = Clock::now() + limit;
    while (!bytes.empty()) {
      if (!input_.valid() || !pump(deadline, &bytes))
        return false;
    }
    return true;
  }

  void close_input() { input_.reset(); }

  // Stops reading standard output: the child's next write to it fails.
  void close_output() { output_.reset(); }

  // The next line of standard output without its line feed; nothing at the end of the output or
  // after `limit`.
  std::optional<std::string> line(milliseconds limit = kLineWait) {
    auto deadline = Clock::now() + limit;
    for (;;) {
      std::size_t end = result_.out.find('\n');
      if (end != std::string::npos) {
        std::string line = result_.out.substr(0, end);
        result_.out.erase(0, end + 1);
        return line;
      }
      if (!output_.valid() || !pump(deadline))
        return std::nullopt;
    }
  }

  // Up to `count` bytes of standard output; fewer at the end of the output or after `limit`.
  std::string read(std::size_t count, milliseconds limit = kLineWait) {
    auto deadline = Clock::now() + limit;
    while (result_.out.size() < count && output_.valid() && pump(deadline)) {
    }
    std::string bytes = result_.out.substr(0, count);
    result_.out.erase(0, bytes.size());
    return bytes;
  }

  // Collects the rest of both outputs and waits for the child to end, killing it when `limit`
  // runs out first. Standard input stays as it is. Returns Result::status.
  int wait(milliseconds limit = kProcessWait) {
    auto deadline = Clock::now() + limit;
    while ((output_.valid() || errors_.valid()) && Clock::now() < deadline && pump(deadline)) {
    }
    reap(deadline);
    return result_.status;
  }

  // Closes standard input, then waits as wait() does.
  int finish(milliseconds limit = kProcessWait) {
    close_input();
    return wait(limit);
  }

  const std::string& out() const { return result_.out; }
  const std::string& err() const { return result_.err; }
  const Result& result() const { return result_; }

 private:
  // Waits until a stream is ready or `deadline`, then moves bytes once: from `pending` to
  // standard input, and from both outputs to their buffers. False when nothing came in time.
  bool pump(Clock::time_point deadline, std::string_view* pending = nullptr) {
    pollfd ready[3];
    nfds_t count = 0;
    if (pending != nullptr && input_.valid())
      ready[count++] = {input_.get(), POLLOUT, 0};
    if (output_.valid())
      ready[count++] = {output_.get(), POLLIN, 0};
    if (errors_.valid())
      ready[count++] = {errors_.get(), POLLIN, 0};
    if (count == 0)
      return false;
    int found = ::poll(ready, count, child_detail::poll_timeout(deadline));
    if (found < 0 && errno == EINTR)
      return true;
    if (found <= 0)
      return false;
    for (nfds_t i = 0; i < count; ++i) {
      if (ready[i].revents == 0)
        continue;
      if (ready[i].fd == input_.get()) {
        ssize_t written = ::write(input_.get(), pending->data(), pending->size());
        if (written > 0)
          pending->remove_prefix(static_cast<std::size_t>(written));
        else if (written < 0 && errno != EAGAIN && errno != EINTR)
          input_.reset();
      } else {
        UniqueFd& stream = ready[i].fd == output_.get() ? output_ : errors_;
        drain(stream, &stream == &output_ ? result_.out : result_.err);
      }
    }
    return true;
  }

  static void drain(UniqueFd& stream, std::string& into) {
    char chunk[65536];
    ssize_t got = ::read(stream.get(), chunk, sizeof chunk);
    if (got > 0)
      into.append(chunk, static_cast<std::size_t>(got));
    else if (got == 0 || (errno != EAGAIN && errno != EINTR))
      stream.reset();
  }

  void reap(Clock::time_point deadline) {
    if (ended_)
      return;
    ended_ = true;
    int raw = 0;
    for (;;) {
      pid_t done = ::waitpid(result_.pid, &raw, WNOHANG);
      if (done == result_.pid)
        break;
      if (done < 0 && errno != EINTR)
        return;  // not ours to wait for: the status stays -1
      if (Clock::now() >= deadline) {
        ::kill(result_.pid, SIGKILL);
        result_.timed_out = true;
        while (::waitpid(result_.pid, &raw, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    result_.elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - started_);
    if (WIFSIGNALED(raw)) {
      result_.signal = WTERMSIG(raw);
      result_.status = 128 + result_.signal;
    } else {
      result_.status = WEXITSTATUS(raw);
    }
  }

  UniqueFd input_;
  UniqueFd output_;
  UniqueFd errors_;
  Clock::time_point started_;
  bool ended_ = false;
  Result result_;
};

// Runs `argv` with all of `input` on its standard input, then closed, to the end.
inline Result run(const std::vector<std::string>& argv,
                  std::string_view input = {},
                  const ChildOptions& options = {},
                  milliseconds limit = kProcessWait) {
  Child child(argv, options);
  // From the same clock reading as Result::elapsed, so that a child killed at the deadline has
  // run for at least `limit`.
  auto deadline = child.started() + limit;
  if (!input.empty())
    child.send(input, child_detail::time_left(deadline));
  child.finish(child_detail::time_left(deadline));
  return child.result();
}

}  // namespace gareum::test
