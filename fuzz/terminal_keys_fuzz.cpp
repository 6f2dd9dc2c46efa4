// The bytes a terminal sends: every byte of a final read decodes, and keys and pastes decode alike in
// pieces.
#include <vector>

#include "fuzz.h"
#include "platform/terminal_keys.h"

namespace {

using namespace gareum::platform;
using gareum::fuzz::require;

// Texts arriving in pieces join as decodeTerminalInput joins them within one call; with `pastes`, the
// pieces of pastes join too.
void append(std::vector<TerminalInput>& inputs, std::vector<TerminalInput> more, bool pastes = false) {
  for (TerminalInput& input : more) {
    const bool joins =
        input.kind == TerminalInput::Kind::text || (pastes && input.kind == TerminalInput::Kind::paste);
    if (joins && input.flags == 0 && !inputs.empty() && inputs.back().kind == input.kind)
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

  // Read by read, with an open paste coming in pieces and ended at the end: the same keys, and the
  // same pasted text.
  TerminalDecoder decoder;
  std::vector<TerminalInput> read;
  std::vector<TerminalInput> streamed;
  decoder.decode(bytes.substr(0, split), false, read);
  append(streamed, read, true);
  decoder.decode(bytes.substr(split), true, read);
  append(streamed, read, true);
  decoder.endPaste(read);
  append(streamed, read, true);
  require(!decoder.pasting() && !decoder.keeps(), "nothing is left after the end");
  std::vector<TerminalInput> joined;
  append(joined, whole, true);
  require(streamed == joined, "keys and pastes decode the same read by read");
  return 0;
}
