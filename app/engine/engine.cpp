// The front end's engine class: each member checks compatibility, clones the handle, lowers its
// arguments, calls the export and lifts the result.
#include "engine/engine.h"

#include <optional>
#include <source_location>
#include <thread>
#include <type_traits>

#include "engine/engine_call.h"
#include "gareum/engine_abi.h"
#include "platform/fatal_error.h"
#include "platform/input_method.h"

namespace gareum::app {

// The interface lists give each argument as a parenthesised pair of type and name; putting the
// inner macro's name in front turns that pair into its argument list. An argument `x` becomes the
// constant `lowered_x`, made with the `place` that the surrounding body must have declared.
#define GAREUM_APP_LOWER(argument) GAREUM_APP_LOWER_ argument
#define GAREUM_APP_LOWER_(Type, name) const auto lowered_##name = call::lower(name, place);
// Leaves a comma after each argument, so that `status` can follow directly and a call without
// arguments needs no special case.
#define GAREUM_APP_PASS(argument) GAREUM_APP_PASS_ argument
#define GAREUM_APP_PASS_(Type, name) lowered_##name,

// The state queries a key hold answers again, numbered from 1; -1 the other reads, which change
// nothing; every other operation is 0, and counts as a change.
#define GAREUM_APP_SECOND_(first, second, ...) second
// Expands its arguments before GAREUM_APP_SECOND_ separates them; without this step a pasted `~,
// 2` would still count as one argument.
#define GAREUM_APP_SECOND(...) GAREUM_APP_SECOND_(__VA_ARGS__)
// For `mode` the pasted name expands to `~, 2`, so the list reads `~, 2, 0, ~` and its second item
// is 2. A name with no line below stays a single word followed by `0, ~`, which gives 0: an
// operation nobody listed counts as a change.
#define GAREUM_APP_QUERY(name) GAREUM_APP_SECOND(GAREUM_APP_QUERY_##name, 0, ~)
// Positive numbers index answers_, whose seven slots run from 0 to 6 with slot 0 unused; a query
// numbered 7 would need a larger array.
#define GAREUM_APP_QUERY_is_composing ~, 1
#define GAREUM_APP_QUERY_mode ~, 2
#define GAREUM_APP_QUERY_paused ~, 3
#define GAREUM_APP_QUERY_learning_paused ~, 4
#define GAREUM_APP_QUERY_reserved ~, 5
#define GAREUM_APP_QUERY_hybrid_korean ~, 6
#define GAREUM_APP_QUERY_reconversion ~, -1
#define GAREUM_APP_QUERY_reopen_ready ~, -1
#define GAREUM_APP_QUERY_space_undo_ready ~, -1
#define GAREUM_APP_QUERY_keyboard ~, -1
#define GAREUM_APP_QUERY_context_decoding ~, -1
#define GAREUM_APP_QUERY_sensitivity ~, -1
#define GAREUM_APP_QUERY_switch_kind ~, -1
#define GAREUM_APP_QUERY_auto_lock ~, -1
#define GAREUM_APP_QUERY_learning_enabled ~, -1
#define GAREUM_APP_QUERY_adaptive_enabled ~, -1
#define GAREUM_APP_QUERY_word_keys ~, -1
#define GAREUM_APP_QUERY_word_hangul ~, -1
#define GAREUM_APP_QUERY_usage_fix ~, -1
#define GAREUM_APP_QUERY_correct_spacing ~, -1
#define GAREUM_APP_QUERY_autocorrect ~, -1
#define GAREUM_APP_QUERY_fix_text ~, -1

namespace {

std::uint8_t encodedAnswer(bool value) {
  return value ? 1 : 0;
}
std::uint8_t encodedAnswer(InputMode value) {
  return static_cast<std::uint8_t>(value);
}
// Three states in one byte: no value is 0, false is 1 + 0 = 1 and true is 1 + 1 = 2. decodedAnswer
// relies on these numbers, so the two must change together.
std::uint8_t encodedAnswer(std::optional<bool> value) {
  return value ? 1 + encodedAnswer(*value) : 0;
}

// The type has to pick the branch because the byte alone is ambiguous: 1 is true for a bool, but a
// present false for an optional.
template <class T>
T decodedAnswer(std::uint8_t value) {
  if constexpr (std::is_same_v<T, bool>)
    return value != 0;
  else if constexpr (std::is_same_v<T, InputMode>)
    return static_cast<InputMode>(value);
  else
    return value == 0 ? std::nullopt : std::optional<bool>(value == 2);
}

}  // namespace

template <class Result, class Lowered, class Place>
[[gnu::noinline]] GAREUM_KEY_PATH Result Engine::askHeld(int query,
                                                         Lowered (*ask)(std::uint64_t, CallStatus*),
                                                         const Place& place) {
  // Kept in a local, so that without a hold no member is read once the clone is taken.
  const bool held = holding();
  // Read before the export is asked: if another thread begins a change meanwhile, say from 7 to 8,
  // the answer is stored under 7, and the next query sees 8 and asks again.
  const std::uint64_t at = changes_.load();
  if (held && answers_[query].known && answers_[query].at == at)
    return decodedAnswer<Result>(answers_[query].value);
  const std::uint64_t clone = cloneHandle();
  const Result answer = call::complete<Result>(place, [&](CallStatus* status) { return ask(clone, status); });
  if (held)
    answers_[query] = Answer{at, true, encodedAnswer(answer)};
  return answer;
}

// After cloneHandle() nothing touches the object, so that another thread may drop the last reference to
// it while the call runs; a held query keeps its answer only because the hold keeps the object alive.
#define GAREUM_APP_CALL(name, Result, ...)                                                \
  call::complete<types::Result>(place, [&](CallStatus* status) {                          \
    return gareum_engine_##name(clone, GAREUM_EACH(GAREUM_APP_PASS, __VA_ARGS__) status); \
  })
// The body is a template so that each operation compiles only its own branch.
#define GAREUM_APP_DEFINE_OPERATION(name, front, Result, ...)                                         \
  GAREUM_KEY_PATH types::Result Engine::front(GAREUM_EACH_COMMA(GAREUM_APP_PARAMETER, __VA_ARGS__)) { \
    const std::source_location place = std::source_location::current();                               \
    call::ensureCompatible(place);                                                                    \
    return [&]<int query>() -> types::Result {                                                        \
      if constexpr (query <= 0) {                                                                     \
        if constexpr (query == 0)                                                                     \
          changes_.fetch_add(1);                                                                      \
        const std::uint64_t clone = cloneHandle();                                                    \
        GAREUM_EACH(GAREUM_APP_LOWER, __VA_ARGS__)                                                    \
        return GAREUM_APP_CALL(name, Result, __VA_ARGS__);                                            \
      } else {                                                                                        \
        using Answered = std::conditional_t<(query > 0), types::Result, void>;                        \
        return askHeld<Answered>(query, &gareum_engine_##name, place);                                \
      }                                                                                               \
    }.template operator()<GAREUM_APP_QUERY(name)>();                                                  \
  }
// In each body the change is counted before cloneHandle(), the last moment the object is sure to
// exist. Arguments are lowered after it, which touches only parameters. A query with a positive
// number passes its export's address to askHeld, so that export may take nothing but the handle
// and the status. `Answered` depends on `query` to keep that call unchecked in the discarded
// branch, where exports with arguments would not match the pointer type.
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

// The destructor's single free balances the reference that comes with the handle, so the same
// reference must not be given to two objects.
Engine::Engine(std::uint64_t unsafeFromHandle) : handle_(unsafeFromHandle) {}

// With handle 0 the destructor makes no engine call, and the inherited cloneHandle() stops the
// process if an operation was left unreplaced.
Engine::Engine(NoHandle) : handle_(0) {}

Engine::~Engine() {
  if (handle_ == 0)
    return;
  // The check is repeated here because an object built from a bare handle may not have passed
  // through create().
  const std::source_location place = std::source_location::current();
  call::ensureCompatible(place);
  call::complete<void>(place, [&](CallStatus* status) { gareum_engine_free(handle_, status); });
}

// Static because it runs while the delegating constructor's argument is evaluated, before any
// member exists. The handle it returns carries the reference that the new object then owns.
std::uint64_t Engine::create(std::string_view home, std::string_view storePath) {
  const std::source_location place = std::source_location::current();
  call::ensureCompatible(place);
  const EngineBuffer lowered_home = call::lower(home, place);
  const EngineBuffer lowered_store_path = call::lower(storePath, place);
  return call::complete<std::uint64_t>(
      place, [&](CallStatus* status) { return gareum_engine_new(lowered_home, lowered_store_path, status); });
}

// The first test lets the holding thread nest; the exchange succeeds only while holder_ is the
// empty id. If another thread holds, opened_ stays false and this thread's queries keep going to
// the engine. holds_ needs no atomic type, since only the holding thread changes it.
GAREUM_KEY_PATH Engine::KeyHold::KeyHold(Engine& engine) : engine_(engine), opened_(false) {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id none;
  if (engine_.holder_.load() == self || engine_.holder_.compare_exchange_strong(none, self)) {
    ++engine_.holds_;
    opened_ = true;
  }
}

// Must run on the thread that opened the hold. With two nested holds the count goes 2, 1, 0, and
// only the last one closes.
GAREUM_KEY_PATH Engine::KeyHold::~KeyHold() {
  if (!opened_ || --engine_.holds_ > 0)
    return;
  // Cleared before the holder is released: once holder_ is empty, another thread may take the hold
  // and use answers_, which has no lock of its own.
  engine_.answers_ = {};
  engine_.holder_.store(std::thread::id());
}

// With no hold open, holder_ is the default id, which no running thread has, so the comparison is
// false.
GAREUM_KEY_PATH bool Engine::holding() const {
  return holder_.load() == std::this_thread::get_id();
}

GAREUM_KEY_PATH std::uint64_t Engine::cloneHandle() {
  const std::source_location place = std::source_location::current();
  call::ensureCompatible(place);
  // Checked before the export is called, so that handle 0 never reaches the engine from here.
  if (handle_ == 0)
    platform::fatalError("this Engine refers to no engine object", place);
  return call::complete<std::uint64_t>(
      place, [&](CallStatus* status) { return gareum_engine_clone(handle_, status); });
}

}  // namespace gareum::app
