// The sync files' readers: a snapshot or state that reads writes back to the same text.
#include "fuzz.h"
#include "sync.h"

// Offers the same bytes to the snapshot reader and then the state reader; text that a reader
// refuses just skips its check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gareum;
  std::string_view text = fuzz::text_of(data, size);
  if (auto snapshot = sync::parse_snapshot(text)) {
    std::string written = sync::serialize(*snapshot);
    auto again = sync::parse_snapshot(written);
    fuzz::require(again.has_value(), "a written snapshot reads back");
    // The second text is compared with the first one written, not with the input, which may be
    // laid out differently from what serialize writes.
    fuzz::require(sync::serialize(*again) == written, "the snapshot text is stable");
  }
  if (auto state = sync::parse_state(text)) {
    std::string written = sync::serialize(*state);
    auto again = sync::parse_state(written);
    fuzz::require(again.has_value(), "a written state reads back");
    fuzz::require(sync::serialize(*again) == written, "the state text is stable");
  }
  return 0;
}
