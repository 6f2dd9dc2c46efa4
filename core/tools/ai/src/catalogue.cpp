// The providers command: every provider the tool knows, with whether it can serve now.
#include "service.h"
#include "text.h"

namespace gareum_ai {
namespace {

// Builds the list of providers in a fixed order: the two command-line agents, the local servers
// from the environment, then the two remote interfaces. Each entry starts as unavailable and is
// switched on by its own test: an executable found, a server that answers, a key present, or an
// address given. Only the agents' version call and the optional probe of local ports reach outside
// the process.
constexpr std::size_t kModelsShown = 5;

ProviderInfo agent_entry(const detect::Environment& env,
                         std::string id,
                         std::string label,
                         std::string_view program) {
  // Worked out before the entry is built, because building it moves id away.
  std::string location = detect::location_of(id, "");
  ProviderInfo info{std::move(id), std::move(label), "cli", "subscription", std::move(location), false, ""};
  if (auto path = env.find_executable(program)) {
    info.available = true;
    info.detail = detect::cli_version(*path).value_or("설치됨");
  }
  return info;
}

// Without probe no request is sent and the entry stays unavailable. Otherwise the ports are tried
// in order, and the first that returns a model list, even an empty one, ends the search.
ProviderInfo local_entry(const detect::LocalServer& server, bool probe) {
  ProviderInfo info{server.id, server.label, "local", "local", detect::location_of(server.id, ""), false, ""};
  if (!probe)
    return info;
  for (std::uint16_t port : server.ports) {
    std::string address = "http://127.0.0.1:" + std::to_string(port);
    auto listed = providers::list_models(address);
    auto* models = std::get_if<std::vector<std::string>>(&listed);
    if (models == nullptr)
      continue;
    info.available = true;
    info.detail = address;
    for (std::size_t i = 0; i < models->size() && i < kModelsShown; ++i) {
      info.detail += i == 0 ? " · " : ", ";
      info.detail += (*models)[i];
    }
    break;
  }
  return info;
}

}  // namespace

std::vector<ProviderInfo> Service::providers(const Request& request) const {
  std::vector<ProviderInfo> entries;
  entries.push_back(agent_entry(env, "claude_cli", "Claude Code (구독)", "claude"));
  entries.push_back(agent_entry(env, "codex_cli", "Codex CLI (구독)", "codex"));
  for (const detect::LocalServer& server : env.local_servers)
    entries.push_back(local_entry(server, request.probe_local));

  ProviderInfo anthropic{"anthropic_api",
                         "Anthropic API (내 키)",
                         "remote",
                         "api",
                         detect::location_of("anthropic_api", request.base_url),
                         false,
                         ""};
  // A key from the request or the environment is enough; it is not tried against the server here.
  anthropic.available = !request.api_key.empty() || env.has_env_key;
  if (anthropic.available) {
    anthropic.detail = "키 있음 · " + (request.model.empty() ? std::string(providers::kDefaultAnthropicModel)
                                                             : request.model);
  }
  entries.push_back(std::move(anthropic));

  ProviderInfo compatible{"openai_compatible",
                          "OpenAI 호환 API (내 주소·키)",
                          "remote",
                          "api",
                          detect::location_of("openai_compatible", request.base_url),
                          false,
                          ""};
  // The address is only checked for being blank, so available does not mean that the server
  // answers.
  compatible.available = !text::is_blank(request.base_url);
  if (compatible.available)
    compatible.detail = detect::host_of(request.base_url);
  entries.push_back(std::move(compatible));
  return entries;
}

}  // namespace gareum_ai
