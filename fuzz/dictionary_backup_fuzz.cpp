// A dictionary backup file: what is read writes back and reads back the same.
#include <variant>

#include "clients/dictionary_storage.h"
#include "fuzz.h"
#include "property_values.h"

namespace {

using namespace gareum;
using app::DictionaryStorage;
using gareum::fuzz::require;

// Reads the input as a snapshot, then encodes and decodes it once more and compares the two. Input
// that the reader refuses ends the run without a complaint.
void checkSnapshot(std::string_view text) {
  auto snapshot = DictionaryStorage::decodeSnapshot(text);
  const auto* read = std::get_if<DictionaryStorage::Snapshot>(&snapshot);
  if (!read)
    return;
  auto again = DictionaryStorage::decodeSnapshot(DictionaryStorage::encodeSnapshot(*read));
  const auto* back = std::get_if<DictionaryStorage::Snapshot>(&again);
  // This must come before the comparison, which dereferences the pointer; require aborts when it
  // is null.
  require(back != nullptr, "a written backup reads back");
  // The creation dates go through sameDate because strict equality could fail on rounding alone.
  require(back->format == read->format && back->files == read->files &&
              fuzz::sameDate(back->created, read->created),
          "a backup reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkSnapshot(gareum::fuzz::text_of(data, size));
  return 0;
}
