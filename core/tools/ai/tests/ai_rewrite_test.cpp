// The rewrite and verify_language commands end to end: checks, consent, resolution, replies.
#include <gtest/gtest.h>

#include "ai_fake_http.h"
#include "ai_harness.h"

namespace gareum_ai::testing::ai_rewrite_test {
namespace {

using json = nlohmann::json;

// Joins several requests into the input of a single tool run. Replies come back in the same order,
// which is why the tests below can match them to their requests by index.
std::string lines(const std::vector<json>& requests) {
  std::string out;
  for (const json& entry : requests)
    out += line(entry);
  return out;
}

// The user message of an OpenAI-compatible request.
std::string user_message(const HttpRequest& sent) {
  // Index 0 is the system prompt and index 1 the user's message. A body without these two entries
  // makes the JSON access fail, not return an empty string.
  return json::parse(sent.body)["messages"][1]["content"];
}

// Answers with the text between the <text> lines of the user message, unchanged.
HttpResponse echo_source(const HttpRequest& sent) {
  std::string message = user_message(sent);
  // The 7 is the length of "<text>" plus its line feed. Including the line feed in the search
  // matters for the reply action, whose instruction itself mentions <text> earlier in the message,
  // but with no line break after it. Searching for the last closing tag keeps source text that
  // contains such a tag whole.
  std::size_t start = message.find("<text>\n") + 7;
  return chat_answer(message.substr(start, message.rfind("\n</text>") - start));
}

// Builds a request that passes the checks once the caller adds a base_url. Entries in extra
// replace defaults of the same name, so a test states only what it changes.
json rewrite(const std::string& text, json extra = json::object()) {
  json fields = {
      {"action", "polish"}, {"text", text}, {"model", "m"}, {"allowed_providers", {"openai_compatible"}}};
  for (auto& [key, value] : extra.items())
    fields[key] = value;
  return request("rewrite", fields);
}

// Works on whole strings because a Korean syllable is three bytes, which the fill constructor of
// std::string cannot repeat.
std::string repeat(const std::string& part, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    out += part;
  return out;
}

// Installs a fake agent that reads its whole input and then prints one JSON result line. The
// answer is pasted unescaped into both a single-quoted shell word and a JSON string, so it must
// hold no quotes or backslashes.
void write_claude(const fs::path& bin, const std::string& answer) {
  write_script(bin / "claude",
               "cat >/dev/null\nprintf '%s\\n' '{\"subtype\":\"success\",\"result\":\"" + answer + "\"}'\n");
}

// The fourth case has both an unknown action and empty text and must report invalid_request, which
// fixes the order: action first, then text. 4097 characters of text and 1025 of instruction are
// each one over the limit. The instruction is measured even for polish, whose wording ignores it.
TEST(Rewrite, RequestChecksComeFirstAndInOrder) {
  TempFolder dir;
  FakeHttpServer server(echo_source);
  std::string base = server.base();
  std::vector<std::pair<json, std::string>> cases = {
      {rewrite("글", {{"action", "Polish"}}), "invalid_request"},
      {rewrite("글", {{"action", " polish"}}), "invalid_request"},
      {rewrite("글", {{"action", ""}}), "invalid_request"},
      {rewrite("", {{"action", "nope"}}), "invalid_request"},
      {rewrite("  \n \u3000"), "invalid_text"},
      {rewrite(repeat("가", 4097)), "invalid_text"},
      {rewrite("글", {{"instruction", repeat("a", 1025)}}), "invalid_text"},
      {rewrite("글", {{"allowed_providers", json::array()}}), "consent_required"},
  };
  std::vector<json> requests;
  for (auto& [entry, code] : cases) {
    // Every request gets a working server address, so a refusal can only come from the checks and
    // not from a provider that could not be reached.
    entry["base_url"] = base;
    requests.push_back(entry);
  }
  ToolRun run = run_tool({}, lines(requests), base_env(dir.path()));
  auto replies = run.replies();
  ASSERT_EQ(replies.size(), cases.size()) << run.out;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(replies[i]["error"], cases[i].second) << i;
    EXPECT_EQ(replies[i]["request_id"], "req-1");
    EXPECT_EQ(replies[i]["provider_id"], "");
    EXPECT_EQ(replies[i]["location"], "");
    EXPECT_EQ(replies[i]["elapsed_ms"], 0);
  }
  // Refusal must happen before any text leaves the process; the empty provider fields alone would
  // not prove that.
  EXPECT_TRUE(server.requests().empty());
}

TEST(Rewrite, CountsCharactersNotBytes) {
  TempFolder dir;
  FakeHttpServer server(echo_source);
  // Both fields sit exactly at their limits. 4096 syllables are 12288 bytes, so a limit applied to
  // bytes would refuse this text.
  std::string text = repeat("가", 4096);
  ToolRun run =
      run_tool({}, line(rewrite(text, {{"base_url", server.base()}, {"instruction", repeat("가", 1024)}})),
               base_env(dir.path()));
  auto reply = run.reply();
  EXPECT_EQ(reply["ok"], true) << run.out;
  EXPECT_EQ(reply["proposal"], text);
}

// The white space around the source is cut off before sending and put back around the answer. That
// suits polish, which replaces the text in place. A reply is a new text, so its proposal comes
// back without the surrounding white space.
TEST(Rewrite, SurroundingWhiteSpaceIsKeptOutsideTheProvider) {
  TempFolder dir;
  FakeHttpServer server(echo_source);
  std::string source = "오늘 회의는 세 시에 시작합니다.";
  std::string text = "\n  " + source + " \n";
  ToolRun run = run_tool(
      {},
      lines({rewrite(text, {{"base_url", server.base()}}),
             rewrite(text, {{"base_url", server.base()}, {"action", "reply"}, {"instruction", " \t"}})}),
      base_env(dir.path()));
  auto replies = run.replies();
  ASSERT_EQ(replies.size(), 2u) << run.out;
  EXPECT_EQ(replies[0]["proposal"], text);
  EXPECT_EQ(replies[1]["proposal"], source);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(
      user_message(requests[0]),
      "작업: 맞춤법·띄어쓰기·어색한 표현을 자연스럽게 다듬습니다. 뜻과 길이는 거의 그대로 둡니다.\n<text>\n" +
          source + "\n</text>");
  // An instruction of only white space counts as none, so the default intent is used.
  EXPECT_NE(user_message(requests[1]).find("답장 의도: 정중하게 확인했다고 알리는 짧은 답장."),
            std::string::npos);
}

// The code fence and the leading label are removed before the answer is compared with the source.
// Then 3 has become 4 and the sentence has turned negative, which gives the two flags. Flags warn
// but do not refuse: ok stays true. model_id is the name the server reported, not the "m" that was
// asked for.
TEST(Rewrite, AcceptedProposalCarriesItsFlags) {
  TempFolder dir;
  FakeHttpServer server(
      in_order({chat_answer("```\n결과: 회의는 4시에 하지 않습니다\n```", "answer-model")}));
  ToolRun run = run_tool({}, line(rewrite("회의는 3시에 합니다 정말로요", {{"base_url", server.base()}})),
                         base_env(dir.path()));
  auto reply = run.reply();
  EXPECT_EQ(reply["ok"], true) << run.out;
  EXPECT_EQ(reply["proposal"], "회의는 4시에 하지 않습니다");
  EXPECT_EQ(reply["flags"], json({"numbers_changed", "negation_changed"}));
  EXPECT_EQ(reply["model_id"], "answer-model");
  EXPECT_EQ(reply["korean"], nullptr);
}

// The source has 12 characters and the answer 100, for an action meant to shorten.
TEST(Rewrite, AbsurdLengthIsRefusedWithProviderFields) {
  TempFolder dir;
  FakeHttpServer server(in_order({chat_answer(repeat("가", 100))}));
  ToolRun run = run_tool(
      {}, line(rewrite("열 글자 짜리 원문이다", {{"base_url", server.base()}, {"action", "shorten"}})),
      base_env(dir.path()));
  auto reply = run.reply();
  EXPECT_EQ(reply["error"], "invalid_proposal") << run.out;
  EXPECT_EQ(reply["proposal"], "");
  // The provider fields are filled here, unlike in a refusal by the request checks, because a
  // provider was chosen and did answer. The answer itself is withheld.
  EXPECT_EQ(reply["provider_id"], "openai_compatible");
  EXPECT_EQ(reply["location"], "unverified");
}

// The NUL is added as a single char, since inside a literal it would end the string. The whole
// answer is refused: cutting it at the NUL would hand back the first word as if it were the
// complete proposal.
TEST(Rewrite, AnAnswerHoldingANulIsRefused) {
  TempFolder dir;
  FakeHttpServer server(in_order({chat_answer(std::string("오늘") + '\0' + " 3시에 만나요")}));
  ToolRun run =
      run_tool({}, line(rewrite("오늘 3시에 만나요", {{"base_url", server.base()}})), base_env(dir.path()));
  auto reply = run.reply();
  EXPECT_EQ(reply["ok"], false) << run.out;
  EXPECT_EQ(reply["error"], "invalid_proposal");
  EXPECT_EQ(reply["proposal"], "");
}

TEST(Resolve, ConsentAndAvailability) {
  // One case expects codex_cli to be unavailable, which cannot hold where the agent is found
  // outside the test's own folders.
  if (agent_installed_system_wide("codex"))
    GTEST_SKIP() << "a codex agent is installed on this machine";
  TempFolder dir;
  FakeHttpServer server(echo_source);
  Env env = base_env(dir.path());
  // With the claude agent present, the claude_cli cases cannot fail for want of an agent: one is
  // refused for missing consent, the other for its model name.
  write_claude(dir / "bin", "unused");
  std::string base = server.base();
  // The codes separate how a choice fails. A provider asked for by name gives provider_unavailable
  // if it cannot serve; an automatic choice gives no_consented_provider. A blank provider means
  // auto, and a blank base_url means no address. Consent names are trimmed but case-sensitive, and
  // a list with no known name counts as no consent, while a provider name in the wrong case is an
  // invalid request.
  struct Case {
    json fields;
    std::string code;  // empty: served by the fake server
  } cases[] = {
      {{{"allowed_providers", {" openai_compatible\t"}}}, ""},
      {{{"allowed_providers", {"OpenAI_compatible", "nothing"}}}, "consent_required"},
      {{{"provider", "OPENAI_COMPATIBLE"}}, "invalid_request"},
      {{{"provider", "  "}}, ""},
      {{{"provider", "auto"}}, ""},
      {{{"provider", "claude_cli"}}, "consent_required"},
      {{{"provider", "codex_cli"}, {"allowed_providers", {"codex_cli"}}}, "provider_unavailable"},
      {{{"allowed_providers", {"ollama"}}}, "no_consented_provider"},
      {{{"provider", "openai_compatible"}, {"base_url", "   "}}, "provider_unavailable"},
      {{{"base_url", "   "}}, "no_consented_provider"},
      {{{"provider", "anthropic_api"}, {"allowed_providers", {"anthropic_api"}}}, "provider_unavailable"},
      {{{"provider", "claude_cli"}, {"allowed_providers", {"claude_cli"}}, {"model", " -x"}},
       "invalid_request"},
  };
  std::vector<json> requests;
  for (const Case& c : cases) {
    json entry = rewrite("오늘 회의는 세 시에 시작합니다.", {{"base_url", base}});
    // The case's fields go in last, so they can replace the valid defaults, including the server
    // address.
    for (auto& [key, value] : c.fields.items())
      entry[key] = value;
    requests.push_back(entry);
  }
  ToolRun run = run_tool({}, lines(requests), env);
  auto replies = run.replies();
  ASSERT_EQ(replies.size(), std::size(cases)) << run.out;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].code.empty()) {
      EXPECT_EQ(replies[i]["ok"], true) << i << " " << replies[i].dump();
      EXPECT_EQ(replies[i]["provider_id"], "openai_compatible");
    } else {
      EXPECT_EQ(replies[i]["error"], cases[i].code) << i;
      EXPECT_EQ(replies[i]["provider_id"], "");
    }
  }
}

// A proxy that lets nothing through: what the tool sends to the Anthropic API stops here, unread.
HttpResponse refuse_tunnel(const HttpRequest&) {
  return {403, "", {}};
}

// One request is run under changing surroundings: key only, then key and agent, then neither. Only
// the environment and the bin folder differ, so a different provider in the reply comes from the
// automatic choice.
TEST(Resolve, AutoPrefersTheAgentThenTheKeyedApi) {
  if (agent_installed_system_wide("claude"))
    GTEST_SKIP() << "a claude agent is installed on this machine";
  TempFolder dir;
  FakeHttpServer proxy(refuse_tunnel);
  json both =
      rewrite("다듬을 글입니다", {{"allowed_providers", {"anthropic_api", "claude_cli"}}, {"model", ""}});
  Env env = base_env(dir.path());
  env["ANTHROPIC_API_KEY"] = "env-key";
  env["HTTPS_PROXY"] = proxy.base();
  // The proxy refuses the tunnel, so this call cannot succeed. The reply still names the provider
  // that was tried, and that is what the test reads.
  ToolRun without_agent = run_tool({}, line(both), env);
  EXPECT_EQ(without_agent.reply()["provider_id"], "anthropic_api") << without_agent.out;
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, "api.anthropic.com:443");

  write_claude(dir / "bin", "에이전트 답입니다");
  ToolRun with_agent = run_tool({}, line(both), env);
  auto reply = with_agent.reply();
  EXPECT_EQ(reply["provider_id"], "claude_cli") << with_agent.out;
  EXPECT_EQ(reply["location"], "remote");
  EXPECT_EQ(reply["proposal"], "에이전트 답입니다");
  // The count is still 1: once the agent is present, nothing is sent to the API, even though its
  // key is still set.
  EXPECT_EQ(proxy.requests().size(), 1u);

  // A key variable that is set but empty counts as no key. With the agent removed as well, neither
  // consented provider can serve.
  env["ANTHROPIC_API_KEY"] = "";
  fs::remove(dir / "bin/claude");
  EXPECT_EQ(run_tool({}, line(both), env).reply()["error"], "no_consented_provider");

  // Chosen by name, the Anthropic API takes the key from the environment to the address given.
  env["ANTHROPIC_API_KEY"] = "env-key";
  FakeHttpServer server(
      in_order({json_response({{"content", {{{"type", "text"}, {"text", "API 답입니다"}}}}})}));
  both["provider"] = "anthropic_api";
  both["base_url"] = server.base();
  EXPECT_EQ(run_tool({}, line(both), env).reply()["provider_id"], "anthropic_api");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("x-api-key"), "env-key");
}

// With both providers allowed, the base address decides: if there is one, the OpenAI-compatible
// server is used whatever keys exist; without one, a key from either the request or the
// environment leads to the Anthropic API. With neither address nor key nothing can serve.
TEST(Resolve, AutoSendsTheKeyOnlyToTheServerItBelongsTo) {
  TempFolder dir;
  FakeHttpServer proxy(refuse_tunnel);
  // The user's own OpenAI-compatible server; anything else sent there is refused.
  FakeHttpServer server([](const HttpRequest& sent) {
    return sent.target == "/v1/chat/completions" ? echo_source(sent) : HttpResponse{404, "", {}};
  });
  struct Case {
    bool base, key, environmentKey;
    std::string provider;  // empty: none can serve
  } cases[] = {
      {false, false, false, ""},
      {false, true, false, "anthropic_api"},
      {false, false, true, "anthropic_api"},
      {true, false, false, "openai_compatible"},
      {true, true, false, "openai_compatible"},
      {true, false, true, "openai_compatible"},
      {true, true, true, "openai_compatible"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(std::to_string(each.base) + std::to_string(each.key) + std::to_string(each.environmentKey));
    Env env = base_env(dir.path());
    env["HTTPS_PROXY"] = proxy.base();
    if (each.environmentKey)
      env["ANTHROPIC_API_KEY"] = "env-key";
    json fields = {{"allowed_providers", {"openai_compatible", "anthropic_api"}}, {"provider", "auto"}};
    if (each.base)
      fields["base_url"] = server.base();
    if (each.key)
      fields["api_key"] = "my-key";
    // Proxy and server live through all the cases, so their request lists keep growing; each case
    // checks the difference from these starting counts.
    const std::size_t tunnels = proxy.requests().size(), served = server.requests().size();
    json reply = run_tool({}, line(rewrite("오늘 회의는 세 시에 시작합니다.", fields)), env).reply();
    if (each.provider.empty()) {
      EXPECT_EQ(reply["error"], "no_consented_provider");
    } else {
      EXPECT_EQ(reply["provider_id"], each.provider) << reply.dump();
    }
    // The key goes to the Anthropic API only without a base address, and to the base address only as
    // the OpenAI-compatible server's bearer key, never as an Anthropic key.
    EXPECT_EQ(proxy.requests().size() - tunnels, each.provider == "anthropic_api" ? 1u : 0u);
    ASSERT_EQ(server.requests().size() - served, each.provider == "openai_compatible" ? 1u : 0u);
    if (each.provider == "openai_compatible") {
      // Copied out, so that the checks do not depend on how long the returned list lives.
      const HttpRequest sent = server.requests().back();
      EXPECT_EQ(sent.target, "/v1/chat/completions");
      EXPECT_EQ(sent.header("x-api-key"), std::nullopt);
      EXPECT_EQ(sent.header("authorization"),
                each.key ? std::optional<std::string>("Bearer my-key") : std::nullopt);
    }
  }
}

// The same request is sent four times and only the scripted answer changes. Letter case, a final
// full stop and a code fence do not matter. An answer naming both languages is not settled by
// whichever comes first; like an empty answer, it is unclear.
TEST(Verify, Verdicts) {
  TempFolder dir;
  FakeHttpServer server(in_order({chat_answer("korean."), chat_answer("```\nENGLISH\n```"),
                                  chat_answer("It is KOREAN, not ENGLISH"), chat_answer("")}));
  json check = request("verify_language", {{"raw", " dkssud "},
                                           {"hangul", "안녕"},
                                           {"context", ""},
                                           {"model", "m"},
                                           {"base_url", server.base()},
                                           {"allowed_providers", {"openai_compatible"}}});
  ToolRun run = run_tool({}, lines({check, check, check, check}), base_env(dir.path()));
  auto replies = run.replies();
  ASSERT_EQ(replies.size(), 4u) << run.out;
  EXPECT_EQ(replies[0]["ok"], true);
  EXPECT_EQ(replies[0]["korean"], true);
  EXPECT_EQ(replies[0]["model_id"], "served-model");
  EXPECT_EQ(replies[1]["korean"], false);
  for (int i : {2, 3}) {
    EXPECT_EQ(replies[i]["error"], "unclear");
    // An unclear verdict must stay null. A false here would read as a decision for English.
    EXPECT_EQ(replies[i]["korean"], nullptr);
    EXPECT_EQ(replies[i]["provider_id"], "openai_compatible");
    EXPECT_EQ(replies[i]["location"], "unverified");
    EXPECT_EQ(replies[i]["model_id"], "");
  }
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  json body = json::parse(requests[0].body);
  EXPECT_TRUE(body["messages"][0]["content"].get<std::string>().starts_with(
      "당신은 한/영 자동 판별 입력기의 검증기입니다."));
  // The raw reading was sent with spaces around it and appears trimmed, and the empty context is
  // replaced by a placeholder.
  EXPECT_EQ(user_message(requests[0]),
            "앞 문맥: <text>(없음)</text>\n영어 읽기: <text>dkssud</text>\n한글 읽기: "
            "<text>안녕</text>\n의도한 쪽은?");
}

// Each reading may have 1 to 64 characters and must not be blank; the context may have up to 512
// and may be blank. Its length is taken before trimming: 513 spaces are refused although nothing
// would be left of them. The last case sits on all three limits at once, and 64 syllables are 192
// bytes, so characters are counted. An empty code stands for success.
TEST(Verify, InputLimits) {
  TempFolder dir;
  FakeHttpServer server(in_order({chat_answer("ENGLISH")}));
  auto check = [&](std::string raw, std::string hangul, std::string context) {
    return request("verify_language", {{"raw", raw},
                                       {"hangul", hangul},
                                       {"context", context},
                                       {"model", "m"},
                                       {"base_url", server.base()},
                                       {"allowed_providers", {"openai_compatible"}}});
  };
  std::vector<std::pair<json, std::string>> cases = {
      {check("  ", "안녕", ""), "invalid_text"},
      {check("dkssud", " \n", ""), "invalid_text"},
      {check("a", repeat("가", 65), ""), "invalid_text"},
      {check(repeat("a", 65), "가", ""), "invalid_text"},
      {check("a", "가", repeat(" ", 513)), "invalid_text"},
      {check(repeat("a", 64), repeat("가", 64), repeat(" ", 512)), ""},
  };
  std::vector<json> requests;
  for (auto& [entry, code] : cases)
    requests.push_back(entry);
  ToolRun run = run_tool({}, lines(requests), base_env(dir.path()));
  auto replies = run.replies();
  ASSERT_EQ(replies.size(), cases.size()) << run.out;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(replies[i]["error"], cases[i].second) << i;
  }
  // Only the accepted case reaches the server, which has a single answer prepared.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace gareum_ai::testing::ai_rewrite_test
