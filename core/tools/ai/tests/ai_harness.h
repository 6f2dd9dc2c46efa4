// Test helpers for gareum-ai: fake agent scripts, the base environment, and running the tool.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace gareum_ai::testing {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::TempFolder;
using gareum::test::write_file;
using ordered_json = nlohmann::ordered_json;

// A shell script that can use the usual tools whatever PATH the tool was given.
inline void write_script(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body, fs::perms(0755));
}

struct ToolRun : gareum::test::Result {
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

// Runs the tool with the given arguments and standard input, with `env` as all its environment.
inline ToolRun run_tool(const std::vector<std::string>& args,
                        const std::string& input,
                        const Env& env,
                        gareum::test::ChildOptions options = {}) {
  options.inherit_environment = false;
  for (const auto& [name, value] : env)
    options.environment.push_back(name + "=" + value);
  return {gareum::test::run(gareum::test::command_line(GAREUM_AI_BINARY, args), input, options)};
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
