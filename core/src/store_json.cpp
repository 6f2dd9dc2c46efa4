// Strict JSON for the engine's own files: tokens from nlohmann's SAX parser, the cursor, the writer.
#include "store_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "unicode.h"

namespace gareum::store::json {
namespace {

// Turns JSON text into a flat token list, walks that list for the readers, and formats doubles for
// the writer. tokenize runs the SAX parser with a Collector, which stores one Token per event; a
// shared byte counter, advanced by TrackingIterator, gives each token its end offset. A Cursor
// then moves an index over the finished list, and both stages build their line and column with
// position. The Cursor borrows the text and the tokens, so both must outlive it. append_number
// stands apart and keeps no state.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reports how far the parser has read, so that every token gets its position.
struct TrackingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  const char* begin = nullptr;
  // The parser copies its iterators, so the count lives outside them and is written through this
  // pointer; the Collector reads it at each event.
  std::size_t* consumed = nullptr;

  reference operator*() const { return *at; }
  TrackingIterator& operator++() {
    ++at;
    *consumed = static_cast<std::size_t>(at - begin);
    return *this;
  }
  bool operator==(const TrackingIterator& other) const { return at == other.at; }
};

bool number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The parser's message without its exception tag, its own position or the text it last read (which
// may be the user's words).
std::string reader_message(const std::string& what) {
  std::string message = what;
  if (auto tag = message.find("] "); message.starts_with("[json.exception.") && tag != std::string::npos)
    message.erase(0, tag + 2);
  if (message.starts_with("parse error")) {
    if (auto colon = message.find(": "); colon != std::string::npos)
      message.erase(0, colon + 2);
  }
  if (auto read = message.find("; last read: '"); read != std::string::npos) {
    // The search starts at the quoted text, so a list of expected tokens after it is kept; without
    // one, the message is cut from here to its end.
    auto expected = message.find("; expected ", read);
    message.erase(read, expected == std::string::npos ? std::string::npos : expected - read);
  }
  return message;
}

// Receives the parser's events in text order. A callback that returns false stops the parse, and
// parse_error is the one that does.
class Collector {
 public:
  // The counter is kept by reference because push needs its value at the moment of each event, not
  // at construction.
  Collector(std::string_view text, const std::size_t& consumed) : text_(text), consumed_(consumed) {
    tokens_.reserve(text.size() / 8 + 16);  // about one token per 8 bytes in the engine's files
  }

  bool null() { return push(Kind::null); }
  bool boolean(bool value) {
    push(Kind::boolean);
    tokens_.back().boolean = value;
    return true;
  }
  bool number_integer(std::int64_t value) {
    push_number(Kind::integer);
    tokens_.back().integer = value;
    return true;
  }
  bool number_unsigned(std::uint64_t value) {
    push_number(Kind::unsigned_);
    tokens_.back().unsigned_ = value;
    return true;
  }
  bool number_float(double value, const std::string&) {
    push_number(Kind::floating);
    tokens_.back().floating = value;
    return true;
  }
  bool string(std::string& value) {
    push(Kind::string);
    tokens_.back().text = std::move(value);
    return true;
  }
  // The SAX interface requires this callback, though JSON text has no binary values.
  bool binary(nlohmann::json::binary_t&) { return push(Kind::null); }
  bool start_object(std::size_t) { return push(Kind::object); }
  bool key(std::string& value) {
    push(Kind::key);
    tokens_.back().text = std::move(value);
    return true;
  }
  bool end_object() { return push(Kind::object_end); }
  bool start_array(std::size_t) { return push(Kind::array); }
  bool end_array() { return push(Kind::array_end); }
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& fault) {
    error_ = reader_message(fault.what()) + position(text_, at);
    return false;
  }

  std::vector<Token>& tokens() { return tokens_; }
  const std::string& error() const { return error_; }

 private:
  bool push(Kind kind) {
    Token token;
    token.kind = kind;
    token.end = consumed_;
    tokens_.push_back(std::move(token));
    return true;
  }
  // The lexer reads one byte past a number to find its end.
  void push_number(Kind kind) {
    push(kind);
    // In "12," the count is 3 when the event comes; byte 2 is the comma, so the end moves back to
    // 2. A number that closes the text has nothing after it to read, its last byte is a digit, and
    // the end stays.
    std::size_t& end = tokens_.back().end;
    if (end > 0 && !number_byte(text_[end - 1]))
      --end;
  }

  std::string_view text_;
  const std::size_t& consumed_;
  std::vector<Token> tokens_;
  std::string error_;
};

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return "boolean";
    case Kind::integer:
    case Kind::unsigned_:
      return "integer";
    case Kind::floating:
      return "floating point number";
    case Kind::string:
      return "string";
    case Kind::object:
      return "map";
    case Kind::array:
      return "sequence";
    // These are not values: a reader that wants a value and meets one of them reports "end of
    // value".
    case Kind::key:
    case Kind::object_end:
    case Kind::array_end:
      break;
  }
  return "end of value";
}

}  // namespace

// parse_document goes on with the returned view, so its offsets and columns do not count the
// marks.
std::string_view skip_byte_order_marks(std::string_view text) {
  while (text.starts_with(kByteOrderMark))
    text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::variant<std::vector<Token>, std::string> tokenize(std::string_view text) {
  // The library would take a raw NUL for the end of the text and never see what follows it.
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    return "unexpected NUL byte" + position(text, nul);
  std::size_t consumed = 0;
  Collector collector(text, consumed);
  TrackingIterator first{text.data(), text.data(), &consumed};
  TrackingIterator last{text.data() + text.size(), text.data(), &consumed};
  bool parsed = nlohmann::json::sax_parse(first, last, &collector);
  if (!parsed) {
    // A parse that stops without an error event leaves no message, so the count of bytes read
    // supplies the position.
    if (collector.error().empty())
      return std::string("invalid JSON") + position(text, consumed);
    return collector.error();
  }
  return std::move(collector.tokens());
}

std::string position(std::string_view text, std::size_t end) {
  end = std::min(end, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(end - line_start);
}

const Token& Cursor::take() {
  if (index_ >= tokens_.size())
    fail("unexpected end of input");
  return tokens_[index_++];
}

// Nothing is consumed on a mismatch, so a caller can try one kind after another, as read_document
// does with object and array.
bool Cursor::enter(Kind opening) {
  if (!at(opening))
    return false;
  ++index_;
  return true;
}

// The caller must read or skip the value after each key; otherwise the next call finds that value
// where a key belongs and fails.
bool Cursor::next_key(std::string& key) {
  if (at(Kind::object_end)) {
    ++index_;
    return false;
  }
  if (!at(Kind::key))
    expected("a key");
  key = take().text;
  return true;
}

bool Cursor::leave_array() {
  if (!at(Kind::array_end))
    return false;
  ++index_;
  return true;
}

// The cursor must stand on the first token of a value. A scalar ends the loop after one token at
// depth 0; for {"a":[1]} the depth goes 1, 2, 1, 0, with the key and the number leaving it
// unchanged.
void Cursor::skip() {
  std::size_t depth = 0;
  do {
    switch (take().kind) {
      case Kind::object:
      case Kind::array:
        ++depth;
        break;
      case Kind::object_end:
      case Kind::array_end:
        --depth;
        break;
      default:
        break;
    }
  } while (depth > 0);
}

bool Cursor::boolean() {
  if (!at(Kind::boolean))
    expected("a boolean");
  return take().boolean;
}

// The parser sends numbers with a minus sign as integer and the others as unsigned_, so only the
// second kind can exceed the signed range.
std::int64_t Cursor::int64() {
  if (at(Kind::integer))
    return take().integer;
  if (at(Kind::unsigned_)) {
    if (peek().unsigned_ > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      fail("integer out of range, expected a signed 64-bit integer");
    return static_cast<std::int64_t>(take().unsigned_);
  }
  expected("an integer");
}

std::int32_t Cursor::int32() {
  // Kind::integer holds nothing above zero, so its lower bound is enough, and unsigned_ needs only
  // the upper one.
  bool in_range = (at(Kind::integer) && peek().integer >= std::numeric_limits<std::int32_t>::min()) ||
                  (at(Kind::unsigned_) &&
                   peek().unsigned_ <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
  // The type is checked before the range, so a string here is reported as a wrong type and not as
  // out of range.
  if (!at(Kind::integer) && !at(Kind::unsigned_))
    expected("an integer");
  if (!in_range)
    fail("integer out of range, expected a signed 32-bit integer");
  return static_cast<std::int32_t>(int64());
}

std::uint64_t Cursor::uint64() {
  if (at(Kind::unsigned_))
    return take().unsigned_;
  if (at(Kind::integer)) {
    // "-0" carries a minus sign and so arrives as a signed integer, yet it is a valid zero; "-1"
    // fails.
    if (peek().integer == 0)  // -0
      return static_cast<std::uint64_t>(take().integer);
    fail("integer out of range, expected an unsigned 64-bit integer");
  }
  expected("an integer");
}

// Both range checks come before uint64 consumes the token, so the cast loses nothing and the error
// points at this number. Other kinds fail inside uint64.
std::uint32_t Cursor::uint32() {
  if (at(Kind::unsigned_) && peek().unsigned_ > std::numeric_limits<std::uint32_t>::max())
    fail("integer out of range, expected an unsigned 32-bit integer");
  if (at(Kind::integer) && peek().integer != 0)
    fail("integer out of range, expected an unsigned 32-bit integer");
  return static_cast<std::uint32_t>(uint64());
}

// Whole numbers are accepted too; those beyond 2^53 may be rounded to the nearest double.
double Cursor::number() {
  if (at(Kind::floating))
    return take().floating;
  if (at(Kind::integer))
    return static_cast<double>(take().integer);
  if (at(Kind::unsigned_))
    return static_cast<double>(take().unsigned_);
  expected("a number");
}

std::string Cursor::string_or_null() {
  if (at(Kind::null)) {
    ++index_;
    return {};
  }
  if (!at(Kind::string))
    expected("a string");
  return take().text;
}

// Null is refused here first, so the null branch of string_or_null is not reached from this call.
std::string Cursor::string() {
  if (!at(Kind::string))
    expected("a string");
  return string_or_null();
}

std::vector<std::string> Cursor::strings() {
  if (!enter(Kind::array))
    expected("a list of strings");
  std::vector<std::string> list;
  while (!leave_array())
    list.push_back(string());
  return list;
}

// The position is that of the token not yet consumed, so a reader must check before it calls take,
// or the error would name the next token. Past the last token it is the end of the text.
void Cursor::fail(std::string_view what) const {
  std::size_t end = index_ < tokens_.size() ? tokens_[index_].end : text_.size();
  throw Invalid{std::string(what) + position(text_, end)};
}

void Cursor::expected(std::string_view expected) const {
  std::string_view found = index_ < tokens_.size() ? kind_name(tokens_[index_].kind) : "end of input";
  fail("invalid type: " + std::string(found) + ", expected " + std::string(expected));
}

void append_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  // The shortest round-trip digits, then laid out by their decimal point: plain for points from
  // -4 to 16 places, else d.ddde-N.
  char buffer[32];
  // Without a precision argument, to_chars gives the fewest digits that read back as the same
  // double, at most 24 characters here.
  auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  // from_chars does not accept a plus sign, so "e+03" is read from its digits, while "e-04" keeps
  // its minus.
  int exponent = 0;
  std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1),
                  scientific.data() + scientific.size(), exponent);

  if (mantissa.starts_with('-')) {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  char kept[32];
  std::size_t count = 0;
  for (char c : mantissa)
    if (c != '.')
      kept[count++] = c;
  const std::string_view digits(kept, count);
  const int length = static_cast<int>(digits.size());
  // 1500 is "1.5e+03": digits "15", exponent 3, point 4. Zero has the digit "0" and point 1, so it
  // comes out as "0.0".
  const int point = exponent + 1;  // digits before the decimal point

  if (point > 0 && point <= 16) {
    // With digits "15" and point 4, two zeros and ".0" follow, giving "1500.0"; digits "125" with
    // point 2 are split into "12.5".
    if (point >= length) {
      out.append(digits).append(static_cast<std::size_t>(point - length), '0').append(".0");
    } else {
      out.append(digits.substr(0, static_cast<std::size_t>(point))).push_back('.');
      out.append(digits.substr(static_cast<std::size_t>(point)));
    }
  } else if (point <= 0 && point > -5) {
    // 0.00012 has digits "12" and point -3, so three zeros go between "0." and the digits.
    out.append("0.").append(static_cast<std::size_t>(-point), '0').append(digits);
  } else {
    // 1.5e-7 has point -6 and becomes "1.5e-7"; 1e16 has point 17 and becomes "1e16", with no
    // decimal point for a single digit and no plus sign.
    out.push_back(digits[0]);
    if (length > 1)
      out.append(".").append(digits.substr(1));
    out.push_back('e');
    out.append(std::to_string(exponent));
  }
}

}  // namespace gareum::store::json
