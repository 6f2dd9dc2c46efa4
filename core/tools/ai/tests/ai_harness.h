// Test helpers: temporary folders, scripts, and running gareum-ai as a process.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace gareum_ai::testing {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

inline const char* tool_binary() {
  return GAREUM_AI_BINARY;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "gareum-ai-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& path, const std::string& content, fs::perms perms = fs::perms(0644)) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, perms);
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// A shell script that can use the usual tools whatever PATH the tool was given.
inline void write_script(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body, fs::perms(0755));
}

struct ToolRun {
  int status = -1;  // exit status, or -1 when ended by a signal
  std::string out;
  std::string err;
  pid_t pid = 0;
  std::chrono::milliseconds took{0};

  std::vector<ordered_json> replies() const {
    std::vector<ordered_json> parsed;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      parsed.push_back(ordered_json::parse(line));
    return parsed;
  }
  ordered_json reply() const {
    auto all = replies();
    return all.size() == 1 ? all[0] : ordered_json();
  }
};

using Env = std::map<std::string, std::string>;

// The environment a test run starts from: only what the sanitizers need is inherited.
inline Env base_env(const fs::path& root) {
  Env env = {{"PATH", (root / "bin").string()},
             {"HOME", (root / "home").string()},
             {"TMPDIR", (root / "tmp").string()}};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      env[name] = value;
  }
  fs::create_directories(root / "bin");
  fs::create_directories(root / "home");
  fs::create_directories(root / "tmp");
  return env;
}

// Runs the tool with the given arguments, standard input and environment; `before_exec`
// runs in the child with its own process id (only async-signal-safe work there).
inline ToolRun run_tool(const std::vector<std::string>& args,
                        const std::string& input,
                        const Env& env,
                        void (*before_exec)(pid_t, const char*) = nullptr,
                        const char* hook_arg = nullptr) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    return {};
  std::vector<std::string> env_lines;
  for (const auto& [name, value] : env)
    env_lines.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& line : env_lines)
    envp.push_back(line.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = {tool_binary()};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_strings)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  auto started = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (before_exec)
      before_exec(getpid(), hook_arg);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  } else {
    fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  ToolRun run;
  run.pid = pid;
  bool out_open = true, err_open = true;
  char buffer[65536];
  while (out_open || err_open) {
    pollfd fds[3];
    nfds_t count = 0;
    if (out_open)
      fds[count++] = {out[0], POLLIN, 0};
    if (err_open)
      fds[count++] = {err[0], POLLIN, 0};
    if (in[1] >= 0)
      fds[count++] = {in[1], POLLOUT, 0};
    if (poll(fds, count, 30000) <= 0)
      break;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0)
        continue;
      if (fds[i].fd == in[1]) {
        ssize_t put = write(in[1], input.data() + written, input.size() - written);
        if (put > 0)
          written += static_cast<std::size_t>(put);
        if (put < 0 || written == input.size()) {
          close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      std::string& sink = fds[i].fd == out[0] ? run.out : run.err;
      if (got > 0) {
        sink.append(buffer, static_cast<std::size_t>(got));
      } else {
        (fds[i].fd == out[0] ? out_open : err_open) = false;
      }
    }
  }
  if (in[1] >= 0)
    close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// One request line from JSON.
inline std::string line(const nlohmann::json& request) {
  return request.dump() + "\n";
}

inline nlohmann::json request(const std::string& command, nlohmann::json fields = nlohmann::json::object()) {
  fields["schema_version"] = 1;
  fields["request_id"] = "req-1";
  fields["command"] = command;
  return fields;
}

// The folders where a real agent could be found whatever PATH says.
inline bool agent_installed_system_wide(const std::string& name) {
  for (const char* dir : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"}) {
    if (access((fs::path(dir) / name).c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

}  // namespace gareum_ai::testing
