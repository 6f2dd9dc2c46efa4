// Helpers over property-list values.
#include "platform/property_list.h"

namespace gareum::platform {

PropertyArray propertyArray(const std::vector<std::string>& texts) {
  return PropertyArray(texts.begin(), texts.end());
}

}  // namespace gareum::platform
