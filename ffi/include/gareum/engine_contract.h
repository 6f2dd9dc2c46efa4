// The checksums of the compatibility check, computed at build time from the interface description.
#pragma once

#include <cstdint>
#include <string_view>

#include "gareum/engine_interface.h"

namespace gareum::contract {

#define GAREUM_CONTRACT_ENUMERATION_TEXT(Name, ...) #Name "(" #__VA_ARGS__ ")\n"
#define GAREUM_CONTRACT_RECORD_TEXT(Name, ...) #Name "{" #__VA_ARGS__ "}\n"

// The enumerations and records every signature's types rest on: changing one changes every checksum.
inline constexpr std::string_view kSharedTypes = GAREUM_ENGINE_ENUMERATIONS(GAREUM_CONTRACT_ENUMERATION_TEXT)
    GAREUM_ENGINE_RECORDS(GAREUM_CONTRACT_RECORD_TEXT);

// FNV-1a over the signature and the shared types, folded to 16 bits.
constexpr std::uint16_t checksum(std::string_view signature) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  auto mix = [&hash](std::string_view text) {
    for (char c : text) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3u;
    }
  };
  mix(signature);
  mix("\n");
  mix(kSharedTypes);
  return static_cast<std::uint16_t>(hash ^ (hash >> 16) ^ (hash >> 32) ^ (hash >> 48));
}

}  // namespace gareum::contract

#define GAREUM_CONTRACT_SIGNATURE(kind, name, Result, ...) kind " " #name "(" #__VA_ARGS__ ") -> " #Result

// The checksum of each kind of entry in the description.
#define GAREUM_CONSTRUCTOR_CHECKSUM(name, ...) \
  ::gareum::contract::checksum(GAREUM_CONTRACT_SIGNATURE("constructor", name, Handle, __VA_ARGS__))
#define GAREUM_FUNCTION_CHECKSUM(name, front, Result, ...) \
  ::gareum::contract::checksum(GAREUM_CONTRACT_SIGNATURE("function", name, Result, __VA_ARGS__))
#define GAREUM_OPERATION_CHECKSUM(name, front, Result, ...) \
  ::gareum::contract::checksum(GAREUM_CONTRACT_SIGNATURE("operation", name, Result, __VA_ARGS__))
