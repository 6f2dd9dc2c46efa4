// Strict JSON for the engine's own files: SAX tokens, a cursor with positioned errors, the writer's forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json.h"

namespace gareum::store::json {

enum class Kind {
  null,
  boolean,
  integer,
  unsigned_,
  floating,
  string,
  key,
  object,
  object_end,
  array,
  array_end
};

struct Token {
  Kind kind = Kind::null;
  std::size_t end = 0;  // byte offset just past the token
  bool boolean = false;
  std::int64_t integer = 0;     // Kind::integer: a negative integer
  std::uint64_t unsigned_ = 0;  // Kind::unsigned_: a non-negative integer
  double floating = 0.0;        // Kind::floating: a fraction, an exponent or an integer past 64 bits
  std::string text;             // strings and keys
};

// Skips any number of leading U+FEFF.
std::string_view skip_byte_order_marks(std::string_view text);

// The tokens of one JSON value followed by nothing but spaces, TABs, LFs and CRs, or the reader's
// description of the fault with its line and column.
std::variant<std::vector<Token>, std::string> tokenize(std::string_view text);

// Thrown by Cursor inside a reader and caught by it; never leaves the reader.
struct Invalid {
  std::string description;
};

// Walks the tokens of one text; every failure throws Invalid with the position of the token at hand.
class Cursor {
 public:
  Cursor(std::string_view text, const std::vector<Token>& tokens) : text_(text), tokens_(tokens) {}

  const Token& peek() const { return tokens_[index_]; }
  bool at(Kind kind) const { return index_ < tokens_.size() && tokens_[index_].kind == kind; }

  // Consumes the opening of an object or array when it is next.
  bool enter(Kind opening);
  // The next key of the object being walked, or false at its end (which is consumed).
  bool next_key(std::string& key);
  // Consumes the end of the array being walked when it is next.
  bool leave_array();
  // Skips one whole value, however deeply nested.
  void skip();

  bool boolean();
  std::int32_t int32();
  std::uint32_t uint32();
  std::int64_t int64();
  std::uint64_t uint64();
  double number();
  std::string string_or_null();        // null reads as ""
  std::string string();                // a string only
  std::vector<std::string> strings();  // an array of strings

  [[noreturn]] void fail(std::string_view what) const;
  // Fails with "invalid type: <what is next>, expected <expected>".
  [[noreturn]] void expected(std::string_view expected) const;

 private:
  const Token& take();

  std::string_view text_;
  const std::vector<Token>& tokens_;
  std::size_t index_ = 0;
};

// " at line L column C" for the byte before `end`.
std::string position(std::string_view text, std::size_t end);

using gareum::json::append_string;
// Appends the shortest decimal that reads back as the same double, whole values with ".0"; a
// non-finite value as null.
void append_number(std::string& out, double value);

}  // namespace gareum::store::json
