// Reading the AI writing tool's reply line into its record.
#include "framework/reply_fields.h"
#include "writing/ai_writing_client.h"

namespace gareum::app {
namespace {

// Decodes one JSON reply line into an AIReply, or gives nothing when the reader does not end up
// ok. decodeAIReply passes the providers list to readProviders, which has readProvider fill one
// record per entry and report whether that entry was complete.
constexpr auto kExact = ReplyFields::Numbers::exact;

bool readProvider(const json::Value& entry, AIProviderInfo& info) {
  ReplyFields provider(entry, kExact);
  provider.required("id", info.id)
      .required("label", info.label)
      .required("kind", info.kind)
      .required("cost", info.cost)
      .required("location", info.location)
      .required("available", info.available)
      .required("detail", info.detail);
  return provider.ok();
}

bool readProviders(const json::Value& value, std::vector<AIProviderInfo>& into) {
  return ReplyFields::list(value, into, readProvider);
}

}  // namespace

std::optional<AIReply> decodeAIReply(std::string_view line) {
  // With the last argument false, a malformed line gives a discarded value instead of throwing, so
  // bad input ends in the ok check below.
  json::Value parsed = json::Value::parse(line, nullptr, false);
  ReplyFields reader(parsed, kExact);
  AIReply reply;
  reader.required("schema_version", reply.schema_version)
      .required("request_id", reply.request_id)
      .required("ok", reply.ok)
      .required("error", reply.error)
      .required("providers", reply.providers, readProviders)
      .required("proposal", reply.proposal)
      .required("provider_id", reply.provider_id)
      .required("model_id", reply.model_id)
      .required("elapsed_ms", reply.elapsed_ms)
      .required("location", reply.location)
      .required("flags", reply.flags)
      .optional("korean", reply.korean);
  // Fields land in reply as they are read, so it may be half filled here; it is dropped whole.
  if (!reader.ok())
    return std::nullopt;
  return reply;
}

}  // namespace gareum::app
