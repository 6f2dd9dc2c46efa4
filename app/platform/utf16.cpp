// UTF-8 to UTF-16 and back.
#include "platform/utf16.h"

#include "platform/key_path.h"
#include "unicode.h"

namespace gareum::platform {
namespace {

// Converts by hand-decoding UTF-8 into scalars and by joining surrogate pairs on the way back.
// Neither direction fails: what cannot be decoded is replaced by this character and the conversion
// goes on.
constexpr char32_t kReplacement = 0xFFFD;

void appendUTF16(std::u16string& out, char32_t scalar) {
  if (scalar >= 0x10000) {
    // U+1F600 leaves 0xF600 here; its upper ten bits give 0xD83D and its lower ten 0xDE00.
    scalar -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (scalar >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (scalar & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(scalar));
  }
}

}  // namespace

GAREUM_KEY_PATH std::u16string toUTF16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, since no sequence gives more units than it has bytes (four bytes give
  // two).
  out.reserve(utf8.size());
  std::size_t index = 0;
  while (index < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[index]);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    char32_t scalar = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    // A sequence cut off by the end of the text is invalid, and its missing bytes are never read.
    bool valid = extra >= 0 && index + static_cast<std::size_t>(extra) < utf8.size();
    for (int k = 1; valid && k <= extra; ++k) {
      auto next = static_cast<unsigned char>(utf8[index + k]);
      if ((next & 0xC0) != 0x80)
        valid = false;
      else
        scalar = (scalar << 6) | (next & 0x3F);
    }
    // The smallest scalar for each count of extra bytes; a lower one is an overlong form and is
    // refused, as are encoded surrogates.
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (valid && (scalar < kSmallest[extra] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar < 0xE000)))
      valid = false;
    if (!valid) {
      appendUTF16(out, kReplacement);
      // Only one byte is skipped, so decoding resumes at the very next one: a lone E2 82 at the
      // end gives two replacements.
      ++index;
      continue;
    }
    appendUTF16(out, scalar);
    index += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

GAREUM_KEY_PATH std::string toUTF8(std::u16string_view utf16) {
  std::string out;
  // A unit takes at most three bytes, and a pair takes four for its two units.
  out.reserve(utf16.size() * 3);
  appendUTF8(out, utf16);
  return out;
}

GAREUM_KEY_PATH void appendUTF8(std::string& out, std::u16string_view utf16) {
  for (std::size_t index = 0; index < utf16.size(); ++index) {
    char32_t unit = utf16[index];
    if (unit >= 0xD800 && unit < 0xDC00 && index + 1 < utf16.size() && utf16[index + 1] >= 0xDC00 &&
        utf16[index + 1] < 0xE000) {
      unicode::append(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[index + 1] - 0xDC00));
      ++index;
    } else {
      unicode::append(out, unit);  // a lone surrogate becomes U+FFFD
    }
  }
}

}  // namespace gareum::platform
