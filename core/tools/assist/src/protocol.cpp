// Strict request decoding on nlohmann's SAX interface, and reply encoding in the fixed key order.
#include "protocol.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "json.h"

namespace gareum_assist {
namespace {

using Json = nlohmann::json;

// Accepts one flat object of the seven request keys, each at most once, in any order.
class RequestReader {
 public:
  // The comparison relies on the declaration order of Key: text and the keys after it may be null,
  // the three before it may not. A null leaves the field of the request unset but still counts as
  // a use of the key, so a second "text" after "text": null is refused.
  bool null() {
    // null stands for an absent optional key; the required ones must have a value.
    return depth_ == 1 && key_ >= Key::text;
  }
  bool boolean(bool value) {
    if (depth_ != 1 || key_ != Key::enabled)
      return false;
    request.enabled = value;
    return true;
  }
  // nlohmann's parser reports integers written with a minus sign here and the others to
  // number_unsigned, so refusing all of them loses no valid schema version.
  bool number_integer(Json::number_integer_t) { return false; }
  bool number_unsigned(Json::number_unsigned_t value) {
    // The range is checked before the cast below, which would otherwise wrap: 4294967297 would
    // become 1 and pass the version test in parse_request.
    if (depth_ != 1 || key_ != Key::schema_version || value > std::numeric_limits<std::uint32_t>::max()) {
      return false;
    }
    request.schema_version = static_cast<std::uint32_t>(value);
    return true;
  }
  bool number_float(Json::number_float_t, const Json::string_t&) { return false; }
  // The key read last decides which field receives the value. A string for schema_version or
  // enabled falls to the default case and ends the parse, because a handler that returns false
  // stops the reader.
  bool string(Json::string_t& value) {
    if (depth_ != 1)
      return false;
    switch (key_) {
      case Key::request_id:
        request.request_id = std::move(value);
        return true;
      case Key::command:
        request.command = std::move(value);
        return true;
      case Key::text:
        request.text = std::move(value);
        return true;
      case Key::entry_id:
        request.entry_id = std::move(value);
        return true;
      case Key::undo_id:
        request.undo_id = std::move(value);
        return true;
      default:
        return false;
    }
  }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) {
    // An object is accepted only at the top level and only once. With arrays refused as well, the
    // depth never goes above 1.
    if (depth_ != 0 || done_)
      return false;
    depth_ = 1;
    return true;
  }
  bool key(Json::string_t& name) {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (name == kNames[i]) {
        // Each key owns the bit at its index in kNames. "text" has index 3 and so bit 8; when it
        // comes a second time the bit is already set and the request is refused instead of the
        // later value winning.
        unsigned bit = 1u << i;
        if (seen_ & bit)
          return false;
        seen_ |= bit;
        // The cast holds only while kNames and Key list the keys in the same order.
        key_ = static_cast<Key>(i);
        return true;
      }
    }
    return false;
  }
  bool end_object() {
    // The mask covers the first three keys of Key. A request with only schema_version and command
    // has seen_ at 0b101 and fails here; a key placed among the first three would need a new mask.
    constexpr unsigned kRequired = 0b111;  // schema_version, request_id, command
    if (depth_ != 1 || (seen_ & kRequired) != kRequired)
      return false;
    depth_ = 0;
    done_ = true;
    return true;
  }
  bool start_array(std::size_t) { return false; }
  bool end_array() { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool complete() const { return done_; }

  Request request;

 private:
  enum class Key { schema_version, request_id, command, text, enabled, entry_id, undo_id, none };
  static constexpr std::string_view kNames[] = {"schema_version", "request_id", "command", "text",
                                                "enabled",        "entry_id",   "undo_id"};

  // 0 outside the object and 1 inside it; the value handlers refuse anything at depth 0, such as a
  // bare string as the whole line.
  int depth_ = 0;
  bool done_ = false;
  unsigned seen_ = 0;
  Key key_ = Key::none;
};

bool request_id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

bool valid_request_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxRequestIdBytes)
    return false;
  for (char c : id) {
    if (!request_id_char(c))
      return false;
  }
  return true;
}

// Shape and types are settled during the read, the values of version and id after it. A line that
// fails either way yields no request at all, so the caller answers with an empty request id even
// when the id itself was readable.
std::optional<Request> parse_request(std::string_view line) {
  RequestReader reader;
  if (!gareum::json::read_events(line, reader) || !reader.complete()) {
    return std::nullopt;
  }
  if (reader.request.schema_version != 1 || !valid_request_id(reader.request.request_id))
    return std::nullopt;
  return std::move(reader.request);
}

// Only the id and the error code are filled in. The enabled flag keeps its default, so a failure
// reply says false whatever the store holds and tells a client nothing about the switch.
AssistReply failure_reply(std::string_view request_id, Failure failure) {
  AssistReply reply;
  reply.request_id = request_id;
  reply.error = code(failure);
  return reply;
}

// The keys up to undo_id are written in every reply, with empty strings or an empty list where
// there is nothing to say. The last two appear only when they carry something, so a reader must
// take their absence as no completions and a count of 0.
std::string write_reply(const AssistReply& reply) {
  std::string out = "{";
  json::append_key(out, "schema_version", true);
  json::append_integer(out, 1);
  json::append_key(out, "request_id");
  json::append_string(out, reply.request_id);
  json::append_key(out, "ok");
  out += reply.ok ? "true" : "false";
  json::append_key(out, "enabled");
  out += reply.enabled ? "true" : "false";
  json::append_key(out, "items");
  append_entries(out, reply.items);
  json::append_key(out, "error");
  json::append_string(out, reply.error);
  json::append_key(out, "undo_id");
  json::append_string(out, reply.undo_id);
  if (!reply.completions.empty()) {
    json::append_key(out, "completions");
    out.push_back('[');
    for (std::size_t i = 0; i < reply.completions.size(); ++i) {
      const AssistCompletion& completion = reply.completions[i];
      if (i > 0)
        out.push_back(',');
      out.push_back('{');
      json::append_key(out, "id", true);
      json::append_string(out, completion.id);
      json::append_key(out, "text");
      json::append_string(out, completion.text);
      json::append_key(out, "remainder");
      json::append_string(out, completion.remainder);
      json::append_key(out, "matched_utf16");
      json::append_integer(out, completion.matched_utf16);
      out.push_back('}');
    }
    out.push_back(']');
  }
  if (reply.normalized_only != 0) {
    json::append_key(out, "normalized_only");
    json::append_integer(out, reply.normalized_only);
  }
  out += "}\n";
  return out;
}

}  // namespace gareum_assist
