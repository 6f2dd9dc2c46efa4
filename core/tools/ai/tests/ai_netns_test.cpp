// The local servers on their fixed loopback ports, each test inside a private network
// namespace so that nothing on this machine is reached and nothing outside is either.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstring>

#include "ai_fake_http.h"
#include "ai_harness.h"

namespace gareum_ai::testing {
namespace {

using json = nlohmann::json;

// Runs the tool against fake servers inside a forked child that has its own network namespace,
// then checks the outcome in the parent. The child enters the namespace, starts its servers there,
// runs the tool and sends one JSON text back through a pipe. Expectations stay in the parent
// because a failure noted in the child would be lost with it. Servers must be created inside the
// body, as a socket belongs to the namespace it was opened in. Where the machine refuses such a
// namespace, the test is skipped.
bool write_text(const char* path, const std::string& text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// In the child: a new network namespace (with a user namespace when that is what it takes)
// whose loopback interface is up. Returns why it failed, or an empty text.
std::string enter_private_network() {
  if (unshare(CLONE_NEWNET) != 0) {
    // Both ids are read before the user namespace is entered, because afterwards they show as the
    // overflow id until a mapping is written.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
      return std::string("unshare: ") + std::strerror(errno);
    // An unprivileged process may write gid_map only after setgroups has been denied.
    write_text("/proc/self/setgroups", "deny");
    // Each line reads inside id, outside id, length: for user 1000 "0 1000 1" makes that one user
    // appear as 0 inside.
    if (!write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return "cannot map the user into the namespace";
    }
  }
  int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = sock >= 0 && ioctl(sock, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  up = up && ioctl(sock, SIOCSIFFLAGS, &request) == 0;
  if (sock >= 0)
    close(sock);
  return up ? "" : "cannot bring the loopback interface up";
}

// Runs `body` in a child process inside a private network namespace and returns its text;
// std::nullopt (with the reason) when this machine allows no such namespace.
std::optional<std::string> in_private_network(const std::function<std::string()>& body, std::string& why) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0)
    return std::nullopt;
  // Unsharing a user namespace needs a process with a single thread, which a freshly forked child
  // has. It also keeps the parent in its ordinary network.
  pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    std::string failure = enter_private_network();
    // The first line tells the parent how to read the rest: "ok" is followed by the result of the
    // body, "skip" by the reason.
    std::string message = failure.empty() ? "ok\n" + body() : "skip\n" + failure;
    for (std::size_t sent = 0; sent < message.size();) {
      ssize_t put = write(channel[1], message.data() + sent, message.size() - sent);
      if (put <= 0)
        break;
      sent += static_cast<std::size_t>(put);
    }
    // Leaves without running the exit handlers or flushing the output buffers that the child
    // copied from the test process.
    _exit(0);
  }
  // The parent has to drop its own write end, or read would never report the end of the data after
  // the child exits.
  close(channel[1]);
  std::string message;
  char buffer[65536];
  // The pipe is drained before waitpid: a child with more text than the pipe holds would block in
  // write, and waiting first would hang both.
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, got);
  close(channel[0]);
  waitpid(pid, nullptr, 0);
  if (message.starts_with("ok\n"))
    return message.substr(3);
  // A child that dies early sends neither prefix, so it gets the general reason.
  why = message.starts_with("skip\n") ? message.substr(5) : "the namespace child failed";
  return std::nullopt;
}

// A macro because GTEST_SKIP returns from the function it stands in, which must be the test
// itself. It declares both `why` and the result in the test's scope, so it can be used once per
// scope.
#define RUN_IN_PRIVATE_NETWORK(result, body)                         \
  std::string why;                                                   \
  std::optional<std::string> result = in_private_network(body, why); \
  if (!result)                                                       \
  GTEST_SKIP() << "no private network namespace on this machine: " << why

HttpResponse model_list(const json& data) {
  return json_response({{"object", "list"}, {"data", data}});
}

// Reduces each request to three fields. A missing authorization header becomes an empty text, so
// the comparisons below also prove that no key was sent.
json requests_json(const FakeHttpServer& server) {
  json out = json::array();
  for (const HttpRequest& sent : server.requests()) {
    out.push_back({{"method", sent.method},
                   {"target", sent.target},
                   {"authorization", sent.header("authorization").value_or("")}});
  }
  return out;
}

TEST(LocalServers, CatalogueProbesEachPortInOrder) {
  auto body = [] {
    TempFolder dir;
    FakeHttpServer ollama(in_order({model_list({{{"id", "m1"}},
                                                {{"id", "m2"}},
                                                {{"id", "m3"}},
                                                {{"id", "m4"}},
                                                {{"id", "m5"}},
                                                {{"id", "m6"}},
                                                {{"id", "m7"}}})}),
                          11434);
    // Of these four entries only two have a text id: the empty object and the numeric id must be
    // passed over, leaving "a, b".
    FakeHttpServer lmstudio(
        in_order({model_list({{{"id", "a"}}, json::object(), {{"id", 2}}, {{"id", "b"}}})}), 1234);
    // Answers after 3000 ms, far beyond the tool's patience, so the probe must move on to port
    // 8080.
    FakeHttpServer stalled(in_order({HttpResponse{200, "{}", {}, std::chrono::milliseconds(3000)}}), 9931);
    // A reply without any "data" still shows that a server is there: it is listed as available,
    // with no models after its address.
    FakeHttpServer llama(in_order({json_response({{"object", "list"}})}), 8080);
    Env env = base_env(dir.path());
    // An API key is passed on purpose, to show that a probe does not hand it to a local server.
    ToolRun run = run_tool({}, line(request("providers", {{"probe_local", true}, {"api_key", "k"}})), env);
    return json({{"reply", run.reply()},
                 {"took", run.elapsed.count()},
                 {"ollama", requests_json(ollama)},
                 {"stalled", requests_json(stalled)},
                 {"llama", requests_json(llama)}})
        .dump();
  };
  RUN_IN_PRIVATE_NETWORK(result, body);
  json got = json::parse(*result);
  json providers = got["reply"]["providers"];
  EXPECT_EQ(providers[2]["available"], true);
  // Seven models were offered and the detail names the first five.
  EXPECT_EQ(providers[2]["detail"], "http://127.0.0.1:11434 · m1, m2, m3, m4, m5");
  EXPECT_EQ(providers[3]["detail"], "http://127.0.0.1:1234 · a, b");
  EXPECT_EQ(providers[4]["available"], true);
  EXPECT_EQ(providers[4]["detail"], "http://127.0.0.1:8080");
  EXPECT_EQ(got["ollama"], json::parse(R"([{"method":"GET","target":"/v1/models","authorization":""}])"));
  EXPECT_EQ(got["stalled"].size(), 1u);  // 9931 was asked first and gave up on after 600 ms
  EXPECT_EQ(got["llama"].size(), 1u);
  // The lower bound proves that the stalled port was really waited for. The upper one lies below
  // its 3000 ms delay, so waiting for the full answer would fail the test.
  EXPECT_GE(got["took"].get<int>(), 600);
  EXPECT_LT(got["took"].get<int>(), 2500);
}

// Nothing listens in the new namespace, so each probe is refused. The body runs in the child,
// which makes the result independent of servers running on this machine.
TEST(LocalServers, AbsentServersAreUnavailable) {
  auto body = [] {
    TempFolder dir;
    ToolRun run = run_tool({}, line(request("providers", {{"probe_local", true}})), base_env(dir.path()));
    return run.reply().dump();
  };
  RUN_IN_PRIVATE_NETWORK(result, body);
  json providers = json::parse(*result)["providers"];
  for (int i : {2, 3, 4}) {
    EXPECT_EQ(providers[i]["available"], false);
    EXPECT_EQ(providers[i]["detail"], "");
  }
}

TEST(LocalServers, ResolutionProbesOnlyWhenAllowed) {
  auto body = [] {
    TempFolder dir;
    FakeHttpServer ollama(
        [](const HttpRequest& sent) {
          // The same handler serves both steps: the model list, and the rewrite, where it echoes
          // the model the tool asked for so that the reply shows which was chosen.
          if (sent.target == "/v1/models")
            return model_list({{{"id", "first-model"}}, {{"id", "second"}}});
          return chat_answer("다듬은 글입니다", json::parse(sent.body)["model"]);
        },
        11434);
    // This server lists no models, so naming it without a model has nothing to fall back on.
    FakeHttpServer llama(in_order({model_list(json::array())}), 9931);
    json base = {
        {"action", "polish"}, {"text", "다듬을 글입니다"}, {"allowed_providers", {"ollama", "llama_server"}}};
    json quiet = request("rewrite", base);
    json probing = quiet;
    probing["probe_local"] = true;
    json explicit_llama = quiet;
    explicit_llama["provider"] = "llama_server";
    // The three lines go to one run of the tool, so its replies come back in the same order and
    // can be checked by index.
    std::string input = line(quiet) + line(probing) + line(explicit_llama);
    ToolRun run = run_tool({}, input, base_env(dir.path()));
    json replies = json::array();
    // The replies keep their key order in a different JSON type, so each passes through text to
    // become the plain type used here.
    for (const auto& reply : run.replies())
      replies.push_back(json::parse(reply.dump()));
    return json({{"replies", replies}, {"ollama", requests_json(ollama)}, {"llama", requests_json(llama)}})
        .dump();
  };
  RUN_IN_PRIVATE_NETWORK(result, body);
  json got = json::parse(*result);
  json replies = got["replies"];
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0]["error"], "no_consented_provider");
  EXPECT_EQ(replies[1]["ok"], true);
  EXPECT_EQ(replies[1]["provider_id"], "ollama");
  EXPECT_EQ(replies[1]["model_id"], "first-model");
  EXPECT_EQ(replies[1]["location"], "unverified");
  // Naming the provider is enough to have it asked for its models without probe_local. The empty
  // list then gives this error rather than a guess.
  EXPECT_EQ(replies[2]["error"], "model_required");
  EXPECT_EQ(replies[2]["provider_id"], "llama_server");
  // The first request contacted nothing; the second listed models, then asked for the rewrite.
  EXPECT_EQ(got["ollama"], json::parse(R"([{"method":"GET","target":"/v1/models","authorization":""},
                                           {"method":"POST","target":"/v1/chat/completions","authorization":""}])"));
  EXPECT_EQ(got["llama"].size(), 1u);
}

// Hosts that are not loopback: nothing can leave this namespace, so whatever does not go to
// the fake proxy fails at once.
TEST(Proxy, ServesHostsThatAreNotLoopback) {
  auto body = [] {
    TempFolder dir;
    // Plain http requests reach a proxy with the full URL as their target and can be answered
    // directly. For https the client first asks for a tunnel with CONNECT, which is refused here.
    FakeHttpServer proxy([](const HttpRequest& sent) {
      if (sent.method == "CONNECT")
        return HttpResponse{403, "", {}};
      return chat_answer("프록시의 답입니다");
    });
    Env env = base_env(dir.path());
    env["HTTP_PROXY"] = proxy.base();
    env["HTTPS_PROXY"] = proxy.base();
    auto ask = [](const std::string& provider, const std::string& base_url, json extra) {
      json fields = {{"action", "polish"},   {"text", "다듬을 글입니다"}, {"model", "m"},
                     {"provider", provider}, {"base_url", base_url},      {"allowed_providers", {provider}}};
      // The extra fields are applied last and so override the defaults: the second request swaps
      // model "m" for an empty one and adds a key.
      for (auto& [key, value] : extra.items())
        fields[key] = value;
      return line(request("rewrite", fields));
    };
    // The first host begins like a loopback address but is a name under .example, so it has to be
    // treated as remote and sent through the proxy.
    std::string input = ask("openai_compatible", "http://127.0.0.1.example:8000", json::object()) +
                        ask("anthropic_api", "", {{"api_key", "k"}, {"model", ""}}) +
                        ask("openai_compatible", "http://192.0.2.1", json::object());
    ToolRun through = run_tool({}, input, env);
    // Added only after the first run, which was given the environment without it. The second run
    // should match the listed address and leave the proxy out.
    env["NO_PROXY"] = "example.org,192.0.2.1";
    ToolRun bypassed = run_tool({}, ask("openai_compatible", "http://192.0.2.1", json::object()), env);
    json replies = json::array();
    for (const auto& reply : through.replies())
      replies.push_back(json::parse(reply.dump()));
    return json({{"through", replies}, {"bypassed", bypassed.reply()}, {"proxy", requests_json(proxy)}})
        .dump();
  };
  RUN_IN_PRIVATE_NETWORK(result, body);
  json got = json::parse(*result);
  json through = got["through"];
  ASSERT_EQ(through.size(), 3u);
  EXPECT_EQ(through[0]["ok"], true);
  EXPECT_EQ(through[0]["location"], "remote");
  EXPECT_EQ(through[1]["error"], "provider_error");  // the fake proxy refuses the tunnel
  EXPECT_EQ(through[1]["location"], "remote");
  EXPECT_EQ(through[2]["ok"], true);
  EXPECT_EQ(got["bypassed"]["error"], "provider_error");  // straight to an address with no route here
  // Three entries for four requests: the bypassed one never reached the proxy. The https request
  // shows only its host and port, since the tunnel was refused before anything else was sent.
  json expected = json::parse(R"([
    {"method":"POST","target":"http://127.0.0.1.example:8000/v1/chat/completions","authorization":""},
    {"method":"CONNECT","target":"api.anthropic.com:443","authorization":""},
    {"method":"POST","target":"http://192.0.2.1/v1/chat/completions","authorization":""}
  ])");
  EXPECT_EQ(got["proxy"], expected);
}

}  // namespace
}  // namespace gareum_ai::testing
