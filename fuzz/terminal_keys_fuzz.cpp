// The bytes a terminal sends: every byte of a final read decodes, and keys decode alike in pieces.
#include <vector>

#include "fuzz.h"
#include "platform/terminal_keys.h"

namespace {

using namespace gareum::platform;
using gareum::fuzz::require;

// Texts arriving in pieces join as decodeTerminalInput joins them within one call.
void append(std::vector<TerminalInput>& inputs, std::vector<TerminalInput> more) {
  for (TerminalInput& input : more) {
    if (input.kind == TerminalInput::Kind::text && input.flags == 0 && !inputs.empty() &&
        inputs.back().kind == TerminalInput::Kind::text)
      inputs.back().text += input.text;
    else
      inputs.push_back(std::move(input));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = gareum::fuzz::text_of(data, size);
  std::size_t used = 0;
  std::vector<TerminalInput> whole = decodeTerminalInput(bytes, true, used);
  require(used == bytes.size(), "a final read decodes every byte");

  // The host reads what arrived, keeps what was cut off, and decodes it with the next bytes.
  std::size_t split = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % (bytes.size() + 1);
  std::vector<TerminalInput> pieces = decodeTerminalInput(bytes.substr(0, split), false, used);
  require(used <= split, "a read decodes no more than it was given");
  std::size_t rest = 0;
  append(pieces, decodeTerminalInput(bytes.substr(used), true, rest));
  require(pieces == whole, "keys decode the same in pieces");
  return 0;
}
