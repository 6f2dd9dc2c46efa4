// The exported functions of the engine boundary, one per operation of the interface description.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "boundary/call.h"
#include "boundary/handle.h"
#include "boundary/wire.h"
#include "engine.h"
#include "gareum/engine_abi.h"
#include "gareum/engine_contract.h"

namespace boundary = gareum::boundary;
namespace types = gareum::boundary::types;

// Each argument is taken over into `taken_<name>`, then passed to the engine's operation.
#define GAREUM_BOUNDARY_TAKE(argument) GAREUM_BOUNDARY_TAKE_ argument
#define GAREUM_BOUNDARY_TAKE_(Type, name) auto taken_##name = arguments.take<types::Type>(#name, name);
#define GAREUM_BOUNDARY_PASS(argument) GAREUM_BOUNDARY_PASS_ argument
#define GAREUM_BOUNDARY_PASS_(Type, name) std::move(*taken_##name)

#define GAREUM_BOUNDARY_CROSSES_AS(Result) \
  static_assert(std::is_same_v<GAREUM_ABI_TYPE(Result), boundary::Lowered<types::Result>>)

#define GAREUM_BOUNDARY_EXPORT_OPERATION(name, front, Result, ...)                          \
  GAREUM_BOUNDARY_CROSSES_AS(Result);                                                       \
  GAREUM_ABI_TYPE(Result)                                                                   \
  gareum_engine_##name(std::uint64_t handle,                                                \
                       GAREUM_EACH(GAREUM_ABI_PARAMETER, __VA_ARGS__) CallStatus* status) { \
    boundary::Reference reference(handle);                                                  \
    boundary::Arguments arguments;                                                          \
    GAREUM_EACH(GAREUM_BOUNDARY_TAKE, __VA_ARGS__)                                          \
    return boundary::invoke<types::Result>(                                                 \
        status, reference, arguments, [&](gareum::engine::Engine& engine) {                 \
          return engine.name(GAREUM_EACH_COMMA(GAREUM_BOUNDARY_PASS, __VA_ARGS__));         \
        });                                                                                 \
  }                                                                                         \
  std::uint16_t gareum_engine_checksum_##name(void) {                                       \
    return GAREUM_OPERATION_CHECKSUM(name, front, Result, __VA_ARGS__);                     \
  }

#define GAREUM_BOUNDARY_EXPORT_FUNCTION(name, front, Result, ...)                           \
  GAREUM_BOUNDARY_CROSSES_AS(Result);                                                       \
  GAREUM_ABI_TYPE(Result)                                                                   \
  gareum_engine_##name(GAREUM_EACH(GAREUM_ABI_PARAMETER, __VA_ARGS__) CallStatus* status) { \
    boundary::Arguments arguments;                                                          \
    GAREUM_EACH(GAREUM_BOUNDARY_TAKE, __VA_ARGS__)                                          \
    return boundary::invoke<types::Result>(status, arguments, [&] {                         \
      return gareum::engine::name(GAREUM_EACH_COMMA(GAREUM_BOUNDARY_PASS, __VA_ARGS__));    \
    });                                                                                     \
  }                                                                                         \
  std::uint16_t gareum_engine_checksum_##name(void) {                                       \
    return GAREUM_FUNCTION_CHECKSUM(name, front, Result, __VA_ARGS__);                      \
  }

extern "C" {

GAREUM_ENGINE_OPERATIONS(GAREUM_BOUNDARY_EXPORT_OPERATION)
GAREUM_ENGINE_FUNCTIONS(GAREUM_BOUNDARY_EXPORT_FUNCTION)

#define GAREUM_BOUNDARY_NEW_CHECKSUM(name, ...) GAREUM_CONSTRUCTOR_CHECKSUM(name, __VA_ARGS__)

uint64_t gareum_engine_new(EngineBuffer home, EngineBuffer store_path, CallStatus* status) {
  boundary::Arguments arguments;
  auto taken_home = arguments.take<types::Text>("home", home);
  auto taken_store_path = arguments.take<types::Text>("store_path", store_path);
  if (arguments.failed()) {
    boundary::set_fault(status, arguments.failure());
    return 0;
  }
  return boundary::guarded(status, [&] {
    return boundary::new_handle(gareum::engine::Engine::new_(*taken_home, *taken_store_path));
  });
}

uint16_t gareum_engine_checksum_new(void) {
  return GAREUM_ENGINE_CONSTRUCTOR(GAREUM_BOUNDARY_NEW_CHECKSUM);
}

uint64_t gareum_engine_clone(uint64_t handle, CallStatus* status) {
  if (handle != 0)
    boundary::add_reference(handle);
  return handle;
}

void gareum_engine_free(uint64_t handle, CallStatus* status) {
  if (handle == 0) {
    boundary::set_fault(status, "engine handle is 0");
    return;
  }
  boundary::guarded(status, [&] { boundary::release(handle); });
}

uint32_t gareum_engine_contract_version(void) {
  return GAREUM_ENGINE_CONTRACT_VERSION;
}

EngineBuffer gareum_engine_buffer_from_bytes(ByteView bytes, CallStatus* status) {
  return boundary::guarded(status, [&] {
    if (bytes.length < 0)
      throw std::invalid_argument("a byte view has the negative length " + std::to_string(bytes.length));
    if (bytes.data == nullptr && bytes.length != 0)
      throw std::invalid_argument("a byte view has no data but a length of " + std::to_string(bytes.length));
    return boundary::buffer_of(
        {reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.length)});
  });
}

void gareum_engine_buffer_free(EngineBuffer buffer, CallStatus* status) {
  boundary::guarded(status, [&] {
    if (std::optional<std::string> problem = boundary::malformed(buffer))
      throw std::invalid_argument(*problem);  // not ours to free: its memory is not what it says
    boundary::free_buffer(buffer);
  });
}

}  // extern "C"
