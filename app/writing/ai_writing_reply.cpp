// Reading the AI writing tool's reply line into its record.
#include <nlohmann/json.hpp>

#include "writing/ai_writing_client.h"

namespace gareum::app {
namespace {

using json = nlohmann::json;

// Reading the reply: a present, non-null key of exactly its type; unknown keys are ignored.
class Reader {
 public:
  explicit Reader(const json& object) : object_(object) {}

  template <class Value>
  bool take(const char* key, Value& into) const {
    auto found = object_.find(key);
    if (found == object_.end() || found->is_null())
      return false;
    return read(*found, into);
  }

 private:
  static bool read(const json& value, std::string& into) {
    if (!value.is_string())
      return false;
    into = value.get<std::string>();
    return true;
  }
  static bool read(const json& value, bool& into) {
    if (!value.is_boolean())
      return false;
    into = value.get<bool>();
    return true;
  }
  static bool read(const json& value, std::int64_t& into) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return false;
    if (!value.is_number_integer())
      return false;
    into = value.get<std::int64_t>();
    return true;
  }
  static bool read(const json& value, std::uint64_t& into) {
    if (!value.is_number_unsigned())
      return false;
    into = value.get<std::uint64_t>();
    return true;
  }
  static bool read(const json& value, std::vector<std::string>& into) {
    if (!value.is_array())
      return false;
    into.clear();
    for (const json& entry : value)
      if (!read(entry, into.emplace_back()))
        return false;
    return true;
  }
  static bool read(const json& value, std::vector<AIProviderInfo>& into) {
    if (!value.is_array())
      return false;
    into.clear();
    for (const json& entry : value) {
      if (!entry.is_object())
        return false;
      Reader provider(entry);
      AIProviderInfo& info = into.emplace_back();
      if (!(provider.take("id", info.id) && provider.take("label", info.label) &&
            provider.take("kind", info.kind) && provider.take("cost", info.cost) &&
            provider.take("location", info.location) && provider.take("available", info.available) &&
            provider.take("detail", info.detail)))
        return false;
    }
    return true;
  }

  const json& object_;
};

}  // namespace

std::optional<AIReply> decodeAIReply(std::string_view line) {
  json parsed = json::parse(line, nullptr, false);
  if (!parsed.is_object())
    return std::nullopt;
  Reader reader(parsed);
  AIReply reply;
  if (!(reader.take("schema_version", reply.schema_version) && reader.take("request_id", reply.request_id) &&
        reader.take("ok", reply.ok) && reader.take("error", reply.error) &&
        reader.take("providers", reply.providers) && reader.take("proposal", reply.proposal) &&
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
