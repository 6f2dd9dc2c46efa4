// adaptive.json's strict reader: what it accepts encodes and decodes to the same text.
#include <variant>

#include "adaptive.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gareum;
  auto decoded = adaptive::Adaptation::decode(fuzz::text_of(data, size));
  if (auto* adaptation = std::get_if<adaptive::Adaptation>(&decoded)) {
    std::string encoded = adaptation->encode();
    auto again = adaptive::Adaptation::decode(encoded);
    fuzz::require(std::holds_alternative<adaptive::Adaptation>(again), "an encoded adaptation decodes");
    fuzz::require(std::get<adaptive::Adaptation>(again).encode() == encoded, "the text is stable");
  }
  return 0;
}
