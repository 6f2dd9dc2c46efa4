// Request dispatch, provider resolution under consent, and completion with the session check.
#include "service.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "text.h"
#include "unicode.h"

namespace gareum_ai {
namespace {

namespace fs = std::filesystem;
using providers::Provider;

// Turns one decoded request into one reply. handle() checks the version and id and dispatches on
// the command. resolve() narrows the providers to those the request consents to and that can be
// used now, giving either a provider or the code to reply with. complete() then runs that
// provider, and for the two command-line agents it compares session files before and after the
// call. fill_provider_fields() adds the provider, its location, the flags and the elapsed time to
// a reply.
constexpr std::size_t kMaxRequestId = 64;
// mentions() looks no further than this into a file, so a name that first appears later is not
// found.
constexpr std::size_t kSessionReadBytes = 65536;

// "a-1" passes; "a_1", an empty id and an id of 65 characters do not.
bool valid_request_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxRequestId)
    return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

bool is_provider_id(std::string_view id) {
  return std::find(AUTO_ORDER.begin(), AUTO_ORDER.end(), id) != AUTO_ORDER.end();
}

// These ids resolve to an OpenAiCompatible provider on a loopback address, not to a type of their
// own.
bool is_local_server(std::string_view id) {
  return id == "ollama" || id == "lmstudio" || id == "llama_server";
}

// Whether a session file names the work folder, in its path or its first bytes. A link, a
// FIFO or anything else that is not a regular file is never opened for reading.
bool mentions(const std::string& path, const std::string& work_name) {
  // work_name went through the same repair, so both sides are compared in the same form. A match
  // in the path spares opening the file.
  if (text::contains(gareum::unicode::repair_utf8(path), work_name))
    return true;
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting on a FIFO that
  // has no writer.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat status;
  // The type is checked on the open descriptor, so the file that was checked is the one that is
  // read.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return false;
  }
  std::string head(kSessionReadBytes, '\0');
  std::size_t filled = 0;
  // One read may return less than asked, so reading goes on until the buffer is full or the file
  // ends. An interrupted read is repeated; another error counts as no mention.
  while (filled < head.size()) {
    ssize_t got = read(fd, head.data() + filled, head.size() - filled);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      close(fd);
      return false;
    }
  }
  close(fd);
  head.resize(filled);
  return text::contains(head, work_name);
}

}  // namespace

// An id added here also needs a branch in resolve(); without one the loop there passes over it.
const std::vector<std::string_view> AUTO_ORDER = {
    "claude_cli", "codex_cli", "ollama", "lmstudio", "llama_server", "anthropic_api", "openai_compatible",
};

// Zero means the default of one minute, and anything above three minutes is cut: 5000 stays 5000,
// 600000 becomes 180000. The cap is applied to the unsigned value, before a huge number could
// overflow the signed duration.
std::chrono::milliseconds time_limit(std::uint64_t deadline_ms) {
  if (deadline_ms == 0)
    return std::chrono::milliseconds(60000);
  return std::chrono::milliseconds(std::min<std::uint64_t>(deadline_ms, 180000));
}

// Members are initialised in the order the class declares them. work_ must stay declared after
// work_dir and work_name, because both read the folder's path before it is moved away.
Service::Service(detect::Environment environment, WorkFolder work)
    : env(std::move(environment)),
      work_dir(work.path()),
      work_name(gareum::unicode::repair_utf8(work.path().filename().string())),
      work_(std::move(work)) {}

Reply Service::handle(Request request) const {
  // The reply carries an empty id here, so an id that failed the check is not echoed.
  if (request.schema_version != 1 || !valid_request_id(request.request_id))
    return Reply::error_for("", "invalid_request");
  if (request.command == "rewrite")
    return rewrite(request);
  if (request.command == "verify_language")
    return verify(request);
  if (request.command == "providers") {
    Reply reply = Reply::ok_for(request.request_id);
    reply.providers = providers(request);
    return reply;
  }
  return Reply::error_for(request.request_id, "invalid_request");
}

// The string alternative is a reply code, which the caller passes on unchanged. An unknown
// provider id is refused before consent is looked at.
std::variant<Provider, std::string> Service::resolve(const Request& request) const {
  std::string_view wanted = text::trim(request.provider);
  bool automatic = wanted.empty() || wanted == "auto";
  if (!automatic && !is_provider_id(wanted))
    return std::string("invalid_request");

  // These views point into the request's own strings and hold only while it lives. Unknown ids are
  // dropped, so a list with nothing else ends as consent_required.
  std::vector<std::string_view> consented;
  for (const std::string& entry : request.allowed_providers) {
    std::string_view id = text::trim(entry);
    if (is_provider_id(id))
      consented.push_back(id);
  }
  if (consented.empty())
    return std::string("consent_required");
  auto is_consented = [&](std::string_view id) {
    return std::find(consented.begin(), consented.end(), id) != consented.end();
  };

  std::vector<std::string_view> candidates;
  if (automatic) {
    // Walking AUTO_ORDER makes the preference independent of the request's order and removes
    // duplicates: consent for openai_compatible and codex_cli tries codex_cli first.
    for (std::string_view id : AUTO_ORDER) {
      if (is_consented(id))
        candidates.push_back(id);
    }
  } else {
    if (!is_consented(wanted))
      return std::string("consent_required");
    candidates.push_back(wanted);
  }

  // An agent reads the model after an option name; a value that looks like an option is refused.
  bool option_like_model = text::trim(request.model).starts_with('-');
  // The first usable candidate is returned. "continue" means unavailable: the automatic choice
  // moves on, while a named provider has no other candidate and the loop ends.
  for (std::string_view id : candidates) {
    if (id == "claude_cli" || id == "codex_cli") {
      auto program = env.find_executable(id == "claude_cli" ? "claude" : "codex");
      if (!program)
        continue;
      // Tested only once an agent is found, so such a model does not stop an automatic request on
      // a machine without agents. When it does apply, the whole request is refused and no later
      // candidate is tried.
      if (option_like_model)
        return std::string("invalid_request");
      if (id == "claude_cli")
        return Provider(providers::ClaudeCli{*program, request.model});
      return Provider(providers::CodexCli{*program, request.model});
    }
    if (id == "anthropic_api") {
      if (request.api_key.empty() && !env.has_env_key)
        continue;
      // The one base address is the OpenAI-compatible server's: the automatic choice never sends the
      // key there as an Anthropic key.
      if (automatic && !text::is_blank(request.base_url))
        continue;
      // The request's own key wins over the environment's.
      std::string key = request.api_key;
      if (key.empty()) {
        const char* value = std::getenv("ANTHROPIC_API_KEY");
        if (value != nullptr && gareum::unicode::valid_utf8(value))
          key = value;
      }
      return Provider(providers::AnthropicApi{request.base_url, std::move(key), request.model});
    }
    if (id == "openai_compatible") {
      if (text::is_blank(request.base_url))
        continue;
      // The id travels with the provider because the local servers share this type, and
      // provider_id_of() reads it back.
      return Provider(
          providers::OpenAiCompatible{request.base_url, request.api_key, request.model, std::string(id)});
    }
    if (is_local_server(id)) {
      // The automatic choice contacts local servers only when the request asks for probing; naming
      // a server is enough by itself.
      if (automatic && !request.probe_local)
        continue;
      auto server = std::find_if(env.local_servers.begin(), env.local_servers.end(),
                                 [&](const detect::LocalServer& entry) { return entry.id == id; });
      if (server == env.local_servers.end())
        continue;
      // The first port that returns a model list wins, even if the list is empty. A blank model
      // becomes the first one listed. The key is passed empty, so the request's key does not go to
      // a local server.
      for (std::uint16_t port : server->ports) {
        std::string base = "http://127.0.0.1:" + std::to_string(port);
        auto listed = providers::list_models(base);
        auto* models = std::get_if<std::vector<std::string>>(&listed);
        if (models == nullptr)
          continue;
        std::string model = request.model;
        if (text::is_blank(model))
          model = models->empty() ? std::string() : models->front();
        return Provider(providers::OpenAiCompatible{base, "", std::move(model), std::string(id)});
      }
    }
  }
  return std::string(automatic ? "no_consented_provider" : "provider_unavailable");
}

Service::Completed Service::complete(const Provider& provider,
                                     std::string_view system,
                                     std::string_view user,
                                     std::chrono::milliseconds limit) const {
  bool agent = std::holds_alternative<providers::ClaudeCli>(provider) ||
               std::holds_alternative<providers::CodexCli>(provider);
  std::optional<detect::SessionSnapshot> before;
  if (agent)
    before = detect::SessionSnapshot::take(env.session_roots);
  Completed completed{providers::complete(provider, system, user, limit, work_dir), {}};
  if (!before)
    return completed;

  detect::SessionSnapshot after = detect::SessionSnapshot::take(env.session_roots);
  // An empty name is contained in every text and would flag any new file.
  if (!work_name.empty() && !after.paths.empty()) {
    for (const std::string& path : after.paths) {
      // Files that were already there are not examined; only paths new since the first snapshot
      // are.
      if (before->paths.count(path) != 0)
        continue;
      if (mentions(path, work_name)) {
        completed.flags.push_back("session_file_written");
        break;
      }
    }
  }
  // With a partial snapshot, finding no match proves little, so this is reported separately and
  // can accompany the other flag.
  if (!before->complete || !after.complete)
    completed.flags.push_back("session_check_incomplete");
  return completed;
}

std::string provider_id_of(const Provider& provider) {
  if (std::holds_alternative<providers::ClaudeCli>(provider))
    return "claude_cli";
  if (std::holds_alternative<providers::CodexCli>(provider))
    return "codex_cli";
  if (std::holds_alternative<providers::AnthropicApi>(provider))
    return "anthropic_api";
  // std::get throws for any other alternative, so a type added to Provider needs its own test
  // above.
  return std::get<providers::OpenAiCompatible>(provider).id;
}

std::string location_of(const Provider& provider) {
  if (const auto* api = std::get_if<providers::AnthropicApi>(&provider)) {
    return detect::location_of("anthropic_api", api->base_url);
  }
  if (const auto* server = std::get_if<providers::OpenAiCompatible>(&provider)) {
    return detect::location_of(server->id, server->base_url);
  }
  // What remains are the agents, which have no base URL to judge by.
  return "remote";
}

// Call this after the provider has finished, since the elapsed time runs from `started` to this
// call. Flags are appended, so those already in the reply stay.
void fill_provider_fields(Reply& reply,
                          const Provider& provider,
                          std::chrono::steady_clock::time_point started,
                          const std::vector<std::string>& flags) {
  reply.provider_id = provider_id_of(provider);
  reply.location = location_of(provider);
  reply.flags.insert(reply.flags.end(), flags.begin(), flags.end());
  auto elapsed = std::chrono::steady_clock::now() - started;
  reply.elapsed_ms =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace gareum_ai
