// The strict JSON reader and the compact writer every mode of the tool uses.
#include "json.h"

#include <set>
#include <vector>

namespace gareum_proofread::json {
namespace {

// Parses JSON text into a value through parser events and writes values back as compact text.
// parse_strict feeds a StrictBuilder, whose open and close keep a stack of the containers still
// being filled, and each finished value goes into the innermost one. An event handler that returns
// false stops the parse, and the caller then gets nothing instead of a partial value.
constexpr std::size_t kMaxDepth = 64;

// Builds a value from parser events, refusing repeated keys and deep nesting.
class StrictBuilder : public nlohmann::json_sax<Value> {
 public:
  Value result;

  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t&) override { return put(value); }
  bool string(string_t& value) override { return put(std::move(value)); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(Value::object()); }
  bool key(string_t& name) override {
    // Each open object has its own set of names, so {"a":{"a":1}} passes while {"a":1,"a":2} is
    // refused.
    if (!keys_.back().insert(name).second)
      return false;
    // Kept until the member's value arrives, which is the next event; place then reads it.
    key_ = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Places a finished value and returns where it now lives.
  Value* place(Value value) {
    // No open container means this is the top-level value.
    if (stack_.empty()) {
      result = std::move(value);
      return &result;
    }
    Value& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Value& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }

  bool put(Value value) {
    place(std::move(value));
    return true;
  }

  bool open(Value container) {
    // Counts the containers already open: the 64th nested one is accepted and the 65th refused.
    // Scalars never reach this test.
    if (stack_.size() >= kMaxDepth)
      return false;
    stack_.push_back(place(std::move(container)));
    // Pushed for arrays too, so that both stacks stay the same height and close can pop them
    // together.
    keys_.emplace_back();  // unused for arrays
    return true;
  }

  bool close() {
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }

  // Points into result. Only the innermost container grows, and its earlier children are closed by
  // then, so an array that reallocates can't leave a dangling pointer here.
  std::vector<Value*> stack_;
  std::vector<std::set<std::string>> keys_;
  std::string key_;
};

// A template because the two JSON types differ in key order: Value sorts its keys, ordered_json
// keeps insertion order. The strict handler throws on ill-formed UTF-8, which becomes an empty
// result here.
template <class J>
std::optional<std::string> dump_any(const J& value) {
  try {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Value> parse_strict(std::string_view bytes) {
  StrictBuilder builder;
  try {
    // The final true demands the end of the input after the value, so "1 2" is refused.
    if (!Value::sax_parse(bytes.begin(), bytes.end(), &builder, nlohmann::json::input_format_t::json, true))
      return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  return std::move(builder.result);
}

std::optional<std::string> dump(const Value& value) {
  return dump_any(value);
}

std::optional<std::string> dump(const nlohmann::ordered_json& value) {
  return dump_any(value);
}

}  // namespace gareum_proofread::json
