// The request line of the AI tool and its strict decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum_ai {

// A request line holds at most this many bytes, its line feed included.
constexpr std::size_t MAX_REQUEST_LINE = 65536;

struct Request {
  std::uint32_t schema_version = 0;
  std::string request_id;
  std::string command;
  std::string action;
  std::string text;
  std::string instruction;
  std::string provider;
  std::string model;
  std::string base_url;
  std::string api_key;
  std::uint64_t deadline_ms = 0;
  std::vector<std::string> allowed_providers;
  bool probe_local = false;
  std::string raw;
  std::string hangul;
  std::string context;
};

// Decodes one request line: a JSON object of the sixteen keys, each at most once and of its
// exact type, the three required keys present, nothing but JSON white space after it.
std::optional<Request> decode_request(std::string_view line);

}  // namespace gareum_ai
