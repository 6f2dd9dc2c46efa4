// UTF-8 and UTF-16 walking, and the case tables generated from the Unicode Character Database.
#include "unicode.h"

#include <algorithm>

namespace gareum::unicode {
namespace {

// Walks UTF-8 one scalar value at a time: next decodes, append encodes, and the conversions, the
// length count and the validity check are loops over these two. Ill-formed input never stops a
// walk, because next always moves pos forward by at least one byte. Case mapping works on single
// UTF-16 units through tables of CasePair, searched by binary search and therefore dependent on
// being sorted by the first member. ASCII input takes shortcuts past the decoding or the tables
// and must give the same result as the long way.
struct CasePair {
  char16_t first;
  char16_t second;
};

#include "unicode_case.inc"

// A unit without an entry maps to itself, so the table needs to hold only the units that change.
template <std::size_t N>
char16_t map_unit(const CasePair (&table)[N], char16_t unit) {
  // lower_bound stops at the first pair not below the unit, which may be a larger one, hence the
  // equality test after it.
  auto found = std::lower_bound(std::begin(table), std::end(table), unit,
                                [](const CasePair& pair, char16_t key) { return pair.first < key; });
  return found != std::end(table) && found->first == unit ? found->second : unit;
}

bool is_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

bool all_ascii(std::string_view text) {
  // A plain loop: asked at nearly every key, and the algorithm's unrolled copy is several times larger.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

}  // namespace

// The caller must keep pos below text.size(), since the lead byte is read without a check.
// Example: E2 82 AC starts with value 2, becomes 0x82 after the second byte and 0x20AC after the
// third, and pos moves by three.
char32_t next(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length;
  char32_t value;
  char32_t minimum;
  // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so both fall
  // to the replacement branch together with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // Tested before any continuation byte is read, so a sequence cut off by the end of the text is
  // not read past it. E2 82 at the end gives two U+FFFD, one per byte.
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i < length; ++i) {
    unsigned char continuation = byte(pos + i);
    if ((continuation & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    value = (value << 6) | (continuation & 0x3F);
  }
  // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. ED A0 80 has a good
  // shape but gives the surrogate 0xD800.
  if (value < minimum || value > 0x10FFFF || is_surrogate(value)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return value;
}

void append(std::string& out, char32_t c) {
  if (c > 0x10FFFF || is_surrogate(c))
    c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // Example: U+AC00 splits into 0xA, 0x30 and 0x00, written as EA B0 80.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode(char32_t c) {
  std::string out;
  append(out, c);
  return out;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t start = pos;
    // A replacement for a bad byte consumes one byte; U+FFFD written out consumes three.
    if (next(text, pos) == kReplacement && pos - start == 1)
      return false;
  }
  return true;
}

std::string repair_utf8(std::string_view text) {
  std::string out;
  // Only a starting size: each bad byte grows to the three bytes of U+FFFD.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();)
    append(out, next(text, pos));
  return out;
}

std::u32string to_utf32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();)
    out.push_back(next(text, pos));
  return out;
}

std::string from_utf32(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text)
    append(out, c);
  return out;
}

std::u16string to_utf16(std::string_view text) {
  if (all_ascii(text))
    return std::u16string(text.begin(), text.end());
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = next(text, pos);
    if (c >= 0x10000) {
      // Example: U+1F600 leaves 0xF600, whose upper ten bits are 0x3D and lower ten 0x200, giving
      // D83D DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Counts the units to_utf16 would produce, without building the string.
std::size_t utf16_length(std::string_view text) {
  std::size_t length = 0;
  for (std::size_t pos = 0; pos < text.size();)
    length += next(text, pos) >= 0x10000 ? 2 : 1;
  return length;
}

std::string string(std::u16string_view units) {
  if (std::all_of(units.begin(), units.end(), [](char16_t unit) { return unit < 0x80; })) {
    std::string out(units.size(), '\0');
    std::transform(units.begin(), units.end(), out.begin(),
                   [](char16_t unit) { return static_cast<char>(unit); });
    return out;
  }
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // The bound is tested before the next unit is read, so a high surrogate at the very end
      // counts as lone. A pair is consumed whole by the extra ++i.
      if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        append(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
        ++i;
      } else {
        append(out, kReplacement);  // the unit after it is decoded afresh
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append(out, kReplacement);
    } else {
      append(out, unit);
    }
  }
  return out;
}

// ASCII, by far the most frequent, skips the table search.
char16_t fold(char16_t unit) {
  if (unit < 0x80)
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
  return map_unit(kFoldTable, unit);
}

char16_t to_lower(char16_t unit) {
  if (unit < 0x80)
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
  return map_unit(kLowerTable, unit);
}

bool is_upper(char16_t unit) {
  if (unit < 0x80)
    return unit >= u'A' && unit <= u'Z';
  // upper_bound finds the first range that starts after the unit, so only the range before it can
  // hold the unit. Here a CasePair is an inclusive range, not a mapping. The test against begin
  // must come first, as there is nothing before the first range.
  auto found = std::upper_bound(std::begin(kUpperRanges), std::end(kUpperRanges), unit,
                                [](char16_t key, const CasePair& range) { return key < range.first; });
  return found != std::begin(kUpperRanges) && unit <= std::prev(found)->second;
}

namespace {

// ASCII text maps byte by byte: only the 26 letters have a case partner there (the case tables agree).
std::string ascii_shifted(std::string_view text, char from, char to) {
  // Bytes of multi-byte characters lie outside both letter ranges whether char is signed or not,
  // so ascii_lower can pass any UTF-8 through here without splitting a character.
  std::string out(text);
  for (char& c : out)
    if (c >= from && c <= static_cast<char>(from + 25))
      c = static_cast<char>(c - from + to);
  return out;
}

}  // namespace

std::string fold_key(std::string_view text) {
  if (all_ascii(text))
    return ascii_shifted(text, 'a', 'A');
  // Ill-formed bytes become U+FFFD here, so words that differ only in such bytes can share a key.
  std::u16string units = to_utf16(text);
  for (char16_t& unit : units)
    unit = fold(unit);
  return string(units);
}

std::string lower_str(std::string_view text) {
  if (all_ascii(text))
    return ascii_lower(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = next(text, pos);
    // to_lower takes one UTF-16 unit; a character above U+FFFF would be cut by the cast, so it is
    // kept unchanged.
    append(out, c < 0x10000 ? to_lower(static_cast<char16_t>(c)) : c);
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  return ascii_shifted(text, 'A', 'a');
}

}  // namespace gareum::unicode
