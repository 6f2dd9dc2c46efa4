// gareum-ai's request line reader.
#include "fuzz.h"
#include "request.h"

// Runs decode_request on any bytes and drops the answer, checking only that it returns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gareum_ai::decode_request(gareum::fuzz::text_of(data, size));
  return 0;
}
