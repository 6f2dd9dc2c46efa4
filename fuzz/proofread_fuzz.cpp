// gareum-proofread's readers: the strict JSON of its frames and the proofreading request.
#include "fuzz.h"
#include "json_lines.h"
#include "request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = gareum::fuzz::text_of(data, size);
  gareum_proofread::json::parse_strict(text);
  gareum_proofread::read_request(text);
  return 0;
}
