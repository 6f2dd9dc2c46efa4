// Silent autocorrect: the entry model, the built-in tables, the runtime table and its walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "resources.h"
#include "unicode.h"

namespace gareum::autocorrect {

// How an entry matches inside a run of Hangul syllables.
enum class Kind { word, noun, prefix, suffix, infix };
// The pack an entry belongs to; `user` only comes from the user dictionary.
enum class Group { spelling, loanword, optional, user, english };

struct Entry {
  std::string wrong;
  std::string right;
  Kind kind = Kind::word;
  Group group = Group::spelling;

  bool operator==(const Entry&) const = default;
};

// One switch per group; the default leaves `optional` off.
struct Groups {
  bool spelling = true;
  bool loanword = true;
  bool optional = false;
  bool user = true;
  bool english = true;

  bool on(Group group) const;
};

struct Correction {
  std::string text;
  // (wrong, right) of every fix, in the order applied.
  std::vector<std::pair<std::string, std::string>> fixes;
};

struct TableParse {
  std::vector<Entry> entries;
  std::optional<std::string> error;  // the first problem, "line N: ..."
};

// Exact, case-sensitive: "word", "noun", "prefix", "suffix", "infix".
std::optional<Kind> kind_of(std::string_view text);
// The spelling of a kind in the table files, and its display name ("Word", "Noun", ...).
std::string_view kind_spelling(Kind kind);
std::string_view display_name(Kind kind);
std::string_view group_spelling(Group group);

// Parses one built-in table; stops at the first bad line.
TableParse parse_table(std::string_view text);
// Korean pair rule: `wrong` Hangul syllables only, `right` syllables and single inner spaces,
// and the two differ.
bool valid_pair(std::string_view wrong, std::string_view right);
// A user entry from dictionary fields; a blank or absent kind gives noun.
std::optional<Entry> user_entry(std::string_view wrong,
                                std::string_view right,
                                std::optional<std::string_view> kind);
// Whether `particle` (one of the listed particles) fits after `stem`.
bool particle_fits(std::string_view stem, std::string_view particle);

class Table {
 public:
  // Entries and never words taken from the user, at most this many each.
  static constexpr std::size_t kUserLimit = 4096;
  // Longer texts, in UTF-16 code units, pass through unexamined.
  static constexpr std::size_t kTextLimit = 256;

  static Table new_(std::vector<Entry> entries);
  // User entries first, then every built-in entry; `never` holds whole Hangul words.
  static Table with_user(const std::vector<Entry>& user_entries, const std::vector<std::string>& never_words);
  // The same, shared: without entries or words of the user's, the built-in table itself.
  static std::shared_ptr<const Table> shared_with_user(const std::vector<Entry>& user_entries,
                                                       const std::vector<std::string>& never_words);

  const std::vector<Entry>& entries() const { return entries_; }
  std::size_t count(Group group) const;
  bool never(std::string_view word) const;
  Correction correct(std::string_view text, const Groups& groups) const;

 private:
  struct Node {
    std::vector<std::uint32_t> entries;  // positions whose `wrong` ends here, stored order
  };

  Table() = default;
  std::size_t child(std::size_t node, char32_t c) const;
  // Each appends nothing and returns false when the run stays as typed.
  bool correct_english(const std::u32string& chars,
                       std::size_t start,
                       std::size_t end,
                       const Groups& groups,
                       Correction& out) const;
  bool correct_hangul(std::u32string_view run,
                      const Groups& groups,
                      std::u32string& result,
                      std::vector<std::pair<std::string, std::string>>& fixes) const;
  bool hangul_match(const Entry& entry,
                    std::u32string_view run,
                    std::size_t at,
                    std::size_t length,
                    const Groups& groups) const;

  std::vector<Entry> entries_;
  std::unordered_set<std::u32string> never_;
  // A trie over the characters of every `wrong`: the root's children are the first-character
  // index, and walking deeper finds every entry that fits at a position, longest first.
  std::vector<Node> nodes_;
  resources::FlatMap<std::uint64_t, std::uint32_t> children_;
  // The root's children for Hangul syllables and ASCII, looked up directly since most positions
  // start no entry at all.
  std::vector<std::uint32_t> root_syllables_;
  std::vector<std::uint32_t> root_ascii_;
  std::size_t counts_[5] = {};
};

// The process-wide built-in table, built on first use; a corrupt table throws EngineFault.
const std::shared_ptr<const Table>& builtin();
// builtin().correct with the default groups.
Correction correct(std::string_view text);

// Character classes and decoding shared by the correction services.

// Tab, line feed, vertical tab, form feed, carriage return, space and every other Unicode White_Space.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim(std::string_view text);
// The pieces of a text between every occurrence of `separator`.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);
// One or more Hangul syllables and nothing else.
bool all_syllables(std::u32string_view text);

// unicode::next with a fast path for ASCII and three-byte characters (all of Hangul).
inline char32_t next_char(std::string_view text, std::size_t& pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if ((lead & 0xF0) == 0xE0 && pos + 2 < text.size()) {
    auto second = static_cast<unsigned char>(text[pos + 1]);
    auto third = static_cast<unsigned char>(text[pos + 2]);
    char32_t c = ((lead & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F);
    if ((second & 0xC0) == 0x80 && (third & 0xC0) == 0x80 && c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
      pos += 3;
      return c;
    }
  }
  return unicode::next(text, pos);
}

}  // namespace gareum::autocorrect
