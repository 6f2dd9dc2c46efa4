// The front end's side of one engine call: the compatibility check, the call status, and how arguments
// and results cross the boundary. Every failure here stops the process.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/engine_records.h"
#include "gareum/engine_abi.h"
#include "gareum/engine_interface.h"
#include "gareum/engine_wire.h"
#include "platform/fatal_error.h"

// The front end's enumerations described for the codec; its records are described where they are declared.
#define GAREUM_APP_ENUMERATION(Name, ...) GAREUM_WIRE_ENUMERATION(gareum::app, Name, __VA_ARGS__)
GAREUM_ENGINE_ENUMERATIONS(GAREUM_APP_ENUMERATION)
#undef GAREUM_APP_ENUMERATION

namespace gareum::app::call {

using wire::Lowered;

// Set once the compatibility check passed.
extern std::atomic<bool> compatibleSeen;
// The compatibility check's slow path: runs it the first time, stops the process when it failed.
void ensureCompatibleOnce(const std::source_location& place);
// Runs the compatibility check the first time and stops the process whenever it failed.
inline void ensureCompatible(const std::source_location& place) {
  if (!compatibleSeen.load(std::memory_order_relaxed))
    ensureCompatibleOnce(place);
}
// Why the engine library does not match this front end; empty when it does. Computed once per process.
const std::string& incompatibility();

// A status as every call starts it: code 0 and an empty message.
inline CallStatus freshStatus() {
  return CallStatus{GAREUM_CALL_SUCCESS, EngineBuffer{0, 0, nullptr}};
}

// Returns on status 0; otherwise hands any message buffer back to the engine and stops the process.
void checkStatus(CallStatus& status, const std::source_location& place);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
inline std::string repairedUtf8(std::string_view bytes) {
  return wire::repaired_utf8(bytes);
}

// Texts written are repaired, so that the engine only ever receives valid UTF-8; texts read are repaired
// too, never refused, and any Boolean byte but 0 is true.
using Writer = wire::Writer<wire::Rule::repairing>;
using Reader = wire::Reader<wire::Rule::repairing>;

// `bytes` copied into a new engine buffer.
EngineBuffer bufferFromBytes(std::string_view bytes, const std::source_location& place);
// Stops the process: a list or text of `size` elements or bytes cannot cross.
[[noreturn]] void tooLong(std::size_t size, const std::source_location& place);

std::uint8_t lower(bool value, const std::source_location& place);
EngineBuffer lower(std::string_view text, const std::source_location& place);

// A sequence of texts or an enumeration, in its encoding.
template <class T>
requires std::is_enum_v<T> || std::is_same_v<T, std::vector<std::string>> EngineBuffer
lower(const T& value, const std::source_location& place) {
  Writer writer;
  try {
    write(writer, value);
  } catch (const wire::TooLong& too_long) {
    tooLong(too_long.size(), place);
  }
  return bufferFromBytes(writer.data(), place);
}

inline std::string_view bytesOf(const EngineBuffer& buffer) {
  return wire::bytes_of(buffer);
}
// Hands a result buffer back to the engine.
void freeResult(EngineBuffer buffer, const std::source_location& place);

// A result from its crossing form. A buffer is read exactly to its end, freed, and then any defect in
// it stops the process.
// The end of every decoding: the buffer freed, then the process stopped when `reader` found a defect.
void finishDecoding(EngineBuffer buffer,
                    const Reader& reader,
                    bool readWhole,
                    const std::source_location& place);

template <class T>
struct Lift {
  static T from(EngineBuffer buffer, const std::source_location& place) {
    T value{};
    Reader reader(bytesOf(buffer));
    bool read_whole = decode(reader, value);
    finishDecoding(buffer, reader, read_whole, place);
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
