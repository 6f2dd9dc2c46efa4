// Autocorrect tables: parsing, the user entries, the runtime table and the correction walk.
#include "autocorrect.h"

#include <array>

#include "fault.h"
#include "hangul.h"
#include "resources.h"
#include "table_rows.h"
#include "unicode.h"

// Corrects Korean and English typing mistakes by looking words up in a trie built from embedded
// tables and the user's own entries. Table text goes through parse_table into entries, Table::new_
// turns those into the trie, and Table::correct walks a text, copying what it leaves alone and
// passing runs of letters or syllables to correct_english or correct_hangul. Entry order is
// priority: the user's entries go in ahead of the built-in ones, and among entries for the same
// wrong text the first that applies wins. Korean matches also depend on the entry's kind and on
// whether a following particle agrees with the stem.
GAREUM_EMBEDDED(autocorrect_ko_tsv)
GAREUM_EMBEDDED(autocorrect_kogl_tsv_gz)
GAREUM_EMBEDDED(autocorrect_en_tsv)

namespace gareum::autocorrect {
namespace {

// Indexed by the numeric value of Kind, and kind_of casts an index straight back, so the order
// here must follow the enum. The same holds for the display names below.
constexpr std::array<std::string_view, 5> kKindSpellings = {"word", "noun", "prefix", "suffix", "infix"};
constexpr std::array<std::string_view, 5> kKindNames = {"Word", "Noun", "Prefix", "Suffix", "Infix"};
// Indexed by the numeric value of Group; "user" is a valid spelling here, but builtin_group does
// not accept it from a table.
constexpr std::array<std::string_view, 5> kGroupSpellings = {"spelling", "loanword", "optional", "user",
                                                             "english"};

// The particles a noun entry may carry after its stem; the first is the bare noun.
constexpr std::array<std::u32string_view, 75> kParticles = {
    U"",     U"이",     U"가",   U"을",   U"를",     U"은",     U"는",   U"의",     U"에",     U"에서",
    U"에게", U"께",     U"께서", U"한테", U"로",     U"으로",   U"와",   U"과",     U"도",     U"만",
    U"까지", U"부터",   U"보다", U"처럼", U"마다",   U"이나",   U"나",   U"이랑",   U"랑",     U"이며",
    U"며",   U"이고",   U"고",   U"이다", U"입니다", U"이에요", U"예요", U"이야",   U"야",     U"이라",
    U"라",   U"이라고", U"라고", U"이란", U"란",     U"에도",   U"에는", U"에서는", U"에서도", U"으로는",
    U"로는", U"으로도", U"로도", U"만큼", U"뿐",     U"조차",   U"마저", U"이지만", U"지만",   U"인",
    U"인데", U"이었다", U"였다", U"이네", U"네",     U"이죠",   U"죠",   U"같이",   U"들",     U"들이",
    U"들을", U"들은",   U"들의", U"들도", U"들에게"};

// Two spellings of one particle, chosen by how the syllable before it ends. fits uses a row to
// accept or refuse what was typed, rechosen to pick the form for the corrected stem.
struct PairedParticle {
  std::u32string_view consonant;  // after a final consonant
  std::u32string_view vowel;      // after a vowel
  bool eu = false;                // 으 rows: a final ㄹ counts as a vowel
};

// Each spelling occurs in one row only, so the first row that matches settles the answer. Compound
// particles such as 으로는 need their own row because the whole tail is compared, not its beginning.
constexpr std::array<PairedParticle, 20> kPaired = {{
    {U"이", U"가"},
    {U"을", U"를"},
    {U"은", U"는"},
    {U"과", U"와"},
    {U"으로", U"로", true},
    {U"이나", U"나"},
    {U"이랑", U"랑"},
    {U"이며", U"며"},
    {U"이고", U"고"},
    {U"이에요", U"예요"},
    {U"이야", U"야"},
    {U"이라", U"라"},
    {U"이라고", U"라고"},
    {U"이란", U"란"},
    {U"으로는", U"로는", true},
    {U"으로도", U"로도", true},
    {U"이지만", U"지만"},
    {U"이었다", U"였다"},
    {U"이네", U"네"},
    {U"이죠", U"죠"},
}};

// Particles that need a final consonant even though they have no vowel twin.
constexpr std::array<std::u32string_view, 4> kCopulaParticles = {U"이다", U"입니다", U"인", U"인데"};

constexpr int kFinalNone = 0;
// Position of ㄹ among the 28 endings of a syllable block, as final_of returns it.
constexpr int kFinalRieul = 8;

// Precomposed syllables come in groups of 28 that differ only in the final consonant, so the
// remainder is its index: 한 is 10588 past the first syllable, and 10588 % 28 = 4, which is ㄴ. A
// character that is no syllable gives the same 0 as an open syllable, so callers that care must
// test for that themselves.
int final_of(char32_t syllable) {
  return hangul::is_syllable(syllable) ? static_cast<int>((syllable - hangul::kSyllableFirst) % 28)
                                       : kFinalNone;
}

// Spaces only between words, never two in a row, none at the ends.
bool single_spaced(std::u32string_view text) {
  // Refusing empty text first is also what makes front() and back() valid here, and it is how both
  // pair checks reject an empty correction.
  if (text.empty() || text.front() == U' ' || text.back() == U' ')
    return false;
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i] == U' ' && text[i - 1] == U' ')
      return false;
  return true;
}

// The wrong side must be a single lowercase word because correct_english lowercases a run of
// letters before looking it up; a space or capital in it could never match. The correction may be
// several words or hold an apostrophe.
bool valid_english(std::string_view wrong, std::string_view right) {
  if (wrong.size() < 2 || wrong.size() > 32)
    return false;
  for (char c : wrong)
    if (c < 'a' || c > 'z')
      return false;
  for (char c : right)
    if (!((c >= 'a' && c <= 'z') || c == ' ' || c == '\''))
      return false;
  // Widening byte by byte is correct only because the loop above has let nothing but ASCII
  // through.
  std::u32string chars(right.begin(), right.end());
  return single_spaced(chars) && wrong != right;
}

// Leaves out Group::user, so a table row that claims that group fails as an unknown group.
std::optional<Group> builtin_group(std::string_view text) {
  for (Group group : {Group::spelling, Group::loanword, Group::optional, Group::english})
    if (text == kGroupSpellings[static_cast<std::size_t>(group)])
      return group;
  return std::nullopt;
}

bool is_ascii_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
bool is_ascii_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

// Characters that mark a token as an address, a path or code.
bool is_code_mark(char32_t c) {
  switch (c) {
    case U'#':
    case U'$':
    case U'%':
    case U'&':
    case U'*':
    case U'/':
    case U'<':
    case U'=':
    case U'>':
    case U'@':
    case U'\\':
    case U'^':
    case U'_':
    case U'`':
    case U'{':
    case U'|':
    case U'}':
    case U'~':
      return true;
    default:
      return false;
  }
}

// A full stop followed by one of these still counts as punctuation, so "end.)" and "wait..." are
// not taken for addresses or numbers.
bool closes_sentence(char32_t c) {
  return c == U'"' || c == U'\'' || c == U')' || c == U'.' || c == U']';
}

// Web addresses, paths, mail addresses, code, decimal numbers and clock times.
bool guarded_token(std::u32string_view token) {
  for (std::size_t i = 0; i < token.size(); ++i) {
    char32_t c = token[i];
    if (is_code_mark(c))
      return true;
    // A full stop inside the token guards it, as in "3.14" or "a.b"; one at the very end, as in
    // "done.", does not.
    if (c == U'.' && i + 1 < token.size() && !closes_sentence(token[i + 1]))
      return true;
    // Here any following character is enough: "12:30" is guarded, "note:" is not.
    if (c == U':' && i + 1 < token.size())
      return true;
  }
  return false;
}

// Tested on the characters on both sides of a run of letters. It keeps pieces such as the "don" of
// "don't", the letters of "x86" and a quoted word from being corrected on their own.
bool blocks_english(char32_t c) {
  return is_ascii_digit(c) || is_ascii_letter(c) || c == U'"' || c == U'\'' || c == U'`';
}

const PairedParticle* paired(std::u32string_view particle) {
  for (const auto& row : kPaired)
    if (particle == row.consonant || particle == row.vowel)
      return &row;
  return nullptr;
}

// The empty first row makes a bare noun, with no tail at all, count as listed.
bool listed_particle(std::u32string_view text) {
  for (auto particle : kParticles)
    if (text == particle)
      return true;
  return false;
}

// Tells whether a particle can follow a stem with this final consonant. After 물 (final 8) the 으로
// row counts as open, so 로 fits and 으로 does not, while in the 을/를 row the same stem is closed and
// takes 을. Particles that are neither paired nor copulas, such as 에, fit any stem.
bool fits(int final_consonant, std::u32string_view particle) {
  if (particle.empty())
    return true;
  for (const auto& row : kPaired) {
    bool closed = row.eu ? final_consonant != kFinalNone && final_consonant != kFinalRieul
                         : final_consonant != kFinalNone;
    if (particle == row.consonant)
      return closed;
    if (particle == row.vowel)
      return !closed;
  }
  for (auto copula : kCopulaParticles)
    if (particle == copula)
      return final_consonant != kFinalNone;
  return true;
}

// The form of a paired particle that suits a stem ending in `last`.
std::u32string_view rechosen(const PairedParticle& row, char32_t last) {
  int final_consonant = final_of(last);
  bool closed = row.eu ? final_consonant != kFinalNone && final_consonant != kFinalRieul
                       : final_consonant != kFinalNone;
  return closed ? row.consonant : row.vowel;
}

void append(std::string& out, std::u32string_view chars) {
  for (char32_t c : chars)
    unicode::append(out, c);
}

// Joins the three embedded tables in the order listed, which becomes their priority when two of
// them hold the same wrong text. One invalid row in any of them throws, so a partly loaded table
// is never returned.
std::shared_ptr<const Table> build_builtin() {
  struct Source {
    std::string_view name;
    std::string text;
  };
  Source sources[] = {
      {"data/autocorrect-ko.tsv", std::string(embedded_autocorrect_ko_tsv())},
      {"data/autocorrect-kogl.tsv.gz", resources::gunzip(embedded_autocorrect_kogl_tsv_gz())},
      {"data/autocorrect-en.tsv", std::string(embedded_autocorrect_en_tsv())},
  };
  std::vector<Entry> entries;
  for (auto& source : sources) {
    auto parsed = parse_table(source.text);
    if (parsed.error)
      throw EngineFault(std::string(source.name) + " is valid: " + *parsed.error);
    entries.insert(entries.end(), std::make_move_iterator(parsed.entries.begin()),
                   std::make_move_iterator(parsed.entries.end()));
  }
  return std::make_shared<const Table>(Table::new_(std::move(entries)));
}

// A static inside the function is constructed at the first call, so it does not depend on the
// initialization order of other globals.
resources::Lazy<Table>& builtin_table() {
  static resources::Lazy<Table> table;
  return table;
}

}  // namespace

bool Groups::on(Group group) const {
  switch (group) {
    case Group::spelling:
      return spelling;
    case Group::loanword:
      return loanword;
    case Group::optional:
      return optional;
    case Group::user:
      return user;
    case Group::english:
      return english;
  }
  // Reached only by a value outside the enum; such a group counts as off.
  return false;
}

bool all_syllables(std::u32string_view text) {
  if (text.empty())
    return false;
  for (char32_t c : text)
    if (!hangul::is_syllable(c))
      return false;
  return true;
}

// Always returns at least one field and keeps empty ones: "a,,b" split at "," gives "a", "" and
// "b". The fields are views into text, which must outlive them. The separator must not be empty,
// because the search advances by its length.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

// Returns a view into the text given, without copying. White space is judged by whole characters,
// so the backward pass has to find where each one starts.
std::string_view trim(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_white_space(unicode::next(text, next)))
      break;
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Step back to the lead byte of the last character.
    std::size_t lead = end - 1;
    // Continuation bytes have the form 10xxxxxx; skipping them moves from the last byte of a
    // three-byte character to its first.
    while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
      --lead;
    std::size_t next = lead;
    // If decoding from the lead byte does not end exactly at end, the bytes are not one whole
    // character and trimming stops there.
    if (!is_white_space(unicode::next(text, next)) || next != end)
      break;
    end = lead;
  }
  return text.substr(start, end - start);
}

std::optional<Kind> kind_of(std::string_view text) {
  for (std::size_t i = 0; i < kKindSpellings.size(); ++i)
    if (text == kKindSpellings[i])
      return static_cast<Kind>(i);
  return std::nullopt;
}

std::string_view kind_spelling(Kind kind) {
  return kKindSpellings[static_cast<std::size_t>(kind)];
}
std::string_view display_name(Kind kind) {
  return kKindNames[static_cast<std::size_t>(kind)];
}
std::string_view group_spelling(Group group) {
  return kGroupSpellings[static_cast<std::size_t>(group)];
}

// Rules for a Korean pair: the wrong side is syllables only, without spaces, because
// correct_hangul looks up unbroken runs of syllables. The right side may have single spaces
// between words, so an entry can split a word in two. Identical sides are refused, and UTF-8 is
// checked before anything is decoded.
bool valid_pair(std::string_view wrong, std::string_view right) {
  if (!unicode::valid_utf8(wrong) || !unicode::valid_utf8(right))
    return false;
  auto wrong_chars = unicode::to_utf32(wrong);
  auto right_chars = unicode::to_utf32(right);
  if (!all_syllables(wrong_chars) || !single_spaced(right_chars) || wrong_chars == right_chars)
    return false;
  for (char32_t c : right_chars)
    if (c != U' ' && !hangul::is_syllable(c))
      return false;
  return true;
}

// A missing or blank kind means noun, the kind that also matches with a particle attached; an
// unknown kind gives no entry. Both words are trimmed before the check, since valid_pair refuses
// spaces at the ends.
std::optional<Entry> user_entry(std::string_view wrong,
                                std::string_view right,
                                std::optional<std::string_view> kind) {
  Kind chosen = Kind::noun;
  if (kind) {
    auto text = trim(*kind);
    if (!text.empty()) {
      auto known = kind_of(text);
      if (!known)
        return std::nullopt;
      chosen = *known;
    }
  }
  wrong = trim(wrong);
  right = trim(right);
  if (!valid_pair(wrong, right))
    return std::nullopt;
  return Entry{std::string(wrong), std::string(right), chosen, Group::user};
}

// An empty stem is treated like one that ends in a vowel.
bool particle_fits(std::string_view stem, std::string_view particle) {
  auto stem_chars = unicode::to_utf32(stem);
  return fits(stem_chars.empty() ? kFinalNone : final_of(stem_chars.back()), unicode::to_utf32(particle));
}

// All or nothing: the first bad row empties the entries gathered so far and sets the error.
// Columns past the fourth are ignored.
TableParse parse_table(std::string_view text) {
  TableParse result;
  std::optional<std::string> error =
      rows::read(text, [&](const std::vector<std::string_view>& fields) -> std::optional<std::string> {
        if (fields.size() < 4)
          return "expected kind, wrong, right, group";
        auto kind = kind_of(fields[0]);
        if (!kind)
          return "unknown kind";
        auto group = builtin_group(fields[3]);
        if (!group)
          return "unknown group";
        // An English row must be of kind word, because correct_english only ever replaces a whole
        // run of letters.
        bool valid = *group == Group::english ? *kind == Kind::word && valid_english(fields[1], fields[2])
                                              : valid_pair(fields[1], fields[2]);
        if (!valid)
          return "invalid pair";
        result.entries.push_back(Entry{std::string(fields[1]), std::string(fields[2]), *kind, *group});
        return std::nullopt;
      });
  if (error) {
    result.entries.clear();
    result.error = std::move(*error);
  }
  return result;
}

// Builds the trie, one node per distinct prefix of the wrong texts, with node 0 as the root. Since
// the root is nobody's child, 0 can stand for "no child" in every lookup. Nodes refer to each
// other and to entries by index, so growing the vectors invalidates nothing.
Table Table::new_(std::vector<Entry> entries) {
  Table table;
  table.entries_ = std::move(entries);
  table.nodes_.emplace_back();
  table.root_syllables_.assign(hangul::kSyllableLast - hangul::kSyllableFirst + 1, 0);
  table.root_ascii_.assign(128, 0);
  for (std::size_t position = 0; position < table.entries_.size(); ++position) {
    const Entry& entry = table.entries_[position];
    ++table.counts_[static_cast<std::size_t>(entry.group)];
    std::size_t node = 0;
    for (std::size_t at = 0; at < entry.wrong.size();) {
      char32_t c = next_char(entry.wrong, at);
      // A code point needs at most 21 bits, so node and character share one key without
      // overlapping: node 1 with 'e' (101) gives 2097152 + 101 = 2097253.
      const std::uint64_t key = (static_cast<std::uint64_t>(node) << 21) | c;
      const std::uint32_t* known = table.children_.find(key);
      std::uint32_t next = known ? *known : static_cast<std::uint32_t>(table.nodes_.size());
      if (!known) {
        table.children_.insert_or_assign(key, next);
        table.nodes_.emplace_back();
        // First characters are also stored in flat arrays, so that child can answer from the root
        // without a hash lookup. The two must be filled together, because child never consults the
        // map for these characters.
        if (node == 0 && hangul::is_syllable(c))
          table.root_syllables_[c - hangul::kSyllableFirst] = next;
        if (node == 0 && c < 128)
          table.root_ascii_[c] = next;
      }
      node = next;
    }
    // An empty wrong text stays at the root and is not attached there. Positions are added in
    // ascending order, which is what gives earlier entries precedence within a node.
    if (node != 0)
      table.nodes_[node].entries.push_back(static_cast<std::uint32_t>(position));
  }
  return table;
}

std::shared_ptr<const Table> Table::shared_with_user(const std::vector<Entry>& user_entries,
                                                     const std::vector<std::string>& never_words) {
  // Nothing of the user's: the built-in table as it is.
  if (user_entries.empty() && never_words.empty())
    return builtin();
  return std::make_shared<const Table>(with_user(user_entries, never_words));
}

// User entries go in front of the built-in ones, so for the same wrong text the user's is tried
// first. The built-in one still applies where the user's kind does not match. Entries past
// kUserLimit are dropped without an error.
Table Table::with_user(const std::vector<Entry>& user_entries, const std::vector<std::string>& never_words) {
  const auto& base = builtin()->entries();
  std::vector<Entry> entries(user_entries.begin(),
                             user_entries.begin() + std::min(user_entries.size(), kUserLimit));
  entries.insert(entries.end(), base.begin(), base.end());
  Table table = new_(std::move(entries));
  for (const auto& word : never_words) {
    // The limit counts words actually kept: skipped ones and repeats do not use it up.
    if (table.never_.size() >= kUserLimit)
      break;
    auto trimmed = trim(word);
    if (!unicode::valid_utf8(trimmed))
      continue;
    auto chars = unicode::to_utf32(trimmed);
    // Words with anything but syllables are skipped because only correct_hangul consults this set,
    // and it compares whole runs of syllables.
    if (all_syllables(chars))
      table.never_.insert(std::move(chars));
  }
  return table;
}

std::size_t Table::count(Group group) const {
  return counts_[static_cast<std::size_t>(group)];
}

// Compares the word exactly as given; trimming is left to the caller.
bool Table::never(std::string_view word) const {
  return never_.count(unicode::to_utf32(word)) > 0;
}

// Returns the next node, or 0 when no entry continues with this character.
std::size_t Table::child(std::size_t node, char32_t c) const {
  if (node == 0) {
    if (hangul::is_syllable(c))
      return root_syllables_[c - hangul::kSyllableFirst];
    if (c < 128)
      return root_ascii_[c];
  }
  const std::uint32_t* found = children_.find((static_cast<std::uint64_t>(node) << 21) | c);
  return found == nullptr ? 0 : *found;
}

// Walks the text once, splitting it into white space, guarded tokens, runs of ASCII letters, runs
// of syllables and single other characters. Each piece is either copied byte for byte or replaced,
// so the output keeps everything that was not corrected.
Correction Table::correct(std::string_view text, const Groups& groups) const {
  Correction out;
  // Characters with the byte offset of each, so that untouched stretches are copied as they are.
  std::u32string chars;
  std::vector<std::uint32_t> offsets;
  chars.reserve(std::min(text.size(), 4 * kTextLimit));
  offsets.reserve(chars.capacity() + 1);
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    offsets.push_back(static_cast<std::uint32_t>(pos));
    char32_t c = next_char(text, pos);
    // The limit is counted in UTF-16 units, where a character above U+FFFF takes two. A text over
    // it comes back unchanged and without fixes, not corrected in part.
    units += c > 0xFFFF ? 2 : 1;
    if (units > kTextLimit)
      return {std::string(text), {}};
    chars.push_back(c);
  }
  // One offset more than there are characters, so copy can reach the end of the text. "a가b" gives
  // 0, 1, 4, 5, and copy(1, 2) takes bytes 1 to 3.
  offsets.push_back(static_cast<std::uint32_t>(text.size()));
  out.text.reserve(text.size() + 16);
  auto copy = [&](std::size_t from, std::size_t to) {
    out.text.append(text, offsets[from], offsets[to] - offsets[from]);
  };
  std::u32string scratch;
  std::size_t j = 0;
  while (j < chars.size()) {
    char32_t c = chars[j];
    if (is_white_space(c)) {
      copy(j, j + 1);
      ++j;
      continue;
    }
    // The check runs once per token, at its first character, and covers everything up to the next
    // white space. A mark late in the token therefore also protects the words before it.
    if (j == 0 || is_white_space(chars[j - 1])) {
      std::size_t end = j;
      while (end < chars.size() && !is_white_space(chars[end]))
        ++end;
      if (guarded_token(std::u32string_view(chars.data() + j, end - j))) {
        copy(j, end);
        j = end;
        continue;
      }
    }
    std::size_t end = j + 1;
    bool changed = false;
    if (is_ascii_letter(c)) {
      while (end < chars.size() && is_ascii_letter(chars[end]))
        ++end;
      changed = correct_english(chars, j, end, groups, out);
    } else if (hangul::is_syllable(c)) {
      while (end < chars.size() && hangul::is_syllable(chars[end]))
        ++end;
      changed = correct_hangul(std::u32string_view(chars.data() + j, end - j), groups, scratch, out.fixes);
      if (changed)
        append(out.text, scratch);
    }
    // Both correctors leave out.text alone when they return false, so the original piece has to be
    // copied here.
    if (!changed)
      copy(j, end);
    j = end;
  }
  return out;
}

// Corrects a run only if the whole of it is an entry's wrong text; a run that is merely the
// beginning of one ends on a node without entries. "Teh" is looked up as "teh" and written as
// "The", while the recorded fix keeps the table's lowercase spelling.
bool Table::correct_english(const std::u32string& chars,
                            std::size_t start,
                            std::size_t end,
                            const Groups& groups,
                            Correction& out) const {
  std::u32string_view run(chars.data() + start, end - start);
  // A run of two or more capitals is left alone; a single capital letter does not count as such.
  bool capitals = run.size() >= 2;
  for (char32_t c : run)
    capitals = capitals && c >= U'A' && c <= U'Z';
  if (!groups.english || capitals || (start > 0 && blocks_english(chars[start - 1])) ||
      (end < chars.size() && blocks_english(chars[end])))
    return false;
  std::size_t node = 0;
  for (char32_t c : run) {
    node = child(node, c >= U'A' && c <= U'Z' ? c + 32 : c);
    if (node == 0)
      return false;
  }
  for (auto position : nodes_[node].entries) {
    const Entry& found = entries_[position];
    if (found.group != Group::english)
      continue;
    std::string right = found.right;
    if (run.front() >= U'A' && run.front() <= U'Z' && !right.empty() && right[0] >= 'a' && right[0] <= 'z')
      right[0] = static_cast<char>(right[0] - 32);
    out.text += right;
    out.fixes.emplace_back(found.wrong, found.right);
    return true;
  }
  return false;
}

// Decides whether an entry found at position at, covering length syllables, may be applied there.
// Its group must be on and its kind must suit the place in the run.
bool Table::hangul_match(const Entry& entry,
                         std::u32string_view run,
                         std::size_t at,
                         std::size_t length,
                         const Groups& groups) const {
  if (entry.group == Group::english || !groups.on(entry.group))
    return false;
  switch (entry.kind) {
    case Kind::word:
      return at == 0 && length == run.size();
    case Kind::noun: {
      if (at != 0)
        return false;
      // Everything after the stem must be one listed particle that agrees with the stem as typed,
      // the wrong one. Agreement with the corrected stem is restored later by rechosen.
      auto tail = run.substr(length);
      return listed_particle(tail) && fits(final_of(run[length - 1]), tail);
    }
    case Kind::prefix:
      return at == 0;
    case Kind::suffix:
      return at + length == run.size();
    case Kind::infix:
      return true;
  }
  return false;
}

// Builds the corrected run in result and adds one pair to fixes per replacement. The return value
// is true only if fixes grew; otherwise the caller ignores result and copies the original.
bool Table::correct_hangul(std::u32string_view run,
                           const Groups& groups,
                           std::u32string& result,
                           std::vector<std::pair<std::string, std::string>>& fixes) const {
  // The whole run is compared, so a never-word with a particle attached is a different run and can
  // still be corrected.
  if (!never_.empty() && never_.count(std::u32string(run)))
    return false;
  std::size_t fixes_before = fixes.size();
  result.clear();
  std::size_t e = 0;
  std::vector<std::pair<std::size_t, std::size_t>> path;  // (length, node) of nodes holding entries
  while (e < run.size()) {
    path.clear();
    std::size_t node = 0;
    for (std::size_t at = e; at < run.size(); ++at) {
      node = child(node, run[at]);
      if (node == 0)
        break;
      if (!nodes_[node].entries.empty())
        path.emplace_back(at + 1 - e, node);
    }
    const Entry* match = nullptr;
    std::size_t length = 0;
    // Goes from the longest match to the shortest, so a long entry beats a shorter one inside it.
    // If its kind or group does not fit, the shorter ones still get their turn.
    for (auto step = path.rbegin(); step != path.rend() && !match; ++step) {
      for (auto position : nodes_[step->second].entries) {
        if (hangul_match(entries_[position], run, e, step->first, groups)) {
          match = &entries_[position];
          length = step->first;
          break;
        }
      }
    }
    if (!match) {
      result.push_back(run[e]);
      ++e;
      continue;
    }
    auto right = unicode::to_utf32(match->right);
    result += right;
    fixes.emplace_back(match->wrong, match->right);
    // A noun match starts the run and its tail is the particle, so the rest of the run is finished
    // here. If the typed stem ends in a vowel and the corrected one in a consonant, 를 becomes 을.
    // The last syllable of right exists because valid_pair refuses an empty correction.
    if (match->kind == Kind::noun) {
      auto tail = run.substr(length);
      if (const auto* row = paired(tail))
        result += rechosen(*row, right.back());
      else
        result += tail;
      break;
    }
    // Continues after the matched part of the input; the replacement itself is not searched again.
    e += length;
  }
  if (groups.spelling) {
    // 렬/률 after a vowel or ㄴ is written 열/율.
    for (std::size_t i = 1; i < result.size(); ++i) {
      char32_t syllable = result[i];
      if (syllable != U'렬' && syllable != U'률')
        continue;
      char32_t previous = result[i - 1];
      int final_consonant = final_of(previous);
      // Final 4 is ㄴ, so 비률 becomes 비율 and 운률 becomes 운율, while 법률 stays. The syllable test is
      // needed because a correction may contain a space, for which final_of also returns
      // kFinalNone.
      if (!hangul::is_syllable(previous) || (final_consonant != kFinalNone && final_consonant != 4))
        continue;
      char32_t fixed = syllable == U'렬' ? U'열' : U'율';
      result[i] = fixed;
      fixes.emplace_back(unicode::from_utf32(std::u32string{previous, syllable}),
                         unicode::from_utf32(std::u32string{previous, fixed}));
    }
  }
  return fixes.size() > fixes_before;
}

const std::shared_ptr<const Table>& builtin() {
  return builtin_table().get(build_builtin);
}

// Shortcut that uses the built-in table and the default groups, without user entries or
// never-words.
Correction correct(std::string_view text) {
  return builtin()->correct(text, Groups{});
}

}  // namespace gareum::autocorrect
