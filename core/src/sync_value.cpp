// Opaque JSON values inside the sync files and the settings bundle: read whole, written with sorted members.
#include "sync_value.h"

#include <variant>

namespace gareum::sync {
namespace {

using store::json::Cursor;
using store::json::Kind;

// Reads one JSON value of any shape from a token cursor by recursive descent, and writes values
// back through one recursive writer that serves both layouts. For a whole text, parse_value runs
// the tokenizer, sets a Cursor on its tokens and hands that to read_value; a caller already inside
// a larger document calls read_value on its own cursor. Bad input leaves the reader as an
// exception, which parse_value turns into an empty result. The nesting limit is applied while
// reading only; the writer recurses as deep as the value it gets.
json::Value read_at(Cursor& cursor, std::size_t depth) {
  if (cursor.at(Kind::object) || cursor.at(Kind::array)) {
    // Checked before entering, so `depth` counts the containers already open: 64 nested arrays
    // pass at depths 0 to 63 and a 65th fails. A plain value at depth 64 is still read. The limit
    // also bounds this function's recursion.
    if (depth >= kMaxValueDepth)
      cursor.fail("value nested too deeply");
  }
  if (cursor.enter(Kind::object)) {
    json::Value object = json::Value::object();
    std::string key;
    // Each level of the recursion has its own `key`, so reading a nested object can't change the
    // name being assigned here.
    while (cursor.next_key(key))
      object[key] = read_at(cursor, depth + 1);
    return object;
  }
  if (cursor.enter(Kind::array)) {
    json::Value array = json::Value::array();
    while (!cursor.leave_array())
      array.push_back(read_at(cursor, depth + 1));
    return array;
  }
  if (cursor.enter(Kind::null))
    return json::Value(nullptr);
  if (cursor.at(Kind::boolean))
    return json::Value(cursor.boolean());
  // The token's kind picks the stored number type, and write() branches on that type later, so
  // integers don't pass through a double and lose digits.
  if (cursor.at(Kind::unsigned_))
    return json::Value(cursor.uint64());
  if (cursor.at(Kind::integer))
    return json::Value(cursor.int64());
  if (cursor.at(Kind::floating))
    return json::Value(cursor.number());
  if (cursor.at(Kind::string))
    return json::Value(cursor.string_or_null());
  // Reached when the token starts no value, such as a closing bracket. There is nothing to return
  // here, so this call has to leave by throwing.
  cursor.expected("a value");
}

void indent(std::string& out, std::size_t depth) {
  out.push_back('\n');
  out.append(depth * 2, ' ');
}

// One writer for both layouts; `depth` is unused when compact.
void write(std::string& out, const json::Value& value, bool pretty, std::size_t depth) {
  switch (value.type()) {
    case json::Value::value_t::object: {
      // Leaves before the pretty layout, which would otherwise put the two braces on separate
      // lines.
      if (value.empty()) {
        out.append("{}");
        return;
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [name, member] : value.items()) {
        if (!first)
          out.push_back(',');
        first = false;
        if (pretty)
          indent(out, depth + 1);
        store::json::append_string(out, name);
        out.append(pretty ? ": " : ":");
        write(out, member, pretty, depth + 1);
      }
      // One level less than the members, so the closing brace lines up with the line that opened
      // the object.
      if (pretty)
        indent(out, depth);
      out.push_back('}');
      return;
    }
    case json::Value::value_t::array: {
      if (value.empty()) {
        out.append("[]");
        return;
      }
      out.push_back('[');
      bool first = true;
      for (const json::Value& element : value) {
        if (!first)
          out.push_back(',');
        first = false;
        if (pretty)
          indent(out, depth + 1);
        write(out, element, pretty, depth + 1);
      }
      if (pretty)
        indent(out, depth);
      out.push_back(']');
      return;
    }
    case json::Value::value_t::string:
      store::json::append_string(out, value.get_ref<const std::string&>());
      return;
    case json::Value::value_t::boolean:
      out.append(value.get<bool>() ? "true" : "false");
      return;
    case json::Value::value_t::number_unsigned:
      out.append(std::to_string(value.get<std::uint64_t>()));
      return;
    case json::Value::value_t::number_integer:
      out.append(std::to_string(value.get<std::int64_t>()));
      return;
    case json::Value::value_t::number_float:
      store::json::append_number(out, value.get<double>());
      return;
    // Null lands here, as does any type without a case above.
    default:
      out.append("null");
      return;
  }
}

}  // namespace

json::Value read_value(Cursor& cursor) {
  return read_at(cursor, 0);
}

void append_value(std::string& out, const json::Value& value) {
  write(out, value, false, 0);
}

// The first line gets no indentation, as the caller has already placed it. With `depth` 1, members
// start after four spaces and the closing bracket after two.
void append_pretty(std::string& out, const json::Value& value, std::size_t depth) {
  write(out, value, true, depth);
}

std::string compact(const json::Value& value) {
  std::string out;
  append_value(out, value);
  return out;
}

std::optional<json::Value> parse_value(std::string_view text) {
  auto tokens = store::json::tokenize(text);
  if (std::holds_alternative<std::string>(tokens))
    return std::nullopt;
  Cursor cursor(text, std::get<std::vector<store::json::Token>>(tokens));
  // Only Invalid becomes an empty result; other exceptions, such as a failed allocation, pass
  // through.
  try {
    return read_value(cursor);
  } catch (store::json::Invalid&) {
    return std::nullopt;
  }
}

}  // namespace gareum::sync
