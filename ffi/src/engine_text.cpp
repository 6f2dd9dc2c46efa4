// The engine's text tools: flip, romanisation, numbers, counts, hanja, autocorrect, spacing and usage fixes.
#include "engine.h"
#include "hangul.h"
#include "hangul_tools.h"
#include "hanja.h"
#include "spacing.h"
#include "unicode.h"
#include "usage.h"

namespace gareum::engine {
namespace {

// Autocorrect and spacing look at most 256 UTF-16 units at a time; pieces are cut near half that.
constexpr std::size_t kPieceUnits = 128;

struct GroupName {
  autocorrect::Group group;
  std::string_view name;
};

// The labels that autocorrect_source() prints. A group without a row here would show up with an
// empty label.
constexpr GroupName kGroupNames[] = {
    {autocorrect::Group::spelling, "맞춤법·표준어"}, {autocorrect::Group::loanword, "외래어"},
    {autocorrect::Group::optional, "드문 뜻"},       {autocorrect::Group::user, "개인·구독"},
    {autocorrect::Group::english, "영어"},
};

std::string_view group_name(autocorrect::Group group) {
  for (const GroupName& entry : kGroupNames)
    if (entry.group == group)
      return entry.name;
  return "";
}

// Callers outside count positions in UTF-16 units, while the code here works with UTF-8 byte
// offsets.
std::uint32_t utf16_units(std::string_view text) {
  return static_cast<std::uint32_t>(unicode::utf16_length(text));
}

}  // namespace

std::string Engine::flip(std::string_view text) const {
  return hangul::flip(text);
}

std::string Engine::romanize(std::string_view text, bool name) const {
  return hangul_tools::romanize(text, name);
}

std::string Engine::numbers_to_korean(std::string_view text, bool formal) const {
  return hangul_tools::numbers_to_korean(text, formal);
}

TextCountInfo Engine::count_text(std::string_view text) const {
  hangul_tools::Counts counts = hangul_tools::count(text);
  return TextCountInfo{counts.with_spaces, counts.without_spaces, counts.words,           counts.lines,
                       counts.utf8_bytes,  counts.legacy_bytes,   counts.hangul_syllables};
}

// Answers for a single character; an empty or longer input gives an empty list.
std::vector<std::string> Engine::hanja(std::string_view syllable, bool extended) const {
  std::size_t position = 0;
  if (syllable.empty())
    return {};
  char32_t character = unicode::next(syllable, position);
  // next() moves position past one character. "가" takes 3 bytes, so position 3 equals the size;
  // "가나" has 6, so 3 falls short and the text is refused.
  if (position != syllable.size())
    return {};
  return hanja::hanja(character, extended);
}

std::string Engine::word_hangul(std::string_view text) const {
  return hangul::compose(hangul::to_keys(text));
}

std::string Engine::word_keys(std::string_view text) const {
  return hangul::to_keys(text);
}

// Takes the table and the groups under separate locks, one after the other. The shared pointer
// keeps the table alive for the caller even if load_user_dictionary() swaps in another one
// meanwhile.
std::pair<std::shared_ptr<const autocorrect::Table>, autocorrect::Groups> Engine::corrector() const {
  std::shared_ptr<const autocorrect::Table> table;
  {
    std::lock_guard lock(table_mutex_);
    // The pointer is null until first use, and again after a user dictionary with no fixes or
    // nofix entries is loaded; the built-in table is then filled in here and kept.
    if (!table_)
      table_ = autocorrect::builtin();
    table = table_;
  }
  std::lock_guard lock(groups_mutex_);
  return {std::move(table), groups_};
}

std::string Engine::autocorrect(std::string_view text) const {
  auto [table, groups] = corrector();
  return table->correct(text, groups).text;
}

// Counts what the table holds per group, whether or not the group is switched on, since the flags
// from corrector() are left out.
AutocorrectCounts Engine::autocorrect_counts() const {
  // A named variable, not a structured binding: clang 14 cannot capture one in a lambda.
  std::shared_ptr<const autocorrect::Table> table = corrector().first;
  auto count = [&table](autocorrect::Group group) { return static_cast<std::uint32_t>(table->count(group)); };
  return AutocorrectCounts{count(autocorrect::Group::spelling), count(autocorrect::Group::loanword),
                           count(autocorrect::Group::optional), count(autocorrect::Group::user),
                           count(autocorrect::Group::english)};
}

// Writes one line per entry with tabs between on/off state, group label, "wrong → right" and kind.
// The newline goes before each entry but the first, so the text does not end with one.
std::string Engine::autocorrect_source() const {
  auto [table, groups] = corrector();
  std::string out;
  bool first = true;
  for (const autocorrect::Entry& entry : table->entries()) {
    if (!first)
      out.push_back('\n');
    first = false;
    out.append(groups.on(entry.group) ? "켜짐" : "꺼짐").push_back('\t');
    out.append(group_name(entry.group)).push_back('\t');
    out.append(entry.wrong).append(" → ").append(entry.right).push_back('\t');
    out.append(autocorrect::display_name(entry.kind));
  }
  return out;
}

// Corrects long text piece by piece, autocorrect first and spacing on its result, then runs the
// usage fixes over the joined text.
std::string Engine::fix_text(std::string_view text) const {
  std::string result;
  result.reserve(text.size() + 16);
  auto fix_piece = [&](std::string_view piece) { result.append(correct_spacing(autocorrect(piece))); };
  std::size_t piece_start = 0;
  std::size_t units = 0;
  for (std::size_t position = 0; position < text.size();) {
    std::size_t at = position;
    char32_t c = unicode::next(text, position);
    // Cuts at the first white space once 128 units have gone by; a longer run without white space
    // stays whole. With spaces at 50, 130 and 270 in 300 ASCII characters, the pieces are 0–130,
    // 130–270 and 270–300.
    if (units >= kPieceUnits && autocorrect::is_white_space(c)) {
      fix_piece(text.substr(piece_start, at - piece_start));
      // The white space opens the next piece, so no character is lost or doubled at the cut, and
      // it counts as that piece's first unit.
      piece_start = at;
      units = 0;
    }
    // Characters above U+FFFF take a surrogate pair in UTF-16, hence two units.
    units += c > 0xFFFF ? 2 : 1;
  }
  fix_piece(text.substr(piece_start));

  bool spelling = false;
  {
    // The flag is copied out so that the usage fixes run without the lock.
    std::lock_guard lock(groups_mutex_);
    spelling = groups_.spelling;
  }
  return spelling ? usage::apply_fixes(result) : result;
}

std::optional<UsageFix> Engine::usage_fix(std::string_view text, bool open) const {
  std::optional<usage::Finding> finding = usage::fix_at_end(text, open);
  // A fix is offered when there is exactly one suggestion; with none or several there is no single
  // answer to apply.
  if (!finding || finding->suggestions.size() != 1)
    return std::nullopt;
  // Byte offsets become UTF-16 offsets by measuring the text before them: in "가나", bytes 3 to 6
  // become units 1 to 2.
  return UsageFix{utf16_units(text.substr(0, finding->start)), utf16_units(text.substr(0, finding->end)),
                  finding->suggestions.front(), finding->rule().label};
}

std::string Engine::correct_spacing(std::string_view text) const {
  return spacing::correct(text).text;
}

// Gives 95 labels for the keys 0x20 to 0x7E in order, so a key's label is at index key - 0x20; 'A'
// (0x41) is at 33.
std::vector<std::string> keyboard_preview_labels(KeyboardKind keyboard) {
  std::vector<std::string> labels;
  labels.reserve(0x7F - 0x20);
  for (char key = 0x20; key < 0x7F; ++key)
    labels.push_back(hangul::compose_layout(keyboard, std::string_view(&key, 1)));
  return labels;
}

}  // namespace gareum::engine
