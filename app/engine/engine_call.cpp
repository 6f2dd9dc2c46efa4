// The front end's side of one engine call: compatibility, status, arguments and results.
#include "engine/engine_call.h"

#include <climits>

#include "gareum/engine_contract.h"
#include "platform/input_method.h"

namespace gareum::app::call {
namespace {

// The cases of each hand-written enumeration sit where the interface description puts them.
static_assert(wire::cases_in_order<InputMode>() && wire::cases_in_order<KeyKind>() &&
              wire::cases_in_order<KeyboardKind>() && wire::cases_in_order<SwitchKind>());

// One function's checksum as this front end was built and the engine's function that answers it.
struct ExpectedChecksum {
  // Used only to name the function in the mismatch message.
  const char* function;
  // Called at run time, so it gives the checksum of the library actually loaded, to be compared
  // with the constant beside it.
  std::uint16_t (*answer)();
  std::uint16_t checksum;
};

// These three macros turn an interface list entry into a table row ending in a comma, so the lists
// can be joined. The engine's declarations are driven by the same lists, so an added operation
// gets its row without an edit here.
#define GAREUM_APP_EXPECT_CONSTRUCTOR(name, ...) \
  {"gareum_engine_" #name, &gareum_engine_checksum_##name, GAREUM_CONSTRUCTOR_CHECKSUM(name, __VA_ARGS__)},
#define GAREUM_APP_EXPECT_FUNCTION(name, front, Result, ...) \
  {"gareum_engine_" #name, &gareum_engine_checksum_##name,   \
   GAREUM_FUNCTION_CHECKSUM(name, front, Result, __VA_ARGS__)},
#define GAREUM_APP_EXPECT_OPERATION(name, front, Result, ...) \
  {"gareum_engine_" #name, &gareum_engine_checksum_##name,    \
   GAREUM_OPERATION_CHECKSUM(name, front, Result, __VA_ARGS__)},

// The order decides which mismatch is reported first: the constructor, then the free functions,
// then the operations.
const ExpectedChecksum kExpected[] = {GAREUM_ENGINE_CONSTRUCTOR(GAREUM_APP_EXPECT_CONSTRUCTOR)
                                          GAREUM_ENGINE_FUNCTIONS(GAREUM_APP_EXPECT_FUNCTION)
                                              GAREUM_ENGINE_OPERATIONS(GAREUM_APP_EXPECT_OPERATION)};

// Returns an empty text for a match. The version is compared first, so a library of another
// contract version is reported as such before any checksum is asked, and the loop stops at the
// first function that differs.
std::string checkCompatibility() {
  std::uint32_t version = gareum_engine_contract_version();
  if (version != GAREUM_ENGINE_CONTRACT_VERSION)
    return "Engine contract version mismatch: this front end was built for version " +
           std::to_string(GAREUM_ENGINE_CONTRACT_VERSION) + " and the engine library answers " +
           std::to_string(version) + "; clean and rebuild the project";
  for (const ExpectedChecksum& expected : kExpected) {
    if (expected.answer() != expected.checksum)
      return std::string("Engine interface checksum mismatch for ") + expected.function +
             "; clean and rebuild the project";
  }
  return "";
}

}  // namespace

// The static local is initialised once even when several threads arrive together; the later ones
// wait for the first result.
const std::string& incompatibility() {
  static const std::string found = checkCompatibility();
  return found;
}

// Goes from false to true once and never back. Its constant initialisation lets calls made during
// static initialisation read it.
std::atomic<bool> compatibleSeen{false};

// Relaxed order is enough because the flag guards no data: a thread that still sees false only
// comes here again and finds the stored result. After a failed check the flag stays false.
void ensureCompatibleOnce(const std::source_location& place) {
  const std::string& problem = incompatibility();
  if (!problem.empty())
    platform::fatalError(problem, place);
  compatibleSeen.store(true, std::memory_order_relaxed);
}

GAREUM_KEY_PATH void checkStatus(CallStatus& status, const std::source_location& place) {
  if (status.code == GAREUM_CALL_SUCCESS)
    return;
  // Copied into a string first, because bytesOf only views the buffer that the next line gives
  // back.
  std::string message = repairedUtf8(bytesOf(status.message));
  // This makes an engine call of its own, with its own status; if that call fails, the process
  // stops with that failure instead.
  freeResult(status.message, place);
  switch (status.code) {
    case GAREUM_CALL_ERROR:
      platform::fatalError("CALL_ERROR but no errorClass specified", place);
    // The one status whose message from the engine is shown; the other cases report a fixed text
    // or the code.
    case GAREUM_CALL_FAULT:
      platform::fatalError(message.empty() ? "The engine faulted without a message" : message, place);
    case GAREUM_CALL_CANCELLED:
      platform::fatalError("Cancellation not supported yet", place);
    default:
      platform::fatalError("Unexpected engine call status code: " + std::to_string(status.code), place);
  }
}

// Cannot fail, but takes a place so that the operation macros can lower every type with the same
// call.
std::uint8_t lower(bool value, const std::source_location&) {
  return value ? 1 : 0;
}

GAREUM_KEY_PATH EngineBuffer lower(std::string_view text, const std::source_location& place) {
  if (!wire::first_utf8_defect(text))
    return bufferFromBytes(text, place);
  // The repaired string lives until the call returns, long enough to be copied. Repair can
  // lengthen a text, as a lone byte FF becomes the three bytes of U+FFFD, so the length limit is
  // applied to the repaired text.
  return bufferFromBytes(repairedUtf8(text), place);  // the engine only ever receives valid UTF-8
}

GAREUM_KEY_PATH EngineBuffer bufferFromBytes(std::string_view bytes, const std::source_location& place) {
  // The boundary carries lengths as signed 32-bit numbers. 2147483647 bytes still pass; one more
  // would turn negative in the cast below.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
    platform::fatalError(
        "an argument of " + std::to_string(bytes.size()) + " bytes is too long to cross the engine boundary",
        place);
  CallStatus status = freshStatus();
  EngineBuffer buffer = gareum_engine_buffer_from_bytes(
      ByteView{static_cast<std::int32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data())},
      &status);
  // Checked before the buffer is returned, so a caller never receives one from a failed call.
  checkStatus(status, place);
  return buffer;
}

void tooLong(std::size_t size, const std::source_location& place) {
  platform::fatalError("a list or text of " + std::to_string(size) +
                           " elements or bytes is too long to cross the engine boundary",
                       place);
}

GAREUM_KEY_PATH void finishDecoding(EngineBuffer buffer,
                                    const Reader& reader,
                                    bool readWhole,
                                    const std::source_location& place) {
  if (readWhole) [[likely]] {
    freeResult(buffer, place);
    return;
  }
  // Taken before the buffer is freed, since the reader was built over the buffer's bytes.
  std::string reason = reader.reason();
  freeResult(buffer, place);
  platform::fatalError(reason, place);
}

// Takes a copy of the descriptor, so the caller's own still points at the released bytes and must
// not be read or freed again.
GAREUM_KEY_PATH void freeResult(EngineBuffer buffer, const std::source_location& place) {
  // Both tests are needed: an empty result that still has capacity must go back. A status without
  // a message ends here too, which stops checkStatus and this function from calling each other on.
  if (buffer.data == nullptr && buffer.capacity == 0)
    return;
  CallStatus status = freshStatus();
  gareum_engine_buffer_free(buffer, &status);
  checkStatus(status, place);
}

}  // namespace gareum::app::call
