// Hanja that can be read as one Hangul syllable, from the embedded readings table.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gareum::hanja {

// One syllable's hanja, each a one-character UTF-8 text, in table order.
struct Entry {
  std::vector<std::string> common;    // KS X 1001, the basic educational hanja first
  std::vector<std::string> extended;  // the rest with that reading
};

using Table = std::unordered_map<char32_t, Entry>;

// Reads the table text: tab-separated reading, common and extended hanja per line; "#" lines,
// lines with fewer than three fields and readings that are not one character are skipped,
// text after a third tab is ignored, and a later line for a syllable replaces the earlier one.
Table parse(std::string_view text);

// Unpacks a gzip table and reads it; bytes that do not unpack throw EngineFault.
std::shared_ptr<const Table> build(std::string_view gzip_bytes);

// The syllable's common hanja, followed by its extended ones when `extended` is set; empty for a
// syllable without an entry. The embedded table is built on the first call.
std::vector<std::string> hanja(char32_t syllable, bool extended);

}  // namespace gareum::hanja
