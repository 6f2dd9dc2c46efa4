// Where the word being typed may be written into the document as ordinary text instead of marked text.
#pragma once

#include <string>
#include <string_view>

#include "input/field_kind.h"

namespace gareum::app {

// The host and its focused field, as the core knows them; `app` views the caller's text.
struct InputHostPolicy {
  std::string_view app;
  FieldKind field = FieldKind::unknown;
  bool fieldKnown = false;

  // Whether this host gets inline composition under the setting ("all", "search" or "off"); `refused`
  // tells that the host was seen not to replace text.
  bool inline_(std::string_view setting, bool refused) const;
};

}  // namespace gareum::app
