// The shared learning store's readers: the state file and the byte form of a request.
#include "fuzz.h"
#include "learning.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gareum;
  std::string_view bytes = fuzz::text_of(data, size);
  (void)learning::decode_state(bytes);
  (void)learning::Request::decode(bytes);
  return 0;
}
