// Romanization with its sound changes and names, numbers read in Korean, and text counts.
#include "hangul_tools.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "unicode.h"

namespace gareum::hangul_tools {
namespace {

// One row of a table test, both sides UTF-8. The loops stream the input into the failure message,
// so a failing row names itself.
struct Case {
  std::string in;
  std::string out;
};

// With the flag off, each syllable's spelling depends on its neighbours. 신라 gives Silla because ㄴ
// turns to l before ㄹ, and 좋고 gives Joko because ㅎ and ㄱ merge into k.
TEST(HangulTools, RomanizeWithSoundChanges) {
  // The later rows fix the edges: a capital starts each Hangul run, even straight after a Latin
  // letter (aHanb), a lone ㄱ passes through unchanged, and an ill-formed byte becomes U+FFFD.
  const Case cases[] = {
      {"한글", "Hangeul"},
      {"신라", "Silla"},
      {"종로", "Jongno"},
      {"국물", "Gungmul"},
      {"독립", "Dongnip"},
      {"법률", "Beomnyul"},
      {"합니다", "Hamnida"},
      {"설날", "Seollal"},
      {"좋고", "Joko"},
      {"좋아", "Joa"},
      {"같이", "Gachi"},
      {"굳이", "Guji"},
      {"닫히다", "Dachida"},
      {"싫어", "Sileo"},
      {"읽어", "Ilgeo"},
      {"없어", "Eopseo"},
      {"많아", "Mana"},
      {"많다", "Manta"},
      {"앓고", "Alko"},
      {"깎아", "Kkakka"},
      {"울릉", "Ulleung"},
      {"심리", "Simni"},
      {"받는", "Banneun"},
      {"밖", "Bak"},
      {"서울 특별시", "Seoul Teukbyeolsi"},
      {"ㄱ가", "ㄱGa"},
      {"a한b", "aHanb"},
      {"", ""},
      {"의자 1개", "Uija 1Gae"},
      {"\xFF가", "\uFFFDGa"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(romanize(in, false), out) << in;
}

// In name mode the surname stands apart and sounds do not change between syllables: 신라 is Sin Ra,
// not Silla, and 박복남 keeps the k of Boknam. Two-syllable surnames such as 남궁 stay whole. Each word
// is taken as a name, so 선수 becomes Seon Su.
TEST(HangulTools, RomanizeNames) {
  const Case cases[] = {
      {"박민수", "Bak Minsu"},
      {"남궁민수", "Namgung Minsu"},
      {"황보", "Hwang Bo"},
      {"박복남", "Bak Boknam"},
      {"이", "I"},
      {"김연아 선수", "Gim Yeona Seon Su"},
      {"신라", "Sin Ra"},
      {"제갈량", "Jegal Ryang"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(romanize(in, true), out) << in;
}

TEST(HangulTools, RomanizeRunAndCapitalize) {
  const SyllableParts silla[] = {decompose(U'신'), decompose(U'라')};
  EXPECT_EQ(romanize_run(silla, 2, true), "silla");
  EXPECT_EQ(romanize_run(silla, 2, false), "sinra");
  EXPECT_EQ(romanize_run(silla, 0, true), "");
  // A part index of 99 fits no Korean letter. That syllable is left out and the rest of the run is
  // still spelled.
  const SyllableParts broken[] = {{99, 0, 0}, decompose(U'가')};
  EXPECT_EQ(romanize_run(broken, 2, true), "ga");
  EXPECT_EQ(capitalize("abc"), "Abc");
  EXPECT_EQ(capitalize("Abc"), "Abc");
  // A first letter outside ASCII takes several bytes and stays as it is.
  EXPECT_EQ(capitalize("éa"), "éa");
  EXPECT_EQ(capitalize(""), "");
}

// Digits are read in groups of four. A 만 group worth one drops its 일, so 100010001 becomes 일억 만 일,
// while 일억 keeps it. Runs over 24 digits and wrongly placed commas stay as typed. A hyphen is read
// as minus at the start, after a space or after another hyphen, but not after a digit or letter.
TEST(HangulTools, NumbersToKorean) {
  const Case cases[] = {
      {"12345", "만 이천삼백사십오"},
      {"10000", "만"},
      {"100000000", "일억"},
      {"20,000", "이만"},
      {"3.14", "삼 점 일사"},
      {"007", "칠"},
      {"0", "영"},
      {"1,23", "1,23"},
      {std::string(25, '1'), std::string(25, '1')},
      {"-5", "마이너스 오"},
      {"3-5", "삼-오"},
      {"A-5", "A-오"},
      {"가-5", "가-오"},
      {" -5", " 마이너스 오"},
      {"--5", "-마이너스 오"},
      {"110000", "십일만"},
      {"1111", "천백십일"},
      {"100010001", "일억 만 일"},
      {"1,000,000원", "백만원"},
      {"1,000.5", "천 점 오"},
      {"5.", "오."},
      {"1,2345", "1,2345"},
      {"x1,", "x일,"},
      {"값 3개와 12.05", "값 삼개와 십이 점 영오"},
      {"1" + std::string(23, '0'), "천해"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(numbers_to_korean(in, false), out) << in;
}

// The formal reading spells out each leading one, joins the groups without spaces and wraps the
// amount in 일금 and 원정. A 원 or 원정 already typed is absorbed, not doubled. Decimals stay as typed,
// and negatives are read without the wrapping.
TEST(HangulTools, FormalNumbers) {
  const Case cases[] = {
      {"15000원", "일금 일만오천원정"},
      {"10000", "일금 일만원정"},
      {"3.5", "3.5"},
      {"-300", "마이너스 삼백"},
      {"100원정", "일금 일백원정"},
      {"200원이", "일금 이백원정이"},
      {"1,111,000원", "일금 일백일십일만일천원정"},
      {"0", "일금 영원정"},
      {"1,23", "1,23"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(numbers_to_korean(in, true), out) << in;
}

TEST(HangulTools, KoreanNumber) {
  // An empty reading means the text as a whole is no number. Outer white space is trimmed, but
  // inner spaces, signs and misplaced commas refuse it. The 24-digit limit counts leading zeros
  // too, so a zero before 24 nines is refused.
  struct Number {
    std::string digits;
    bool formal;
    std::optional<std::string> reading;
  } cases[] = {
      {" 12 ", false, "십이"},
      {"\u3000"
       "7\n",
       false, "칠"},
      {"", false, {}},
      {"  ", false, {}},
      {"1 2", false, {}},
      {"12a", false, {}},
      {"-1", false, {}},
      {",000", false, {}},
      {"1,,000", false, {}},
      {"1000,000", false, {}},
      {"1,000,", false, {}},
      {"0,000", false, "영"},
      {std::string(24, '9'), false,
       "구천구백구십구해 구천구백구십구경 구천구백구십구조 구천구백구십구억 구천구백구십구만 구천구백구십구"},
      {"0" + std::string(24, '9'), false, {}},
      {"10001", true, "일만일"},
      {"10000", false, "만"},
      {"2010000", false, "이백일만"},
  };
  for (const auto& [digits, formal, reading] : cases)
    EXPECT_EQ(korean_number(digits, formal), reading) << digits;
}

TEST(HangulTools, Counts) {
  // CRLF is one character here, and 14 is the UTF-8 size with that break as one byte: 4×3+1+1. The
  // 11 counts two bytes for each Hangul syllable and two for the break: 4×2+1+2.
  EXPECT_EQ(count("가나 다\r\n라"), (Counts{6, 4, 3, 2, 14, 11, 4}));
  EXPECT_EQ(count(""), Counts{});
  EXPECT_EQ(count("\n"), (Counts{1, 0, 0, 2, 1, 2, 0}));
  EXPECT_EQ(count("a\rb"), (Counts{3, 2, 2, 1, 3, 3, 0}));  // a lone CR stays
  EXPECT_EQ(count("  word\u00A0 x\t"), (Counts{10, 5, 2, 1, 11, 11, 0}));
  // The last count covers whole syllables, so a lone ㄱ leaves it at 0.
  EXPECT_EQ(count("\U0001F600ㄱ"), (Counts{2, 2, 1, 1, 7, 4, 0}));
  EXPECT_EQ(count("\r\n\r\n"), (Counts{2, 0, 0, 3, 2, 4, 0}));
}

TEST(HangulTools, RandomBytesNeverBreakAnyTool) {
  // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int i = length(random); i > 0; --i)
      bytes.push_back(static_cast<char>(byte(random)));
    for (bool flag : {false, true}) {
      EXPECT_TRUE(unicode::valid_utf8(romanize(bytes, flag)));
      EXPECT_TRUE(unicode::valid_utf8(numbers_to_korean(bytes, flag)));
      // The result is dropped here, as with the counts below: the call merely has to return on
      // ill-formed input.
      korean_number(bytes, flag);
    }
    count(bytes);
  }
}

}  // namespace
}  // namespace gareum::hangul_tools
