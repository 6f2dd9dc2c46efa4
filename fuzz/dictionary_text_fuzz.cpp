// The text of "dictionary.txt": its machine-written blocks, its user lines and the registration of a
// word, which registers once. The word and the text are the input's pieces before and after its first
// NUL byte (the whole input as both when it has none).
#include <string>

#include "clients/dictionary_storage.h"
#include "fuzz.h"

namespace {

using namespace gareum;
using app::DictionaryStorage;
using gareum::fuzz::require;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = gareum::fuzz::text_of(data, size);
  std::size_t split = input.find('\0');
  if (split == std::string_view::npos)
    checkRegistering(input, input);
  else
    checkRegistering(input.substr(0, split), input.substr(split + 1));
  return 0;
}
