// Addresses: whether a text is one, whether it names a web page, and opening one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace gareum::app {

// A scheme ("x-apple.systempreferences", "https", …), a colon and a rest without blanks or control
// characters.
bool isAddress(std::string_view text);
// An http or https address with a host.
bool isWebAddress(std::string_view text);

// What opens an address in the application that handles it (the browser, the system's settings).
// The shell connects the platform's workspace here; until then nothing is opened.
using OlgaeURLOpener = std::function<bool(const std::string& address)>;
// Installs `opener` and returns the one it replaces; an empty one opens nothing.
OlgaeURLOpener installURLOpener(OlgaeURLOpener opener);
// False when no opener is installed or it did not open the address.
bool openURL(const std::string& address);

}  // namespace gareum::app
