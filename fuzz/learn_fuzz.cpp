// gareum-learn's readers of its own files and of the user's: the state, observation, candidate, asset,
// label and seal files, the learning block of "dictionary.txt", and the transcript test. Every record
// read writes back as a text that reads back and writes the same.
//
// The learning block is written with the entries of the asset before the input's first NUL byte into
// the dictionary text after it (with no NUL, the input is both).
#include <string>
#include <vector>

#include "asset.h"
#include "eval.h"
#include "fuzz.h"
#include "state.h"
#include "text.h"

namespace {

using namespace gareum_learn;
using gareum::fuzz::require;

template <class Parse>
void checkWrittenBack(std::string_view bytes, Parse parse) {
  auto read = parse(bytes);
  if (!read)
    return;
  std::string written = serialize(*read);
  auto again = parse(written);
  require(again.ok(), "a written record reads back");
  require(serialize(*again) == written, "a record writes back the same");
}

void checkBlock(std::string_view assetText, std::string_view dictionary) {
  asset::block_range(dictionary);
  auto user = asset::without_block(dictionary);
  auto stored = asset::parse_asset(assetText);
  std::vector<asset::Entry> entries =
      stored ? stored->entries
             : std::vector<asset::Entry>{{"keep", "Gareum", {"s-0123456789abcdef"}}, {"convert", "안녕", {}}};
  auto rendered = asset::render(dictionary, entries);
  if (!rendered)
    return;
  require(asset::block_range(*rendered).ok(), "a written dictionary has one block");
  auto again = asset::render(*rendered, entries);
  require(again && *again == *rendered, "the same block writes the same text");
  auto kept = asset::without_block(*rendered);
  require(user && kept && *kept == *user, "the user's part stays as it was");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = gareum::fuzz::text_of(data, size);
  checkWrittenBack(input, [](std::string_view bytes) { return state::parse_state(bytes); });
  checkWrittenBack(input, [](std::string_view bytes) { return state::parse_observations(bytes); });
  checkWrittenBack(input, [](std::string_view bytes) { return state::parse_candidates(bytes); });
  checkWrittenBack(input, [](std::string_view bytes) { return asset::parse_asset(bytes); });
  checkWrittenBack(input, [](std::string_view bytes) { return eval::parse_labels(bytes); });
  checkWrittenBack(input, [](std::string_view bytes) { return eval::parse_seals(bytes); });
  text::is_transcript(input);

  std::size_t split = input.find('\0');
  if (split == std::string_view::npos)
    checkBlock(input, input);
  else
    checkBlock(input.substr(0, split), input.substr(split + 1));
  return 0;
}
