// A stored command shortcut: what reads is stored and reads back the same.
#include <optional>

#include "fuzz.h"
#include "keys/key_binding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = gareum::fuzz::text_of(data, size);
  if (std::optional<gareum::app::KeyBinding> binding = gareum::app::KeyBinding::fromStored(input))
    gareum::fuzz::require(gareum::app::KeyBinding::fromStored(binding->stored()) == binding,
                          "a shortcut reads back");
  return 0;
}
