// The usage counts of the list words ("dictionary-usage.json"): what is read writes back and reads
// back the same.

#include "clients/dictionary_storage.h"
#include "fuzz.h"
#include "property_values.h"

namespace {

using namespace gareum;
using app::DictionaryStorage;
using gareum::fuzz::require;

// Decodes the input as usage counts, writes them out, reads them again and compares the entries
// pair by pair. Input that does not decode is simply skipped.
void checkUsage(std::string_view text) {
  std::optional<DictionaryStorage::Usage> usage = DictionaryStorage::decodeUsage(text);
  if (!usage)
    return;
  std::optional<DictionaryStorage::Usage> again =
      DictionaryStorage::decodeUsage(DictionaryStorage::encodeUsage(*usage));
  // The sizes must match before the loop, which tests only the first iterator against its end; a
  // shorter second map would be walked past its end.
  require(again && again->size() == usage->size(), "written usage counts read back");
  for (auto read = usage->begin(), back = again->begin(); read != usage->end(); ++read, ++back)
    require(read->first == back->first && read->second.count == back->second.count &&
                fuzz::sameDate(read->second.last, back->second.last),
            "usage counts read back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkUsage(gareum::fuzz::text_of(data, size));
  return 0;
}
