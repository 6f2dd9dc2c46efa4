// The front end's side of one engine call: the compatibility check, the call status, and how arguments
// and results cross the boundary. Every failure here stops the process.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine_records.h"
#include "gareum/engine_abi.h"
#include "gareum/engine_interface.h"
#include "platform/fatal_error.h"

namespace gareum::app::call {

// How a value of each front-end type crosses: Booleans, u32 and f64 as plain values, the rest in a buffer.
template <class T>
struct LoweredOf {
  using type = EngineBuffer;
};
template <>
struct LoweredOf<void> {
  using type = void;
};
template <>
struct LoweredOf<bool> {
  using type = std::uint8_t;
};
template <>
struct LoweredOf<std::uint32_t> {
  using type = std::uint32_t;
};
template <>
struct LoweredOf<double> {
  using type = double;
};
template <>
struct LoweredOf<std::uint64_t> {  // a handle
  using type = std::uint64_t;
};
template <class T>
using Lowered = typename LoweredOf<T>::type;

// Runs the compatibility check the first time and stops the process whenever it failed.
void ensureCompatible(const std::source_location& place);
// Why the engine library does not match this front end; empty when it does. Computed once per process.
const std::string& incompatibility();

// A status as every call starts it: code 0 and an empty message.
inline CallStatus freshStatus() {
  return CallStatus{GAREUM_CALL_SUCCESS, EngineBuffer{0, 0, nullptr}};
}

// Returns on status 0; otherwise hands any message buffer back to the engine and stops the process.
void checkStatus(CallStatus& status, const std::source_location& place);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view bytes);

std::uint8_t lower(bool value, const std::source_location& place);
EngineBuffer lower(std::string_view text, const std::source_location& place);
EngineBuffer lower(const std::vector<std::string>& texts, const std::source_location& place);
EngineBuffer lower(InputMode value, const std::source_location& place);
EngineBuffer lower(KeyKind value, const std::source_location& place);
EngineBuffer lower(KeyboardKind value, const std::source_location& place);
EngineBuffer lower(SwitchKind value, const std::source_location& place);

// Reads a result encoded in a buffer. The first problem is kept as the reason; every read after it fails.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool byte(std::uint8_t& value) {
    if (!need(1))
      return false;
    value = static_cast<std::uint8_t>(bytes_[position_++]);
    return true;
  }
  bool u32(std::uint32_t& value) {
    if (!need(4))
      return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
      value = (value << 8) | static_cast<std::uint8_t>(bytes_[position_++]);
    return true;
  }
  bool u64(std::uint64_t& value) {
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    if (!u32(high) || !u32(low))
      return false;
    value = (std::uint64_t{high} << 32) | low;
    return true;
  }
  // A signed 32-bit count that must not be negative.
  bool count(std::size_t& value) {
    std::uint32_t bits = 0;
    if (!u32(bits))
      return false;
    if (static_cast<std::int32_t>(bits) < 0)
      return fail("out of range integral type conversion attempted");
    value = bits;
    return true;
  }
  bool bytes(std::size_t length, std::string_view& value) {
    if (!need(length))
      return false;
    value = bytes_.substr(position_, length);
    position_ += length;
    return true;
  }
  // Succeeds only when every byte was read.
  bool finish();
  bool fail(std::string reason);

  const std::string& reason() const { return reason_; }
  std::size_t remaining() const { return bytes_.size() - position_; }

 private:
  bool need(std::size_t length) { return !failed_ && (remaining() >= length || shortBy(length)); }
  // Fails with the shortage; always false.
  bool shortBy(std::size_t length);

  std::string_view bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
  std::string reason_;
};

// The name and cases, in order, of each enumeration that crosses.
template <class Enumeration>
struct EnumerationInfo;
#define GAREUM_APP_ENUMERATION_INFO(Name, ...)      \
  template <>                                       \
  struct EnumerationInfo<Name> {                    \
    using enum Name;                                \
    static constexpr std::string_view name = #Name; \
    static constexpr Name cases[] = {__VA_ARGS__};  \
  };
GAREUM_ENGINE_ENUMERATIONS(GAREUM_APP_ENUMERATION_INFO)
#undef GAREUM_APP_ENUMERATION_INFO

bool read(Reader& reader, bool& value);
bool read(Reader& reader, std::uint32_t& value);
bool read(Reader& reader, std::uint64_t& value);
// Texts from the engine are repaired, never refused.
bool read(Reader& reader, std::string& value);
#define GAREUM_APP_DECLARE_READ(Name, ...) bool read(Reader& reader, Name& record);
GAREUM_ENGINE_RECORDS(GAREUM_APP_DECLARE_READ)
#undef GAREUM_APP_DECLARE_READ

template <class Enumeration>
requires std::is_enum_v<Enumeration>
bool read(Reader& reader, Enumeration& value) {
  using Info = EnumerationInfo<Enumeration>;
  std::uint32_t bits = 0;
  if (!reader.u32(bits))
    return false;
  auto index = static_cast<std::int32_t>(bits);
  if (index < 1 || index > static_cast<std::int32_t>(std::size(Info::cases)))
    return reader.fail("Invalid " + std::string(Info::name) + " enum value: " + std::to_string(index));
  value = Info::cases[index - 1];
  return true;
}

template <class T>
bool read(Reader& reader, std::vector<T>& values) {
  std::size_t count = 0;
  if (!reader.count(count))
    return false;
  values.clear();
  values.reserve(std::min(count, reader.remaining()));
  for (std::size_t i = 0; i < count; ++i) {
    if (!read(reader, values.emplace_back()))
      return false;
  }
  return true;
}

template <class T>
bool read(Reader& reader, std::optional<T>& value) {
  std::uint8_t tag = 0;
  if (!reader.byte(tag))
    return false;
  if (tag > 1)
    return reader.fail("unexpected tag byte for Option");
  value.reset();
  return tag == 0 || read(reader, value.emplace());
}

std::string_view bytesOf(const EngineBuffer& buffer);
// Hands a result buffer back to the engine.
void freeResult(EngineBuffer buffer, const std::source_location& place);

// A result from its crossing form. A buffer is read exactly to its end, freed, and then any defect in
// it stops the process.
template <class T>
struct Lift {
  static T from(EngineBuffer buffer, const std::source_location& place) {
    T value{};
    Reader reader(bytesOf(buffer));
    bool read_whole = read(reader, value) && reader.finish();
    std::string reason = reader.reason();
    freeResult(buffer, place);
    if (!read_whole)
      platform::fatalError(reason, place);
    return value;
  }
};
template <>
struct Lift<bool> {
  static bool from(std::uint8_t value, const std::source_location&) { return value != 0; }
};
template <>
struct Lift<std::uint32_t> {
  static std::uint32_t from(std::uint32_t value, const std::source_location&) { return value; }
};
template <>
struct Lift<double> {
  static double from(double value, const std::source_location&) { return value; }
};
template <>
struct Lift<std::uint64_t> {
  static std::uint64_t from(std::uint64_t value, const std::source_location&) { return value; }
};
// A text result is its bare bytes.
template <>
struct Lift<std::string> {
  static std::string from(EngineBuffer buffer, const std::source_location& place) {
    std::string text = repairedUtf8(bytesOf(buffer));
    freeResult(buffer, place);
    return text;
  }
};

// Steps 4 to 6 of every call: `call` with a fresh status, the status examined, the result converted.
template <class Result, class Call>
Result complete(const std::source_location& place, Call&& call) {
  CallStatus status = freshStatus();
  if constexpr (std::is_void_v<Result>) {
    call(&status);
    checkStatus(status, place);
  } else {
    Lowered<Result> lowered = call(&status);
    checkStatus(status, place);
    return Lift<Result>::from(lowered, place);
  }
}

}  // namespace gareum::app::call
