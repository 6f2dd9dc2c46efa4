// Reply codes and the small result types that carry them.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace gareum_learn {

// A reply code: a fixed lower-case text such as "state_corrupt".
struct Code {
  // A view that owns nothing, so the text must outlive each copy of the code. The constants below
  // meet this by pointing at string literals.
  std::string_view text;
  // Compares the letters, not the addresses, so a code built elsewhere from the same text is
  // equal.
  friend bool operator==(Code, Code) = default;
};

namespace codes {
inline constexpr Code state_unavailable{"state_unavailable"};
inline constexpr Code state_unsafe{"state_unsafe"};
inline constexpr Code state_corrupt{"state_corrupt"};
inline constexpr Code state_too_large{"state_too_large"};
inline constexpr Code busy{"busy"};
inline constexpr Code invalid_request{"invalid_request"};
inline constexpr Code not_found{"not_found"};
inline constexpr Code source_missing{"source_missing"};
inline constexpr Code source_symlink{"source_symlink"};
inline constexpr Code source_too_broad{"source_too_broad"};
inline constexpr Code source_refused{"source_refused"};
inline constexpr Code unsupported_type{"unsupported_type"};
inline constexpr Code transcript_refused{"transcript_refused"};
inline constexpr Code source_too_large{"source_too_large"};
inline constexpr Code too_many_sources{"too_many_sources"};
inline constexpr Code time_budget{"time_budget"};
inline constexpr Code memory_budget{"memory_budget"};
inline constexpr Code full{"full"};
inline constexpr Code not_due{"not_due"};
inline constexpr Code dictionary_busy{"dictionary_busy"};
inline constexpr Code dictionary_unsafe{"dictionary_unsafe"};
inline constexpr Code dictionary_unavailable{"dictionary_unavailable"};
inline constexpr Code dictionary_format{"dictionary_format"};
inline constexpr Code dictionary_changed{"dictionary_changed"};
inline constexpr Code invalid_entry{"invalid_entry"};
inline constexpr Code memory_unreadable{"memory_unreadable"};
inline constexpr Code leakage_detected{"leakage_detected"};
}  // namespace codes

// A value or the code that stands in its place.
template <class T>
class Result {
 public:
  // Both constructors are implicit on purpose of use: a function can return either a plain value
  // or a constant such as codes::memory_unreadable without wrapping it.
  Result(T value) : state_(std::move(value)) {}
  Result(Code code) : state_(code) {}

  // Index 0 is the value and index 1 the code, so the order of the variant's types below must not
  // change.
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Throws std::bad_variant_access when a code is held, as do the operators built on it; test the
  // result first.
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The reverse of value(): this throws when the operation succeeded.
  Code code() const { return std::get<1>(state_); }

 private:
  std::variant<T, Code> state_;
};

// The outcome of an operation with no value: success, or the code of its failure.
class Status {
 public:
  // A default Status is a success, because no code is set.
  Status() = default;
  Status(Code code) : code_(code) {}

  bool ok() const { return !code_; }
  explicit operator bool() const { return ok(); }
  // Call only after ok() gave false. Unlike Result::code(), this does not throw on success:
  // reading the empty optional is undefined behaviour.
  Code code() const { return *code_; }

 private:
  std::optional<Code> code_;
};

}  // namespace gareum_learn
