// The user dictionary text: its line grammar, and reading it out of a downloaded page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "autocorrect.h"

namespace gareum::user_dictionary {

// Texts longer than this many bytes are not parsed at all.
constexpr std::size_t kTextLimit = 1048576;
// Entries kept in each list.
constexpr std::size_t kListLimit = 4096;

struct UserDictionary {
  std::vector<std::string> keep;          // kept as typed, in file order
  std::vector<std::string> convert;       // always converted to Hangul
  std::vector<autocorrect::Entry> fixes;  // group user
  std::vector<std::string> nofix;         // never corrected
  std::uint32_t rejected = 0;             // lines that were not used
};

UserDictionary parse(std::string_view text);
// 1 to 64 characters, none of them a control or white-space character.
bool word_ok(std::string_view word);
// The dictionary text inside a downloaded body: a publishing service's JSON, an HTML page or
// plain text.
std::string extract(std::string_view body);
// The text of an HTML document, with line breaks for breaks and block ends, tabs for cells.
std::string html_text(std::string_view html);
// The first https subscription address named in the text.
std::optional<std::string> subscription(std::string_view text);

}  // namespace gareum::user_dictionary
