// The migration marker's text: the digests of the files copied from the earlier input method.
#include <algorithm>

#include "shell/legacy_data.h"

namespace gareum::app {

std::string LegacyData::markerText(const Digests& digests) {
  std::string text;
  for (const auto& [name, digest] : digests)
    text += (text.empty() ? "" : "\n") + name + "\t" + digest;
  return text;
}

LegacyData::Digests LegacyData::markerDigests(std::string_view text) {
  Digests digests;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (std::size_t tab = line.find('\t'); tab != std::string_view::npos)
      digests[std::string(line.substr(0, tab))] = std::string(line.substr(tab + 1));
    start = end + 1;
  }
  return digests;
}

}  // namespace gareum::app
