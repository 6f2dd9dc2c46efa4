// The platform layer's readers: property lists (defaults files, Info.plist), the keychain file, and the
// bytes a terminal sends. What is read writes back and reads back the same; keys decode alike in pieces.
#include <optional>
#include <string>
#include <vector>

#include "fuzz.h"
#include "platform/keychain_linux.h"
#include "platform/property_list_file.h"
#include "platform/terminal_keys.h"

namespace {

using namespace gareum::platform;
using gareum::fuzz::require;

// Written once, the bytes of a value are those of the value read back from them.
void checkWrittenBack(const PropertyValue& value, PropertyListFormat format) {
  std::string written = serializePropertyList(value, format);
  std::optional<PropertyValue> again = parsePropertyList(written);
  require(again.has_value(), "a written property list reads back");
  require(serializePropertyList(*again, format) == written, "a property list writes back the same");
}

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

void checkTerminal(std::string_view bytes) {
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = gareum::fuzz::text_of(data, size);

  if (std::optional<PropertyValue> value = parsePropertyList(bytes)) {
    checkWrittenBack(*value, PropertyListFormat::xml);
    checkWrittenBack(*value, PropertyListFormat::binary);
  }

  if (std::optional<PropertyDictionary> items = LinuxKeychain::decode(bytes)) {
    std::string written = LinuxKeychain::encode(*items);
    std::optional<PropertyDictionary> again = LinuxKeychain::decode(written);
    require(again.has_value(), "a written keychain file reads back");
    require(LinuxKeychain::encode(*again) == written, "a keychain file writes back the same");
  }

  checkTerminal(bytes);
  return 0;
}
