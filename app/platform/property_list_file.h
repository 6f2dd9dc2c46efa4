// Property lists as bytes: XML or binary in, XML or binary out (libplist).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/property_list.h"

namespace gareum::platform {

enum class PropertyListFormat { xml, binary };

// How far property lists may go: deeper nesting, more values (each dictionary key counts as one) or,
// in XML, more arrays and dictionaries make a list unusable, read or written.
inline constexpr int kPropertyListDepth = 512;
inline constexpr std::size_t kPropertyListValues = std::size_t{1} << 20;
inline constexpr std::size_t kPropertyListXmlContainers = std::size_t{1} << 15;

// The value of an XML or binary property list; none when the bytes are neither, or hold what cannot
// be read back as it was written: a text or a key holding U+0000, or more than the bounds above.
std::optional<PropertyValue> parsePropertyList(std::string_view bytes);

// Why `value` cannot be written in `format` so that it reads back the same (a text or a key holds
// U+0000, or it goes beyond the bounds above); none when it can.
std::optional<std::string> unwritablePropertyList(const PropertyValue& value, PropertyListFormat format);

// The bytes of `value` as a property list; none when it is unwritable. XML keeps dates to the whole
// second; ill-formed UTF-8 in texts is written as U+FFFD.
std::optional<std::string> serializePropertyList(const PropertyValue& value, PropertyListFormat format);

}  // namespace gareum::platform
