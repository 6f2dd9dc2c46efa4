// One exported call on the engine side: taking over its arguments, the fault guard, converting the
// result and writing the status.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "boundary/handle.h"
#include "boundary/wire.h"
#include "gareum/engine_abi.h"

namespace gareum::boundary {

using wire::Lowered;

// Buffers: what is wrong with one (nothing when it is well formed), its bytes, a new one, freeing one.
using wire::bytes_of;
using wire::malformed;
EngineBuffer buffer_of(std::string_view bytes);
void free_buffer(const EngineBuffer& buffer) noexcept;

// Writes a fault with `message` into the status; when even that fails, the fault keeps an empty message.
void set_fault(CallStatus* status, std::string_view message) noexcept;

// The arguments of one call, taken over in declaration order. The first that cannot be converted names
// the failure and later ones are not examined, but every well-formed buffer is freed whatever happens.
class Arguments {
 public:
  std::optional<bool> take_bool(std::string_view name, std::uint8_t byte) noexcept;
  std::optional<std::string> take_text(std::string_view name, EngineBuffer buffer) noexcept;
  // A value encoded in a buffer: a sequence of texts or an enumeration.
  template <class T>
  std::optional<T> take_encoded(std::string_view name, EngineBuffer buffer) noexcept;

  template <class T>
  std::optional<T> take(std::string_view name, Lowered<T> lowered) noexcept {
    if constexpr (std::is_same_v<T, bool>)
      return take_bool(name, lowered);
    else if constexpr (std::is_same_v<T, std::string>)
      return take_text(name, lowered);
    else
      return take_encoded<T>(name, lowered);
  }

  bool failed() const { return failure_.has_value(); }
  const std::string& failure() const { return *failure_; }

 private:
  // Runs `convert` on the buffer's bytes unless an earlier argument failed, then frees the buffer. A
  // malformed buffer is neither examined nor freed: its memory is not what it says.
  template <class Convert>
  void examine(std::string_view name, const EngineBuffer& buffer, Convert&& convert) noexcept;
  void malformed_argument(std::string_view name, const std::string& problem) noexcept;
  void conversion_failed(std::string_view name, std::string_view reason);
  void faulted(const char* message) noexcept;

  std::optional<std::string> failure_;
};

template <class Convert>
void Arguments::examine(std::string_view name, const EngineBuffer& buffer, Convert&& convert) noexcept {
  try {
    if (std::optional<std::string> problem = malformed(buffer)) {
      malformed_argument(name, *problem);
      return;
    }
    if (!failed())
      convert(bytes_of(buffer));
  } catch (const std::exception& fault) {
    faulted(fault.what());
  } catch (...) {
    faulted("Unknown panic!");
  }
  free_buffer(buffer);
}

template <class T>
std::optional<T> Arguments::take_encoded(std::string_view name, EngineBuffer buffer) noexcept {
  std::optional<T> value;
  examine(name, buffer, [&](std::string_view bytes) {
    Reader reader(bytes);
    T decoded{};
    if (decode(reader, decoded))
      value = std::move(decoded);
    else
      conversion_failed(name, reader.reason());
  });
  return value;
}

// A result in its crossing form.
template <class T>
Lowered<T> lower(T&& value) {
  using Value = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<Value, bool>)
    return value ? 1 : 0;
  else if constexpr (std::is_same_v<Value, std::uint32_t> || std::is_same_v<Value, double>)
    return value;
  else if constexpr (std::is_same_v<Value, std::string>)
    return buffer_of(value);  // a text result is its bare bytes
  else {
    Writer writer;
    write(writer, value);
    return writer.release();
  }
}

// The zero value of each crossing form, returned whenever a call does not succeed.
template <class T>
Lowered<T> zero() {
  if constexpr (!std::is_void_v<T>)
    return Lowered<T>{};
}

// Runs `body` inside the fault guard: a fault becomes status 2 with its message (or "Unknown panic!"
// when it carries none) and the zero value.
template <class Body>
auto guarded(CallStatus* status, Body&& body) noexcept -> std::invoke_result_t<Body> {
  using Out = std::invoke_result_t<Body>;
  try {
    return body();
  } catch (const std::exception& fault) {
    set_fault(status, fault.what());
  } catch (...) {
    set_fault(status, "Unknown panic!");
  }
  if constexpr (!std::is_void_v<Out>)
    return Out{};
}

// Runs `operation` once the arguments converted, inside the fault guard, and converts its result. The
// operation's result must be the type the interface description names.
template <class Result, class Operation>
Lowered<Result> invoke(CallStatus* status, const Arguments& arguments, Operation&& operation) {
  static_assert(std::is_same_v<std::invoke_result_t<Operation>, Result>,
                "the engine's operation differs from the interface description");
  if (arguments.failed()) {
    set_fault(status, arguments.failure());
    return zero<Result>();
  }
  return guarded(status, [&]() -> Lowered<Result> {
    if constexpr (std::is_void_v<Result>)
      operation();
    else
      return lower(operation());
  });
}

// The same for an operation of the engine object behind `reference`.
template <class Result, class Operation>
Lowered<Result> invoke(CallStatus* status,
                       const Reference& reference,
                       const Arguments& arguments,
                       Operation&& operation) {
  if (!reference.held() && !arguments.failed()) {
    set_fault(status, "engine handle is 0");
    return zero<Result>();
  }
  return invoke<Result>(status, arguments, [&]() -> decltype(auto) { return operation(reference.engine()); });
}

}  // namespace gareum::boundary
