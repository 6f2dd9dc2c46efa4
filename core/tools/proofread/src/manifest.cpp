// The dictionary manifest compiled into the program.
#include <string_view>

#include "hunspell_lexicon.h"
#include "resources.h"

GAREUM_EMBEDDED(dictionary_manifest_json)

namespace gareum_proofread {

std::string_view dictionary_manifest() {
  return embedded_dictionary_manifest_json();
}

}  // namespace gareum_proofread
