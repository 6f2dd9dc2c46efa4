// Decoding and checking of the personal-expressions tool's replies.
#include "clients/assist_replies.h"

#include "framework/reply_fields.h"
#include "unicode.h"

namespace gareum::app {
namespace {

// Turns a reply line into typed records and then decides whether the record may be used. Decoding
// checks only the JSON and the members' types; acceptableReply checks the version, the request it
// answers and the sizes. A caller needs both, in that order, before it trusts the content.
constexpr std::size_t kMostItems = 512;
constexpr std::size_t kMostCompletions = 3;
constexpr std::size_t kIdLength = 64;
constexpr std::size_t kMostTextScalars = 256;
constexpr std::size_t kMostDepth = 512;

// Counts code points, not bytes: "가" takes three bytes in UTF-8 and counts as one.
std::size_t scalars(std::string_view text) {
  return unicode::to_utf32(text).size();
}

}  // namespace

std::optional<AssistItem> AssistItem::decode(const json::Value& value) {
  AssistItem item;
  ReplyFields fields(value);
  fields.required("id", item.id)
      .required("text", item.text)
      .required("copies", item.copies)
      .required("last_copied_day", item.last_copied_day);
  return fields.ok() ? std::optional(item) : std::nullopt;
}

std::optional<AssistCompletion> AssistCompletion::decode(const json::Value& value) {
  AssistCompletion completion;
  ReplyFields fields(value);
  fields.required("id", completion.id)
      .required("text", completion.text)
      .required("remainder", completion.remainder)
      .required("matched_utf16", completion.matched_utf16);
  return fields.ok() ? std::optional(completion) : std::nullopt;
}

std::optional<AssistReply> AssistReply::decode(std::string_view line) {
  std::optional<json::Value> value = json::parse(line, kMostDepth);
  if (!value)
    return std::nullopt;
  AssistReply reply;
  ReplyFields fields(*value);
  fields.required("schema_version", reply.schema_version)
      .required("request_id", reply.request_id)
      .required("ok", reply.ok)
      .required("enabled", reply.enabled)
      .required("items", reply.items)
      .required("error", reply.error)
      .required("undo_id", reply.undo_id)
      .optional("completions", reply.completions)
      .optional("normalized_only", reply.normalized_only);
  // The chained calls above leave their outcome in fields, so one test at the end covers all the
  // members.
  return fields.ok() ? std::optional(std::move(reply)) : std::nullopt;
}

bool acceptableReply(const AssistReply& reply, std::string_view requestId) {
  if (reply.schema_version != 1)
    return false;
  // An empty id is let through only on a failure. For request "7", the id "7" passes and so does
  // "" with ok false, while "6", or "" with ok true, is refused.
  if (reply.request_id != requestId && !(reply.request_id.empty() && !reply.ok))
    return false;
  if (reply.items.size() > kMostItems)
    return false;
  for (const AssistItem& item : reply.items) {
    if (scalars(item.id) != kIdLength || item.text.empty() || scalars(item.text) > kMostTextScalars)
      return false;
  }
  // A missing list is checked as an empty one. It is declared before the reference so that it
  // lives as long as the reference does.
  const std::vector<AssistCompletion> none;
  const std::vector<AssistCompletion>& completions = reply.completions ? *reply.completions : none;
  if (completions.size() > kMostCompletions)
    return false;
  for (const AssistCompletion& completion : completions) {
    // An empty remainder would leave nothing to insert, and a match must cover at least one unit.
    // The id has exactly 64 code points, as for items.
    if (scalars(completion.id) != kIdLength || completion.remainder.empty() ||
        completion.matched_utf16 <= 0 || scalars(completion.text) > kMostTextScalars)
      return false;
  }
  return true;
}

}  // namespace gareum::app
