// The front end's engine class: each member checks compatibility, clones the handle, lowers its
// arguments, calls the export and lifts the result.
#include "engine/engine.h"

#include <source_location>

#include "engine/engine_call.h"
#include "gareum/engine_abi.h"
#include "platform/fatal_error.h"

namespace gareum::app {

#define GAREUM_APP_LOWER(argument) GAREUM_APP_LOWER_ argument
#define GAREUM_APP_LOWER_(Type, name) const auto lowered_##name = call::lower(name, place);
#define GAREUM_APP_PASS(argument) GAREUM_APP_PASS_ argument
#define GAREUM_APP_PASS_(Type, name) lowered_##name,

// After cloneHandle() nothing touches the object, so that another thread may drop the last reference to
// it while the call runs.
#define GAREUM_APP_DEFINE_OPERATION(name, front, Result, ...)                               \
  types::Result Engine::front(GAREUM_EACH_COMMA(GAREUM_APP_PARAMETER, __VA_ARGS__)) {       \
    const std::source_location place = std::source_location::current();                     \
    call::ensureCompatible(place);                                                          \
    const std::uint64_t clone = cloneHandle();                                              \
    GAREUM_EACH(GAREUM_APP_LOWER, __VA_ARGS__)                                              \
    return call::complete<types::Result>(place, [&](CallStatus* status) {                   \
      return gareum_engine_##name(clone, GAREUM_EACH(GAREUM_APP_PASS, __VA_ARGS__) status); \
    });                                                                                     \
  }
GAREUM_ENGINE_OPERATIONS(GAREUM_APP_DEFINE_OPERATION)

#define GAREUM_APP_DEFINE_FUNCTION(name, front, Result, ...)                         \
  types::Result front(GAREUM_EACH_COMMA(GAREUM_APP_PARAMETER, __VA_ARGS__)) {        \
    const std::source_location place = std::source_location::current();              \
    call::ensureCompatible(place);                                                   \
    GAREUM_EACH(GAREUM_APP_LOWER, __VA_ARGS__)                                       \
    return call::complete<types::Result>(place, [&](CallStatus* status) {            \
      return gareum_engine_##name(GAREUM_EACH(GAREUM_APP_PASS, __VA_ARGS__) status); \
    });                                                                              \
  }
GAREUM_ENGINE_FUNCTIONS(GAREUM_APP_DEFINE_FUNCTION)

Engine::Engine(std::string_view home, std::string_view storePath) : Engine(create(home, storePath)) {}

Engine::Engine(std::uint64_t unsafeFromHandle) : handle_(unsafeFromHandle) {}

Engine::Engine(NoHandle) : handle_(0) {}

Engine::~Engine() {
  if (handle_ == 0)
    return;
  const std::source_location place = std::source_location::current();
  call::ensureCompatible(place);
  call::complete<void>(place, [&](CallStatus* status) { gareum_engine_free(handle_, status); });
}

std::uint64_t Engine::create(std::string_view home, std::string_view storePath) {
  const std::source_location place = std::source_location::current();
  call::ensureCompatible(place);
  const EngineBuffer lowered_home = call::lower(home, place);
  const EngineBuffer lowered_store_path = call::lower(storePath, place);
  return call::complete<std::uint64_t>(
      place, [&](CallStatus* status) { return gareum_engine_new(lowered_home, lowered_store_path, status); });
}

std::uint64_t Engine::cloneHandle() {
  const std::source_location place = std::source_location::current();
  call::ensureCompatible(place);
  if (handle_ == 0)
    platform::fatalError("this Engine refers to no engine object", place);
  return call::complete<std::uint64_t>(
      place, [&](CallStatus* status) { return gareum_engine_clone(handle_, status); });
}

}  // namespace gareum::app
