// Encoding of the reply line.
#include "reply.h"

#include "json.h"


namespace gareum_ai {
namespace {

void append_key(std::string& out, std::string_view key) {
  if (out.size() > 1)
    out += ',';
  append_json_string(out, key);
  out += ':';
}

void append_bool(std::string& out, bool value) {
  out += value ? "true" : "false";
}

void append_strings(std::string& out, const std::vector<std::string>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0)
      out += ',';
    append_json_string(out, values[i]);
  }
  out += ']';
}

void append_provider(std::string& out, const ProviderInfo& info) {
  out += "{\"id\":";
  append_json_string(out, info.id);
  out += ",\"label\":";
  append_json_string(out, info.label);
  out += ",\"kind\":";
  append_json_string(out, info.kind);
  out += ",\"cost\":";
  append_json_string(out, info.cost);
  out += ",\"location\":";
  append_json_string(out, info.location);
  out += ",\"available\":";
  append_bool(out, info.available);
  out += ",\"detail\":";
  append_json_string(out, info.detail);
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
  gareum::json::append_string(out, text);
}

std::string encode_reply(const Reply& reply) {
  std::string out = "{";
  append_key(out, "schema_version");
  out += std::to_string(reply.schema_version);
  append_key(out, "request_id");
  append_json_string(out, reply.request_id);
  append_key(out, "ok");
  append_bool(out, reply.ok);
  append_key(out, "error");
  append_json_string(out, reply.error);
  append_key(out, "providers");
  out += '[';
  for (std::size_t i = 0; i < reply.providers.size(); ++i) {
    if (i > 0)
      out += ',';
    append_provider(out, reply.providers[i]);
  }
  out += ']';
  append_key(out, "proposal");
  append_json_string(out, reply.proposal);
  append_key(out, "provider_id");
  append_json_string(out, reply.provider_id);
  append_key(out, "model_id");
  append_json_string(out, reply.model_id);
  append_key(out, "elapsed_ms");
  out += std::to_string(reply.elapsed_ms);
  append_key(out, "location");
  append_json_string(out, reply.location);
  append_key(out, "flags");
  append_strings(out, reply.flags);
  append_key(out, "korean");
  out += reply.korean ? (*reply.korean ? "true" : "false") : "null";
  out += "}\n";
  return out;
}

}  // namespace gareum_ai
