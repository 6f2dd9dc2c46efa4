// Strict decoding of the request line through nlohmann/json's SAX interface.
#include "request.h"

#include <array>
#include <nlohmann/json.hpp>

#include "json.h"

namespace gareum_ai {
namespace {

using json = nlohmann::json;

enum class Field {
  schema_version,
  request_id,
  command,
  action,
  text,
  instruction,
  provider,
  model,
  base_url,
  api_key,
  deadline_ms,
  allowed_providers,
  probe_local,
  raw,
  hangul,
  context,
};

constexpr std::array<std::string_view, 16> kFieldNames = {
    "schema_version", "request_id", "command",  "action",  "text",        "instruction",
    "provider",       "model",      "base_url", "api_key", "deadline_ms", "allowed_providers",
    "probe_local",    "raw",        "hangul",   "context",
};

std::string* string_field(Request& request, Field field) {
  switch (field) {
    case Field::request_id:
      return &request.request_id;
    case Field::command:
      return &request.command;
    case Field::action:
      return &request.action;
    case Field::text:
      return &request.text;
    case Field::instruction:
      return &request.instruction;
    case Field::provider:
      return &request.provider;
    case Field::model:
      return &request.model;
    case Field::base_url:
      return &request.base_url;
    case Field::api_key:
      return &request.api_key;
    case Field::raw:
      return &request.raw;
    case Field::hangul:
      return &request.hangul;
    case Field::context:
      return &request.context;
    default:
      return nullptr;
  }
}

// Accepts exactly one flat object; every event outside that shape stops the parse.
class Decoder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  Request request;

  bool complete() const {
    return seen_[index(Field::schema_version)] && seen_[index(Field::request_id)] &&
           seen_[index(Field::command)];
  }

  bool start_object(std::size_t) {
    if (depth_ != 0)
      return false;
    depth_ = 1;
    return true;
  }
  bool end_object() {
    depth_ = 0;
    return true;
  }
  bool key(string_t& name) {
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
      if (kFieldNames[i] != name)
        continue;
      if (seen_[i])
        return false;
      seen_[i] = true;
      field_ = static_cast<Field>(i);
      return true;
    }
    return false;
  }
  bool start_array(std::size_t) {
    if (depth_ != 1 || field_ != Field::allowed_providers)
      return false;
    depth_ = 2;
    return true;
  }
  bool end_array() {
    depth_ = 1;
    return true;
  }
  bool string(string_t& value) {
    if (depth_ == 2) {
      request.allowed_providers.push_back(std::move(value));
      return true;
    }
    std::string* target = depth_ == 1 ? string_field(request, field_) : nullptr;
    if (target == nullptr)
      return false;
    *target = std::move(value);
    return true;
  }
  bool number_unsigned(number_unsigned_t value) {
    if (depth_ != 1)
      return false;
    if (field_ == Field::deadline_ms) {
      request.deadline_ms = value;
      return true;
    }
    if (field_ == Field::schema_version && value <= 0xFFFFFFFFu) {
      request.schema_version = static_cast<std::uint32_t>(value);
      return true;
    }
    return false;
  }
  bool boolean(bool value) {
    if (depth_ != 1 || field_ != Field::probe_local)
      return false;
    request.probe_local = value;
    return true;
  }
  // Negative integers, fractions, exponents, null and binary values are never valid here.
  bool number_integer(number_integer_t) { return false; }
  bool number_float(number_float_t, const string_t&) { return false; }
  bool null() { return false; }
  bool binary(binary_t&) { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  static std::size_t index(Field field) { return static_cast<std::size_t>(field); }

  int depth_ = 0;
  Field field_ = Field::schema_version;
  std::array<bool, kFieldNames.size()> seen_{};
};

}  // namespace

std::optional<Request> decode_request(std::string_view line) {
  Decoder decoder;
  if (!gareum::json::read_events(line, decoder) || !decoder.complete())
    return std::nullopt;
  return std::move(decoder.request);
}

}  // namespace gareum_ai
