// Small helpers the core's files share: list membership, UTF-16 lengths and slices, character counts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/characters.h"
#include "platform/utf16.h"
#include "settings/settings.h"

namespace gareum::app::support {

inline bool listed(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Which of the built-in host lists (AppProfile) name one application. The lists never change: the
// answer is looked up once for each application in turn, not at every question of a key.
struct HostLists {
  bool keyTerminal = false;
  bool xtermHost = false;
  bool remote = false;
  bool compositionHost = false;
  // In InputCore::terminalHosts().
  bool terminalHost = false;
};
const HostLists& hostLists(std::string_view app);

// A value the key path reads from the settings, read again only once the store changed: its number
// (Settings::storeGeneration()) is taken before the read, so that a change meanwhile gives a new one.
template <class T>
class StoreKept {
 public:
  template <class Read>
  const T& get(Read&& read) {
    const std::uint64_t at = Settings::storeGeneration();
    if (at == 0 || at != at_) {
      value_ = read();
      at_ = at;
    }
    return value_;
  }

 private:
  T value_{};
  std::uint64_t at_ = 0;  // 0: nothing kept
};

inline std::u16string utf16(std::string_view text) {
  return platform::toUTF16(text);
}
inline std::string utf8(std::u16string_view text) {
  return platform::toUTF8(text);
}
inline std::int64_t length(std::u16string_view text) {
  return static_cast<std::int64_t>(text.size());
}

inline bool endsWith(std::u16string_view text, std::u16string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Character counts and cuts over extended grapheme clusters.
using platform::characters::characterCount;
using platform::characters::dropLastCharacters;
using platform::characters::lastCharacters;
// The text without white space and line breaks at its ends.
std::u16string trimmed(std::u16string_view text);
bool isWhitespaceUnit(char16_t unit);
// U+000A to U+000D, U+0085, U+2028, U+2029.
bool isLineBreak(char16_t unit);

}  // namespace gareum::app::support
