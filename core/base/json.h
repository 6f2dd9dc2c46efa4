// Strict JSON: reading (duplicate keys, excess depth, a byte-order mark and inexact types refused) and the
// compact writer every tool's lines are made with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace gareum::json {

using Value = nlohmann::json;

enum class ByteOrderMark { refuse, skip };

// Runs the library's event reader with `handler` over the whole of `text`, which must hold one JSON
// value and nothing but JSON white space after it. A raw NUL byte anywhere is refused (the library
// would take it for the end of the text and drop what follows), and so is a leading byte-order mark
// (which the library would skip) unless `mark` says to skip it.
template <class Handler>
bool read_events(std::string_view text, Handler& handler, ByteOrderMark mark = ByteOrderMark::refuse) {
  if (text.find('\0') != std::string_view::npos)
    return false;
  if (mark == ByteOrderMark::refuse && text.starts_with("\xEF\xBB\xBF"))
    return false;
  return Value::sax_parse(text.begin(), text.end(), &handler, Value::input_format_t::json, true);
}

// The value of `text`, which must hold one JSON value and nothing but JSON white space around it
// (a byte-order mark or a raw NUL is refused); nothing on any defect, a repeated member or nesting past
// `max_depth`.
std::optional<Value> parse(std::string_view text, std::size_t max_depth);

struct Member {
  std::string_view name;
  bool optional = false;  // may be left out of the object form
  bool trailing = false;  // may be left off the end of the array form
};

// The members of a record given as an object (any order, no unknown member) or as an array of the
// values in `members` order; an absent optional member is nullptr.
std::optional<std::vector<const Value*>> fields(const Value& value, std::span<const Member> members);

// Exact-type readers; false when the value has another type or does not fit.
bool read(const Value* value, std::uint64_t& out);
bool read(const Value* value, std::int64_t& out);
bool read(const Value* value, double& out);
bool read(const Value* value, bool& out);
bool read(const Value* value, std::string& out);
// A string, or null (also for an absent member).
bool read(const Value* value, std::optional<std::string>& out);

// Appends `text` as a JSON string: the short escapes, \u00XX for other control characters, UTF-8
// as it is; ill-formed UTF-8 becomes U+FFFD.
void append_string(std::string& out, std::string_view text);
void append_bool(std::string& out, bool value);
template <class Integer>
requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) void append_integer(std::string& out,
                                                                                            Integer value) {
  out += std::to_string(value);
}
// An array of strings.
void append_strings(std::string& out, const std::vector<std::string>& texts);
// Appends "name": with a comma before it unless it opens the object.
void append_key(std::string& out, std::string_view name, bool first = false);

}  // namespace gareum::json
