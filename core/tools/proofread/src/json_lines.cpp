// JSON for the tool's lines: the shared strict reader and the compact writer every mode uses.
#include "json_lines.h"

namespace gareum_proofread::json {
namespace {

constexpr std::size_t kMaxDepth = 64;

template <class J>
std::optional<std::string> dump_any(const J& value) {
  try {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Value> parse_strict(std::string_view bytes) {
  return gareum::json::parse(bytes, kMaxDepth);
}

std::optional<std::string> dump(const Value& value) {
  return dump_any(value);
}

std::optional<std::string> dump(const nlohmann::ordered_json& value) {
  return dump_any(value);
}

}  // namespace gareum_proofread::json
