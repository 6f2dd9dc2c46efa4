// The provider environment: search folders, session-folder snapshots, hosts and locations.
#include "detect.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "process.h"
#include "text.h"
#include "unicode.h"
#include "url.h"

namespace gareum_ai::detect {
namespace {

namespace fs = std::filesystem;

// Gathers what the process environment and the file system tell about providers. The variables are
// read once into an Environment, whose folder list then drives the search for agent programs.
// Independent helpers list the paths under the session folders, classify a URL as loopback or not,
// and ask a program for its version. Absent values, folders that cannot be opened and unusable
// URLs lead to empty or missing results rather than exceptions.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

std::vector<fs::path> split_path(const std::string& value) {
  std::vector<fs::path> dirs;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = value.find(':', start);
    // For the last piece the count is huge, and substr cuts it at the end of the string. Empty
    // pieces are kept, so "a::b" gives three entries; find_executable passes over the empty one.
    dirs.emplace_back(value.substr(start, colon - start));
    if (colon == std::string::npos)
      break;
    start = colon + 1;
  }
  return dirs;
}

// stat follows symbolic links, so a link to a program counts. One execute bit is enough, whether
// it is set for the owner, the group or others.
bool is_executable_file(const fs::path& candidate) {
  struct stat status;
  if (stat(candidate.c_str(), &status) != 0)
    return false;
  return S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ipv4_literal(std::string_view host) {
  int parts = 0;
  std::size_t pos = 0;
  for (;;) {
    std::size_t dot = host.find('.', pos);
    std::string_view part =
        host.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    if (part.empty() || part.size() > 3)
      return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9')
        return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255)
      return false;
    ++parts;
    if (dot == std::string_view::npos)
      break;
    pos = dot + 1;
  }
  return parts == 4;
}

}  // namespace

std::vector<LocalServer> local_server_table() {
  return {
      {"ollama", "Ollama (127.0.0.1 서버)", {11434}},
      {"lmstudio", "LM Studio (127.0.0.1 서버)", {1234}},
      {"llama_server", "llama-server (127.0.0.1 서버)", {9931, 8080}},
  };
}

Environment Environment::from_process() {
  return from_variables({variable("PATH"), variable("HOME"), variable("USERPROFILE"),
                         variable("ANTHROPIC_API_KEY"), variable("CLAUDE_CONFIG_DIR"),
                         variable("CODEX_HOME")});
}

Environment Environment::from_variables(const Variables& variables) {
  Environment env;
  if (variables.path)
    env.path_dirs = split_path(*variables.path);
  env.local_servers = local_server_table();
  if (variables.home) {
    env.home = fs::path(*variables.home);
  } else if (variables.userprofile) {
    env.home = fs::path(*variables.userprofile);
  }
  // A variable that is set and not empty wins over the named folder under home. With neither, the
  // caller adds no session root.
  auto base = [&](const std::optional<std::string>& value, const char* folder) -> std::optional<fs::path> {
    if (value && !value->empty())
      return fs::path(*value);
    if (env.home)
      return *env.home / folder;
    return std::nullopt;
  };
  if (auto claude = base(variables.claude_config_dir, ".claude"))
    env.session_roots.push_back(*claude / "projects");
  if (auto codex = base(variables.codex_home, ".codex"))
    env.session_roots.push_back(*codex / "sessions");
  env.has_env_key = variables.anthropic_api_key && !variables.anthropic_api_key->empty();
  return env;
}

std::vector<fs::path> Environment::search_dirs() const {
  std::vector<fs::path> dirs = path_dirs;
  if (home) {
    dirs.push_back(*home / ".local/bin");
    dirs.push_back(*home / ".claude/local");
    dirs.push_back(*home / "bin");
    std::vector<fs::path> node_versions;
    fs::path nvm = *home / ".nvm/versions/node";
    if (DIR* dir = opendir(nvm.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
          continue;
        node_versions.push_back(nvm / name / "bin");
      }
      closedir(dir);
    }
    // readdir returns names in no fixed order. Sorting makes the search repeatable, with the
    // greatest path in text order first.
    std::sort(node_versions.begin(), node_versions.end(), std::greater<>());
    dirs.insert(dirs.end(), node_versions.begin(), node_versions.end());
    dirs.push_back(*home / "AppData/Roaming/npm");
    dirs.push_back(*home / "AppData/Local/Programs/claude");
  }
  dirs.emplace_back("/opt/homebrew/bin");
  dirs.emplace_back("/usr/local/bin");
  dirs.emplace_back("/usr/bin");
  return dirs;
}

std::optional<fs::path> Environment::find_executable(std::string_view name) const {
  for (const fs::path& dir : search_dirs()) {
    // An empty entry would name the current folder; it is not searched.
    if (dir.empty())
      continue;
    fs::path candidate = dir / name;
    if (!is_executable_file(candidate))
      continue;
    // A relative PATH entry would lead elsewhere once a child runs in another folder, so the path
    // is made absolute. If that fails, the path is returned as it was found.
    std::error_code error;
    fs::path absolute = fs::absolute(candidate, error);
    return error ? candidate : absolute;
  }
  return std::nullopt;
}

// Walks the folders with an explicit stack instead of recursion. The result is marked incomplete
// when the path limit stops the walk or a folder lies too deep to enter, so a caller can tell that
// paths may be absent from it.
SessionSnapshot SessionSnapshot::take(const std::vector<fs::path>& roots,
                                      std::size_t max_paths,
                                      int max_depth) {
  SessionSnapshot snapshot;
  std::vector<std::pair<std::string, int>> stack;
  for (const fs::path& root : roots)
    stack.emplace_back(root.string(), 0);
  while (!stack.empty()) {
    // Moved out before the pop, which destroys the stack element.
    auto [folder, depth] = std::move(stack.back());
    stack.pop_back();
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
      continue;
    while (dirent* entry = readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      // Checked before the insert, so exactly max_paths paths still count as complete; only a
      // further entry clears the flag.
      if (snapshot.paths.size() >= max_paths) {
        snapshot.complete = false;
        closedir(dir);
        return snapshot;
      }
      std::string path = (fs::path(folder) / name).string();
      bool is_folder = entry->d_type == DT_DIR;
      // Some file systems do not report the entry type. lstat does not follow links, so a link to
      // a folder is recorded but not entered, and a loop of links cannot trap the walk.
      if (entry->d_type == DT_UNKNOWN) {
        struct stat status;
        is_folder = lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
      }
      snapshot.paths.insert(path);
      if (!is_folder)
        continue;
      // Roots have depth 0. With a max_depth of 8, folders at depth 7 are still read, while the
      // folders inside them are recorded but not opened.
      if (depth + 1 < max_depth) {
        stack.emplace_back(std::move(path), depth + 1);
      } else {
        snapshot.complete = false;
      }
    }
    closedir(dir);
  }
  return snapshot;
}

std::string host_of(std::string_view url) {
  auto parsed = url::parse(text::trim(url));
  if (!parsed || !url::is_web(*parsed))
    return {};
  // An IPv6 host needs brackets, or its colons would run into the port: "::1" with port 8080
  // becomes "[::1]:8080".
  std::string host = parsed->host.find(':') != std::string::npos ? "[" + parsed->host + "]" : parsed->host;
  return parsed->explicit_port ? host + ":" + parsed->port : host;
}

bool is_loopback_host(std::string_view host) {
  std::string folded(host);
  std::transform(folded.begin(), folded.end(), folded.begin(), ascii_lower);
  if (folded == "localhost" || folded == "::1")
    return true;
  // The prefix alone would also accept a name such as "127.example", which can resolve to another
  // machine.
  return folded.starts_with("127.") && is_ipv4_literal(folded);
}

bool is_loopback(std::string_view url) {
  auto parsed = url::parse(text::trim(url));
  return parsed && url::is_web(*parsed) && is_loopback_host(parsed->host);
}

// For the two API providers the base URL decides. One that is blank or cannot be parsed is not
// loopback and so counts as remote.
std::string location_of(std::string_view provider_id, std::string_view base_url) {
  if (provider_id == "ollama" || provider_id == "lmstudio" || provider_id == "llama_server")
    return "unverified";
  if (provider_id == "anthropic_api" || provider_id == "openai_compatible") {
    return is_loopback(base_url) ? "unverified" : "remote";
  }
  return "remote";
}

std::optional<std::string> cli_version(const fs::path& program) {
  process::Command command;
  command.program = program;
  command.args = {"--version"};
  command.poll = std::chrono::milliseconds(20);
  command.limit = std::chrono::seconds(4);
  command.drain = std::chrono::milliseconds(50);
  process::Result result = process::run(command);
  // Output that was cut short is refused, since its first line might be incomplete. The exit
  // status is not looked at, so a program that prints a line and then fails still yields a
  // version.
  if (result.outcome != process::Outcome::exited || !result.output_complete)
    return std::nullopt;
  std::string output = gareum::unicode::repair_utf8(result.output);
  std::string_view line = output;
  if (std::size_t feed = line.find('\n'); feed != std::string_view::npos) {
    line = line.substr(0, feed);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
  }
  std::string_view version = text::prefix(text::trim(line), 80);
  if (version.empty())
    return std::nullopt;
  return std::string(version);
}

}  // namespace gareum_ai::detect
