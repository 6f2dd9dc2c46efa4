// Reading the AI writing tool's reply line into its record.
#include "writing/ai_writing_client.h"
#include "writing/json_fields.h"

namespace gareum::app {
namespace {

using json_fields::Fields;
using json_fields::json;

bool readProvider(const json& entry, AIProviderInfo& info) {
  if (!entry.is_object())
    return false;
  Fields provider(entry);
  return provider.take("id", info.id) && provider.take("label", info.label) &&
         provider.take("kind", info.kind) && provider.take("cost", info.cost) &&
         provider.take("location", info.location) && provider.take("available", info.available) &&
         provider.take("detail", info.detail);
}

bool readProviders(const json& value, std::vector<AIProviderInfo>& into) {
  return json_fields::readArray(value, into, readProvider);
}

}  // namespace

std::optional<AIReply> decodeAIReply(std::string_view line) {
  json parsed = json::parse(line, nullptr, false);
  if (!parsed.is_object())
    return std::nullopt;
  Fields reader(parsed);
  AIReply reply;
  if (!(reader.take("schema_version", reply.schema_version) && reader.take("request_id", reply.request_id) &&
        reader.take("ok", reply.ok) && reader.take("error", reply.error) &&
        reader.take("providers", reply.providers, readProviders) && reader.take("proposal", reply.proposal) &&
        reader.take("provider_id", reply.provider_id) && reader.take("model_id", reply.model_id) &&
        reader.take("elapsed_ms", reply.elapsed_ms) && reader.take("location", reply.location) &&
        reader.take("flags", reply.flags)))
    return std::nullopt;
  auto korean = parsed.find("korean");
  if (korean != parsed.end() && !korean->is_null()) {
    if (!korean->is_boolean())
      return std::nullopt;
    reply.korean = korean->get<bool>();
  }
  return reply;
}

}  // namespace gareum::app
