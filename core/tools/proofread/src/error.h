// Failure codes of the proofreading tool and the small result type that carries them.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace gareum_proofread {

// One failure: a short lower-case code such as "invalid_timeout"; there are no message texts.
struct Error {
  std::string code;
};

// A value or the Error that stands in its place.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// The outcome of an operation with no value: nothing on success, else the Error.
class Status {
 public:
  Status() = default;
  Status(Error error) : code_(std::move(error.code)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& code() const { return code_; }

 private:
  std::string code_;
  bool failed_ = false;
};

}  // namespace gareum_proofread
