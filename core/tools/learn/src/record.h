// Strict reading and compact writing of the tool's JSON files: a parse tree that keeps repeated
// member names and exact integer texts, typed readers for record members, and writer helpers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace gareum_learn::record {

using Int128 = __int128;

struct Node {
  enum class Kind { null, boolean, integer, number, string, array, object, deep };
  Kind kind = Kind::null;
  bool flag = false;
  std::string text;                // a string's value; an integer's decimal digits, "-" first when negative
  std::vector<std::string> names;  // an object's member names in file order, repeats kept
  std::vector<Node> items;         // an array's values, or the values of `names`
};

// One JSON value with nothing but JSON white space around it, read by the engine's strict reader:
// nothing on any defect, a raw NUL anywhere or a leading byte-order mark. Values nested deeper than
// any record goes are kept only as Kind::deep.
std::optional<Node> parse(std::string_view text);

// A number as the parse tree keeps it: an integer (its exact decimal text, beyond 64 bits too) or,
// with a fraction or an exponent, Kind::number; `text` is the number as written.
Node number(std::string_view text);

// The members of an object named in `names`, each at most once (nullptr when absent); members of
// other names are skipped. Nothing when the node is no object or a named member is repeated.
std::optional<std::vector<const Node*>> fields(const Node& node, std::span<const std::string_view> names);

// The same for a record given either as an object or as an array of its values in the order of
// `names` (missing trailing values absent).
std::optional<std::vector<const Node*>> fields_or_values(const Node& node,
                                                         std::span<const std::string_view> names);

// Exact-type readers: false for another type, a fraction or a value out of range.
bool read(const Node& node, bool& out);
bool read(const Node& node, std::string& out);
bool read(const Node& node, std::uint32_t& out);
bool read(const Node& node, std::uint64_t& out);
bool read(const Node& node, std::int64_t& out);
bool read(const Node& node, Int128& out);
// A value, or null.
template <class T>
bool read(const Node& node, std::optional<T>& out) {
  if (node.kind == Node::Kind::null) {
    out.reset();
    return true;
  }
  T value{};
  if (!read(node, value))
    return false;
  out = std::move(value);
  return true;
}
// An array of values of one type.
template <class T>
bool read(const Node& node, std::vector<T>& out) {
  if (node.kind != Node::Kind::array)
    return false;
  out.clear();
  for (const Node& item : node.items) {
    if (!read(item, out.emplace_back()))
      return false;
  }
  return true;
}
// A member that may be absent: absent leaves `out` at its default.
template <class T>
bool read(const Node* node, T& out) {
  return node == nullptr || read(*node, out);
}

// Writers of compact JSON: the shared ones, with integers of the tool's width.
using gareum::json::append_bool;
using gareum::json::append_key;
using gareum::json::append_string;
using gareum::json::append_strings;
void append_integer(std::string& out, Int128 value);
// An integer, or null.
void append_optional(std::string& out, const std::optional<Int128>& value);
// Appends "name":value the same way.
void append_text_member(std::string& out, std::string_view name, std::string_view value, bool first = false);
void append_integer_member(std::string& out, std::string_view name, Int128 value, bool first = false);

}  // namespace gareum_learn::record
