// The edit diff: characters numbered, the edit script, grouping into word-aligned hunks, spans and
// composing.
#include "writing/edit_diff.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <unordered_map>

#include "platform/characters.h"

namespace gareum::app {
namespace {

// Compares an original text with a proposal and turns the differences into hunks that can be
// accepted one by one. Both texts are split into grapheme clusters and numbered, script finds the
// edit steps between the numbers, and groupSteps joins the steps into hunks. Each hunk then gets
// its flags, lock and kind, the first two partly from the protected and quoted spans of the
// original. compose later applies the hunks whose state is wanted. Ranges are UTF-16 offsets into
// the original, while steps and positions count characters.
constexpr char16_t kStraightQuote = u'"';

// The seven bracket pairs of quotations, opener then closer.
constexpr std::pair<char16_t, char16_t> kQuotePairs[] = {
    {u'\u201C', u'\u201D'}, {u'\u2018', u'\u2019'}, {u'\u300C', u'\u300D'}, {u'\u300E', u'\u300F'},
    {u'\u00AB', u'\u00BB'}, {u'\u300A', u'\u300B'}, {u'\u3008', u'\u3009'}};

// protectedSpans looks for terms of up to 64 grapheme clusters; the limit is not in UTF-16 units.
constexpr std::size_t kLongestTerm = 64;  // characters

struct Names {
  std::string_view raw;
  std::string_view label;
};

// These tables are indexed by the enum's numeric value in both directions, so their entries must
// stay in the order of the enumerators. The raw name is what the lookups match, the label what is
// shown.
constexpr Names kKindNames[] = {{"spacing", "띄어쓰기"},
                                {"punctuation", "문장부호"},
                                {"spelling", "맞춤법"},
                                {"rewrite", "다시 씀"}};
constexpr Names kFlagNames[] = {{"numbers", "숫자"},
                                {"dates", "날짜·시간"},
                                {"negation", "부정"},
                                {"condition", "조건"},
                                {"commitment", "승인·약속"},
                                {"invisible", "보이지 않는 문자"},
                                {"protected_term", "보호 용어"},
                                {"quoted", "인용"}};
constexpr std::string_view kStateNames[] = {"pending", "accepted", "excluded", "applied", "invalid"};

template <class Enum, std::size_t count, class Name>
std::optional<Enum> named(const Name (&names)[count],
                          std::string_view raw,
                          std::string_view (*of)(const Name&)) {
  // The position of the matching name becomes the enum value; an unknown name gives nullopt rather
  // than a default.
  for (std::size_t index = 0; index < count; ++index)
    if (of(names[index]) == raw)
      return static_cast<Enum>(index);
  return std::nullopt;
}

std::string_view rawOf(const Names& names) {
  return names.raw;
}
std::string_view itself(const std::string_view& name) {
  return name;
}

// A text split into its characters: the offsets of n + 1 boundaries.
struct Split {
  // Only a view: the text passed in must outlive the Split.
  std::u16string_view text;
  std::vector<std::size_t> offsets;

  explicit Split(std::u16string_view whole) : text(whole), offsets(platform::characters::boundaries(whole)) {}
  // An empty text has the single offset 0, so this gives 0 and the subtraction does not wrap.
  std::size_t size() const { return offsets.size() - 1; }
  // Needs index < size(), since it reads the following offset too. With offsets 0, 2, 3, character
  // 0 is two units long and character 1 is one.
  std::u16string_view at(std::size_t index) const {
    return text.substr(offsets[index], offsets[index + 1] - offsets[index]);
  }
  bool whitespaceAt(std::size_t index) const {
    return platform::characters::isWhitespace(platform::characters::firstScalar(at(index)));
  }
  bool wordAt(std::size_t index) const {
    char32_t first = platform::characters::firstScalar(at(index));
    return !platform::characters::isWhitespace(first) && !platform::characters::isPunctuation(first);
  }
};

// Numbers characters so that canonically equivalent ones share a number; a text already in NFC is its
// own key, character by character.
class Numbering {
 public:
  std::vector<int> number(const Split& split) {
    // Asked once for the whole text, so that the usual NFC text needs no normalised copy of each
    // character. Its keys are then views into the text itself, which must live as long as the
    // numbering is used.
    bool normal = platform::characters::isNFC(split.text);
    std::vector<int> numbers(split.size());
    for (std::size_t index = 0; index < split.size(); ++index)
      numbers[index] = numberOf(normal ? split.at(index) : keep(platform::characters::nfc(split.at(index))));
    return numbers;
  }

  // The number of a character met before, or -1.
  int find(std::u16string_view character) const {
    // Looks up without adding, so asking about a term's characters does not give them numbers.
    std::u16string normal = platform::characters::nfc(character);
    auto found = numbers_.find(normal);
    return found == numbers_.end() ? -1 : found->second;
  }

 private:
  // The map's keys are views into these strings. A deque does not move its elements when it grows
  // at the end, so the views stay valid; a vector could move them.
  std::u16string_view keep(std::u16string text) { return kept_.emplace_back(std::move(text)); }
  int numberOf(std::u16string_view key) {
    // A new key gets the count of keys so far, so numbers run 0, 1, 2 and a known key keeps its
    // own.
    auto [entry, added] = numbers_.try_emplace(key, static_cast<int>(numbers_.size()));
    return entry->second;
  }

  std::deque<std::u16string> kept_;
  std::unordered_map<std::u16string_view, int> numbers_;
};

using Step = EditDiff::Step;

// The steps grouped into hunks: a group number per step, -1 for steps outside every hunk.
std::vector<int> groupSteps(const std::vector<Step>& steps,
                            const std::vector<std::size_t>& sPos,
                            const std::vector<std::size_t>& pPos,
                            const Split& original,
                            const Split& proposal) {
  std::vector<int> group(steps.size(), -1);
  // An inserted character exists only in the proposal, so it is looked up there; the others are
  // looked up in the original.
  auto wordStep = [&](std::size_t step) {
    return steps[step] == Step::insert ? proposal.wordAt(pPos[step]) : original.wordAt(sPos[step]);
  };
  // Punctuation joins as well, so widening stops only at whitespace, at a changed step or at the
  // end of the text.
  auto joins = [&](std::size_t step) {
    return steps[step] == Step::equal && !original.whitespaceAt(sPos[step]);
  };
  int counter = 0;
  for (std::size_t k = 0; k < steps.size();) {
    if (steps[k] == Step::equal) {
      ++k;
      continue;
    }
    std::size_t w = k;
    bool touchesWord = false;
    // Takes the whole run of neighbouring changes, so a deletion and the insertion beside it fall
    // into one hunk.
    for (; w < steps.size() && steps[w] != Step::equal; ++w)
      touchesWord = touchesWord || wordStep(w);
    int number = counter;
    std::size_t start = k;
    // Only a run that changes a word character is widened. For "the cat" to "the bat" the changed
    // c and b take in "at" and stop at the space, giving the hunk "cat" to "bat". A change of
    // spaces or punctuation alone stays as small as it is.
    if (touchesWord) {
      while (start > 0 && joins(start - 1)) {
        // For "cart" to "bard" the first run has already widened over "ar". The second run, t to
        // d, meets that group and takes its number, so the whole word is one hunk.
        if (group[start - 1] >= 0) {
          number = group[start - 1];  // reached the forward widening of an earlier run: one hunk
          break;
        }
        --start;
      }
    }
    for (std::size_t step = start; step < w; ++step)
      group[step] = number;
    if (touchesWord)
      for (std::size_t step = w; step < steps.size() && joins(step); ++step)
        group[step] = number;
    // Counted up even when an earlier number was reused, so numbers may have gaps. Callers may
    // compare them for equality but not use them as indexes.
    ++counter;
    k = w;
  }
  return group;
}

template <class Flag>
void addOnce(std::vector<Flag>& flags, Flag flag) {
  if (std::find(flags.begin(), flags.end(), flag) == flags.end())
    flags.push_back(flag);
}

bool anyOverlap(TextRange range, const std::vector<TextRange>& spans) {
  return std::any_of(spans.begin(), spans.end(),
                     [&](TextRange span) { return EditDiff::overlaps(range, span); });
}

bool invisibleScalar(UChar32 scalar) {
  switch (u_charType(scalar)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SURROGATE:
      return true;
    case U_SPACE_SEPARATOR:
      // The ordinary space is the one separator that counts as visible; a no-break space (U+00A0)
      // does not.
      return scalar != U' ';
    default:
      // Catches scalars that render as nothing although their category is a letter or mark, such
      // as the Hangul filler U+3164.
      return u_hasBinaryProperty(scalar, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
  }
}

// The zero-width joiner, the text and emoji presentation selectors and the tags, which build an emoji.
bool emojiPart(UChar32 scalar) {
  return scalar == 0x200D || scalar == 0xFE0E || scalar == 0xFE0F || (scalar >= 0xE0020 && scalar <= 0xE007F);
}

// One character appended as a hunk row shows it, its invisible scalars as their code points; whether
// it had any.
bool showCharacter(std::u16string_view character, std::u16string& shown) {
  // Collected first because whether a joiner or selector is reported depends on the whole
  // character, including scalars that come after it.
  std::vector<UChar32> scalars;
  for (std::size_t at = 0; at < character.size();) {
    UChar32 scalar = 0;
    // Moves on by one or two units. An unpaired surrogate comes back as itself and is then shown
    // as a code point by its category.
    U16_NEXT(character.data(), at, character.size(), scalar);
    scalars.push_back(scalar);
  }
  // U+20E3 is the enclosing keycap, whose base is a plain digit or sign, so it has to be named
  // besides the pictographs.
  const bool emoji = std::any_of(scalars.begin(), scalars.end(), [](UChar32 scalar) {
    return u_hasBinaryProperty(scalar, UCHAR_EXTENDED_PICTOGRAPHIC) || scalar == 0x20E3;
  });
  bool invisible = false;
  for (UChar32 scalar : scalars) {
    // A joiner inside an emoji is left as it is, but the same joiner between letters is spelled
    // out.
    if (invisibleScalar(scalar) && !(emoji && emojiPart(scalar))) {
      char digits[16];
      // The longest result, "U+10FFFF" and its terminator, takes 9 of the 16 bytes.
      std::snprintf(digits, sizeof digits, "U+%04X", static_cast<unsigned>(scalar));
      shown += u'\u27E8';
      for (const char* digit = digits; *digit != '\0'; ++digit)
        shown += static_cast<char16_t>(*digit);
      shown += u'\u27E9';
      invisible = true;
      continue;
    }
    char16_t units[2];
    std::size_t length = 0;
    U16_APPEND_UNSAFE(units, length, scalar);
    shown.append(units, length);
  }
  return invisible;
}

}  // namespace

std::string_view rawValue(EditKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)].raw;
}
std::string_view rawValue(MeaningFlag flag) {
  return kFlagNames[static_cast<std::size_t>(flag)].raw;
}
std::string_view rawValue(HunkState state) {
  return kStateNames[static_cast<std::size_t>(state)];
}
std::string_view label(EditKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)].label;
}
std::string_view label(MeaningFlag flag) {
  return kFlagNames[static_cast<std::size_t>(flag)].label;
}
std::optional<EditKind> editKindNamed(std::string_view raw) {
  return named<EditKind>(kKindNames, raw, rawOf);
}
std::optional<MeaningFlag> meaningFlagNamed(std::string_view raw) {
  return named<MeaningFlag>(kFlagNames, raw, rawOf);
}
std::optional<HunkState> hunkStateNamed(std::string_view raw) {
  return named<HunkState>(kStateNames, raw, itself);
}

// Leaves out the two flags that come from where the hunk lies and keep it locked; the rest keep
// their order.
std::vector<MeaningFlag> EditHunk::meaningFlags() const {
  std::vector<MeaningFlag> meaning;
  for (MeaningFlag flag : flags)
    if (flag != MeaningFlag::protectedTerm && flag != MeaningFlag::quoted)
      meaning.push_back(flag);
  return meaning;
}

std::vector<EditHunk> EditDiff::hunks(std::u16string_view original,
                                      std::u16string_view proposal,
                                      const std::vector<std::u16string>& protectedTerms) {
  Split s(original), p(proposal);
  Numbering numbering;
  // One numbering serves both texts, so equal numbers mean equivalent characters across them. Two
  // numberings would make the comparisons below meaningless.
  std::vector<int> a = numbering.number(s), b = numbering.number(p);
  const std::size_t n = a.size(), m = b.size();

  std::size_t prefix = 0;
  while (prefix < n && prefix < m && a[prefix] == b[prefix])
    ++prefix;
  std::size_t suffix = 0;
  // Bounded by what the prefix left over, so the two cannot overlap. From "aa" to "aaa" the prefix
  // is 2 and the suffix 0, which leaves one inserted character in the middle.
  while (suffix < std::min(n - prefix, m - prefix) && a[n - 1 - suffix] == b[m - 1 - suffix])
    ++suffix;

  std::span<const int> middleA(a.data() + prefix, n - suffix - prefix),
      middleB(b.data() + prefix, m - suffix - prefix);
  std::vector<Step> steps(prefix, Step::equal);
  // Only the differing middle is searched. When script gives up within the distance limit, the
  // middle is deleted and inserted whole, which is coarser but still turns the original into the
  // proposal.
  if (std::optional<std::vector<Step>> middle = script(middleA, middleB, maxEditDistance)) {
    steps.insert(steps.end(), middle->begin(), middle->end());
  } else {
    steps.insert(steps.end(), middleA.size(), Step::delete_);
    steps.insert(steps.end(), middleB.size(), Step::insert);
  }
  steps.insert(steps.end(), suffix, Step::equal);

  // sPos[t] and pPos[t] count the characters of each text used up before step t. The extra last
  // entry lets the end of a hunk that closes the list be read like any other.
  std::vector<std::size_t> sPos(steps.size() + 1, 0), pPos(steps.size() + 1, 0);
  for (std::size_t t = 0; t < steps.size(); ++t) {
    sPos[t + 1] = sPos[t] + (steps[t] != Step::insert ? 1 : 0);
    pPos[t + 1] = pPos[t] + (steps[t] != Step::delete_ ? 1 : 0);
  }
  std::vector<int> group = groupSteps(steps, sPos, pPos, s, p);

  std::vector<EditHunk> made;
  std::optional<std::vector<TextRange>> termSpans, quoteSpans;  // looked for once a hunk needs them
  for (std::size_t k = 0; k < steps.size();) {
    if (group[k] < 0) {
      ++k;
      continue;
    }
    std::size_t i = k + 1;
    // Neighbouring steps with different numbers end the hunk here, even with no unchanged step
    // between them.
    while (i < steps.size() && group[i] == group[k])
      ++i;
    EditHunk hunk;
    hunk.id = static_cast<int>(made.size());
    // For a hunk of insertions only, sPos does not advance, so begin equals end and the range is
    // an empty one at the insertion point.
    std::size_t begin = s.offsets[sPos[k]], end = s.offsets[sPos[i]];
    hunk.range = {begin, end - begin};
    hunk.original = std::u16string(original.substr(begin, end - begin));
    std::size_t proposedBegin = p.offsets[pPos[k]];
    hunk.proposed = std::u16string(proposal.substr(proposedBegin, p.offsets[pPos[i]] - proposedBegin));
    hunk.flags = meaningFlags(hunk.original, hunk.proposed);
    if (holdsInvisible(hunk.original) || holdsInvisible(hunk.proposed))
      hunk.flags.push_back(MeaningFlag::invisible);
    if (!termSpans)
      termSpans = protectedSpans(original, protectedTerms);
    if (anyOverlap(hunk.range, *termSpans))
      addOnce(hunk.flags, MeaningFlag::protectedTerm);
    if (!quoteSpans)
      quoteSpans = quotedSpans(original);
    if (anyOverlap(hunk.range, *quoteSpans))
      addOnce(hunk.flags, MeaningFlag::quoted);
    // Flags were gathered from several checks; sorting puts them in enum order whatever check
    // found them.
    std::sort(hunk.flags.begin(), hunk.flags.end());
    hunk.locked = std::find_if(hunk.flags.begin(), hunk.flags.end(), [](MeaningFlag flag) {
                    return flag == MeaningFlag::protectedTerm || flag == MeaningFlag::quoted;
                  }) != hunk.flags.end();
    // Comes last because kind is given the finished flags.
    hunk.kind = kind(hunk.original, hunk.proposed, hunk.flags);
    made.push_back(std::move(hunk));
    k = i;
  }
  return made;
}

// Myers' greedy search for a shortest edit script: pass d finds how far d insertions and deletions
// can reach. Gives nullopt when more than maxD edits are needed, so the cost stays bounded for
// very different texts.
std::optional<std::vector<EditDiff::Step>> EditDiff::script(std::span<const int> a,
                                                            std::span<const int> b,
                                                            int maxD) {
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  if (n == 0 || m == 0) {
    std::vector<Step> only(a.size(), Step::delete_);
    only.insert(only.end(), b.size(), Step::insert);
    return only;
  }
  // Deleting all of a and inserting all of b takes n + m edits, so no search needs more passes. A
  // negative maxD counts as 0.
  const int bound = std::min(n + m, std::max(maxD, 0));
  // Pass d reaches furthest on the diagonals k = -d, -d + 2, … d, and reads only what pass d - 1 reached
  // on the diagonals beside them; the trace keeps those values of every pass, pass d from d(d+1)/2 on.
  std::vector<int> trace;
  trace.reserve(static_cast<std::size_t>(bound + 1) * static_cast<std::size_t>(bound + 2) / 2);
  // Valid only for k from -d to d in steps of 2. Passes 0 and 1 hold 1 + 2 values, so pass 2
  // starts at index 3 and keeps k = -2, 0, 2 at 3, 4, 5.
  auto reached = [&](int d, int k) { return trace[static_cast<std::size_t>(d * (d + 1) / 2 + (k + d) / 2)]; };
  int last = -1;
  for (int d = 0; d <= bound && last < 0; ++d) {
    for (int k = -d; k <= d; k += 2) {
      int x = 0;  // pass 0 starts from the origin
      if (d > 0)
        x = (k == -d || (k != d && reached(d - 1, k - 1) < reached(d - 1, k + 1)))
                ? reached(d - 1, k + 1)
                : reached(d - 1, k - 1) + 1;
      int y = x - k;
      while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
        ++x;
        ++y;
      }
      trace.push_back(x);
      if (x >= n && y >= m) {
        // The final pass may stay incomplete in the trace, because the walk back reads only the
        // passes before it.
        last = d;
        break;
      }
    }
  }
  if (last < 0)
    return std::nullopt;

  // Walks back from the end, so steps are gathered in reverse. For a = 1 2 and b = 2 the search
  // ends in pass 1 on k = 1; the walk pushes an equal step, then a deletion, and reversing gives
  // delete, equal.
  std::vector<Step> steps;
  int x = n, y = m;
  for (int d = last; d > 0; --d) {
    int k = x - y;
    if (k < -d || k > d || (k + d) % 2 != 0)
      return std::nullopt;  // the search ended beside the end point: no script through it
    // Must be the same choice as in the search above, or the walk would follow a path that was not
    // taken.
    bool insertion = k == -d || (k != d && reached(d - 1, k - 1) < reached(d - 1, k + 1));
    int previousK = insertion ? k + 1 : k - 1;
    int previousX = reached(d - 1, previousK);
    int previousY = previousX - previousK;
    // Where x stood right after the edit; the distance from there to the present x was covered by
    // equal characters.
    int moved = insertion ? previousX : previousX + 1;
    for (; x > moved; --x)
      steps.push_back(Step::equal);
    steps.push_back(insertion ? Step::insert : Step::delete_);
    x = previousX;
    y = previousY;
  }
  // What remains is the run of equal characters that pass 0 covered from the origin.
  for (; x > 0 && y > 0; --x, --y)
    steps.push_back(Step::equal);
  if (x != 0 || y != 0)
    return std::nullopt;
  std::reverse(steps.begin(), steps.end());

  // Replays the script over both inputs: equal steps must really match and both inputs must be
  // used up exactly. A caller can thus index the texts by the steps without checking again.
  std::size_t ai = 0, bi = 0;
  for (Step step : steps) {
    bool fits = step == Step::equal     ? ai < a.size() && bi < b.size() && a[ai] == b[bi]
                : step == Step::delete_ ? ai < a.size()
                                        : bi < b.size();
    if (!fits)
      return std::nullopt;
    ai += step != Step::insert ? 1 : 0;
    bi += step != Step::delete_ ? 1 : 0;
  }
  if (ai != a.size() || bi != b.size())
    return std::nullopt;
  return steps;
}

// Spans include their quotation marks and are listed as they close, so an inner quotation comes
// before the one around it. A mark left open adds no span.
std::vector<TextRange> EditDiff::quotedSpans(std::u16string_view text) {
  struct Open {
    char16_t closer;
    std::size_t offset;
  };
  std::vector<TextRange> spans;
  std::vector<Open> stack;
  std::optional<std::size_t> straight;
  Split split(text);
  for (std::size_t index = 0; index < split.size(); ++index) {
    std::u16string_view character = split.at(index);
    std::size_t offset = split.offsets[index], end = split.offsets[index + 1];
    if (character.size() != 1)
      continue;  // every mark is one code unit standing alone
    char16_t unit = character[0];
    if (unit == kStraightQuote) {
      // Opener and closer look alike, so straight quotes pair up by turns, independently of the
      // bracket stack.
      if (straight)
        spans.push_back({*straight, end - *straight});
      straight = straight ? std::nullopt : std::optional<std::size_t>(offset);
      continue;
    }
    auto pair = std::find_if(std::begin(kQuotePairs), std::end(kQuotePairs),
                             [&](const auto& entry) { return entry.first == unit; });
    if (pair != std::end(kQuotePairs)) {
      stack.push_back({pair->second, offset});
      continue;
    }
    // Searches from the innermost opener. In “a「b” the closing ” matches the outer entry, and the
    // unclosed 「 above it is dropped with it. A closer with no opener, such as a ’ used as an
    // apostrophe, changes nothing.
    for (std::size_t depth = stack.size(); depth > 0; --depth) {
      if (stack[depth - 1].closer == unit) {
        spans.push_back({stack[depth - 1].offset, end - stack[depth - 1].offset});
        stack.resize(depth - 1);
        break;
      }
    }
  }
  return spans;
}

std::vector<TextRange> EditDiff::protectedSpans(std::u16string_view text,
                                                const std::vector<std::u16string>& terms) {
  std::vector<TextRange> spans;
  if (text.empty() || terms.empty())
    return spans;
  // Occurrences are runs of whole characters, compared by canonical equivalence.
  Split split(text);
  Numbering numbering;
  std::vector<int> numbers = numbering.number(split);
  // Start indexes by character number, in rising order, so a term is tried only where its first
  // character stands.
  std::unordered_map<int, std::vector<std::size_t>> positions;
  for (std::size_t index = 0; index < numbers.size(); ++index)
    positions[numbers[index]].push_back(index);

  const bool textNormal = platform::characters::isNFC(text);
  // One entry for each possible UTF-16 unit, so indexing by a unit stays in range. It spares most
  // absent terms a search of the text.
  std::vector<bool> present(0x10000, false);  // the code units the text holds
  for (char16_t unit : text)
    present[unit] = true;
  std::set<std::u16string_view> seen;
  for (const std::u16string& term : terms) {
    std::u16string_view trimmed = platform::characters::trimWhitespace(term);
    // Compared after trimming, so terms differing only in outer whitespace are looked for once.
    if (trimmed.empty() || !seen.insert(trimmed).second)
      continue;
    // Both in NFC: an occurrence is the term's very code units, so a term not found as such is absent.
    if (textNormal && (!present[trimmed[0]] || text.find(trimmed) == std::u16string_view::npos) &&
        platform::characters::isNFC(trimmed))
      continue;
    Split termSplit(trimmed);
    if (termSplit.size() > kLongestTerm)
      continue;
    std::vector<int> wanted(termSplit.size());
    bool known = true;
    // A character the text does not hold gets -1 and ends the loop: the term cannot occur.
    for (std::size_t index = 0; index < termSplit.size() && known; ++index)
      known = (wanted[index] = numbering.find(termSplit.at(index))) >= 0;
    if (!known)
      continue;
    std::size_t from = 0;
    for (std::size_t start : positions[wanted[0]]) {
      // Skips starts inside the last match and those too near the end. In "aaa" the term "aa"
      // matches at 0 and sets from to 2; start 1 is below that, and start 2 would run past the
      // end.
      if (start < from || start + wanted.size() > numbers.size())
        continue;
      if (!std::equal(wanted.begin(), wanted.end(), numbers.begin() + static_cast<std::ptrdiff_t>(start)))
        continue;
      from = start + wanted.size();
      spans.push_back({split.offsets[start], split.offsets[from] - split.offsets[start]});
    }
  }
  return spans;
}

bool EditDiff::overlaps(TextRange hunk, TextRange span) {
  // An insertion counts only strictly inside a span. For a span from 3 to 6, inserting at 4
  // overlaps, while inserting at 3 or 6 leaves the span's text whole.
  if (hunk.length == 0)
    return span.location < hunk.location && hunk.location < span.end();
  // Ends are exclusive, so a hunk from 0 to 3 only touches a span that starts at 3.
  return hunk.location < span.end() && span.location < hunk.end();
}

std::u16string EditDiff::visible(std::u16string_view text) {
  if (text.empty())
    return u"(없음)";
  std::u16string shown;
  Split split(text);
  for (std::size_t index = 0; index < split.size(); ++index) {
    std::u16string_view character = split.at(index);
    // Spaces, line breaks and tabs get a symbol of their own here, before showCharacter would
    // spell out the control characters as code points. A CR LF pair is one character and gives one
    // symbol.
    if (character == u" ")
      shown += u'\u2423';
    else if (character == u"\n" || character == u"\r\n" || character == u"\r")
      shown += u'\u23CE';
    else if (character == u"\t")
      shown += u'\u21E5';
    else
      showCharacter(character, shown);
  }
  return shown;
}

bool EditDiff::holdsInvisible(std::u16string_view text) {
  Split split(text);
  for (std::size_t index = 0; index < split.size(); ++index) {
    std::u16string_view character = split.at(index);
    // Line breaks and tabs are control characters and would otherwise count as invisible.
    if (character == u"\n" || character == u"\r\n" || character == u"\r" || character == u"\t")
      continue;
    if (std::u16string shown; showCharacter(character, shown))
      return true;
  }
  return false;
}

std::set<std::size_t> EditDiff::graphemeBoundaries(std::u16string_view text) {
  std::vector<std::size_t> offsets = platform::characters::boundaries(text);
  return std::set<std::size_t>(offsets.begin(), offsets.end());
}

std::size_t EditDiff::scalarCount(std::u16string_view text) {
  std::size_t count = 0;
  // A high surrogate followed by a low one moves on by two units and counts once; a lone surrogate
  // counts as one. A pair and a letter are 3 units and give 2.
  for (std::size_t at = 0; at < text.size(); ++count)
    at +=
        (at + 1 < text.size() && (text[at] & 0xFC00) == 0xD800 && (text[at + 1] & 0xFC00) == 0xDC00) ? 2 : 1;
  return count;
}

// The hunks must have been made against this same base, since their ranges are offsets into it.
std::u16string EditDiff::compose(std::u16string_view base,
                                 const std::vector<EditHunk>& hunks,
                                 const HunkStates& states) {
  std::vector<const EditHunk*> chosen;
  for (const EditHunk& hunk : hunks)
    if (states.count(hunk.state))
      chosen.push_back(&hunk);
  // Stable, so hunks at the same offset are applied in the order given.
  std::stable_sort(chosen.begin(), chosen.end(), [](const EditHunk* left, const EditHunk* right) {
    return left->range.location < right->range.location;
  });
  std::u16string result;
  std::size_t cursor = 0;
  for (const EditHunk* hunk : chosen) {
    // A hunk starting inside an applied one, or reaching past the base, is left out. On "abcdef",
    // replacing 1 to 3 by "X" moves the cursor to 3; a hunk at 2 is then skipped, and the result
    // is "aXdef".
    if (hunk->range.location < cursor || hunk->range.end() > base.size())
      continue;
    result += base.substr(cursor, hunk->range.location - cursor);
    result += hunk->proposed;
    cursor = hunk->range.end();
  }
  // The rest of the base after the last applied hunk; with none chosen, this is the whole base
  // unchanged.
  result += base.substr(cursor);
  return result;
}

}  // namespace gareum::app
