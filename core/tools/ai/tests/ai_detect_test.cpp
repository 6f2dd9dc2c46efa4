// The provider environment: executables, session snapshots, hosts, locations and URLs.
#include "detect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ai_harness.h"
#include "providers.h"

namespace gareum_ai::detect {
namespace {

using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

// Checks URL reading, provider search paths, session snapshots and failure codes against fixed
// expectations. The URL and code tests run tables of cases through one function each. The lookup
// and snapshot tests build a small tree in a temporary folder, pass its paths in as variable
// values or roots, and compare what is found. Since the variables are passed as arguments, the
// real environment of the test process does not decide the results.
void make_executable(const fs::path& path) {
  write_file(path, "#!/bin/sh\n", fs::perms(0755));
}

TEST(Detect, HostOf) {
  struct Case {
    std::string url, host;
  } cases[] = {
      {"http://127.0.0.1:11434/v1/models", "127.0.0.1:11434"},
      {"  https://user:pw@api.example.com:8443/x  ", "api.example.com:8443"},
      {"http://[::1]:80/a", "[::1]:80"},
      {"HTTP://Api.Example.COM/v1", "api.example.com"},
      // Read as the request reads it: an at sign in the fragment or the query is no user information.
      {"http://remote.example#@127.0.0.1:9/x", "remote.example"},
      {"http://remote.example?@127.0.0.1:9", "remote.example"},
      // No request goes to these.
      {"localhost:8000/path", ""},
      {"ftp://127.0.0.1/x", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host_of(c.url), c.host) << c.url;
}

TEST(Detect, IsLoopbackOnlyForRealLoopbackHosts) {
  struct Case {
    std::string url;
    bool loopback;
  } cases[] = {
      {"http://localhost:8080", true},
      {"http://[::1]:8080/v1", true},
      {"http://LOCALHOST:11434", true},
      {"http://127.0.0.1", true},
      {"https://user:pw@127.0.0.1:9/x", true},
      {"http://127.255.10.3:1", true},
      {"", false},
      {"http://[]:80", false},
      {"::1", false},
      {"http://0.0.0.0:8000", false},
      {"http://127.0.0.1.evil.example", false},
      {"http://127.evil.example:80", false},
      {"http://127.0.0.256", false},
      {"http://10.0.0.1", false},
      {"https://api.anthropic.com", false},
      {"http://localhost.example", false},
      {"http://remote.example#@127.0.0.1:9/x", false},
      {"http://remote.example?@localhost", false},
      {"localhost:8080", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_loopback(c.url), c.loopback) << c.url;
}

// The answer depends on the provider as well as on the address. An ollama server is "unverified"
// even at a distant host, since a local server may pass the text on, while claude_cli is "remote"
// even with a loopback URL.
TEST(Detect, LocationOf) {
  EXPECT_EQ(location_of("openai_compatible", ""), "remote");
  EXPECT_EQ(location_of("anthropic_api", "http://127.0.0.1:8000"), "unverified");
  EXPECT_EQ(location_of("anthropic_api", "https://api.anthropic.com"), "remote");
  EXPECT_EQ(location_of("ollama", "https://far.example"), "unverified");
  EXPECT_EQ(location_of("openai_compatible", "http://remote.example#@127.0.0.1:9/x"), "remote");
  EXPECT_EQ(location_of("claude_cli", "http://127.0.0.1"), "remote");
}

TEST(Detect, EnvironmentFromVariables) {
  // The second value is absent, so the third supplies the home folder; the empty fourth value
  // counts as no key.
  Environment env =
      Environment::from_variables({"/a::/b:", std::nullopt, "/profile", "", std::nullopt, "/codex"});
  // "/a::/b:" splits at its three colons into four entries. The empty ones are kept at this stage
  // and must be passed over by the lookup.
  EXPECT_EQ(env.path_dirs, (std::vector<fs::path>{"/a", "", "/b", ""}));
  EXPECT_EQ(env.home, fs::path("/profile"));
  // With no fifth value the first root is built from the home folder, giving
  // /profile/.claude/projects. The sixth value is set, so it replaces home/.codex and gives
  // /codex/sessions.
  EXPECT_EQ(env.session_roots, (std::vector<fs::path>{"/profile/.claude/projects", "/codex/sessions"}));
  EXPECT_FALSE(env.has_env_key);
  EXPECT_EQ(env.local_servers.size(), 3u);

  // The reverse of the case above: both home values are present and the second wins, the fifth
  // value is used as given, and the empty sixth falls back to the home folder.
  Environment other = Environment::from_variables({std::nullopt, "/home/u", "/profile", "k", "/claude", ""});
  EXPECT_TRUE(other.path_dirs.empty());
  EXPECT_EQ(other.home, fs::path("/home/u"));
  EXPECT_EQ(other.session_roots, (std::vector<fs::path>{"/claude/projects", "/home/u/.codex/sessions"}));
  EXPECT_TRUE(other.has_env_key);

  // Without a home folder there is nothing to build the default roots from, so the list stays
  // empty instead of holding relative paths.
  EXPECT_TRUE(
      Environment::from_variables({"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt})
          .session_roots.empty());
}

// No PATH value is given, so the list starts with the folders under home. The version folders come
// in descending text order, not numeric order: "v9.0.0" sorts above "v20.0.0" because '9' is
// greater than '2'. The system folders come last.
TEST(Detect, SearchFoldersInOrder) {
  TempFolder dir;
  fs::path home = dir / "home";
  for (const char* version : {"v18.1.0", "v20.0.0", "v9.0.0"})
    fs::create_directories(home / ".nvm/versions/node" / version);
  Environment env = Environment::from_variables(
      {std::nullopt, std::nullopt, home.string(), std::nullopt, std::nullopt, std::nullopt});
  std::vector<fs::path> expected = {
      home / ".local/bin",
      home / ".claude/local",
      home / "bin",
      home / ".nvm/versions/node/v9.0.0/bin",
      home / ".nvm/versions/node/v20.0.0/bin",
      home / ".nvm/versions/node/v18.1.0/bin",
      home / "AppData/Roaming/npm",
      home / "AppData/Local/Programs/claude",
      "/opt/homebrew/bin",
      "/usr/local/bin",
      "/usr/bin",
  };
  EXPECT_EQ(env.search_dirs(), expected);
}

// The three PATH folders are tried in order: a holds a directory called agent, b a file without
// execute bits, and c a link to a script that can run. The result is the path of the link, not of
// its target, and the folder "real" is not on PATH.
TEST(Detect, FindExecutableSkipsWhatCannotRun) {
  TempFolder dir;
  fs::create_directories(dir / "a/agent");                      // a folder with the name
  write_file(dir / "b/agent", "#!/bin/sh\n", fs::perms(0644));  // no execute bits
  make_executable(dir / "real/agent");
  fs::create_directories(dir / "c");
  fs::create_symlink(dir / "real/agent", dir / "c/agent");
  std::string path = (dir / "a").string() + ":" + (dir / "b").string() + ":" + (dir / "c").string();
  Environment env = Environment::from_variables({path, (dir / "home").string(), {}, {}, {}, {}});
  EXPECT_EQ(env.find_executable("agent"), dir / "c/agent");
  // The fixed system folders are searched too, so this name has to be one that no machine is
  // likely to have installed.
  EXPECT_FALSE(env.find_executable("no-such-agent-anywhere"));
}

// A shell reads an empty PATH entry as the current folder, which would let a program lying in the
// working directory be picked up. The trailing colon in "/nonexistent:" produces such an entry.
TEST(Detect, EmptyPathEntryIsNotTheCurrentFolder) {
  TempFolder dir;
  make_executable(dir / "agent-in-cwd");
  fs::path before = fs::current_path();
  fs::current_path(dir.path());
  Environment env = Environment::from_variables({"/nonexistent:", std::nullopt, std::nullopt, {}, {}, {}});
  auto found = env.find_executable("agent-in-cwd");
  // The working directory belongs to the whole process, so it is put back before the expectation
  // and before the temporary folder goes away.
  fs::current_path(before);
  EXPECT_FALSE(found);
}

TEST(Detect, FindExecutableUsesHomeFoldersWithoutPath) {
  TempFolder dir;
  make_executable(dir / "profile/.claude/local/claude-test-agent");
  Environment env =
      Environment::from_variables({std::nullopt, std::nullopt, (dir / "profile").string(), {}, {}, {}});
  EXPECT_EQ(env.find_executable("claude-test-agent"), dir / "profile/.claude/local/claude-test-agent");
}

// A root that does not exist has nothing to record, which differs from a root that could only be
// read in part. Only the second case may clear the complete flag.
TEST(Detect, SnapshotOfMissingRootIsEmptyAndComplete) {
  SessionSnapshot snapshot = SessionSnapshot::take({"/nonexistent/gareum/projects"});
  EXPECT_TRUE(snapshot.paths.empty());
  EXPECT_TRUE(snapshot.complete);
}

// Folders and files are both recorded by full path, and the root itself is not. The link counts as
// one entry, but outside/hidden.txt behind it must not appear.
TEST(Detect, SnapshotRecordsEverythingWithoutFollowingLinks) {
  TempFolder dir;
  write_file(dir / "root/a/b/file.jsonl", "x");
  write_file(dir / "outside/hidden.txt", "x");
  fs::create_directory_symlink(dir / "outside", dir / "root/link");
  SessionSnapshot snapshot = SessionSnapshot::take({dir / "root"});
  std::unordered_set<std::string> expected = {(dir / "root/a").string(), (dir / "root/a/b").string(),
                                              (dir / "root/a/b/file.jsonl").string(),
                                              (dir / "root/link").string()};
  EXPECT_EQ(snapshot.paths, expected);
  EXPECT_TRUE(snapshot.complete);
}

TEST(Detect, SnapshotDepthLimit) {
  TempFolder dir;
  // The loop appends d1 to d7, so the entries directly under the root are at depth 1 and file8 is
  // at depth 8.
  fs::path deep = dir / "root";
  for (int depth = 1; depth <= 7; ++depth)
    deep /= "d" + std::to_string(depth);
  write_file(deep / "file8", "x");  // a file at depth 8
  SessionSnapshot files = SessionSnapshot::take({dir / "root"});
  // Seven folders and one file make 8. A file at the last level has nothing below it to miss, so
  // the snapshot is still complete.
  EXPECT_EQ(files.paths.size(), 8u);
  EXPECT_TRUE(files.complete);

  fs::create_directories(deep / "d8/d9");  // a folder at depth 8: recorded, not opened
  SessionSnapshot folders = SessionSnapshot::take({dir / "root"});
  EXPECT_TRUE(folders.paths.count((deep / "d8").string()));
  EXPECT_FALSE(folders.paths.count((deep / "d8/d9").string()));
  EXPECT_FALSE(folders.complete);
}

// Eleven files against a limit of 10 give exactly 10 paths and an incomplete snapshot. Only the
// count is checked, because directory order does not settle which file is left out. A limit of 11
// is filled exactly and still counts as complete.
TEST(Detect, SnapshotSizeLimit) {
  TempFolder dir;
  for (int i = 0; i < 11; ++i)
    write_file(dir / "root" / std::to_string(i), "");
  SessionSnapshot snapshot = SessionSnapshot::take({dir / "root"}, 10);
  EXPECT_EQ(snapshot.paths.size(), 10u);
  EXPECT_FALSE(snapshot.complete);
  EXPECT_TRUE(SessionSnapshot::take({dir / "root"}, 11).complete);
}

TEST(Providers, V1Urls) {
  struct Case {
    std::string base, path, url;
  } cases[] = {
      {"http://127.0.0.1:11434", "chat/completions", "http://127.0.0.1:11434/v1/chat/completions"},
      {"http://127.0.0.1:11434/", "chat/completions", "http://127.0.0.1:11434/v1/chat/completions"},
      {"http://127.0.0.1:11434/v1/", "chat/completions", "http://127.0.0.1:11434/v1/chat/completions"},
      {"  http://127.0.0.1:1234/v1///  ", "chat/completions", "http://127.0.0.1:1234/v1/chat/completions"},
      {"http://127.0.0.1:8080/api", "models", "http://127.0.0.1:8080/api/v1/models"},
      {"http://h/v1/v1", "models", "http://h/v1/v1/models"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(providers::v1(c.base, c.path), c.url);
}

TEST(Providers, SameOrigin) {
  struct Case {
    std::string from, to;
    bool same;
  } cases[] = {
      {"http://127.0.0.1:80/a", "http://127.0.0.1/b?x", true},
      {"https://api.example.com/v1", "https://API.example.com:443/v2", true},
      {"https://api.example.com/v1", "http://api.example.com/v1", false},
      {"http://127.0.0.1:8000/a", "http://127.0.0.1:8001/a", false},
      {"http://127.0.0.1/a", "http://localhost/a", false},
      {"http://127.0.0.1/a", "not a url", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(providers::same_origin(c.from, c.to), c.same) << c.from << " " << c.to;
}

// These texts are what callers see as the error, so they must stay stable. 401 and 403 share one
// code and 429 has its own; 404 and 503 both fall under the general HTTP code.
TEST(Providers, FailureCodes) {
  using providers::Failure;
  struct Case {
    Failure failure;
    std::string code;
  } cases[] = {
      {Failure::timeout(), "timeout"},
      {Failure::launch("x"), "provider_launch_failed"},
      {Failure::error("x"), "provider_error"},
      {Failure::http_status(401), "provider_auth_failed"},
      {Failure::http_status(403), "provider_auth_failed"},
      {Failure::http_status(429), "provider_rate_limited"},
      {Failure::http_status(404), "provider_http_error"},
      {Failure::http_status(503), "provider_http_error"},
      {Failure::refused(), "refused"},
      {Failure::model_required(), "model_required"},
      {Failure::insecure_key(), "insecure_key"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(providers::failure_code(c.failure), c.code);
}

}  // namespace
}  // namespace gareum_ai::detect
