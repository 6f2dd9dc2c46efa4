// The engine side of the boundary's value encoding: the shared codec under the engine's rule, over the
// engine's records and enumerations.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

#include "gareum/engine_interface.h"
#include "gareum/engine_wire.h"
#include "records.h"
#include "types.h"

#define GAREUM_BOUNDARY_ENUMERATION(Name, ...) GAREUM_WIRE_ENUMERATION(gareum, Name, __VA_ARGS__)
GAREUM_ENGINE_ENUMERATIONS(GAREUM_BOUNDARY_ENUMERATION)
#undef GAREUM_BOUNDARY_ENUMERATION

namespace gareum::boundary {

// The engine's type for each type name of the interface description.
namespace types = engine::types;

// The engine writes its own texts as they are and refuses any argument that is not exactly as encoded.
using Writer = wire::Writer<wire::Rule::exact>;
using Reader = wire::Reader<wire::Rule::exact>;

using wire::decode;
using wire::EnumerationInfo;
using wire::utf8_error;

// The encoding of a whole value.
template <class T>
std::string encode(const T& value) {
  return wire::encode<wire::Rule::exact>(value);
}

// Each enumeration's cases sit at their positions, and their count is the one the records declare.
template <class Enumeration>
constexpr bool crosses_with(std::size_t cases) {
  return wire::cases_in_order<Enumeration>() && std::size(EnumerationInfo<Enumeration>::cases) == cases;
}
static_assert(crosses_with<InputMode>(engine::kInputModeCases) &&
              crosses_with<KeyKind>(engine::kKeyKindCases) &&
              crosses_with<KeyboardKind>(engine::kKeyboardKindCases) &&
              crosses_with<SwitchKind>(engine::kSwitchKindCases));

}  // namespace gareum::boundary
