// The records the front end exchanges with the engine, fields in their binding order, with equality and
// hashing: the records declared from the interface description, beside the enumerations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_kinds.h"
#include "gareum/engine_interface.h"
#include "gareum/engine_wire.h"

namespace gareum::app {

GAREUM_ENGINE_RECORDS(GAREUM_WIRE_DECLARE_RECORD)

// The front end's type for each type name of the interface description.
namespace types {
#define GAREUM_APP_RECORD_TYPE(Name, ...) using app::Name;
GAREUM_ENGINE_RECORDS(GAREUM_APP_RECORD_TYPE)
#undef GAREUM_APP_RECORD_TYPE
using app::InputMode;
using app::KeyboardKind;
using app::KeyKind;
using app::SwitchKind;
GAREUM_WIRE_TYPES
}  // namespace types

#define GAREUM_APP_RECORD(Name, ...) GAREUM_WIRE_DEFINE_RECORD(GAREUM_WIRE_FRONT_MEMBER, Name, __VA_ARGS__)
GAREUM_ENGINE_RECORDS(GAREUM_APP_RECORD)
#undef GAREUM_APP_RECORD

}  // namespace gareum::app

// The records described for the codec, and hashed.
#define GAREUM_APP_RECORD(Name, ...) \
  GAREUM_WIRE_RECORD(gareum::app::Name, gareum::app::types, GAREUM_WIRE_FRONT_FIELD, __VA_ARGS__)
GAREUM_ENGINE_RECORDS(GAREUM_APP_RECORD)
#undef GAREUM_APP_RECORD
#define GAREUM_APP_RECORD_HASH(Name, ...) GAREUM_WIRE_RECORD_HASH(gareum::app::Name)
GAREUM_ENGINE_RECORDS(GAREUM_APP_RECORD_HASH)
#undef GAREUM_APP_RECORD_HASH
