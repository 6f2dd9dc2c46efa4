// The personal dictionary's files: usage counts, backup snapshots, the machine-written blocks and word
// registration of "dictionary.txt", the exception lists as written, the subscription cache and the
// migration marker. What is read writes back and reads back the same.
//
// Where a reader takes two texts, they are the input's pieces before and after its first NUL byte.
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "clients/dictionary_storage.h"
#include "exceptions.h"
#include "fuzz.h"
#include "shell/legacy_data.h"
#include "shell/lists.h"
#include "shell/user_dictionary.h"
#include "user_dictionary.h"

namespace {

using namespace gareum;
using app::DictionaryStorage;
using gareum::fuzz::require;

// Dates are written as seconds since 2001 and read as seconds since 1970: equal to a rounding.
bool sameDate(platform::Date first, platform::Date second) {
  double a = first.secondsSince1970, b = second.secondsSince1970;
  return a == b || std::fabs(a - b) <= 1e-6 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
}

void checkUsage(std::string_view text) {
  std::optional<DictionaryStorage::Usage> usage = DictionaryStorage::decodeUsage(text);
  if (!usage)
    return;
  std::optional<DictionaryStorage::Usage> again =
      DictionaryStorage::decodeUsage(DictionaryStorage::encodeUsage(*usage));
  require(again && again->size() == usage->size(), "written usage counts read back");
  for (auto read = usage->begin(), back = again->begin(); read != usage->end(); ++read, ++back)
    require(read->first == back->first && read->second.count == back->second.count &&
                sameDate(read->second.last, back->second.last),
            "usage counts read back the same");
}

void checkSnapshot(std::string_view text) {
  auto snapshot = DictionaryStorage::decodeSnapshot(text);
  const auto* read = std::get_if<DictionaryStorage::Snapshot>(&snapshot);
  if (!read)
    return;
  auto again = DictionaryStorage::decodeSnapshot(DictionaryStorage::encodeSnapshot(*read));
  const auto* back = std::get_if<DictionaryStorage::Snapshot>(&again);
  require(back != nullptr, "a written backup reads back");
  require(
      back->format == read->format && back->files == read->files && sameDate(back->created, read->created),
      "a backup reads back the same");
}

void checkRegistering(std::string_view word, std::string_view text) {
  DictionaryStorage::manualLines(text);
  DictionaryStorage::keepingLiveLearningBlock(text, std::nullopt);
  DictionaryStorage::keepingLiveLearningBlock(word, text);
  for (std::string_view kind : {"keep", "convert"}) {
    std::optional<std::string> registered = DictionaryStorage::registering(kind, word, text);
    if (!registered)
      continue;
    require(DictionaryStorage::registering(kind, word, *registered) == registered, "a word registers once");
  }
}

// The lists the engine keeps are written as files that the engine reads back as the same lists.
void checkLists(std::string_view text) {
  std::vector<std::string> entries = exceptions::parse_list(text);
  exceptions::Exceptions lists;
  lists.set(entries, entries);
  exceptions::Exceptions reread;
  reread.set(exceptions::parse_list(app::Lists::text(true, lists.keep())),
             exceptions::parse_list(app::Lists::text(false, lists.convert())));
  require(reread.keep() == lists.keep() && reread.convert() == lists.convert(), "written lists read back");
}

// The cache holds the dictionary text of the page it was downloaded from, under its address.
void checkSubscription(std::string_view body) {
  constexpr std::string_view address = "https://example.org/gareum/dictionary.txt";
  std::string text = user_dictionary::extract(body);
  std::string cache = app::UserDictionary::cacheText(address, text);
  require(app::UserDictionary::cachedText(cache, address) == text, "the cache gives back its text");
  require(!app::UserDictionary::cachedText(cache, "https://example.org/other.txt"),
          "a cache from another address is not used");
  user_dictionary::parse(text);
  app::UserDictionary::cachedText(body, address);
  if (std::optional<std::string> valid = app::UserDictionary::validURL(body))
    require(app::UserDictionary::validURL(*valid) == valid, "a valid address stays valid");
}

void checkMarker(std::string_view text) {
  app::LegacyData::Digests digests = app::LegacyData::markerDigests(text);
  require(app::LegacyData::markerDigests(app::LegacyData::markerText(digests)) == digests,
          "a written marker reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = gareum::fuzz::text_of(data, size);
  checkUsage(input);
  checkSnapshot(input);
  checkLists(input);
  checkSubscription(input);
  checkMarker(input);

  std::size_t split = input.find('\0');
  if (split == std::string_view::npos)
    checkRegistering(input, input);
  else
    checkRegistering(input.substr(0, split), input.substr(split + 1));
  return 0;
}
