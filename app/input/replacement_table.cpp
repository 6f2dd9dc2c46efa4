// Text-replacement shortcuts: the table's order, the case-insensitive search with its word-boundary
// tests and the case of the replacement.
#include "input/replacement_table.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "platform/characters.h"
#include "platform/utf16.h"

namespace gareum::app {

namespace {

namespace characters = platform::characters;

const UChar* units(std::u16string_view text) {
  return reinterpret_cast<const UChar*>(text.data());
}

// Full case folding, as the platform's case-insensitive search compares.
std::u16string folded(std::u16string_view text) {
  std::u16string out(text.size() * 3 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t written =
      u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), units(text),
                    static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status))
    return std::u16string(text);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

std::u16string upper(std::u16string_view text) {
  std::u16string out(text.size() * 3 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = u_strToUpper(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                 units(text), static_cast<int32_t>(text.size()), "", &status);
  if (U_FAILURE(status))
    return std::u16string(text);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// Letters, marks and numbers of every script.
bool alphanumeric(char32_t scalar) {
  return (U_GET_GC_MASK(scalar) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool asciiLetter(std::u16string_view character) {
  return character.size() == 1 && character[0] < 0x80 && u_isalpha(character[0]);
}

struct Characters {
  std::u16string_view text;
  std::vector<std::size_t> bounds;  // starts of the characters, then the text's length

  explicit Characters(std::u16string_view text) : text(text), bounds(characters::boundaries(text)) {}
  std::size_t count() const { return bounds.size() - 1; }
  std::u16string_view at(std::size_t index) const {
    return text.substr(bounds[index], bounds[index + 1] - bounds[index]);
  }
  // The index of the character starting at `offset`; none when no character starts there.
  std::optional<std::size_t> startingAt(std::size_t offset) const {
    auto found = std::lower_bound(bounds.begin(), bounds.end(), offset);
    if (found == bounds.end() || *found != offset)
      return std::nullopt;
    return static_cast<std::size_t>(found - bounds.begin());
  }
};

// The leftmost case-insensitive occurrence of `key` (already folded) from `from` on, as [start, end).
std::optional<std::pair<std::size_t, std::size_t>> findFolded(std::u16string_view text,
                                                              const std::u16string& key,
                                                              std::size_t from) {
  for (std::size_t start = from; start < text.size(); ++start)
    for (std::size_t end = start + 1; end <= text.size() && end - start <= key.size() * 3; ++end)
      if (folded(text.substr(start, end - start)) == key)
        return std::make_pair(start, end);
  return std::nullopt;
}

// Whether a hit over characters [first, end) of `text` stands apart from the words around it.
bool standsApart(const Characters& text, std::size_t first, std::size_t end, const Characters& shortcut) {
  auto alnum = [](std::u16string_view character) { return alphanumeric(characters::firstScalar(character)); };
  if (alnum(shortcut.at(0)) && first > 0 && alnum(text.at(first - 1)))
    return false;
  if (!alnum(shortcut.at(shortcut.count() - 1)) || end >= text.count())
    return true;
  std::u16string_view next = text.at(end);
  if (alnum(next))
    return false;
  if (next == u"/" || next == u"\\" || next == u"_" || next == u"@")
    return false;
  bool joining = next == u"'" || next == u"’" || next == u"." || next == u"-";
  return !(joining && end + 1 < text.count() && alnum(text.at(end + 1)));
}

}  // namespace

ReplacementTable::ReplacementTable(const Pairs& pairs) {
  for (const auto& [shortcut, with] : pairs)
    if (!shortcut.empty() && !with.empty())
      entries_.push_back(Entry{shortcut, with});
  auto order = [](const std::u16string& text) { return platform::toUTF8(characters::nfc(text)); };
  std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
    if (a.shortcut.size() != b.shortcut.size())
      return a.shortcut.size() > b.shortcut.size();
    return order(a.shortcut) < order(b.shortcut);
  });
}

std::vector<std::string> ReplacementTable::shortcuts() const {
  std::vector<std::string> list;
  for (const Entry& entry : entries_)
    list.push_back(platform::toUTF8(entry.shortcut));
  return list;
}

std::vector<ReplacementMatch> ReplacementTable::matches(const std::u16string& text) const {
  std::vector<ReplacementMatch> found;
  if (entries_.empty() || text.empty())
    return found;
  Characters characters(text);
  for (const Entry& entry : entries_) {
    Characters shortcut(entry.shortcut);
    std::u16string key = folded(entry.shortcut);
    std::size_t from = 0;
    while (from < text.size()) {
      std::optional<std::pair<std::size_t, std::size_t>> hit = findFolded(text, key, from);
      if (!hit)
        break;
      from = hit->second;
      std::optional<std::size_t> first = characters.startingAt(hit->first);
      std::optional<std::size_t> end = characters.startingAt(hit->second);
      if (!first || !end || !standsApart(characters, *first, *end, shortcut))
        continue;
      std::u16string_view typed = std::u16string_view(text).substr(hit->first, hit->second - hit->first);
      found.push_back(ReplacementMatch{
          Range{static_cast<std::int64_t>(hit->first), static_cast<std::int64_t>(hit->second - hit->first)},
          cased(entry.with, typed, entry.shortcut)});
    }
  }
  return found;
}

std::u16string ReplacementTable::cased(const std::u16string& replacement,
                                       std::u16string_view typed,
                                       const std::u16string& shortcut) {
  Characters characters(typed);
  int letters = 0, capitals = 0;
  for (std::size_t index = 0; index < characters.count(); ++index)
    if (std::u16string_view character = characters.at(index); asciiLetter(character)) {
      ++letters;
      capitals += u_isupper(character[0]) ? 1 : 0;
    }
  if (letters == 0 || typed == shortcut)
    return replacement;
  if (letters >= 2 && capitals == letters)
    return upper(replacement);
  std::u16string_view first = characters.at(0);
  Characters own(shortcut);
  if (asciiLetter(first) && u_isupper(first[0]) && u_islower(characters::firstScalar(own.at(0)))) {
    Characters with(replacement);
    std::u16string head(with.at(0));
    return upper(head) + replacement.substr(head.size());
  }
  return replacement;
}

}  // namespace gareum::app
