// The diagnostics files' readers: diagnostics.json and one line of the day history; whatever reads
// writes back as the same record.
#include "fuzz.h"
#include "input/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using gareum::app::Diagnostics;
  std::string_view text = gareum::fuzz::text_of(data, size);
  if (std::optional<Diagnostics::Snapshot> snapshot = Diagnostics::decode(text)) {
    std::optional<std::string> written = Diagnostics::encode(*snapshot);
    gareum::fuzz::require(written.has_value(), "a snapshot read is written");
    std::optional<Diagnostics::Snapshot> again = Diagnostics::decode(*written);
    gareum::fuzz::require(again && *again == *snapshot, "a written snapshot reads back the same");
  }
  if (std::optional<Diagnostics::Day> day = Diagnostics::decodeDay(text)) {
    std::optional<std::string> line = Diagnostics::encodeDay(*day);
    gareum::fuzz::require(line && Diagnostics::decodeDay(*line) == day, "a day line reads back the same");
  }
  return 0;
}
