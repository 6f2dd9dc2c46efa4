// gareum-assist's readers: its request lines and the phrase store file.
#include "fuzz.h"
#include "library.h"
#include "protocol.h"

// Gives the same bytes to both readers. parse_request only has to return, while a library that
// reads must come through write_library and read_library unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = gareum::fuzz::text_of(data, size);
  gareum_assist::parse_request(text);
  if (auto library = gareum_assist::read_library(text)) {
    auto again = gareum_assist::read_library(gareum_assist::write_library(*library));
    gareum::fuzz::require(again && *again == *library, "a written store reads back the same");
  }
  return 0;
}
