// Hangul composition on the 2-set and 3-set layouts, key forms, flip, clusters and text language.
#include "hangul.h"

#include <array>
#include <cstdint>
#include <utility>

#include "unicode.h"

namespace gareum::hangul {
namespace {

// ---------------------------------------------------------------------------------------------
// Jamo orders and their compatibility forms.

constexpr int kInitials = 19;
constexpr int kMedials = 21;
constexpr int kFinals = 28;  // index 0 = no final

constexpr char32_t kCompatFirst = 0x3131;       // ㄱ
constexpr char32_t kCompatVowelFirst = 0x314F;  // ㅏ
constexpr char32_t kCompatVowelLast = 0x3163;   // ㅣ
constexpr char32_t kCompatLast = 0x318E;

constexpr char32_t kChoseongFirst = 0x1100;
constexpr char32_t kJungseongFirst = 0x1161;
constexpr char32_t kJongseongBase = 0x11A7;  // final index 0 sits just before ᆨ

// The compatibility block mixes clusters such as ㄳ (U+3133) in with the single consonants, so
// initials need this table. Its vowels run without gaps in medial order, which is why they are
// reached by adding an offset to U+314F instead.
constexpr char32_t kInitialCompat[kInitials] = {
    0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141, 0x3142, 0x3143, 0x3145,
    0x3146, 0x3147, 0x3148, 0x3149, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E,
};

// Slot 0 holds 0, which stands for no character; code that walks this table to build another one
// has to start at index 1.
constexpr char32_t kFinalCompat[kFinals] = {
    0,      0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136, 0x3137, 0x3139, 0x313A,
    0x313B, 0x313C, 0x313D, 0x313E, 0x313F, 0x3140, 0x3141, 0x3142, 0x3144, 0x3145,
    0x3146, 0x3147, 0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E,
};

// The final index of each initial consonant; 0 for ㄸ ㅃ ㅉ, which cannot close a syllable.
constexpr int8_t kInitialToFinal[kInitials] = {1,  2,  4,  7, 0,  8,  16, 17, 0, 19,
                                               20, 21, 22, 0, 23, 24, 25, 26, 27};

// A cluster final, the final it keeps and the initial it gives to a following vowel.
struct Cluster {
  int8_t cluster;
  int8_t first_final;
  // An initial index, not a final one: ㅅ is 9 here and in kInitialCompat but 19 as a final.
  int8_t second_initial;
};
constexpr Cluster kClusters[] = {
    {3, 1, 9},    // ㄳ = ㄱ + ㅅ
    {5, 4, 12},   // ㄵ = ㄴ + ㅈ
    {6, 4, 18},   // ㄶ = ㄴ + ㅎ
    {9, 8, 0},    // ㄺ = ㄹ + ㄱ
    {10, 8, 6},   // ㄻ = ㄹ + ㅁ
    {11, 8, 7},   // ㄼ = ㄹ + ㅂ
    {12, 8, 9},   // ㄽ = ㄹ + ㅅ
    {13, 8, 16},  // ㄾ = ㄹ + ㅌ
    {14, 8, 17},  // ㄿ = ㄹ + ㅍ
    {15, 8, 18},  // ㅀ = ㄹ + ㅎ
    {18, 17, 9},  // ㅄ = ㅂ + ㅅ
};

// All three fields are medial indices, so {8, 0, 9} reads ㅗ + ㅏ = ㅘ.
struct Compound {
  int8_t first;
  int8_t second;
  int8_t result;
};
// No result is also a first part that takes a further vowel, so three vowels do not chain: ㅘ
// followed by ㅣ is no pair, and ㅙ comes from ㅗ + ㅐ.
constexpr Compound kCompoundVowels[] = {
    {8, 0, 9}, {8, 1, 10}, {8, 20, 11}, {13, 4, 14}, {13, 5, 15}, {13, 20, 16}, {18, 20, 19},
};

// What a final splits into when a vowel follows: the final kept and the initial moved on.
struct Split {
  int8_t kept_final;
  int8_t moved_initial;
};
// Single finals move on whole and leave nothing behind, while clusters leave their first half. The
// two loops fill different slots and together cover finals 1 to 27; slot 0 stays {0, 0}, which
// looks like a moved ㄱ, so callers must check that there is a final first.
constexpr std::array<Split, kFinals> make_splits() {
  std::array<Split, kFinals> splits{};
  for (int initial = 0; initial < kInitials; ++initial)
    if (kInitialToFinal[initial])
      splits[kInitialToFinal[initial]] = {0, static_cast<int8_t>(initial)};
  for (const Cluster& c : kClusters)
    splits[c.cluster] = {c.first_final, c.second_initial};
  return splits;
}
constexpr auto kSplits = make_splits();

// Takes a final index and an initial index, and answers 0 when the two form no cluster; 0 is the
// index of no final, so the result can be tested like a flag.
constexpr int cluster_of(int final_, int initial) {
  for (const Cluster& c : kClusters)
    if (c.first_final == final_ && c.second_initial == initial)
      return c.cluster;
  return 0;
}

// Answers -1 for no pair, because 0 is a real medial, ㅏ.
constexpr int compound_of(int first, int second) {
  for (const Compound& c : kCompoundVowels)
    if (c.first == first && c.second == second)
      return c.result;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// The 2-set key table. A jamo code is an initial index 0..18, kVowel + a medial index, or kOther.

constexpr int8_t kOther = -1;
// Lies above the highest initial index, 18, so one comparison with it tells consonants from
// vowels. kOther is also below it and therefore has to be ruled out before that comparison. The
// largest code, 32 + 20 = 52, still fits in int8_t.
constexpr int8_t kVowel = 32;

constexpr std::array<int8_t, 128> make_ascii_keys() {
  std::array<int8_t, 128> keys{};
  for (auto& key : keys)
    key = kOther;
  constexpr std::pair<char, int8_t> lower[] = {
      {'r', 0},           {'s', 2},           {'e', 3},           {'f', 5},           {'a', 6},
      {'q', 7},           {'t', 9},           {'d', 11},          {'w', 12},          {'c', 14},
      {'z', 15},          {'x', 16},          {'v', 17},          {'g', 18},          {'k', kVowel + 0},
      {'o', kVowel + 1},  {'i', kVowel + 2},  {'j', kVowel + 4},  {'p', kVowel + 5},  {'u', kVowel + 6},
      {'h', kVowel + 8},  {'y', kVowel + 12}, {'n', kVowel + 13}, {'b', kVowel + 17}, {'m', kVowel + 18},
      {'l', kVowel + 20},
  };
  for (auto [key, jamo] : lower) {
    keys[key] = jamo;
    keys[key - 'a' + 'A'] = jamo;  // other capitals act as their lowercase letter
  }
  // Must run after the loop above, which has already given each capital its lower-case meaning:
  // 'Q' first gets 7 (ㅂ) and is overwritten here with 8 (ㅃ).
  constexpr std::pair<char, int8_t> shifted[] = {
      {'Q', 8}, {'W', 13}, {'E', 4}, {'R', 1}, {'T', 10}, {'O', kVowel + 3}, {'P', kVowel + 7},
  };
  for (auto [key, jamo] : shifted)
    keys[key] = jamo;
  return keys;
}
constexpr auto kAsciiKeys = make_ascii_keys();

// Compatibility jamo U+3131..U+3163 as jamo codes; clusters are kOther.
constexpr std::array<int8_t, kCompatVowelLast - kCompatFirst + 1> make_compat_codes() {
  std::array<int8_t, kCompatVowelLast - kCompatFirst + 1> codes{};
  for (auto& code : codes)
    code = kOther;
  for (int initial = 0; initial < kInitials; ++initial)
    codes[kInitialCompat[initial] - kCompatFirst] = static_cast<int8_t>(initial);
  for (int medial = 0; medial < kMedials; ++medial)
    codes[kCompatVowelFirst + medial - kCompatFirst] = static_cast<int8_t>(kVowel + medial);
  return codes;
}
constexpr auto kCompatCodes = make_compat_codes();

// Gives the code for a typed letter or a compatibility jamo, so text that already holds loose jamo
// is composed by the same automaton as raw keys.
int8_t jamo_code(char32_t c) {
  if (c < 0x80)
    return kAsciiKeys[c];
  if (c >= kCompatFirst && c <= kCompatVowelLast)
    return kCompatCodes[c - kCompatFirst];
  // A character beyond ASCII whose lower case is an ASCII letter acts as that letter's key. The
  // bound matters because the cast keeps only 16 bits: without it U+10061 would be cut to U+0061
  // and pass for 'a'.
  if (c < 0x10000) {
    char16_t lower = unicode::to_lower(static_cast<char16_t>(c));
    if (lower >= u'a' && lower <= u'z')
      return kAsciiKeys[lower];
  }
  return kOther;
}

// ---------------------------------------------------------------------------------------------
// Output helpers: the hot paths write ASCII and three-byte characters inline.

inline char32_t decode(std::string_view text, std::size_t& pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  return unicode::next(text, pos);
}

// Two-byte and four-byte characters and surrogates go to unicode::append; the rest is encoded
// here. U+AC00, for instance, becomes EA B0 80.
inline void put(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c >= 0x800 && c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {
    char bytes[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (c & 0x3F))};
    out.append(bytes, 3);
  } else {
    unicode::append(out, c);
  }
}

// ---------------------------------------------------------------------------------------------
// Key forms of jamo (the inverse of the 2-set table).

constexpr std::string_view kInitialKeys[kInitials] = {"r", "R", "s", "e", "E", "f", "a", "q", "Q", "t",
                                                      "T", "d", "w", "W", "c", "z", "x", "v", "g"};
// Compound vowels are spelt with the two keys that kCompoundVowels joins again, as "hk" for ㅘ, so
// these keys compose back to the same medial.
constexpr std::string_view kMedialKeys[kMedials] = {"k",  "o",  "i",  "O",  "j",  "p",  "u",
                                                    "P",  "h",  "hk", "ho", "hl", "y",  "n",
                                                    "nj", "np", "nl", "b",  "m",  "ml", "l"};
constexpr std::string_view kFinalKeys[kFinals] = {"",   "r",  "R",  "rt", "s",  "sw", "sg", "e", "f",  "fr",
                                                  "fa", "fq", "ft", "fx", "fv", "fg", "a",  "q", "qt", "t",
                                                  "T",  "d",  "w",  "c",  "z",  "x",  "v",  "g"};

// Keys of the compatibility jamo U+3131..U+3163: an initial's key, else a cluster's final keys.
constexpr std::array<std::string_view, kCompatVowelLast - kCompatFirst + 1> make_compat_keys() {
  std::array<std::string_view, kCompatVowelLast - kCompatFirst + 1> keys{};
  // Starts at 1 because kFinalCompat[0] is 0 and would give a negative index. This loop brings in
  // the clusters, and the next one adds ㄸ ㅃ ㅉ, which are no finals; where both know a consonant
  // they give the same key.
  for (int final_ = 1; final_ < kFinals; ++final_)
    keys[kFinalCompat[final_] - kCompatFirst] = kFinalKeys[final_];
  for (int initial = 0; initial < kInitials; ++initial)
    keys[kInitialCompat[initial] - kCompatFirst] = kInitialKeys[initial];
  for (int medial = 0; medial < kMedials; ++medial)
    keys[kCompatVowelFirst + medial - kCompatFirst] = kMedialKeys[medial];
  return keys;
}
constexpr auto kCompatKeys = make_compat_keys();

// Undoes the syllable formula by division. For 한 (U+D55C) the index is 10588: 10588 / 588 = 18
// gives "g", 378 % 21 = 0 gives "k" and 10588 % 28 = 4 gives "s". Characters without a key form
// are copied.
void append_keys(std::string& out, char32_t c) {
  if (is_syllable(c)) {
    unsigned index = c - kSyllableFirst;
    out.append(kInitialKeys[index / (kMedials * kFinals)]);
    out.append(kMedialKeys[index / kFinals % kMedials]);
    out.append(kFinalKeys[index % kFinals]);
  } else if (c >= kChoseongFirst && c < kChoseongFirst + kInitials) {
    out.append(kInitialKeys[c - kChoseongFirst]);
  } else if (c >= kJungseongFirst && c < kJungseongFirst + kMedials) {
    out.append(kMedialKeys[c - kJungseongFirst]);
  } else if (c > kJongseongBase && c < kJongseongBase + kFinals) {
    out.append(kFinalKeys[c - kJongseongBase]);
  } else if (c >= kCompatFirst && c <= kCompatVowelLast) {
    out.append(kCompatKeys[c - kCompatFirst]);
  } else {
    put(out, c);
  }
}

// The 2-set automaton: every finished character goes to `out`; asked for syllables only, it stops at
// the first character that is none and answers false. Both readings share this one copy of its code.
[[gnu::noinline]] bool run_dubeolsik(std::string_view keys, std::string& out, bool syllables_only) {
  auto sink = [&](char32_t c) {
    if (syllables_only && !is_syllable(c))
      return false;
    put(out, c);
    return true;
  };
  // The pending syllable. A missing initial or medial is -1, since 0 means ㄱ or ㅏ, while a missing
  // final is 0. A final is set only once both other parts exist, so emit loses nothing when it
  // writes a lone jamo.
  int initial = -1, medial = -1, final_ = 0;
  // Writes the pending syllable but does not clear it: each caller sets the next state itself.
  // With nothing pending it succeeds without output.
  auto emit = [&]() -> bool {
    if (initial >= 0 && medial >= 0)
      return sink(kSyllableFirst + (initial * kMedials + medial) * kFinals + final_);
    if (initial >= 0)
      return sink(kInitialCompat[initial]);
    if (medial >= 0)
      return sink(kCompatVowelFirst + medial);
    return true;
  };

  std::size_t pos = 0;
  while (pos < keys.size()) {
    char32_t c = decode(keys, pos);
    int code = jamo_code(c);
    // The pending syllable has to go out before the character that ended it, or the two would
    // change places in the output.
    if (code == kOther) {
      if (!emit())
        return false;
      initial = -1, medial = -1, final_ = 0;
      if (!sink(c))
        return false;
    } else if (code < kVowel) {
      int as_final = kInitialToFinal[code];
      int cluster = as_final && initial >= 0 && medial >= 0 && final_ ? cluster_of(final_, code) : 0;
      // A consonant opens a new syllable if it cannot be a final, if there is no initial and
      // medial for it to close, or if the present final forms no cluster with it. In "dkssud" the
      // second ㄴ finds ㄴ already there, so 안 is written and 녕 begins.
      if (!as_final || initial < 0 || medial < 0 || (final_ && !cluster)) {
        if (!emit())
          return false;
        initial = code, medial = -1, final_ = 0;
      } else {
        final_ = final_ ? cluster : as_final;
      }
    } else {
      int vowel = code - kVowel;
      // The vowel completes a pending consonant, or stands alone if there is none.
      if (medial < 0) {
        medial = vowel;
      } else if (!final_) {
        // Works for a lone vowel too: "hk" without a consonant gives ㅘ. A vowel that does not
        // combine starts over without an initial, so "rkk" gives 가ㅏ.
        int compound = compound_of(medial, vowel);
        if (compound >= 0) {
          medial = compound;
        } else {
          if (!emit())
            return false;
          initial = -1, medial = vowel;
        }
      } else {
        // A vowel after a final takes that final, or the second half of a cluster, as its own
        // initial. With "ekfrl" the pending 닭 has final 9, which splits into {8, 0}: 달 is written
        // and 기 goes on. The kept final must be stored before emit, which reads it.
        Split split = kSplits[final_];
        final_ = split.kept_final;
        if (!emit())
          return false;
        initial = split.moved_initial, medial = vowel, final_ = 0;
      }
    }
  }
  // The last syllable is still pending here, and in syllables-only mode it can still fail: "gksr"
  // writes 한 and then ends on a lone ㄱ.
  return emit();
}

// Appends to what `out` already holds. The answer can be ignored, because without the
// syllables-only flag the sink refuses nothing.
void compose_into(std::string& out, std::string_view keys) {
  run_dubeolsik(keys, out, false);
}

void to_keys_into(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size())
    append_keys(out, decode(text, pos));
}

// ---------------------------------------------------------------------------------------------
// The 3-set tables, indexed by key - '!'.

constexpr char32_t kKeyFirst = 0x21;
constexpr char32_t kKeyLast = 0x7E;
using SebeolTable = std::array<char32_t, kKeyLast - kKeyFirst + 1>;

// The values are conjoining jamo, which tell an initial from a final of the same consonant: 'k' is
// ㄱ as U+1100 and 'x' is ㄱ as U+11A8. compose_sebeol picks the part of the syllable from these
// ranges.
constexpr std::pair<char, char32_t> kSebeolShared[] = {
    // initials
    {'k', 0x1100},
    {'h', 0x1102},
    {'u', 0x1103},
    {'y', 0x1105},
    {'i', 0x1106},
    {';', 0x1107},
    {'n', 0x1109},
    {'j', 0x110B},
    {'l', 0x110C},
    {'o', 0x110E},
    {'0', 0x110F},
    {'\'', 0x1110},
    {'p', 0x1111},
    {'m', 0x1112},
    // medials
    {'f', 0x1161},
    {'r', 0x1162},
    {'6', 0x1163},
    {'t', 0x1165},
    {'c', 0x1166},
    {'e', 0x1167},
    {'7', 0x1168},
    {'v', 0x1169},
    {'/', 0x1169},
    {'4', 0x116D},
    {'b', 0x116E},
    {'9', 0x116E},
    {'5', 0x1172},
    {'g', 0x1173},
    {'8', 0x1174},
    {'d', 0x1175},
    // finals
    {'x', 0x11A8},
    {'s', 0x11AB},
    {'A', 0x11AE},
    {'w', 0x11AF},
    {'z', 0x11B7},
    {'3', 0x11B8},
    {'q', 0x11BA},
    {'2', 0x11BB},
    {'a', 0x11BC},
    {'Z', 0x11BE},
    {'W', 0x11C0},
    {'Q', 0x11C1},
    {'1', 0x11C2},
    {'S', 0x11AD},
    {'X', 0x11B9},
};

// Values outside the jamo ranges, such as '2' for the key '<', are plain characters; they end the
// syllable and are written as they are.
constexpr std::pair<char, char32_t> kSebeol390[] = {
    {'!', 0x11BD}, {'<', U'2'},   {'>', U'3'}, {'B', U'!'},   {'C', 0x11B1}, {'D', 0x11B0},
    {'E', 0x11BF}, {'F', 0x11A9}, {'G', U'/'}, {'H', U'\''},  {'I', U'8'},   {'J', U'4'},
    {'K', U'5'},   {'L', U'6'},   {'M', U'1'}, {'N', U'0'},   {'O', U'9'},   {'P', U'>'},
    {'R', 0x1164}, {'T', U';'},   {'U', U'7'}, {'V', 0x11B6}, {'Y', U'<'},
};

constexpr std::pair<char, char32_t> kSebeolFinal[] = {
    {'!', 0x11A9}, {'"', U'·'},   {'#', 0x11BD}, {'$', 0x11B5}, {'%', 0x11B4}, {'&', U'“'},   {'(', U'\''},
    {')', U'~'},   {'*', U'”'},   {'-', U')'},   {':', U'4'},   {'<', U','},   {'=', U'>'},   {'>', U'.'},
    {'?', U'!'},   {'@', 0x11B0}, {'B', U'?'},   {'C', 0x11BF}, {'D', 0x11B2}, {'E', 0x11AC}, {'F', 0x11B1},
    {'G', 0x1164}, {'H', U'0'},   {'I', U'7'},   {'J', U'1'},   {'K', U'2'},   {'L', U'3'},   {'M', U'"'},
    {'N', U'-'},   {'O', U'8'},   {'P', U'9'},   {'R', 0x11B6}, {'T', 0x11B3}, {'U', U'6'},   {'V', 0x11AA},
    {'Y', U'5'},   {'[', U'('},   {'\\', U':'},  {']', U'<'},   {'^', U'='},   {'_', U';'},   {'`', U'*'},
    {'{', U'%'},   {'|', U'\\'},  {'}', U'/'},   {'~', U'※'},
};

template <std::size_t N>
constexpr SebeolTable make_sebeol(const std::pair<char, char32_t> (&specific)[N]) {
  // The table starts with each key standing for itself, so a key in neither list, such as '#' on
  // this file's 390 table, comes out unchanged. The tables are built at compile time, so a listed
  // key outside '!' to '~' would not compile.
  SebeolTable table{};
  for (char32_t key = kKeyFirst; key <= kKeyLast; ++key)
    table[key - kKeyFirst] = key;
  for (auto [key, value] : kSebeolShared)
    table[key - kKeyFirst] = value;
  for (auto [key, value] : specific)
    table[key - kKeyFirst] = value;
  return table;
}
constexpr SebeolTable kTable390 = make_sebeol(kSebeol390);
constexpr SebeolTable kTableFinal = make_sebeol(kSebeolFinal);

struct Combination {
  char32_t first;
  char32_t second;
  char32_t result;
};
// The order of a pair counts: ㄱ then ㅅ gives the final ㄳ, while ㅅ then ㄱ has no entry. No result
// appears as a first part, so a part of a syllable takes at most two strokes.
constexpr Combination kSebeolCombinations[] = {
    // doubled initials
    {0x1100, 0x1100, 0x1101},
    {0x1103, 0x1103, 0x1104},
    {0x1107, 0x1107, 0x1108},
    {0x1109, 0x1109, 0x110A},
    {0x110C, 0x110C, 0x110D},
    // compound medials
    {0x1169, 0x1161, 0x116A},
    {0x1169, 0x1162, 0x116B},
    {0x1169, 0x1175, 0x116C},
    {0x116E, 0x1165, 0x116F},
    {0x116E, 0x1166, 0x1170},
    {0x116E, 0x1175, 0x1171},
    {0x1173, 0x1175, 0x1174},
    // compound finals
    {0x11A8, 0x11A8, 0x11A9},
    {0x11A8, 0x11BA, 0x11AA},
    {0x11AB, 0x11BD, 0x11AC},
    {0x11AB, 0x11C2, 0x11AD},
    {0x11AF, 0x11A8, 0x11B0},
    {0x11AF, 0x11B7, 0x11B1},
    {0x11AF, 0x11B8, 0x11B2},
    {0x11AF, 0x11BA, 0x11B3},
    {0x11AF, 0x11C0, 0x11B4},
    {0x11AF, 0x11C1, 0x11B5},
    {0x11AF, 0x11C2, 0x11B6},
    {0x11B8, 0x11BA, 0x11B9},
    {0x11BA, 0x11BA, 0x11BB},
};

constexpr bool is_choseong(char32_t c) {
  return c >= kChoseongFirst && c < kChoseongFirst + kInitials;
}
constexpr bool is_jungseong(char32_t c) {
  return c >= kJungseongFirst && c < kJungseongFirst + kMedials;
}
constexpr bool is_jongseong(char32_t c) {
  return c > kJongseongBase && c < kJongseongBase + kFinals;
}

// The compatibility form of a conjoining jamo; anything else is written as it is.
char32_t compat_of(char32_t c) {
  if (is_choseong(c))
    return kInitialCompat[c - kChoseongFirst];
  if (is_jungseong(c))
    return kCompatVowelFirst + (c - kJungseongFirst);
  if (is_jongseong(c))
    return kFinalCompat[c - kJongseongBase];
  return c;
}

// The key itself says which part it is, so a final does not move on when a vowel follows, unlike
// on the 2-set: "kfxf" gives 각 and a lone ㅏ. `kind` must be a 3-set layout, since sebeol_jamo maps
// no keys for the 2-set.
void compose_sebeol(std::string& out, KeyboardKind kind, std::string_view keys) {
  Syllable syllable;
  std::size_t pos = 0;
  while (pos < keys.size()) {
    char32_t jamo = sebeol_jamo(kind, decode(keys, pos));
    // Flushing clears all three parts, so the new jamo can only be stored after it.
    auto restart = [&](char32_t Syllable::*part) {
      syllable.flush(out);
      syllable.*part = jamo;
    };
    // "kk" combines to ㄲ and stays pending; "kh" does not combine, so ㄱ is written and ㄴ starts
    // the next syllable.
    auto combine_or_restart = [&](char32_t Syllable::*part) {
      if (auto combined = sebeol_combine(syllable.*part, jamo)) {
        syllable.*part = *combined;
      } else {
        restart(part);
      }
    };
    if (is_choseong(jamo)) {
      // Once a medial or final is there an initial starts a new syllable, even if the pending one
      // has no initial of its own.
      if (syllable.medial || syllable.final_) {
        restart(&Syllable::initial);
      } else if (syllable.initial) {
        combine_or_restart(&Syllable::initial);
      } else {
        syllable.initial = jamo;
      }
    } else if (is_jungseong(jamo)) {
      if (syllable.final_) {
        restart(&Syllable::medial);
      } else if (syllable.medial) {
        combine_or_restart(&Syllable::medial);
      } else {
        syllable.medial = jamo;
      }
    } else if (is_jongseong(jamo)) {
      // A final needs both other parts. One that comes without them is kept as a lone part and
      // does not combine with the next final, so "xq" gives ㄱ and ㅅ, not ㄳ.
      if (!syllable.initial || !syllable.medial) {
        restart(&Syllable::final_);
      } else if (syllable.final_) {
        combine_or_restart(&Syllable::final_);
      } else {
        syllable.final_ = jamo;
      }
    } else {
      syllable.flush(out);
      put(out, jamo);
    }
  }
  syllable.flush(out);
}

enum class CharClass { letter, hangul, other };

CharClass class_of(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
    return CharClass::letter;
  // Wider than the jamo that have keys, which end at U+3163 among the compatibility forms.
  // append_keys copies the others, so flip leaves them as they are.
  if (is_syllable(c) || (c >= kCompatFirst && c <= kCompatLast) || (c >= 0x1100 && c <= 0x11FF))
    return CharClass::hangul;
  return CharClass::other;
}

// ms_clusters pairs in compatibility jamo, derived from the cluster table.
struct CompatCluster {
  char32_t first;
  char32_t second;
  char32_t cluster;
};
// Turns both index kinds into the same compatibility characters: {3, 1, 9} becomes ㄱ (U+3131), ㅅ
// (U+3145) and ㄳ (U+3133).
constexpr std::array<CompatCluster, std::size(kClusters)> make_compat_clusters() {
  std::array<CompatCluster, std::size(kClusters)> pairs{};
  for (std::size_t i = 0; i < std::size(kClusters); ++i)
    pairs[i] = {kFinalCompat[kClusters[i].first_final], kInitialCompat[kClusters[i].second_initial],
                kFinalCompat[kClusters[i].cluster]};
  return pairs;
}
constexpr auto kCompatClusters = make_compat_clusters();

constexpr std::size_t kLanguageWindow = 40;

}  // namespace

std::optional<std::string> compose_syllables(std::string_view keys) {
  std::string out;
  bool whole = run_dubeolsik(keys, out, true);
  // On failure `out` may hold the syllables written so far, and they are dropped. Empty input
  // passes the automaton but writes nothing, so it has no result either.
  if (!whole || out.empty())
    return std::nullopt;
  return out;
}

std::string compose(std::string_view keys) {
  std::string out;
  out.reserve(keys.size() * 3);
  compose_into(out, keys);
  return out;
}

std::string compose_layout(KeyboardKind kind, std::string_view keys) {
  if (kind == KeyboardKind::dubeolsik)
    return compose(keys);
  std::string out;
  out.reserve(keys.size() * 3);
  compose_sebeol(out, kind, keys);
  return out;
}

std::string to_keys(std::string_view text) {
  std::string out;
  // A syllable takes three bytes and gives at most five keys, one for the initial and two each for
  // medial and final, so twice the length is enough for Hangul text.
  out.reserve(text.size() * 2);
  to_keys_into(out, text);
  return out;
}

void flush_run(std::string& out, std::string& run, RunKind kind) {
  switch (kind) {
    case RunKind::letters:
      compose_into(out, run);
      break;
    case RunKind::hangul:
      to_keys_into(out, run);
      break;
    // flip writes such characters directly and comes here with an empty run; text passed by
    // another caller is copied.
    case RunKind::none:
      out.append(run);
      break;
  }
  run.clear();
}

std::string flip(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  std::string run;
  RunKind run_kind = RunKind::none;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    char32_t c = decode(text, pos);
    CharClass cls = class_of(c);
    RunKind kind = cls == CharClass::letter   ? RunKind::letters
                   : cls == CharClass::hangul ? RunKind::hangul
                                              : RunKind::none;
    // The old run has to be written before anything of the new kind, to keep the order of the
    // text. Runs are collected whole because a syllable spans several letters: "gks한" becomes
    // "한gks".
    if (kind != run_kind) {
      flush_run(out, run, run_kind);
      run_kind = kind;
    }
    if (kind == RunKind::none) {
      put(out, c);  // ill-formed bytes come out as U+FFFD, like every other operation
    } else {
      run.append(text.substr(start, pos - start));
    }
  }
  flush_run(out, run, run_kind);
  return out;
}

std::string ms_clusters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = decode(text, pos);
    if (pos < text.size()) {
      // Looks ahead on a copy, so `pos` moves past the second character only when the two merge.
      // Otherwise that character is tried again as the start of the next pair: ㄱㄱㅅ gives ㄱㄳ.
      std::size_t after = pos;
      char32_t following = decode(text, after);
      bool merged = false;
      for (const CompatCluster& pair : kCompatClusters) {
        if (pair.first == c && pair.second == following) {
          put(out, pair.cluster);
          pos = after;
          merged = true;
          break;
        }
      }
      if (merged)
        continue;
    }
    put(out, c);
  }
  return out;
}

std::optional<bool> dominant_language(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  // The number of characters is not known from the bytes, so a first pass counts them and the
  // second skips to the last 40.
  std::size_t total = 0;
  for (std::size_t pos = 0; pos < text.size(); ++total)
    decode(text, pos);
  std::size_t skip = total > kLanguageWindow ? total - kLanguageWindow : 0;
  std::size_t korean = 0, english = 0, pos = 0;
  for (std::size_t index = 0; pos < text.size(); ++index) {
    char32_t c = decode(text, pos);
    if (index < skip)
      continue;
    if (is_syllable(c)) {
      ++korean;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      ++english;
    }
  }
  // Threshold 0.7 × (K + E), compared exactly in integers.
  std::size_t threshold_times_10 = 7 * (korean + english);
  if (korean >= 4 && korean * 10 >= threshold_times_10)
    return true;
  if (english >= 6 && english * 10 >= threshold_times_10)
    return false;
  return std::nullopt;
}

char32_t sebeol_jamo(KeyboardKind kind, char32_t key) {
  // Keeps the table index in range; a space or a character beyond ASCII is returned unchanged. So
  // is every key when the layout is the 2-set one, which has no table here.
  if (key < kKeyFirst || key > kKeyLast)
    return key;
  switch (kind) {
    case KeyboardKind::sebeolsik390:
      return kTable390[key - kKeyFirst];
    case KeyboardKind::sebeolsikFinal:
      return kTableFinal[key - kKeyFirst];
    case KeyboardKind::dubeolsik:
      break;
  }
  return key;
}

std::optional<char32_t> sebeol_combine(char32_t first, char32_t second) {
  for (const Combination& c : kSebeolCombinations)
    if (c.first == first && c.second == second)
      return c.result;
  return std::nullopt;
}

// Follows the same rules as emit in run_dubeolsik but checks the ranges: an index out of range
// counts as absent, and a final without both other parts is not written. The values 18, 0 and 4
// give 한.
void flush(std::string& out, int initial, int medial, int final_) {
  bool has_initial = initial >= 0 && initial < kInitials;
  bool has_medial = medial >= 0 && medial < kMedials;
  if (has_initial && has_medial) {
    int tail = final_ > 0 && final_ < kFinals ? final_ : 0;
    put(out, kSyllableFirst + (initial * kMedials + medial) * kFinals + tail);
  } else if (has_initial) {
    put(out, kInitialCompat[initial]);
  } else if (has_medial) {
    put(out, kCompatVowelFirst + medial);
  }
}

void Syllable::flush(std::string& out) {
  if (is_choseong(initial) && is_jungseong(medial) && (!final_ || is_jongseong(final_))) {
    char32_t tail = final_ ? final_ - kJongseongBase : 0;
    // 588 is 21 medials times 28 finals. The tail is counted from U+11A7, so the first final,
    // U+11A8, gives 1 and 0 remains free for none.
    put(out, kSyllableFirst + (initial - kChoseongFirst) * 588 + (medial - kJungseongFirst) * 28 + tail);
  } else {
    // An incomplete syllable is spelt out part by part in typing order, with absent parts skipped.
    for (char32_t part : {initial, medial, final_})
      if (part)
        put(out, compat_of(part));
  }
  *this = Syllable{};
}

}  // namespace gareum::hangul
