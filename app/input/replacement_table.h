// The system's text-replacement list as a value that finds its shortcuts in a text, casing each
// replacement like the text the user typed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "input/input_core_types.h"

namespace gareum::app {

class ReplacementTable {
 public:
  struct Entry {
    std::u16string shortcut;
    std::u16string with;
    bool operator==(const Entry&) const = default;
  };

  // Shortcut to replacement, as the system lists them.
  using Pairs = std::map<std::u16string, std::u16string>;

  // The characters that may follow a replacement at the end of a text.
  static constexpr std::u16string_view closing = u",.;:!?)]}\"'”’»";

  ReplacementTable() = default;
  // Drops pairs with an empty side; the longest shortcuts come first, equal lengths in string order.
  explicit ReplacementTable(const Pairs& pairs);

  const std::vector<Entry>& entries() const { return entries_; }
  bool isEmpty() const { return entries_.empty(); }
  // The shortcuts in table order, as UTF-8.
  const std::vector<std::string>& shortcuts() const { return shortcuts_; }

  // Every occurrence of every shortcut that does not sit inside a word, in table order and for one
  // shortcut in text order; ranges are UTF-16 units of `text`.
  std::vector<ReplacementMatch> matches(const std::u16string& text) const;
  // The same for only the shortcuts that may end the text, before closing characters alone: what is
  // left out could not end it.
  std::vector<ReplacementMatch> matchesAtEnd(const std::u16string& text) const;

 private:
  // An entry's shortcut as the search compares it.
  struct Key {
    std::u16string folded;  // full case folding
    bool firstAlphanumeric = false;
    bool lastAlphanumeric = false;  // of the last character's first scalar
  };
  class Search;

  static std::u16string cased(const std::u16string& replacement,
                              std::u16string_view typed,
                              const std::u16string& shortcut);
  void collect(Search& search, std::size_t entry, std::vector<ReplacementMatch>& found) const;

  std::vector<Entry> entries_;
  std::vector<Key> keys_;
  std::vector<std::string> shortcuts_;
  // The entries by the last unit of their folded shortcut, in table order.
  std::unordered_map<char16_t, std::vector<std::uint32_t>> byLastUnit_;
};

}  // namespace gareum::app
