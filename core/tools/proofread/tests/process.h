// Running the proofreading tool as a child process in tests: one-shot runs and live sessions.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "digest.h"
#include "test_support.h"

extern char** environ;

namespace proofread_test {

inline const std::string kBinary = PROOFREAD_FIXTURE_BINARY;
inline const std::string kFixture = PROOFREAD_FIXTURE_DIR;

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
};

struct Options {
  bool close_stdout = false;  // the child's standard output is a pipe nobody reads
  std::vector<std::string> environment;
};

inline pid_t start(const std::string& binary,
                   const std::vector<std::string>& arguments,
                   int in,
                   int out,
                   int err,
                   const std::vector<std::string>& environment = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_strings(environment);
  for (char** e = environ; *e != nullptr; ++e)
    env_strings.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& entry : env_strings)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

inline int wait_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

// Runs the binary with `input` on its standard input to the end and collects both outputs.
inline Outcome run(const std::vector<std::string>& arguments,
                   const std::string& input = "",
                   const Options& options = {},
                   const std::string& binary = kBinary) {
  int in[2], out[2], err[2];
  pipe2(in, O_CLOEXEC);
  pipe2(out, O_CLOEXEC);
  pipe2(err, O_CLOEXEC);
  if (options.close_stdout) {
    close(out[0]);
    out[0] = -1;
  }
  pid_t pid = start(binary, arguments, in[0], out[1], err[1], options.environment);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  Outcome outcome;
  std::size_t written = 0;
  int to_child = in[1];
  if (input.empty()) {
    close(to_child);
    to_child = -1;
  }
  while (true) {
    std::vector<pollfd> fds;
    if (to_child >= 0)
      fds.push_back({to_child, POLLOUT, 0});
    if (out[0] >= 0)
      fds.push_back({out[0], POLLIN, 0});
    if (err[0] >= 0)
      fds.push_back({err[0], POLLIN, 0});
    if (fds.empty())
      break;
    poll(fds.data(), fds.size(), -1);
    for (pollfd& fd : fds) {
      if (fd.revents == 0)
        continue;
      if (fd.fd == to_child) {
        ssize_t n = write(to_child, input.data() + written, input.size() - written);
        if (n > 0)
          written += static_cast<std::size_t>(n);
        if (n < 0 || written == input.size()) {
          close(to_child);
          to_child = -1;
        }
        continue;
      }
      char buffer[65536];
      ssize_t n = read(fd.fd, buffer, sizeof buffer);
      std::string& sink = fd.fd == out[0] ? outcome.out : outcome.err;
      if (n > 0) {
        sink.append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fd.fd);
        (fd.fd == out[0] ? out[0] : err[0]) = -1;
      }
    }
  }
  if (to_child >= 0)
    close(to_child);
  outcome.status = wait_status(pid);
  return outcome;
}

inline std::string error_line(const std::string& code) {
  return "{\"error\":\"" + code + "\",\"schema_version\":1}\n";
}

// Replaces the measured values that differ between runs by "T".
inline std::string mask(const std::string& line) {
  static const std::regex number(
      R"re(("(load|check|elapsed_ms|worker_peak_sampled_rss_bytes)":)(-?[0-9][0-9.eE+-]*|null))re");
  return std::regex_replace(line, number, "$1T");
}

// A running server or worker, fed and read line by line.
class Session {
 public:
  explicit Session(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {},
                   const std::string& binary = kBinary) {
    int in[2], out[2];
    pipe2(in, O_CLOEXEC);
    pipe2(out, O_CLOEXEC);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_ = start(binary, arguments, in[0], out[1], null, environment);
    close(in[0]);
    close(out[1]);
    close(null);
    input_ = in[1];
    output_ = out[0];
    signal(SIGPIPE, SIG_IGN);
  }
  ~Session() {
    if (input_ >= 0)
      close(input_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      wait_status(pid_);
    }
    close(output_);
  }

  void send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
      if (n <= 0)
        return;
      done += static_cast<std::size_t>(n);
    }
  }

  // The next line of output, newline dropped; nothing at the end of output or after `wait`.
  std::optional<std::string> line(std::chrono::milliseconds wait = std::chrono::milliseconds(10000)) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
      std::size_t newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return line;
      }
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return std::nullopt;
      pollfd fd{output_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
        continue;
      char chunk[65536];
      ssize_t n = read(output_, chunk, sizeof chunk);
      if (n <= 0)
        return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void close_input() {
    close(input_);
    input_ = -1;
  }

  // Waits for the process to end and returns its status.
  int finish() {
    int status = wait_status(pid_);
    pid_ = -1;
    return status;
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

// The id the fixture's manifest must carry: its version and the digest of its file list.
inline std::string fixture_id() {
  std::string list;
  for (const char* name : {"ko.aff", "ko.dic", "LICENSE.md", "LICENSE.GPL-3"})
    list += gareum::digest::sha256_hex(gareum::test::read_file(kFixture + "/" + name)) + "  " + name + "\n";
  return "fixture-ko-1.0-" + gareum::digest::sha256_hex(list).substr(0, 12);
}

// A copy of the fixture dictionary in a fresh folder, removed at the end.
class DictionaryCopy {
 public:
  explicit DictionaryCopy(const std::string& name = "dictionary") : path_(folder_ / name) {
    std::filesystem::create_directories(path_);
    for (const char* file : {"ko.aff", "ko.dic", "LICENSE.md", "LICENSE.GPL-3"})
      std::filesystem::copy_file(std::filesystem::path(kFixture) / file, path_ / file);
  }
  std::string path() const { return path_.string(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  gareum::test::TempFolder folder_{"proofread-test"};
  std::filesystem::path path_;
};

}  // namespace proofread_test
