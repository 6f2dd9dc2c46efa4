// What the environment says about the providers: agent executables, session folders, locations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace gareum_ai::detect {

struct LocalServer {
  std::string id;
  std::string label;
  std::vector<std::uint16_t> ports;
};

// The local servers on the loopback address, in the order they are listed and tried.
std::vector<LocalServer> local_server_table();

struct Environment {
  std::vector<std::filesystem::path> path_dirs;
  std::vector<LocalServer> local_servers;
  std::vector<std::filesystem::path> session_roots;
  std::optional<std::filesystem::path> home;
  bool has_env_key = false;

  // Reads PATH, HOME, USERPROFILE, ANTHROPIC_API_KEY, CLAUDE_CONFIG_DIR and CODEX_HOME.
  static Environment from_process();
  // The same from explicit values; an absent variable is std::nullopt.
  struct Variables {
    std::optional<std::string> path, home, userprofile, anthropic_api_key, claude_config_dir, codex_home;
  };
  static Environment from_variables(const Variables& variables);

  // The folders searched for an agent, in order.
  std::vector<std::filesystem::path> search_dirs() const;
  // The first executable regular file called `name` in the search folders, as an absolute path.
  std::optional<std::filesystem::path> find_executable(std::string_view name) const;
};

struct SessionSnapshot {
  static constexpr std::size_t kMaxPaths = 200000;
  static constexpr int kMaxDepth = 8;

  std::unordered_set<std::string> paths;
  bool complete = true;

  // Every path under the roots, without following symbolic links, within the limits.
  static SessionSnapshot take(const std::vector<std::filesystem::path>& roots,
                              std::size_t max_paths = kMaxPaths,
                              int max_depth = kMaxDepth);
};

// The authority of a URL (host, with its port when one is written), as the request to it reads
// it; empty for a URL that no request goes to (no http or https scheme, no host).
std::string host_of(std::string_view url);
// Whether a request to the URL goes to a loopback host.
bool is_loopback(std::string_view url);
// Whether a bare host name really is a loopback host: "localhost", "::1", or 127. followed
// by the rest of a dotted IPv4 literal.
bool is_loopback_host(std::string_view host);
// "remote" or "unverified".
std::string location_of(std::string_view provider_id, std::string_view base_url);

// The first line of what `program --version` prints, at most 80 characters, or nothing.
std::optional<std::string> cli_version(const std::filesystem::path& program);

}  // namespace gareum_ai::detect
