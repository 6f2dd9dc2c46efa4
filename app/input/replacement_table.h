// The system's text-replacement list as a value that finds its shortcuts in a text, casing each
// replacement like the text the user typed.
#pragma once

#include <map>
#include <string>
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

  ReplacementTable() = default;
  // Drops pairs with an empty side; the longest shortcuts come first, equal lengths in string order.
  explicit ReplacementTable(const Pairs& pairs);

  const std::vector<Entry>& entries() const { return entries_; }
  bool isEmpty() const { return entries_.empty(); }
  // The shortcuts in table order, as UTF-8.
  std::vector<std::string> shortcuts() const;

  // Every occurrence of every shortcut that does not sit inside a word, in table order and for one
  // shortcut in text order; ranges are UTF-16 units of `text`.
  std::vector<ReplacementMatch> matches(const std::u16string& text) const;

 private:
  static std::u16string cased(const std::u16string& replacement,
                              std::u16string_view typed,
                              const std::u16string& shortcut);

  std::vector<Entry> entries_;
};

}  // namespace gareum::app
