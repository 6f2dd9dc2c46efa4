// The marker of the migration from the earlier input method: what is read writes back the same.
#include "fuzz.h"
#include "shell/legacy_data.h"

namespace {

using namespace gareum;
using gareum::fuzz::require;

void checkMarker(std::string_view text) {
  app::LegacyData::Digests digests = app::LegacyData::markerDigests(text);
  require(app::LegacyData::markerDigests(app::LegacyData::markerText(digests)) == digests,
          "a written marker reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkMarker(gareum::fuzz::text_of(data, size));
  return 0;
}
