// Runs gareum-assist as a child process with piped standard streams, for the process tests.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace gareum_assist::harness {

constexpr int kTimeoutMs = 10000;

class Child {
 public:
  // `input` false starts the tool with its standard input closed.
  explicit Child(const std::vector<std::string>& args, bool input = true) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
      std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    } else {
      posix_spawn_file_actions_addclose(&actions, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    std::string program = GAREUM_ASSIST_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    signal(SIGPIPE, SIG_IGN);
  }

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close_input();
    if (out_ >= 0)
      close(out_);
    if (err_ >= 0)
      close(err_);
  }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t count = write(in_, bytes.data(), bytes.size());
      if (count <= 0)
        return;
      bytes.remove_prefix(static_cast<std::size_t>(count));
    }
  }

  // Writes all of `input` while collecting output, so that neither pipe fills up.
  void feed(std::string_view input) {
    fcntl(in_, F_SETFL, fcntl(in_, F_GETFL) | O_NONBLOCK);
    while (!input.empty()) {
      pollfd fds[2] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}};
      if (poll(fds, 2, kTimeoutMs) <= 0)
        break;
      if (fds[1].revents & POLLIN) {
        if (!fill())
          break;
      }
      if (fds[0].revents & (POLLERR | POLLHUP))
        break;
      if (fds[0].revents & POLLOUT) {
        ssize_t count = write(in_, input.data(), input.size());
        if (count < 0 && errno != EAGAIN)
          break;
        if (count > 0)
          input.remove_prefix(static_cast<std::size_t>(count));
      }
    }
  }

  // One reply line, line feed included; empty when the tool ended or timed out.
  std::string line() {
    for (;;) {
      std::size_t end = buffered_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffered_.substr(0, end + 1);
        buffered_.erase(0, end + 1);
        return line;
      }
      if (!fill()) {
        ADD_FAILURE() << "no reply line; pending output: " << buffered_;
        return {};
      }
    }
  }

  // Sends one request line and returns its reply line.
  std::string ask(std::string_view request) {
    send(request);
    return line();
  }

  // Stops reading replies: the tool's next write fails.
  void close_output() {
    if (out_ >= 0)
      close(out_);
    out_ = -1;
  }

  void close_input() {
    if (in_ >= 0)
      close(in_);
    in_ = -1;
  }

  // Closes standard input, collects the rest of the output and returns the exit status
  // (minus the signal number when killed).
  int finish() {
    close_input();
    while (fill()) {
    }
    drain(err_, error_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  const std::string& rest() const { return buffered_; }
  const std::string& error() const { return error_; }

 private:
  bool fill() {
    if (out_ < 0)
      return false;
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, kTimeoutMs) <= 0)
      return false;
    char chunk[65536];
    ssize_t count = read(out_, chunk, sizeof chunk);
    if (count <= 0)
      return false;
    buffered_.append(chunk, static_cast<std::size_t>(count));
    return true;
  }

  static void drain(int fd, std::string& into) {
    char chunk[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, kTimeoutMs) <= 0)
        return;
      ssize_t count = read(fd, chunk, sizeof chunk);
      if (count <= 0)
        return;
      into.append(chunk, static_cast<std::size_t>(count));
    }
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string buffered_;
  std::string error_;
};

struct Outcome {
  std::string out;
  int status;
};

// Runs the tool once with the whole input and returns everything it wrote and its status.
inline Outcome run(const std::vector<std::string>& args, std::string_view input) {
  Child child(args);
  child.feed(input);
  int status = child.finish();
  EXPECT_EQ(child.error(), "") << "the tool writes nothing on standard error";
  return {child.rest(), status};
}

// A fresh folder for one test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gareum-assist-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(std::string_view name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace gareum_assist::harness
