// Conversions between UTF-8 and the UTF-16 text that the client document speaks.
#pragma once

#include <string>
#include <string_view>

namespace gareum::platform {

// Invalid input becomes U+FFFD in either direction.
std::u16string toUTF16(std::string_view utf8);
std::string toUTF8(std::u16string_view utf16);
// Appends the UTF-8 of `utf16` to `out`.
void appendUTF8(std::string& out, std::u16string_view utf16);

}  // namespace gareum::platform
