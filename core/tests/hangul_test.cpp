// Hangul composition on every layout, key forms, flip, clusters and the language of a text.
#include "hangul.h"

#include <gtest/gtest.h>

#include <optional>

#include <random>
#include <string>

#include "unicode.h"

namespace gareum::hangul {
namespace {

// Checks the conversions between keys and Hangul in both directions, on the two-set layout and on
// two three-set layouts. Fixed tables pin down single rules, and loops over all syllables, random
// syllable strings and random bytes then test what must hold in general: composing undoes to_keys,
// and broken input still gives valid UTF-8. The last tests cover the smaller helpers that write
// out pending text, merge consonants and judge the language of a text.
struct Case {
  std::string in;
  std::string out;
};

// A consonant after a vowel joins the syllable as its final, and moves on if a vowel follows.
// "dlfr" is 읽, but "dlfrj" is 일거 because ㄱ leaves the cluster to start the next syllable. ㄸ, ㅃ and
// ㅉ cannot be finals, so "rkE" leaves ㄸ loose.
TEST(Hangul, ComposeTwoSet) {
  const Case cases[] = {
      {"dkssud", "안녕"},
      {"gksrmf", "한글"},
      {"rk", "가"},
      {"hk", "ㅘ"},
      {"dlfr", "읽"},
      {"dlfrj", "일거"},
      {"dlfrdj", "읽어"},
      {"rkt", "갓"},
      {"rktk", "가사"},
      {"rr", "ㄱㄱ"},
      {"R", "ㄲ"},
      {"A", "ㅁ"},
      {"rk1rk", "가1가"},
      {"", ""},
      {"한a", "한ㅁ"},
      {"Ek", "따"},
      {"rkE", "가ㄸ"},
      {"rkQ", "가ㅃ"},
      {"rkW", "가ㅉ"},
      {"Qk", "빠"},
      {"Wk", "짜"},
      {"rkR", "갂"},
      {"rkRk", "가까"},
      {"rkT", "갔"},
      {"rkTk", "가싸"},
      {"rkrtrk", "갃가"},
      {"rkrtk", "각사"},
      {"qkqtek", "밦다"},
      {"dksg", "않"},
      {"dksgk", "안하"},
      {"dkfg", "앓"},
      {"dkfgk", "알하"},
      {"qkfqrk", "밟가"},
      {"qkfqk", "발바"},
      {"rkfxk", "갈타"},
      {"rkfv", "갎"},
      {"rkRt", "갂ㅅ"},
      {"rkTt", "갔ㅅ"},
      {"rkrtt", "갃ㅅ"},
      {"dnjs", "원"},
      {"dmlt", "읫"},
      {"hkk", "ㅘㅏ"},
      {"kk", "ㅏㅏ"},
      {"rhk", "과"},
      {"rho", "괘"},
      {"rhl", "괴"},
      {"rnj", "궈"},
      {"rnp", "궤"},
      {"rnl", "귀"},
      {"rml", "긔"},
      {"rO", "걔"},
      {"rP", "계"},
      {"RkR", "깎"},
      {"GKSRMF", "한끌"},
      {"ㄱㅏ", "가"},
      {"ㄳㅏ", "ㄳㅏ"},
      {"a b", "ㅁ ㅠ"},
      {"\u212Ak", "ㅏㅏ"},
      {"rk\xFFrk", "가\uFFFD가"},
      {"가", "가"},
      {"r가k", "ㄱ가ㅏ"},
  };
  // compose must agree with the explicit two-set layout. A shifted key with no jamo of its own
  // reads as its plain key, so "GKSRMF" gives 한끌 and only R changes the result.
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(compose(in), out) << in;
    EXPECT_EQ(compose_layout(KeyboardKind::dubeolsik, in), out) << in;
  }
}

// Whole syllables or nothing: the same text as compose when every character is a syllable.
TEST(Hangul, ComposeSyllablesOnly) {
  // One loose jamo or other character is enough for nullopt: "rkrtt" would compose to 갃ㅅ. Empty
  // keys give nullopt too, not an empty string.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"dlfrdj", "읽어"},      {"rkrtrk", "갃가"},    {"dksgk", "안하"},       {"한", "한"},
      {"rkrtt", std::nullopt}, {"hk", std::nullopt},  {"rk1rk", std::nullopt}, {"한a", std::nullopt},
      {"", std::nullopt},      {"krk", std::nullopt},
  };
  for (const auto& [keys, expected] : cases) {
    EXPECT_EQ(compose_syllables(keys), expected) << keys;
    // Where there is a result, compose must give the same text.
    if (expected) {
      EXPECT_EQ(compose(keys), *expected) << keys;
    }
  }
}

// Initials, vowels and finals have their own keys here, so a final never moves to the next
// syllable. "kfs" is 간 and a further "f" leaves ㅏ loose, where the two-set layout would have moved
// the ㄴ. A final typed alone, such as "x", is shown as a plain ㄱ.
TEST(Hangul, ComposeThreeSet390) {
  const Case cases[] = {
      {"kf", "가"},     {"kkf", "까"},    {"kfxq", "갃"}, {"k/f", "과"},    {"fs", "ㅏㄴ"},
      {"kfsf", "간ㅏ"}, {"x", "ㄱ"},      {"kx", "ㄱㄱ"}, {"/f", "ㅘ"},     {"mfs", "한"},
      {"kgws", "글ㄴ"}, {"kfww", "갈ㄹ"}, {"kfwx", "갉"}, {"kfkf", "가가"}, {"kfff", "가ㅏㅏ"},
      {"kff", "가ㅏ"},  {"kfx ", "각 "},  {"!", "ㅈ"},    {"kf!", "갖"},    {"kfF", "갂"},
      {"kfR", "가ㅒ"},  {"B", "!"},       {"kf<", "가2"}, {"kf\"", "가\""}, {"jdkfs", "이간"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(compose_layout(KeyboardKind::sebeolsik390, in), out) << in;
}

// The same key can mean something else than on the 390 layout: "kf!" is 갂 here and 갖 there, and
// "B" types "?" instead of "!".
TEST(Hangul, ComposeThreeSetFinal) {
  const Case cases[] = {
      {"kf", "가"},    {"kfxq", "갃"}, {"!", "ㄲ"},   {"kf!", "갂"},  {"kf#", "갖"},
      {"\"", "·"},     {"&*", "“”"},   {"~", "※"},    {"M", "\""},    {"|", "\\"},
      {"kfG", "가ㅒ"}, {"jG", "얘"},   {"kfE", "갅"}, {"kf:", "가4"}, {"B", "?"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(compose_layout(KeyboardKind::sebeolsikFinal, in), out) << in;
}

// Every key of both 3-set layouts: the shared keys are equal, the listed keys differ as given.
TEST(Hangul, SebeolTablesOfBothLayouts) {
  // Values from 0x1100 are initials, from 0x1161 vowels and from 0x11A8 finals; the rest are
  // characters the key types as they are. The final 가 checks that a character that is no key
  // passes through.
  struct Key {
    char32_t key, on390, onFinal;
  } keys[] = {
      {'k', 0x1100, 0x1100}, {';', 0x1107, 0x1107}, {'\'', 0x1110, 0x1110}, {'/', 0x1169, 0x1169},
      {'9', 0x116E, 0x116E}, {'8', 0x1174, 0x1174}, {'1', 0x11C2, 0x11C2},  {'S', 0x11AD, 0x11AD},
      {'X', 0x11B9, 0x11B9}, {'+', '+', '+'},       {',', ',', ','},        {'.', '.', '.'},
      {'!', 0x11BD, 0x11A9}, {'"', '"', U'·'},      {'#', '#', 0x11BD},     {'$', '$', 0x11B5},
      {'%', '%', 0x11B4},    {'&', '&', U'“'},      {'(', '(', '\''},       {')', ')', '~'},
      {'*', '*', U'”'},      {'-', '-', ')'},       {':', ':', '4'},        {'<', '2', ','},
      {'=', '=', '>'},       {'>', '3', '.'},       {'?', '?', '!'},        {'@', '@', 0x11B0},
      {'B', '!', '?'},       {'C', 0x11B1, 0x11BF}, {'D', 0x11B0, 0x11B2},  {'E', 0x11BF, 0x11AC},
      {'F', 0x11A9, 0x11B1}, {'G', '/', 0x1164},    {'H', '\'', '0'},       {'I', '8', '7'},
      {'J', '4', '1'},       {'K', '5', '2'},       {'L', '6', '3'},        {'M', '1', '"'},
      {'N', '0', '-'},       {'O', '9', '8'},       {'P', '>', '9'},        {'R', 0x1164, 0x11B6},
      {'T', ';', 0x11B3},    {'U', '7', '6'},       {'V', 0x11B6, 0x11AA},  {'Y', '<', '5'},
      {'[', '[', '('},       {'\\', '\\', ':'},     {']', ']', '<'},        {'^', '^', '='},
      {'_', '_', ';'},       {'`', '`', '*'},       {'{', '{', '%'},        {'|', '|', '\\'},
      {'}', '}', '/'},       {'~', '~', U'※'},      {' ', ' ', ' '},        {U'가', U'가', U'가'},
  };
  for (auto [key, on390, onFinal] : keys) {
    EXPECT_EQ(sebeol_jamo(KeyboardKind::sebeolsik390, key), on390) << char(key);
    EXPECT_EQ(sebeol_jamo(KeyboardKind::sebeolsikFinal, key), onFinal) << char(key);
  }
  // The lowercase letters and digits are shared and always jamo.
  for (char32_t key : std::u32string_view(U"abcdefghijklmnopqrstuvwxyz0123456789")) {
    // The range runs from the first initial to the last modern final, so a key that fell through
    // as plain ASCII would fail here.
    char32_t jamo = sebeol_jamo(KeyboardKind::sebeolsik390, key);
    EXPECT_EQ(sebeol_jamo(KeyboardKind::sebeolsikFinal, key), jamo);
    EXPECT_TRUE(jamo >= 0x1100 && jamo <= 0x11C2) << char(key);
  }
}

// Order and class matter. ㅗ then ㅣ gives ㅚ, but ㅏ then ㅗ gives nothing, although ㅗ then ㅏ is ㅘ. ㄲ
// takes no further ㄱ, and two ㄴ initials do not join.
TEST(Hangul, SebeolCombine) {
  struct Pair {
    char32_t first, second;
    std::optional<char32_t> result;
  } pairs[] = {
      {0x1100, 0x1100, 0x1101}, {0x110C, 0x110C, 0x110D}, {0x1169, 0x1175, 0x116C}, {0x1173, 0x1175, 0x1174},
      {0x11A8, 0x11A8, 0x11A9}, {0x11AF, 0x11C2, 0x11B6}, {0x11BA, 0x11BA, 0x11BB}, {0x11B8, 0x11BA, 0x11B9},
      {0x1102, 0x1102, {}},     {0x1101, 0x1100, {}},     {0x1161, 0x1169, {}},     {0x11BA, 0x11A8, {}},
      {'a', 'a', {}},
  };
  for (auto [first, second, result] : pairs)
    EXPECT_EQ(sebeol_combine(first, second), result);
}

TEST(Hangul, LayoutLabelsOfSingleKeys) {
  EXPECT_EQ(compose_layout(KeyboardKind::dubeolsik, "q"), "ㅂ");
  EXPECT_EQ(compose_layout(KeyboardKind::dubeolsik, "Q"), "ㅃ");
  EXPECT_EQ(compose_layout(KeyboardKind::dubeolsik, "1"), "1");
  EXPECT_EQ(compose_layout(KeyboardKind::sebeolsik390, "!"), "ㅈ");
  for (KeyboardKind kind :
       {KeyboardKind::dubeolsik, KeyboardKind::sebeolsik390, KeyboardKind::sebeolsikFinal}) {
    // Covers printable ASCII, from the space to the tilde.
    for (char key = 0x20; key <= 0x7E; ++key) {
      std::u32string label = unicode::to_utf32(compose_layout(kind, std::string(1, key)));
      // A key label must be exactly one character, also for keys that stand for a vowel such as ㅢ.
      ASSERT_EQ(label.size(), 1u) << key;
      EXPECT_FALSE(label[0] >= 0x1100 && label[0] <= 0x11FF) << key;  // never a conjoining jamo
    }
  }
}

// Compound jamo are spelled out key by key, so ㄳ gives "rt" and 갃 gives "rkrt". Both the
// compatibility and the conjoining forms are read. Old jamo and the Hangul filler have no keys and
// stay as they are, and a cut-off UTF-8 byte becomes U+FFFD.
TEST(Hangul, ToKeysOfEveryJamoClass) {
  const Case cases[] = {
      {"한글", "gksrmf"}, {"ㄳ", "rt"},   {"ㅘ", "hk"},    {"가a!", "rka!"}, {"ㄲ", "R"},  {"ㄸ", "E"},
      {"ㅃ", "Q"},        {"ㅆ", "T"},    {"ㅉ", "W"},     {"ㅀ", "fg"},     {"ㅄ", "qt"}, {"ㄵ", "sw"},
      {"ㅢ", "ml"},       {"ㅒ", "O"},    {"ᄀ", "r"},     {"ᄁ", "R"},      {"ᅪ", "hk"}, {"ᆪ", "rt"},
      {"ᇂ", "g"},        {"ᆨ", "r"},    {"ᇃ", "ᇃ"},    {"ᅶ", "ᅶ"},     {"ᄓ", "ᄓ"}, {"ㅤ", "ㅤ"},
      {"ㆎ", "ㆎ"},       {"갃", "rkrt"}, {"뷁", "qnpfr"}, {"힣", "glg"},    {"", ""},     {"\xC3", "\uFFFD"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(to_keys(in), out) << in;
}

// No two syllables may share their keys, or one of them would come back as the other.
TEST(Hangul, ComposeInvertsToKeysOnEverySyllable) {
  for (char32_t c = kSyllableFirst; c <= kSyllableLast; ++c) {
    std::string syllable = unicode::encode(c);
    ASSERT_EQ(compose(to_keys(syllable)), syllable) << std::hex << unsigned(c);
  }
}

// Strings test the borders that single syllables cannot. 가사 is "rktk", where the "t" first joins 가
// and must then move on. An initial ㅇ has its own key, so a vowel right after a consonant takes
// that consonant and the split stays clear.
TEST(Hangul, ComposeInvertsToKeysOnRandomSyllableStrings) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<char32_t> syllable(kSyllableFirst, kSyllableLast);
  std::uniform_int_distribution<int> length(1, 12);
  for (int round = 0; round < 3000; ++round) {
    std::u32string text;
    for (int i = length(random); i > 0; --i)
      text.push_back(syllable(random));
    std::string utf8 = unicode::from_utf32(text);
    ASSERT_EQ(compose(to_keys(utf8)), utf8);
  }
}

// The bytes cover 0 to 255 and the length may be 0, so most strings are not valid UTF-8 and some
// are empty. The output must be valid all the same.
TEST(Hangul, RandomBytesNeverBreakAnyOperation) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    for (int i = length(random); i > 0; --i)
      bytes.push_back(static_cast<char>(byte(random)));
    for (KeyboardKind kind :
         {KeyboardKind::dubeolsik, KeyboardKind::sebeolsik390, KeyboardKind::sebeolsikFinal})
      EXPECT_TRUE(unicode::valid_utf8(compose_layout(kind, bytes)));
    EXPECT_TRUE(unicode::valid_utf8(to_keys(bytes)));
    EXPECT_TRUE(unicode::valid_utf8(flip(bytes)));
    EXPECT_TRUE(unicode::valid_utf8(ms_clusters(bytes)));
    // The verdict does not matter for random bytes; the call only has to return.
    dominant_language(bytes);
  }
}

// Each run is converted on its own: Latin letters become Hangul and Hangul becomes keys, while
// digits, marks and é pass through and end a run. Flipping twice need not restore the text: ㄱㅏ
// becomes "rk", which flips to 가.
TEST(Hangul, Flip) {
  const Case cases[] = {
      {"dkssud 한글!", "안녕 gksrmf!"},
      {"abc123", "뮻123"},
      {"", ""},
      {"rk가", "가rk"},
      {"ㄱㅏ", "rk"},
      {"12 ,.", "12 ,."},
      {"Rk-Ek", "까-따"},
      {"é한", "égks"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(flip(in), out) << in;
}

// The run is appended to what out already holds and then emptied, so the caller can reuse the same
// string for the next run.
TEST(Hangul, FlushRunWritesAndEmpties) {
  std::string out, run = "gks";
  flush_run(out, run, RunKind::letters);
  EXPECT_EQ(out, "한");
  EXPECT_TRUE(run.empty());
  run = "글";
  flush_run(out, run, RunKind::hangul);
  EXPECT_EQ(out, "한rmf");
  EXPECT_TRUE(run.empty());
}

// The numbers are jamo indexes. For the initial and the vowel -1 means none, and for the final 0
// does: 18, 0, 4 is ㅎ, ㅏ, ㄴ and gives 한. Indexes past the end are dropped, so 19 leaves ㅏ alone
// and a final of 99 leaves 가.
TEST(Hangul, FlushPendingSyllables) {
  struct Pending {
    int initial, medial, final_;
    std::string out;
  } cases[] = {
      {0, 0, 0, "가"}, {18, 0, 4, "한"}, {0, -1, 0, "ㄱ"}, {-1, 9, 0, "ㅘ"},
      {-1, -1, 0, ""}, {19, 0, 0, "ㅏ"}, {0, 0, 99, "가"},
  };
  for (const auto& [initial, medial, final_, out] : cases) {
    std::string written;
    flush(written, initial, medial, final_);
    EXPECT_EQ(written, out);
  }
  // This form holds conjoining code points instead of indexes, with 0 for an empty place.
  Syllable syllable{0x1100, 0x1161, 0x11AB};
  std::string written;
  syllable.flush(written);
  EXPECT_EQ(written, "간");
  EXPECT_TRUE(syllable.empty());
  // Without a vowel no syllable can be built, so both consonants are written as loose jamo. They
  // land after 간 because written is not cleared in between.
  syllable = {0x1100, 0, 0x11AB};
  syllable.flush(written);
  EXPECT_EQ(written, "간ㄱㄴ");
}

// Pairs are taken from the left: ㄹㄱㅅ becomes ㄺㅅ, not ㄹㄳ. Order counts, so ㅅㄱ stays, and a bad byte
// between two consonants keeps them apart.
TEST(Hangul, MsClusters) {
  const Case cases[] = {
      {"ㄱㅅ", "ㄳ"}, {"ㄹㄱㅅ", "ㄺㅅ"},         {"가ㅅ", "가ㅅ"}, {"ㄴㅈㄴㅎ", "ㄵㄶ"},
      {"ㅂㅅ", "ㅄ"}, {"ㄹㅎa", "ㅀa"},           {"ㅅㄱ", "ㅅㄱ"}, {"ㄱ", "ㄱ"},
      {"", ""},       {"ㄱ\xFFㅅ", "ㄱ\uFFFDㅅ"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(ms_clusters(in), out) << in;
}

// Only letters count, not spaces, digits or marks. A verdict needs a 70 percent share and enough
// letters: four Hangul pass and three do not, six Latin pass and five do not. "안녕하세a" has 4 of 5,
// above 3.5, so it is Korean.
TEST(Hangul, DominantLanguage) {
  struct Verdict {
    std::string text;
    std::optional<bool> korean;
  } cases[] = {
      {"", {}},
      {"안녕하세요", true},
      {"abc", {}},
      {"hello world", false},
      {"안녕하세ab", {}},  // 4 < 0.7 × 6
      {"안녕하세a", true},
      {"안녕하", {}},
      {"abcdef", false},
      {"abcde", {}},
      {"abcdefgh가나다", false},    // 8 ≥ 0.7 × 11
      {"가나다라마바사abc", true},  // K=7, T=7: equal counts
      {"가나다라마바사abcd", {}},
      {"   1234 !!", {}},
  };
  for (const auto& [text, korean] : cases)
    EXPECT_EQ(dominant_language(text), korean) << text;
}

TEST(Hangul, DominantLanguageReadsOnlyTheLastFortyCharacters) {
  // Four syllables and 36 spaces fill the window of 40 exactly. It counts characters, not bytes,
  // as each syllable takes three bytes in UTF-8.
  std::string korean_then_spaces = "가나다라" + std::string(36, ' ');
  EXPECT_EQ(dominant_language(korean_then_spaces), true);
  EXPECT_EQ(dominant_language("x" + korean_then_spaces), true);
  // The text has 41 characters, so the first 가 falls outside and the three syllables left are too
  // few.
  EXPECT_EQ(dominant_language("가" + std::string(37, ' ') + "가나다"), std::nullopt);
  // Were the 30 Latin letters counted, Hangul would hold only 4 of 34.
  EXPECT_EQ(dominant_language(std::string(30, 'a') + "가나다라" + std::string(36, ' ')), true);
  // One more space than above pushes 가 out of the window and leaves three syllables.
  EXPECT_EQ(dominant_language("가나다라" + std::string(37, ' ')), std::nullopt);
}

}  // namespace
}  // namespace gareum::hangul
