// The boundary's value codec: any bytes decode or are refused, and what decodes encodes back the same.
#include <string>
#include <vector>

#include "boundary/wire.h"
#include "fuzz.h"

namespace {

// Tries one input under both reader rules and, for each, as every value type listed in decode_all.
// Each attempt builds its own reader, so it starts at the first byte whatever the attempt before
// it consumed.
template <gareum::wire::Rule rule, class T>
void decode_as(std::string_view bytes) {
  gareum::wire::Reader<rule> reader(bytes);
  T value{};
  // Decoding runs under both rules, but only the exact one has to give the same bytes back; a
  // repaired value may encode differently from its input.
  if (gareum::wire::decode(reader, value) && rule == gareum::wire::Rule::exact)
    gareum::fuzz::require(gareum::wire::encode<rule>(value) == bytes, "a decoded value encodes back");
}

template <gareum::wire::Rule rule>
void decode_all(std::string_view bytes) {
  using namespace gareum;
  decode_as<rule, std::string>(bytes);
  decode_as<rule, std::vector<std::string>>(bytes);
  decode_as<rule, InputMode>(bytes);
  decode_as<rule, engine::KeyResult>(bytes);
  decode_as<rule, engine::SyncOutcome>(bytes);
  decode_as<rule, engine::ImportResult>(bytes);
  decode_as<rule, std::vector<engine::LearnedItem>>(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = gareum::fuzz::text_of(data, size);
  decode_all<gareum::wire::Rule::exact>(bytes);
  decode_all<gareum::wire::Rule::repairing>(bytes);
  return 0;
}
