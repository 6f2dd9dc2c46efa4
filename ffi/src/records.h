// The records the engine hands to the front end, fields in their binding order, with equality and hashing:
// the records declared from the interface description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gareum/engine_interface.h"
#include "gareum/engine_wire.h"
#include "types.h"

namespace gareum::engine {

GAREUM_ENGINE_RECORDS(GAREUM_WIRE_DECLARE_RECORD)

// The engine's type for each type name of the interface description.
namespace types {
#define GAREUM_ENGINE_RECORD_TYPE(Name, ...) using Name = engine::Name;
GAREUM_ENGINE_RECORDS(GAREUM_ENGINE_RECORD_TYPE)
#undef GAREUM_ENGINE_RECORD_TYPE
#define GAREUM_ENGINE_ENUMERATION_TYPE(Name, ...) using Name = gareum::Name;
GAREUM_ENGINE_ENUMERATIONS(GAREUM_ENGINE_ENUMERATION_TYPE)
#undef GAREUM_ENGINE_ENUMERATION_TYPE
GAREUM_WIRE_TYPES
}  // namespace types

#define GAREUM_ENGINE_RECORD(Name, ...) \
  GAREUM_WIRE_DEFINE_RECORD(GAREUM_WIRE_ENGINE_MEMBER, Name, __VA_ARGS__)
GAREUM_ENGINE_RECORDS(GAREUM_ENGINE_RECORD)
#undef GAREUM_ENGINE_RECORD

// The number of cases of each enumeration; a case crosses the boundary as its position from 1.
constexpr int kInputModeCases = 3;
constexpr int kKeyKindCases = 11;
constexpr int kKeyboardKindCases = 3;
constexpr int kSwitchKindCases = 4;

template <class Enumeration>
constexpr int position(Enumeration value) {
  return static_cast<int>(value) + 1;
}

}  // namespace gareum::engine

// The records described for the codec, and hashed.
#define GAREUM_ENGINE_RECORD(Name, ...) \
  GAREUM_WIRE_RECORD(gareum::engine::Name, gareum::engine::types, GAREUM_WIRE_ENGINE_FIELD, __VA_ARGS__)
GAREUM_ENGINE_RECORDS(GAREUM_ENGINE_RECORD)
#undef GAREUM_ENGINE_RECORD
#define GAREUM_ENGINE_RECORD_HASH(Name, ...) GAREUM_WIRE_RECORD_HASH(gareum::engine::Name)
GAREUM_ENGINE_RECORDS(GAREUM_ENGINE_RECORD_HASH)
#undef GAREUM_ENGINE_RECORD_HASH
