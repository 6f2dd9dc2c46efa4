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

bool lead(char16_t unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}
bool trail(char16_t unit) {
  return unit >= 0xDC00 && unit < 0xE000;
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

bool alnumCharacter(std::u16string_view character) {
  return alphanumeric(characters::firstScalar(character));
}

// Whether a hit over characters [first, end) of `text` stands apart from the words around it.
bool standsApart(const Characters& text,
                 std::size_t first,
                 std::size_t end,
                 bool shortcutStartsAlphanumeric,
                 bool shortcutEndsAlphanumeric) {
  if (shortcutStartsAlphanumeric && first > 0 && alnumCharacter(text.at(first - 1)))
    return false;
  if (!shortcutEndsAlphanumeric || end >= text.count())
    return true;
  std::u16string_view next = text.at(end);
  if (alnumCharacter(next))
    return false;
  if (next == u"/" || next == u"\\" || next == u"_" || next == u"@")
    return false;
  bool joining = next == u"'" || next == u"’" || next == u"." || next == u"-";
  return !(joining && end + 1 < text.count() && alnumCharacter(text.at(end + 1)));
}

}  // namespace

ReplacementTable::ReplacementTable(const Pairs& pairs) {
  // Each shortcut's place in the string order, taken once.
  std::vector<std::pair<std::string, Entry>> ordered;
  for (const auto& [shortcut, with] : pairs)
    if (!shortcut.empty() && !with.empty())
      ordered.emplace_back(platform::toUTF8(characters::nfc(shortcut)), Entry{shortcut, with});
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    if (a.second.shortcut.size() != b.second.shortcut.size())
      return a.second.shortcut.size() > b.second.shortcut.size();
    return a.first < b.first;
  });
  for (auto& [order, entry] : ordered)
    entries_.push_back(std::move(entry));
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    const std::u16string& shortcut = entries_[index].shortcut;
    Characters own(shortcut);
    Key key{folded(shortcut), alnumCharacter(own.at(0)), alnumCharacter(own.at(own.count() - 1))};
    byLastUnit_[key.folded.back()].push_back(static_cast<std::uint32_t>(index));
    keys_.push_back(std::move(key));
    shortcuts_.push_back(platform::toUTF8(shortcut));
  }
}

// One text searched for folded shortcuts: the case-insensitive comparison of the platform's search,
// the full case folding of every substring tried, made from the folding of each character once.
class ReplacementTable::Search {
 public:
  explicit Search(std::u16string_view text) : text_(text), starts_(text.size() + 1, 0) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      starts_[at] = static_cast<std::uint32_t>(units_.size());
      char16_t unit = text[at];
      if (unit < 0x80) {
        units_.push_back(unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 0x20) : unit);
        continue;
      }
      std::size_t length = lead(unit) && at + 1 < text.size() && trail(text[at + 1]) ? 2 : 1;
      if (length == 1 && trail(unit)) {
        units_.push_back(unit);  // a lone surrogate stays itself
        continue;
      }
      char16_t out[8];
      UErrorCode status = U_ZERO_ERROR;
      int32_t written = u_strFoldCase(reinterpret_cast<UChar*>(out), 8, units(text.substr(at, length)),
                                      static_cast<int32_t>(length), U_FOLD_CASE_DEFAULT, &status);
      if (U_FAILURE(status))
        units_.append(text.substr(at, length));
      else
        units_.append(out, static_cast<std::size_t>(written));
    }
    starts_[text.size()] = static_cast<std::uint32_t>(units_.size());
  }

  std::u16string_view text() const { return text_; }

  // The folding of the character read whole from `at`.
  std::u16string_view foldAt(std::size_t at) const {
    return std::u16string_view(units_).substr(starts_[at], starts_[at + 1] - starts_[at]);
  }

  // The leftmost [start, end) from `from` on, and for that start the shortest, whose folding is `key`,
  // trying no substring longer than three times the key: the folding of text[start, end) reads its
  // characters within the substring, so a pair of surrogates cut by `end` ends in its lone first half.
  std::optional<std::pair<std::size_t, std::size_t>> find(std::u16string_view key, std::size_t from) const {
    const std::size_t size = text_.size(), longest = key.size() * 3;
    for (std::size_t start = from; start < size; ++start) {
      std::size_t matched = 0, at = start;
      while (at < size) {
        bool pair = lead(text_[at]) && at + 1 < size && trail(text_[at + 1]);
        if (pair) {
          if (at + 1 - start > longest)
            break;
          if (matched + 1 == key.size() && key[matched] == text_[at])
            return std::make_pair(start, at + 1);
        }
        std::size_t next = at + (pair ? 2 : 1);
        if (next - start > longest)
          break;
        std::u16string_view piece = foldAt(at);
        if (key.substr(matched, piece.size()) != piece)
          break;
        matched += piece.size();
        if (matched == key.size())
          return std::make_pair(start, next);
        at = next;
      }
    }
    return std::nullopt;
  }

  const Characters& characters() {
    if (!characters_)
      characters_.emplace(text_);
    return *characters_;
  }

 private:
  std::u16string_view text_;
  std::u16string units_;
  std::vector<std::uint32_t> starts_;
  std::optional<Characters> characters_;
};

void ReplacementTable::collect(Search& search,
                               std::size_t index,
                               std::vector<ReplacementMatch>& found) const {
  const Entry& entry = entries_[index];
  const Key& key = keys_[index];
  std::u16string_view text = search.text();
  std::size_t from = 0;
  while (from < text.size()) {
    std::optional<std::pair<std::size_t, std::size_t>> hit = search.find(key.folded, from);
    if (!hit)
      break;
    from = hit->second;
    const Characters& characters = search.characters();
    std::optional<std::size_t> first = characters.startingAt(hit->first);
    std::optional<std::size_t> end = characters.startingAt(hit->second);
    if (!first || !end || !standsApart(characters, *first, *end, key.firstAlphanumeric, key.lastAlphanumeric))
      continue;
    std::u16string_view typed = text.substr(hit->first, hit->second - hit->first);
    found.push_back(ReplacementMatch{
        Range{static_cast<std::int64_t>(hit->first), static_cast<std::int64_t>(hit->second - hit->first)},
        cased(entry.with, typed, entry.shortcut)});
  }
}

std::vector<ReplacementMatch> ReplacementTable::matches(const std::u16string& text) const {
  std::vector<ReplacementMatch> found;
  if (entries_.empty() || text.empty())
    return found;
  Search search(text);
  for (std::size_t index = 0; index < entries_.size(); ++index)
    collect(search, index, found);
  return found;
}

std::vector<ReplacementMatch> ReplacementTable::matchesAtEnd(const std::u16string& text) const {
  std::vector<ReplacementMatch> found;
  if (entries_.empty() || text.empty())
    return found;
  // A hit that ends the text ends at its end or before closing characters alone, and its folding ends
  // in the last unit of a folded shortcut: the folding of the character before that end, or that
  // character's own unit where the hit starts or ends inside a pair of surrogates.
  std::vector<std::uint32_t> candidates;
  auto take = [&](char16_t last) {
    auto listed = byLastUnit_.find(last);
    if (listed != byLastUnit_.end())
      candidates.insert(candidates.end(), listed->second.begin(), listed->second.end());
  };
  std::optional<Search> search;
  std::size_t end = text.size();
  while (true) {
    char16_t unit = text[end - 1];
    take(unit);
    if (!lead(unit) && !trail(unit)) {
      if (unit >= 0x80) {
        if (!search)
          search.emplace(text);
        take(search->foldAt(end - 1).back());
      } else if (unit >= u'A' && unit <= u'Z') {
        take(static_cast<char16_t>(unit + 0x20));
      }
    } else if (trail(unit) && end >= 2 && lead(text[end - 2])) {
      if (!search)
        search.emplace(text);
      take(search->foldAt(end - 2).back());
    }
    if (end == 1 || closing.find(text[end - 1]) == std::u16string_view::npos)
      break;
    --end;
  }
  if (candidates.empty())
    return found;
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  if (!search)
    search.emplace(text);
  for (std::uint32_t index : candidates)
    collect(*search, index, found);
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
