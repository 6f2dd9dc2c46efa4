// The edit diff: a proposal cut into word-aligned hunks with their kind, meaning flags and review state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::app {

// A range of UTF-16 code units in a text.
struct TextRange {
  std::size_t location = 0;
  std::size_t length = 0;

  std::size_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

// What sort of change a hunk makes.
enum class EditKind { spacing, punctuation, spelling, rewrite };

// A reason to review a hunk with care; the declaration order is the order of flags in a hunk.
// `invisible`: the hunk holds a character that shows nothing or moves text around (a control, a
// format character such as a zero-width space or a direction override, a space other than U+0020).
enum class MeaningFlag { numbers, dates, negation, condition, commitment, invisible, protectedTerm, quoted };

// Where a hunk stands in review. Users choose the first three; the session sets the other two.
enum class HunkState { pending, accepted, excluded, applied, invalid };

using HunkStates = std::set<HunkState>;

inline constexpr MeaningFlag kAllMeaningFlags[] = {
    MeaningFlag::numbers,    MeaningFlag::dates,     MeaningFlag::negation,      MeaningFlag::condition,
    MeaningFlag::commitment, MeaningFlag::invisible, MeaningFlag::protectedTerm, MeaningFlag::quoted};

// The stored names ("spacing", "protected_term", "pending", …) and the Korean labels of the panel.
std::string_view rawValue(EditKind kind);
std::string_view rawValue(MeaningFlag flag);
std::string_view rawValue(HunkState state);
std::string_view label(EditKind kind);
std::string_view label(MeaningFlag flag);
std::optional<EditKind> editKindNamed(std::string_view raw);
std::optional<MeaningFlag> meaningFlagNamed(std::string_view raw);
std::optional<HunkState> hunkStateNamed(std::string_view raw);

// One reviewable change: `range` in the text the hunk refers to is replaced by `proposed`.
struct EditHunk {
  int id = 0;
  TextRange range;
  std::u16string original;
  std::u16string proposed;
  EditKind kind = EditKind::rewrite;
  std::vector<MeaningFlag> flags;
  bool locked = false;
  HunkState state = HunkState::pending;

  // The flags without protectedTerm and quoted: the meaning warnings.
  std::vector<MeaningFlag> meaningFlags() const;
  bool operator==(const EditHunk&) const = default;
};

// Pure functions over texts. Characters are extended grapheme clusters, equal when canonically
// equivalent; every range that leaves here is in UTF-16 code units.
class EditDiff {
 public:
  EditDiff() = delete;

  enum class Step { equal, delete_, insert };

  // The largest selection, in Unicode scalars, that is sent for a rewrite.
  static constexpr std::size_t maxScalars = 4096;
  // The bound of the edit script, in insertions and deletions together.
  static constexpr int maxEditDistance = 1200;

  // The hunks that turn `original` into `proposal`, in text order, ids 0, 1, …, all pending.
  static std::vector<EditHunk> hunks(std::u16string_view original,
                                     std::u16string_view proposal,
                                     const std::vector<std::u16string>& protectedTerms = {});
  // A shortest edit script from a to b, or nothing when it needs more than maxD steps that are not
  // equal.
  static std::optional<std::vector<Step>> script(std::span<const int> a,
                                                 std::span<const int> b,
                                                 int maxD = maxEditDistance);
  // The optimal-string-alignment distance between two lists of characters, compared as given.
  static int distance(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b);
  static EditKind kind(std::u16string_view original,
                       std::u16string_view proposed,
                       const std::vector<MeaningFlag>& flags);
  // Which of numbers, dates, negation, condition and commitment differ between the two texts.
  static std::vector<MeaningFlag> meaningFlags(std::u16string_view original, std::u16string_view proposed);
  // The digit groups of a text ("1,000" gives "1000", "1.5" stays), sorted.
  static std::vector<std::u16string> numbers(std::u16string_view text);
  // The normalised matches of one of the four meaning patterns, sorted; other flags give nothing.
  static std::vector<std::u16string> tokens(MeaningFlag pattern, std::u16string_view text);
  // The quotations of a text, marks included, in the order they close.
  static std::vector<TextRange> quotedSpans(std::u16string_view text);
  // Every occurrence of every term in the text.
  static std::vector<TextRange> protectedSpans(std::u16string_view text,
                                               const std::vector<std::u16string>& terms);
  // Whether a hunk's range touches a span; an insertion touches it only strictly inside.
  static bool overlaps(TextRange hunk, TextRange span);
  // The text as a hunk row shows it: "(없음)" when empty, spaces, line breaks and tabs made visible,
  // and each invisible character as its code point ("⟨U+200B⟩").
  static std::u16string visible(std::u16string_view text);
  // Whether the text holds an invisible character: a control other than a tab or a line break, a
  // format character, a line or paragraph separator, a space other than U+0020, or another default
  // ignorable code point; the joiners and selectors inside an emoji are part of how it looks.
  static bool holdsInvisible(std::u16string_view text);
  // The UTF-16 offsets at which the text's characters begin or end, 0 and its length included.
  static std::set<std::size_t> graphemeBoundaries(std::u16string_view text);
  static std::size_t scalarCount(std::u16string_view text);
  // The base with the `proposed` text of every hunk whose state is in `states` put in its range;
  // hunks that overlap an earlier one or run past the end are left out.
  static std::u16string compose(std::u16string_view base,
                                const std::vector<EditHunk>& hunks,
                                const HunkStates& states = {HunkState::accepted});
};

}  // namespace gareum::app
