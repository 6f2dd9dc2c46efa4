// The readers of the user's own text files: exception lists, the user dictionary and text replacements.
#include <string>
#include <vector>

#include "exceptions.h"
#include "fuzz.h"
#include "shortcuts.h"
#include "user_dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gareum;
  std::string_view text = fuzz::text_of(data, size);
  std::vector<std::string> entries = exceptions::parse_list(text);
  user_dictionary::parse(text);

  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  shortcuts::Shortcuts readings;
  readings.set(lines);
  for (const std::string& entry : entries)
    readings.reading(entry, entry);
  return 0;
}
