// The personal-expressions tool's reply records as the application accepts them, and the checks a
// reply must pass for its request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json.h"

namespace gareum::app {

enum class AssistError { connection, invalidReply };

struct AssistItem {
  std::string id;
  std::string text;
  std::uint32_t copies = 0;
  std::uint64_t last_copied_day = 0;

  static std::optional<AssistItem> decode(const json::Value& value);
  bool operator==(const AssistItem&) const = default;
};

struct AssistCompletion {
  std::string id;
  std::string text;
  std::string remainder;
  std::int64_t matched_utf16 = 0;

  static std::optional<AssistCompletion> decode(const json::Value& value);
  bool operator==(const AssistCompletion&) const = default;
};

struct AssistReply {
  std::int64_t schema_version = 0;
  std::string request_id;
  bool ok = false;
  bool enabled = false;
  std::vector<AssistItem> items;
  std::string error;
  std::string undo_id;
  std::optional<std::vector<AssistCompletion>> completions;
  std::optional<std::int64_t> normalized_only;

  // The reply line's record; nothing when it is not JSON or a member breaks its type.
  static std::optional<AssistReply> decode(std::string_view line);
  bool operator==(const AssistReply&) const = default;
};

using AssistResult = std::variant<AssistReply, AssistError>;

// Whether a decoded reply answers the request `requestId` within the bounds of the tool's store.
bool acceptableReply(const AssistReply& reply, std::string_view requestId);

}  // namespace gareum::app
