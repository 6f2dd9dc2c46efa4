// The reply line of the AI tool, its provider entries, and their compact JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum_ai {

struct ProviderInfo {
  std::string id;
  std::string label;
  std::string kind;
  std::string cost;
  std::string location;
  bool available = false;
  std::string detail;
};

struct Reply {
  std::uint32_t schema_version = 1;
  std::string request_id;
  bool ok = true;
  std::string error;
  std::vector<ProviderInfo> providers;
  std::string proposal;
  std::string provider_id;
  std::string model_id;
  std::uint64_t elapsed_ms = 0;
  std::string location;
  std::vector<std::string> flags;
  std::optional<bool> korean;

  static Reply ok_for(std::string_view request_id);
  static Reply error_for(std::string_view request_id, std::string_view code);
};

// The reply as one compact JSON object with its twelve keys in order, and a line feed.
std::string encode_reply(const Reply& reply);
// A JSON string literal: quotation mark, backslash and control characters escaped, nothing else.
void append_json_string(std::string& out, std::string_view text);

}  // namespace gareum_ai
