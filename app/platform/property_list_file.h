// Property lists as bytes: XML or binary in, XML or binary out (libplist).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/property_list.h"

namespace gareum::platform {

enum class PropertyListFormat { xml, binary };

// The value of an XML or binary property list; none when the bytes are neither.
std::optional<PropertyValue> parsePropertyList(std::string_view bytes);
// The bytes of `value` as a property list; XML keeps dates to the whole second. Texts are written as valid
// UTF-8 (ill-formed sequences become U+FFFD) and end at their first NUL, which no property-list text can
// hold.
std::string serializePropertyList(const PropertyValue& value, PropertyListFormat format);

}  // namespace gareum::platform
