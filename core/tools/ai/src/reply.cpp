// Encoding of the reply line.
#include "reply.h"

#include "json.h"

namespace gareum_ai {
namespace {

namespace json = gareum::json;

void append_provider(std::string& out, const ProviderInfo& info) {
  out += "{\"id\":";
  json::append_string(out, info.id);
  out += ",\"label\":";
  json::append_string(out, info.label);
  out += ",\"kind\":";
  json::append_string(out, info.kind);
  out += ",\"cost\":";
  json::append_string(out, info.cost);
  out += ",\"location\":";
  json::append_string(out, info.location);
  out += ",\"available\":";
  json::append_bool(out, info.available);
  out += ",\"detail\":";
  json::append_string(out, info.detail);
  out += '}';
}

}  // namespace

Reply Reply::ok_for(std::string_view request_id) {
  Reply reply;
  reply.request_id = std::string(request_id);
  return reply;
}

Reply Reply::error_for(std::string_view request_id, std::string_view code) {
  Reply reply;
  reply.request_id = std::string(request_id);
  reply.ok = false;
  reply.error = std::string(code);
  return reply;
}

void append_json_string(std::string& out, std::string_view text) {
  json::append_string(out, text);
}

std::string encode_reply(const Reply& reply) {
  std::string out = "{";
  json::append_key(out, "schema_version", true);
  json::append_integer(out, reply.schema_version);
  json::append_key(out, "request_id");
  json::append_string(out, reply.request_id);
  json::append_key(out, "ok");
  json::append_bool(out, reply.ok);
  json::append_key(out, "error");
  json::append_string(out, reply.error);
  json::append_key(out, "providers");
  out += '[';
  for (std::size_t i = 0; i < reply.providers.size(); ++i) {
    if (i > 0)
      out += ',';
    append_provider(out, reply.providers[i]);
  }
  out += ']';
  json::append_key(out, "proposal");
  json::append_string(out, reply.proposal);
  json::append_key(out, "provider_id");
  json::append_string(out, reply.provider_id);
  json::append_key(out, "model_id");
  json::append_string(out, reply.model_id);
  json::append_key(out, "elapsed_ms");
  json::append_integer(out, reply.elapsed_ms);
  json::append_key(out, "location");
  json::append_string(out, reply.location);
  json::append_key(out, "flags");
  json::append_strings(out, reply.flags);
  json::append_key(out, "korean");
  out += reply.korean ? (*reply.korean ? "true" : "false") : "null";
  out += "}\n";
  return out;
}

}  // namespace gareum_ai
