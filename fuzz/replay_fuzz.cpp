// gareum-replay's readers: the configuration line and the prompt lines.
#include "fuzz.h"
#include "input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line = gareum::fuzz::text_of(data, size);
  gareum::prompt_replay::read_config(line);
  gareum::prompt_replay::read_prompt(line);
  return 0;
}
