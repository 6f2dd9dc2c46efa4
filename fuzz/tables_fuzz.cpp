// The table readers; the first byte picks the table. A corrupt table may only fail with the engine's fault.
#include "autocorrect.h"
#include "context.h"
#include "fault.h"
#include "fuzz.h"
#include "hanja.h"
#include "scorer.h"
#include "usage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gareum;
  if (size == 0)
    return 0;
  std::string_view text = fuzz::text_of(data + 1, size - 1);
  try {
    switch (data[0] % 5) {
      case 0:
        autocorrect::parse_table(text);
        break;
      case 1:
        usage::parse_rules(text);
        break;
      case 2:
        hanja::parse(text);
        break;
      case 3: {
        std::size_t split = text.find('\f');
        scorer::LanguageModel::parse(text.substr(0, split),
                                     split == std::string_view::npos ? "" : text.substr(split + 1));
        break;
      }
      default:
        context::KeyboardModel::parse(text);
        break;
    }
  } catch (const EngineFault&) {
  }
  return 0;
}
