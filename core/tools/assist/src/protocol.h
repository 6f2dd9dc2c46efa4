// Request lines and reply lines of the tool's JSON-lines protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "complete.h"
#include "failure.h"
#include "library.h"

namespace gareum_assist {

constexpr std::size_t kMaxLineBytes = 16384;  // line feed included
constexpr std::size_t kMaxRequestIdBytes = 64;

struct Request {
  std::uint32_t schema_version = 0;
  std::string request_id;
  std::string command;
  std::optional<std::string> text;
  std::optional<bool> enabled;
  std::optional<std::string> entry_id;
  std::optional<std::string> undo_id;
};

// A stored entry as it appears in a reply.
using AssistItem = Entry;

struct AssistReply {
  std::string request_id;
  bool ok = false;
  bool enabled = false;
  std::vector<AssistItem> items;
  std::string error;
  std::string undo_id;
  std::vector<AssistCompletion> completions;
  std::uint64_t normalized_only = 0;
};

// 1 to 64 bytes of ASCII letters, digits and "-".
bool valid_request_id(std::string_view id);

// The request in one line (its line feed may be included), or nothing when the line is not a
// valid request: not exactly one object of the known keys with the right types, schema version
// other than 1, or a request id that breaks its rule.
std::optional<Request> parse_request(std::string_view line);

AssistReply failure_reply(std::string_view request_id, Failure failure);

// The compact reply line, keys in their fixed order, ended by a line feed.
std::string write_reply(const AssistReply& reply);

}  // namespace gareum_assist
