// The HTTP providers over libcurl: Anthropic messages, OpenAI-compatible chat, model lists.
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "detect.h"
#include "providers.h"
#include "text.h"
#include "url.h"

namespace gareum_ai::providers {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
// Sends chat requests and model list queries over HTTP and maps the answers to a Completion, a
// list or a Failure. The provider functions build a JSON body and hand it to post, which marks it
// as carrying user text and calls perform; list_models calls perform directly. perform is the one
// place that talks to libcurl, and it applies the rules for keys, proxies, redirects and time on
// each hop. complete picks the function that fits the provider type, including the command-line
// agents.
constexpr int kMaxRedirects = 10;

// libcurl wants its global setup done before other use, and call_once keeps two threads with a
// first request at the same moment from running it twice.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The proxy named by the environment, and the hosts that bypass it.
struct ProxySettings {
  std::string proxy;
  std::string no_proxy;
};

// The environment is read on the first call and kept for the life of the process, so later changes
// to the variables have no effect.
const ProxySettings& proxy_settings() {
  static const ProxySettings settings = [] {
    ProxySettings found;
    for (const char* name :
         {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"}) {
      const char* value = std::getenv(name);
      if (value == nullptr || *value == '\0')
        continue;
      // The flags let a value without a scheme pass with a guessed one, and let schemes unknown to
      // libcurl be parsed so that the list below can sort them out. An unusable value is skipped:
      // if ALL_PROXY names ftp and HTTPS_PROXY names http, the second is used.
      auto url = url::parse(value, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
      static constexpr std::string_view kSchemes[] = {"http",    "https",  "socks4",
                                                      "socks4a", "socks5", "socks5h"};
      bool known =
          url && std::find(std::begin(kSchemes), std::end(kSchemes), url->scheme) != std::end(kSchemes);
      if (!known || url->host.empty())
        continue;
      found.proxy = value;
      break;
    }
    const char* no_proxy = std::getenv("NO_PROXY");
    if (no_proxy == nullptr)
      no_proxy = std::getenv("no_proxy");
    if (no_proxy != nullptr)
      found.no_proxy = no_proxy;
    return found;
  }();
  return settings;
}

// A line break inside a header value would end that header and start another. The cast is needed
// because char may be signed: bytes from 0x80 up would then be negative, fall below 0x20 and get
// UTF-8 values refused.
bool has_control_character(std::string_view value) {
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      return true;
  }
  return false;
}

struct Exchange {
  bool post = false;
  std::string url;
  Headers headers;
  std::string body;
  // The request holds the user's key (or text): no redirect leaves its origin, and a key
  // never goes over plain http to a host that is not loopback.
  bool carries_key = false;
  bool carries_text = false;
  // Covers the whole exchange with all its redirects, not each hop.
  std::chrono::milliseconds limit{0};
};

// Both code and status need checking: a transfer can break after the status line has arrived,
// which leaves an error code beside a valid status and a partial body.
struct Response {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
};

struct Sink {
  std::string* body;
  bool too_large = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t bytes = size * count;
  // The size is tested before appending, so the body never grows past the limit. Returning fewer
  // bytes than were delivered makes libcurl abort the transfer with a write error.
  if (sink->body->size() + bytes > kMaxAnswerBytes) {
    sink->too_large = true;
    return 0;
  }
  sink->body->append(data, bytes);
  return bytes;
}

Failure transport_failure(CURLcode code) {
  if (code == CURLE_OPERATION_TIMEDOUT)
    return Failure::timeout();
  return Failure::error(curl_easy_strerror(code));
}

// Follows redirects in its own loop, so each new address passes the same URL, key and time checks
// as the first. The exchange is taken by value because a hop rewrites its address, method and
// body. A Response comes back for HTTP error statuses too, so callers must look at both status and
// code.
std::variant<Response, Failure> perform(Exchange exchange) {
  global_init();
  for (const auto& [name, value] : exchange.headers) {
    if (has_control_character(name) || has_control_character(value))
      return Failure::error("bad header");
  }
  Clock::time_point deadline = Clock::now() + exchange.limit;
  for (int redirects = 0;; ++redirects) {
    auto url = url::parse(exchange.url);
    if (!url || !url::is_web(*url))
      return Failure::error("unusable URL");
    // Worked out again on each hop, as a redirect may change the host. It decides both whether a
    // key may travel over plain http and whether a proxy is used.
    bool loopback = detect::is_loopback_host(url->host);
    if (exchange.carries_key && url->scheme == "http" && !loopback)
      return Failure::insecure_key();
    // With a limit of 30 seconds and a first hop of 12, the next one gets 18. The early return
    // also matters because libcurl reads a timeout of 0 as no limit.
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0)
      return Failure::timeout();

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
      return Failure::error("no HTTP agent");
    CURL* handle = easy.get();
    // libcurl uses this URL handle without taking it over. url is declared before easy and is
    // therefore destroyed after it, so the handle outlives the transfer.
    curl_easy_setopt(handle, CURLOPT_CURLU, url->handle.get());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    // The temporary string may end with this statement because libcurl copies string options. The
    // POST body further down is different.
    curl_easy_setopt(handle, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    const ProxySettings& proxy = proxy_settings();
    // Loopback never goes through a proxy; an empty proxy also stops libcurl reading its own variables.
    curl_easy_setopt(handle, CURLOPT_PROXY, loopback ? "" : proxy.proxy.c_str());
    if (!loopback && !proxy.no_proxy.empty())
      curl_easy_setopt(handle, CURLOPT_NOPROXY, proxy.no_proxy.c_str());

    std::unique_ptr<curl_slist, ListDeleter> header_list;
    auto add_header = [&](const std::string& line) {
      // Once a list exists, append returns the same head again. The old pointer must be released
      // before the reset, or the reset would free the very list it is meant to keep. On a null
      // result the old list stays owned.
      curl_slist* extended = curl_slist_append(header_list.get(), line.c_str());
      if (extended != nullptr) {
        header_list.release();
        header_list.reset(extended);
      }
    };
    for (const auto& [name, value] : exchange.headers) {
      // libcurl drops a header whose value is blank unless it is written as "name;".
      bool blank = value.find_first_not_of(" \t") == std::string::npos;
      add_header(blank ? name + ";" : name + ": " + value);
    }
    // A header name without a value removes the one libcurl may add by itself to larger posts,
    // which would make it wait for an interim answer before sending the body.
    add_header("Expect:");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());
    if (exchange.post) {
      curl_easy_setopt(handle, CURLOPT_POST, 1L);
      // The explicit size lets the body hold zero bytes. libcurl does not copy the data, so
      // exchange.body must stay unchanged until curl_easy_perform returns.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body.size()));
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, exchange.body.data());
    } else {
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }

    Response response;
    Sink sink{&response.body};
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    response.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    // Without a status nothing useful arrived, and the transport error is the result. With one,
    // the response goes on, so a 401 whose body broke off can still be reported as a 401.
    if (response.code != CURLE_OK && response.status == 0)
      return transport_failure(response.code);

    bool redirect = response.status == 301 || response.status == 302 || response.status == 303 ||
                    response.status == 307 || response.status == 308;
    char* location = nullptr;
    // libcurl resolves the Location header to an absolute address. A redirect status without that
    // header leaves the pointer null, and the response is returned as the final answer.
    if (response.code != CURLE_OK || !redirect ||
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr) {
      return response;
    }
    // Copied because the pointer belongs to the easy handle, which is freed at the end of this
    // pass.
    std::string next = location;
    // redirects is 0 for the first answer, so ten redirects are followed and the eleventh is an
    // error.
    if (redirects + 1 > kMaxRedirects)
      return Failure::error("too many redirects");
    // The scheme is part of the origin, so even a step from http to https on the same host is
    // refused for such a request.
    if ((exchange.carries_key || exchange.carries_text) && !same_origin(exchange.url, next)) {
      return Failure::error("redirect to another origin refused");
    }
    // After 301, 302 or 303 a POST continues as a GET without its body, while 307 and 308 repeat
    // it unchanged.
    if (response.status != 307 && response.status != 308 && exchange.post) {
      exchange.post = false;
      exchange.body.clear();
    }
    exchange.url = std::move(next);
  }
}

// Invalid UTF-8 in the text becomes replacement characters; the default handler would throw.
std::string dump(const json& value) {
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

// Gives null both for a value that is not an object and for an absent key, so callers need one
// check. The pointer leads into value, which must outlive it.
const json* member(const json& value, std::string_view key) {
  if (!value.is_object())
    return nullptr;
  auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

std::string trimmed(std::string_view value) {
  return std::string(text::trim(value));
}

// An answer with an error status comes back as a JsonAnswer if its body is JSON, so callers must
// still check the status.
std::variant<JsonAnswer, Failure> post(const std::string& url,
                                       const Headers& headers,
                                       const json& body,
                                       std::chrono::milliseconds limit,
                                       bool carries_key) {
  Exchange exchange;
  exchange.post = true;
  exchange.url = url;
  exchange.headers = {{"content-type", "application/json"}};
  exchange.headers.insert(exchange.headers.end(), headers.begin(), headers.end());
  exchange.body = dump(body);
  exchange.carries_key = carries_key;
  // Set even without a key, so the user's text is not redirected to another origin.
  exchange.carries_text = true;
  exchange.limit = limit;
  auto result = perform(std::move(exchange));
  if (auto* failure = std::get_if<Failure>(&result))
    return std::move(*failure);
  Response& response = std::get<Response>(result);
  auto status = static_cast<std::uint16_t>(response.status);
  if (response.code != CURLE_OK) {
    if (response.status >= 400)
      return Failure::http_status(status);
    return transport_failure(response.code);
  }
  json value = json::parse(response.body, nullptr, false);
  // An error page in HTML, say with status 502, is reported by its status, which tells more than a
  // complaint about JSON.
  if (value.is_discarded()) {
    if (response.status >= 400)
      return Failure::http_status(status);
    return Failure::error("answer is not JSON");
  }
  return JsonAnswer{status, std::move(value)};
}

Outcome anthropic(const AnthropicApi& provider,
                  std::string_view system,
                  std::string_view text,
                  std::chrono::milliseconds limit) {
  std::string model = trimmed(provider.model);
  if (model.empty())
    model = kDefaultAnthropicModel;
  std::string base = trimmed(provider.base_url);
  while (base.ends_with('/'))
    base.pop_back();
  if (text::trim(provider.base_url).empty())
    base = kAnthropicEndpoint;
  json body = {
      {"max_tokens", 8192},
      {"messages", json::array({{{"content", text}, {"role", "user"}}})},
      {"model", model},
      {"system", system},
  };
  Headers headers = {{"x-api-key", provider.api_key}, {"anthropic-version", "2023-06-01"}};
  auto result = post(base + "/v1/messages", headers, body, limit, !provider.api_key.empty());
  if (auto* failure = std::get_if<Failure>(&result))
    return std::move(*failure);
  JsonAnswer& answer = std::get<JsonAnswer>(result);
  if (answer.status >= 400)
    return Failure::http_status(answer.status);
  // Tested before the content, since a refusal may come without text and would otherwise be
  // reported as an error.
  const json* stop = member(answer.value, "stop_reason");
  if (stop != nullptr && stop->is_string() && *stop == "refusal")
    return Failure::refused();
  const json* content = member(answer.value, "content");
  if (content == nullptr || !content->is_array())
    return Failure::error("no content");
  std::string joined;
  // Text blocks are joined in order with nothing between them, and blocks of other types are
  // passed over.
  for (const json& block : *content) {
    const json* type = member(block, "type");
    const json* block_text = member(block, "text");
    if (type != nullptr && type->is_string() && *type == "text" && block_text != nullptr &&
        block_text->is_string()) {
      joined += block_text->get_ref<const std::string&>();
    }
  }
  if (joined.empty())
    return Failure::error("no text");
  const json* answered = member(answer.value, "model");
  return Completion{std::move(joined),
                    answered != nullptr && answered->is_string() ? answered->get<std::string>() : model};
}

Outcome openai(const OpenAiCompatible& provider,
               std::string_view system,
               std::string_view text,
               std::chrono::milliseconds limit) {
  // There is no default model for this provider, so a blank name fails before a request is made.
  std::string model = trimmed(provider.model);
  if (model.empty())
    return Failure::model_required();
  json body = {
      {"messages",
       json::array({{{"content", system}, {"role", "system"}}, {{"content", text}, {"role", "user"}}})},
      {"model", model},
      {"stream", false},
      {"temperature", 0.2},
  };
  Headers headers;
  // Without a key no authorization header is sent, and perform then also accepts plain http to a
  // host that is not loopback.
  if (!provider.api_key.empty())
    headers.emplace_back("authorization", "Bearer " + provider.api_key);
  auto result =
      post(v1(provider.base_url, "chat/completions"), headers, body, limit, !provider.api_key.empty());
  if (auto* failure = std::get_if<Failure>(&result))
    return std::move(*failure);
  JsonAnswer& answer = std::get<JsonAnswer>(result);
  if (answer.status >= 400)
    return Failure::http_status(answer.status);
  const json* choices = member(answer.value, "choices");
  // The test for an empty array must come before front(), which is undefined on one.
  if (choices == nullptr || !choices->is_array() || choices->empty())
    return Failure::error("no choices");
  const json* message = member(choices->front(), "message");
  const json* content = message != nullptr ? member(*message, "content") : nullptr;
  if (content == nullptr || !content->is_string())
    return Failure::error("no content");
  const json* answered = member(answer.value, "model");
  return Completion{content->get<std::string>(), answered != nullptr && answered->is_string()
                                                     ? answered->get<std::string>()
                                                     : provider.model};
}

}  // namespace

// Only a few statuses get a code of their own: 401 and 403 share one, 429 has another, and the
// rest, such as 500, become provider_http_error.
std::string_view failure_code(const Failure& failure) {
  switch (failure.kind) {
    case Failure::Kind::timeout:
      return "timeout";
    case Failure::Kind::launch:
      return "provider_launch_failed";
    case Failure::Kind::error:
      return "provider_error";
    case Failure::Kind::status:
      if (failure.status == 401 || failure.status == 403)
        return "provider_auth_failed";
      if (failure.status == 429)
        return "provider_rate_limited";
      return "provider_http_error";
    case Failure::Kind::refused:
      return "refused";
    case Failure::Kind::model_required:
      return "model_required";
    case Failure::Kind::insecure_key:
      return "insecure_key";
  }
  return "provider_error";
}

std::string v1(std::string_view base_url, std::string_view path) {
  std::string base = trimmed(base_url);
  while (base.ends_with('/'))
    base.pop_back();
  if (base.ends_with("/v1"))
    base.resize(base.size() - 3);
  return base + "/v1/" + std::string(path);
}

// An address that cannot be parsed matches nothing, so perform refuses a redirect in doubt.
bool same_origin(std::string_view from, std::string_view to) {
  auto a = url::parse(from);
  auto b = url::parse(to);
  return a && b && a->scheme == b->scheme && a->host == b->host && a->port == b->port;
}

// Treats the request as carrying a key whatever the headers hold, so plain http to a host that is
// not loopback fails with insecure_key.
std::variant<JsonAnswer, Failure> post_json(const std::string& url,
                                            const Headers& headers,
                                            const json& body,
                                            std::chrono::milliseconds limit) {
  return post(url, headers, body, limit, true);
}

// Sends neither key nor user text, so its redirects may lead to another origin.
std::variant<std::vector<std::string>, Failure> list_models(std::string_view base_url) {
  Exchange exchange;
  exchange.url = v1(base_url, "models");
  exchange.limit = kListModelsLimit;
  auto result = perform(std::move(exchange));
  if (auto* failure = std::get_if<Failure>(&result))
    return std::move(*failure);
  Response& response = std::get<Response>(result);
  if (response.status >= 400)
    return Failure::http_status(static_cast<std::uint16_t>(response.status));
  if (response.code != CURLE_OK)
    return transport_failure(response.code);
  json value = json::parse(response.body, nullptr, false);
  if (value.is_discarded())
    return Failure::error("model list is not JSON");
  std::vector<std::string> models;
  const json* data = member(value, "data");
  // JSON without a data array yields an empty list, not a Failure, so the provider listing still
  // counts such a server as available.
  if (data == nullptr || !data->is_array())
    return models;
  for (const json& entry : *data) {
    const json* id = member(entry, "id");
    if (id != nullptr && id->is_string())
      models.push_back(id->get<std::string>());
  }
  return models;
}

Outcome complete(const Provider& provider,
                 std::string_view system,
                 std::string_view text,
                 std::chrono::milliseconds limit,
                 const std::filesystem::path& work_dir) {
  // One overload for each provider type. A type added to Provider without an overload here fails
  // to compile. The views and the reference are only borrowed, which is enough because the visitor
  // lives no longer than this call.
  struct Visitor {
    std::string_view system, text;
    std::chrono::milliseconds limit;
    const std::filesystem::path& work_dir;
    Outcome operator()(const AnthropicApi& p) const { return anthropic(p, system, text, limit); }
    Outcome operator()(const OpenAiCompatible& p) const { return openai(p, system, text, limit); }
    Outcome operator()(const ClaudeCli& p) const { return claude_cli(p, system, text, limit, work_dir); }
    Outcome operator()(const CodexCli& p) const { return codex_cli(p, system, text, limit, work_dir); }
  };
  return std::visit(Visitor{system, text, limit, work_dir}, provider);
}

}  // namespace gareum_ai::providers
