// Strict JSON reading, built on the library's event interface, and the string writer.
#include "json.h"

#include <algorithm>
#include <limits>

#include "unicode.h"

namespace gareum::json {
namespace {

// Builds the value from parse events, refusing a member given twice and nesting past the limit.
class Builder {
 public:
  using number_integer_t = Value::number_integer_t;
  using number_unsigned_t = Value::number_unsigned_t;
  using number_float_t = Value::number_float_t;
  using string_t = Value::string_t;
  using binary_t = Value::binary_t;

  // The limit counts containers open at once: with 1, [1] is accepted and [[1]] refused; with 0
  // only a bare scalar passes.
  explicit Builder(std::size_t max_depth) : max_depth_(max_depth) {}

  // The parser calls these in text order, and the result tells it whether to go on: false ends the
  // parse.
  bool null() { return put(Value(nullptr)); }
  bool boolean(bool value) { return put(Value(value)); }
  bool number_integer(number_integer_t value) { return put(Value(value)); }
  // Integers without a minus sign arrive here and the others at number_integer, which is why the
  // signed read below has to handle both kinds.
  bool number_unsigned(number_unsigned_t value) { return put(Value(value)); }
  bool number_float(number_float_t value, const string_t&) { return put(Value(value)); }
  bool string(string_t& value) { return put(Value(std::move(value))); }
  bool binary(binary_t&) { return false; }

  bool start_object(std::size_t) { return open(Value::object()); }
  bool key(string_t& name) {
    Value& object = *stack_.back();
    // Checked before the value is read: {"a":1,"a":2} stops at the second "a" instead of letting
    // the later value win.
    if (object.contains(name))
      return false;
    // Held only until the member's value is placed. A nested object may then overwrite it, as the
    // outer name has been used by that time.
    key_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  // Moves the value out, so it is to be called once, after the parse has succeeded.
  Value take() { return std::move(root_); }

 private:
  // Places a value where the parser stands; returns where it went.
  Value* place(Value value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Value& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // Creates the member as null when missing, which it is here because key has refused
    // duplicates.
    Value& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }
  bool put(Value value) {
    place(std::move(value));
    return true;
  }
  bool open(Value container) {
    // Tested before the container is placed, so the stack never grows past the limit.
    if (stack_.size() >= max_depth_)
      return false;
    stack_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  std::size_t max_depth_;
  Value root_;
  // The open containers, outermost first, pointing into root_. A parent gains no element while its
  // child is open, so its storage does not move and the child's pointer stays valid.
  std::vector<Value*> stack_;
  std::string key_;
};

}  // namespace

// The text "null" gives an optional that holds a null value, which differs from nullopt, the sign
// of a refused text.
std::optional<Value> parse(std::string_view text, std::size_t max_depth) {
  Builder builder(max_depth);
  if (!read_events(text, builder))
    return std::nullopt;
  return builder.take();
}

// Reads a record written either as an object or as an array in member order. The result has one
// slot per member, null where it is absent, and points into `value`, which must outlive it
// unchanged.
std::optional<std::vector<const Value*>> fields(const Value& value, std::span<const Member> members) {
  std::vector<const Value*> out(members.size(), nullptr);
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) {
      std::size_t index = 0;
      while (index < members.size() && members[index].name != name)
        ++index;
      // A name outside the list refuses the whole record.
      if (index == members.size())
        return std::nullopt;
      out[index] = &member;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Only absence counts here: a member given as JSON null has a non-null pointer and passes.
      if (!out[i] && !members[i].optional)
        return std::nullopt;
    }
    return out;
  }
  if (value.is_array()) {
    // Only an unbroken run of trailing members at the end may be left off. With four members, the
    // last two trailing, arrays of 2 to 4 values are accepted.
    std::size_t required = members.size();
    while (required > 0 && members[required - 1].trailing)
      --required;
    if (value.size() < required || value.size() > members.size())
      return std::nullopt;
    for (std::size_t i = 0; i < value.size(); ++i)
      out[i] = &value[i];
    return out;
  }
  return std::nullopt;
}

bool read(const Value* value, std::uint64_t& out) {
  if (!value || !value->is_number_unsigned())
    return false;
  out = value->get<std::uint64_t>();
  return true;
}

bool read(const Value* value, std::int64_t& out) {
  if (!value)
    return false;
  // Tested first because the library counts unsigned values as integers too. 9223372036854775808,
  // one past the largest signed value, is refused here instead of wrapping to a negative.
  if (value->is_number_unsigned()) {
    std::uint64_t unsigned_value = value->get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return false;
    out = static_cast<std::int64_t>(unsigned_value);
    return true;
  }
  if (!value->is_number_integer())
    return false;
  out = value->get<std::int64_t>();
  return true;
}

bool read(const Value* value, double& out) {
  // Integers are accepted as well; those beyond 2^53 may be rounded.
  if (!value || !value->is_number())
    return false;
  out = value->get<double>();
  return true;
}

bool read(const Value* value, bool& out) {
  if (!value || !value->is_boolean())
    return false;
  out = value->get<bool>();
  return true;
}

bool read(const Value* value, std::string& out) {
  if (!value || !value->is_string())
    return false;
  out = value->get<std::string>();
  return true;
}

bool read(const Value* value, std::optional<std::string>& out) {
  // Absent and null mean the same here: both succeed and clear any earlier content, while a value
  // of another type still fails.
  if (!value || value->is_null()) {
    out.reset();
    return true;
  }
  if (!value->is_string())
    return false;
  out = value->get<std::string>();
  return true;
}

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const bool ascii =
      std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  // The whole text is checked once, so that well-formed multibyte characters can be copied in runs
  // rather than decoded one by one.
  const bool well_formed = ascii || unicode::valid_utf8(text);
  out.push_back('"');
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Copy the run that needs no escape in one go.
    std::size_t run = pos;
    while (run < text.size()) {
      unsigned char byte = static_cast<unsigned char>(text[run]);
      if (byte < 0x20 || byte == '"' || byte == '\\' || (byte >= 0x80 && !well_formed))
        break;
      ++run;
    }
    out.append(text, pos, run - pos);
    pos = run;
    if (pos == text.size())
      break;

    unsigned char byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x80) {
      std::size_t start = pos;
      char32_t c = unicode::next(text, pos);
      // A replacement character truly present in the text decodes to the same value as a bad
      // sequence, so its own three bytes tell them apart. Either way the output stays valid UTF-8.
      if (c == unicode::kReplacement && text.substr(start, pos - start) != "\xEF\xBF\xBD")
        unicode::append(out, unicode::kReplacement);
      else
        out.append(text, start, pos - start);
      continue;
    }
    ++pos;
    switch (byte) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default:
        out.append("\\u00");
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0xF]);
    }
  }
  out.push_back('"');
}

void append_bool(std::string& out, bool value) {
  out += value ? "true" : "false";
}

void append_strings(std::string& out, const std::vector<std::string>& texts) {
  out.push_back('[');
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0)
      out.push_back(',');
    append_string(out, texts[i]);
  }
  out.push_back(']');
}

// Writes the name and colon only; the caller appends the value next and passes `first` for the
// member right after the opening brace.
void append_key(std::string& out, std::string_view name, bool first) {
  if (!first)
    out.push_back(',');
  append_string(out, name);
  out.push_back(':');
}

}  // namespace gareum::json
