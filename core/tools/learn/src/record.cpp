// Strict reading and compact writing of the tool's JSON files.
#include "record.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "json.h"

namespace gareum_learn::record {
namespace {

// No record of the tool nests deeper; deeper values are checked for syntax but not kept.
constexpr std::size_t kKeptDepth = 8;

Node make(Node::Kind kind, std::string text = {}, bool flag = false) {
  Node node;
  node.kind = kind;
  node.text = std::move(text);
  node.flag = flag;
  return node;
}

// Builds the node tree from the reader's events. stack_ points at the containers still open,
// innermost last, and root_ owns everything. A handler that returns false ends the read.
class Builder {
 public:
  using json = nlohmann::json;

  bool null() { return put(Node{}); }
  bool boolean(bool value) { return put(make(Node::Kind::boolean, {}, value)); }
  bool number_integer(json::number_integer_t value) {
    return put(make(Node::Kind::integer, std::to_string(value)));
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return put(make(Node::Kind::integer, std::to_string(value)));
  }
  // Integers past 64 bits arrive here too; their text tells them from fractions.
  bool number_float(json::number_float_t, const json::string_t& raw) { return put(number(raw)); }
  bool string(json::string_t& value) { return put(make(Node::Kind::string, std::move(value))); }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Node::Kind::object); }
  // The name waits in key_ until its value arrives, when place() moves it into the parent. That
  // keeps names[i] paired with items[i].
  bool key(json::string_t& name) {
    if (skipping_ == 0)
      key_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Node::Kind::array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  Node take() { return std::move(root_); }

 private:
  // The returned pointer refers into the parent's items, which may move when they grow. Pointers
  // on the stack still hold because only the innermost open container receives items, and its
  // earlier children are already closed.
  Node* place(Node node) {
    if (stack_.empty()) {
      root_ = std::move(node);
      return &root_;
    }
    Node& parent = *stack_.back();
    if (parent.kind == Node::Kind::object)
      parent.names.push_back(std::move(key_));
    parent.items.push_back(std::move(node));
    return &parent.items.back();
  }
  bool put(Node node) {
    if (skipping_ == 0)
      place(std::move(node));
    return true;
  }
  bool open(Node::Kind kind) {
    // With eight containers open, the ninth is stored as a single deep node and is not pushed.
    // skipping_ then counts the open containers inside it, so close() must lower that count before
    // it pops again; at zero, the parent takes values as before.
    if (skipping_ > 0 || stack_.size() >= kKeptDepth) {
      if (skipping_++ == 0)
        place(make(Node::Kind::deep));
      return true;
    }
    stack_.push_back(place(make(kind)));
    return true;
  }
  bool close() {
    if (skipping_ > 0)
      --skipping_;
    else
      stack_.pop_back();
    return true;
  }

  Node root_;
  std::vector<Node*> stack_;
  std::size_t skipping_ = 0;
  std::string key_;
};

using Unsigned128 = unsigned __int128;

// The integer of a node's text within [-negative_limit, positive_limit].
bool integer(const Node& node, Unsigned128 negative_limit, Unsigned128 positive_limit, Int128& out) {
  if (node.kind != Node::Kind::integer)
    return false;
  std::string_view text = node.text;
  bool negative = text.starts_with('-');
  if (negative)
    text.remove_prefix(1);
  Unsigned128 limit = negative ? negative_limit : positive_limit;
  Unsigned128 value = 0;
  for (char digit : text) {
    // Relies on integer nodes holding only digits after the sign, as number() and std::to_string
    // produce them.
    Unsigned128 d = static_cast<Unsigned128>(digit - '0');
    // Tests before multiplying, so value cannot pass the limit. For 4,294,967,295 and value
    // 429,496,729, digit 5 gives (limit - 5) / 10 = 429,496,729 and passes; digit 6 gives
    // 429,496,728 and fails. When d exceeds the limit the subtraction wraps, which the second test
    // catches: a limit of 0 admits "-0" but not "-5".
    if (value > (limit - d) / 10 || d > limit)
      return false;
    value = value * 10 + d;
  }
  // Negated while unsigned, because the magnitude of the lowest value does not fit the signed
  // type.
  out = negative ? static_cast<Int128>(-value) : static_cast<Int128>(value);
  return true;
}

template <class T>
bool bounded(const Node& node, T& out) {
  constexpr auto low = std::numeric_limits<T>::min();
  // The lowest value reaches one further than the highest: 9,223,372,036,854,775,808 against
  // ...807 for 64 signed bits. Unsigned types get 0.
  Unsigned128 negative_limit = low < 0 ? static_cast<Unsigned128>(-(static_cast<Int128>(low) + 1)) + 1 : 0;
  Int128 value = 0;
  if (!integer(node, negative_limit, static_cast<Unsigned128>(std::numeric_limits<T>::max()), value))
    return false;
  out = static_cast<T>(value);
  return true;
}

}  // namespace

Node number(std::string_view text) {
  std::size_t digits = text.starts_with('-') ? 1 : 0;
  // "-12" is an integer; "1.0" and "1e3" are not, even though their values are whole, and the
  // integer readers refuse them. A lone "-" has no digit and is not an integer either.
  bool integral = digits < text.size() && text.find_first_not_of("0123456789", digits) == std::string::npos;
  return make(integral ? Node::Kind::integer : Node::Kind::number, std::string(text));
}

std::optional<Node> parse(std::string_view text) {
  Builder builder;
  if (!gareum::json::read_events(text, builder))
    return std::nullopt;
  return builder.take();
}

// The result follows the order of `names`, not of the file. Its pointers refer into `node`, which
// must outlive them.
std::optional<std::vector<const Node*>> fields(const Node& node, std::span<const std::string_view> names) {
  if (node.kind != Node::Kind::object)
    return std::nullopt;
  std::vector<const Node*> found(names.size(), nullptr);
  for (std::size_t member = 0; member < node.names.size(); ++member) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] != node.names[member])
        continue;
      if (found[i] != nullptr)
        return std::nullopt;
      found[i] = &node.items[member];
    }
  }
  return found;
}

std::optional<std::vector<const Node*>> fields_or_values(const Node& node,
                                                         std::span<const std::string_view> names) {
  if (node.kind != Node::Kind::array)
    return fields(node, names);
  // Too many values reject the record; too few do not. With three names, [1,2] leaves the third
  // entry null.
  if (node.items.size() > names.size())
    return std::nullopt;
  std::vector<const Node*> found(names.size(), nullptr);
  for (std::size_t i = 0; i < node.items.size(); ++i)
    found[i] = &node.items[i];
  return found;
}

// Like the other scalar readers here, it leaves `out` untouched when it returns false.
bool read(const Node& node, bool& out) {
  if (node.kind != Node::Kind::boolean)
    return false;
  out = node.flag;
  return true;
}

bool read(const Node& node, std::string& out) {
  if (node.kind != Node::Kind::string)
    return false;
  out = node.text;
  return true;
}

bool read(const Node& node, std::uint32_t& out) {
  return bounded(node, out);
}
bool read(const Node& node, std::uint64_t& out) {
  return bounded(node, out);
}
bool read(const Node& node, std::int64_t& out) {
  return bounded(node, out);
}

bool read(const Node& node, Int128& out) {
  // The largest value is 2^127 - 1; negatives may reach 2^127, hence the extra one.
  constexpr Unsigned128 high = ~static_cast<Unsigned128>(0) >> 1;
  return integer(node, high + 1, high, out);
}

void append_integer(std::string& out, Int128 value) {
  if (value < 0)
    out.push_back('-');
  // The magnitude, built from the last digit; the lowest value has no positive counterpart.
  Unsigned128 magnitude = value < 0 ? -static_cast<Unsigned128>(value) : static_cast<Unsigned128>(value);
  // The largest magnitude, 2^127, has 39 digits, and the sign goes straight to `out`.
  char digits[40];
  std::size_t count = 0;
  // The body runs at least once, so zero is written as "0" and not as nothing.
  do {
    digits[count++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0)
    out.push_back(digits[--count]);
}

void append_optional(std::string& out, const std::optional<Int128>& value) {
  if (value)
    append_integer(out, *value);
  else
    out += "null";
}

void append_text_member(std::string& out, std::string_view name, std::string_view value, bool first) {
  append_key(out, name, first);
  append_string(out, value);
}

void append_integer_member(std::string& out, std::string_view name, Int128 value, bool first) {
  append_key(out, name, first);
  append_integer(out, value);
}

}  // namespace gareum_learn::record
