// Every decision operation on random ASCII and Hangul input: a result, no throw, and its invariants.
#include <gtest/gtest.h>

#include <random>

#include "detector.h"
#include "detector_fixture.h"
#include "unicode.h"

namespace gareum::detector {
namespace {

// Letters often, then digits, punctuation, Hangul, jamo and the odd character from elsewhere.
std::string random_text(std::mt19937& rng, std::size_t length) {
  // The adjacent literals form one pool. The lower-case alphabet stands in it twice, which makes
  // those letters twice as likely as a capital. Holding whole code points keeps a draw from
  // cutting the emoji or a Hangul syllable in half.
  static const std::u32string pool =
      U"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzEOPQRTWABCGHZ0123456789"
      U" .,!?;:()[]{}\"'`<>/@\\_-~%+*#$^&|=한글안녕하세요가나다ㄱㅋㅎㅏㅣㅠ씨양é😀\t";
  // Both bounds are inclusive, hence size minus one.
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::u32string out;
  for (std::size_t i = 0; i < length; ++i)
    out.push_back(pool[pick(rng)]);
  return unicode::from_utf32(out);
}

std::string keys_for(std::mt19937& rng, const std::string& raw) {
  // Half of the draws use the text itself as keys, a quarter use other characters of equal length,
  // and a quarter use 0 to 19 unrelated characters.
  switch (rng() % 4) {
    case 0:
    case 1:
      return raw;
    case 2: {  // same length, other characters
      // The length is equal in code points. In UTF-16 it can still differ, because the emoji takes
      // two units, so whole_words compares the lengths again.
      std::string keys = random_text(rng, unicode::to_utf32(raw).size());
      return keys;
    }
    default:
      return random_text(rng, rng() % 20);
  }
}

Hint random_hint(std::mt19937& rng) {
  // Draws the values 0 to 2; a hint numbered higher would not be covered without a larger divisor.
  return static_cast<Hint>(rng() % 3);
}

void check(const Decision& d, const std::string& raw, const char* operation) {
  // Adds the operation and the input to every failure reported below, which is needed because one
  // round calls this many times.
  SCOPED_TRACE(std::string(operation) + " on [" + raw + "]");
  EXPECT_TRUE(unicode::valid_utf8(d.text));
  EXPECT_TRUE(unicode::valid_utf8(d.alternative));
  EXPECT_FALSE(d.reason.empty());
  EXPECT_LE(static_cast<int>(d.confidence), static_cast<int>(Confidence::Explicit));
  // Measured in UTF-16 units, where composing never lengthens a word: "gksrmf" has six and 한글 two.
  // In UTF-8 bytes the rule would break, as the one-byte "r" becomes the three-byte ㄱ.
  std::size_t length = unicode::utf16_length(raw);
  EXPECT_LE(unicode::utf16_length(d.text), length);
  EXPECT_LE(unicode::utf16_length(d.alternative), length);
  // An English decision shows the typed text; a Korean one offers it as the other reading.
  if (d.korean)
    EXPECT_EQ(d.alternative, raw);
  else
    EXPECT_EQ(d.text, raw);
}

const Detector& embedded() {
  // Built once and shared by the tests below. The path passed in matters to the smoke test, which
  // expects the keys of its folder name to be read as 한글.
  static const Detector detector = Detector::new_("/Users/한글");
  return detector;
}

void whole_words(const Detector& d, std::mt19937& rng, const std::string& raw, const std::string& keys) {
  Hint hint = random_hint(rng);
  bool same_length = unicode::utf16_length(raw) == unicode::utf16_length(keys);
  // Operations given these keys see the same UTF-16 length as the text. decide_with,
  // decide_streaming and decide_assisted get the drawn keys unchanged and have to cope with a
  // mismatch.
  std::string effective = same_length ? keys : raw;
  check(d.decide(raw), raw, "decide");
  check(d.decide_with(raw, keys, "", hint), raw, "decide_with");
  check(d.decide_default(raw, effective, hint, rng() % 2 == 0), raw, "decide_default");
  check(d.decide_piece(raw, effective, hint, std::nullopt, rng() % 2 == 0, rng() % 2 == 0), raw,
        "decide_piece");
  LineRecord line{rng() % 2 == 0, rng() % 2 == 0, rng() % 2 == 0, random_hint(rng), rng() % 2 == 0};
  Decision streamed = d.decide_streaming(raw, keys, "", hint, line, random_hint(rng));
  check(streamed, raw, "decide_streaming");
  // Takes the streaming decision from above, so that call has to come first.
  check(d.apply_baseline(raw, effective, streamed, rng() % 2 == 0), raw, "apply_baseline");
  check(d.decide_assisted(raw, keys, "", hint, rng() % 2 == 0), raw, "decide_assisted");
  // The starting decision for the four refine steps below. Each is given this same base and not
  // the result of the step before, so they are tested independently.
  Decision base = d.decide_default(raw, effective, hint, true);
  check(d.refine_partial(raw, effective, "", random_hint(rng), rng() % 2 == 0, base), raw, "refine_partial");
  check(d.refine_commit(raw, effective, "", hint, base), raw, "refine_commit");
  check(d.refine_transposed(raw, effective, base), raw, "refine_transposed");
  check(d.refine_usage(raw, effective, "", hint, line, base), raw, "refine_usage");
}

void parts(const Detector& d, std::mt19937& rng, const std::string& raw, const std::string& keys) {
  std::u16string raw16 = unicode::to_utf16(raw), keys16 = unicode::to_utf16(keys);
  // All six calls run before the loop starts. An empty result is allowed; one that is present
  // needs valid text and a reason. The keys are not matched to the text's length here.
  for (const auto& part :
       {d.capital_split(raw16, keys16), d.mixed_word(raw16, keys16), d.english_with_ending(raw16, keys16),
        d.korean_then_english(raw16, keys16), d.numeric_unit(raw), d.counter_after_number(raw, keys)}) {
    if (part) {
      EXPECT_TRUE(unicode::valid_utf8(part->text)) << raw;
      EXPECT_FALSE(part->reason.empty()) << raw;
    }
  }
  // The results from here on are mostly dropped: these calls are tested for not throwing, which
  // the caller asserts.
  d.vowel_slip(raw16, keys16);
  d.listed_word(raw);
  d.listed_korean(keys);
  d.is_korean_chat(raw, raw, keys);
  d.streaming_korean_anchor(raw, keys);
  d.agreed_korean_anchor(raw, keys);
  d.english_collision(raw);
  d.statistics_agree(raw);
  d.ending_for(keys);
  d.key_model_margin(keys, rng() % 2 == 0);
  d.korean_margin(raw, keys);
  if (auto h = syllables(std::string_view(keys))) {
    EXPECT_TRUE(unicode::valid_utf8(*h));
  }
  if (auto rewritten = d.reconsider_korean(raw, keys, "")) {
    EXPECT_TRUE(unicode::valid_utf8(*rewritten));
  }
  if (auto back = d.reconsider_english(raw, keys, raw, keys, rng() % 2 == 0)) {
    // Going back to English can only mean restoring the typed text.
    EXPECT_EQ(*back, raw);
  }
  d.short_word(raw, keys, random_hint(rng), rng() % 2 == 0, rng() % 2 == 0, rng() % 2 == 0);
}

TEST(DetectorProperty, WholeWordAndStreamingDecisions) {
  // A fixed seed local to the test, so its inputs do not depend on which other tests ran.
  std::mt19937 rng(20240521);
  for (int round = 0; round < 300; ++round) {
    // Rounds 0 to 130 take each length once, the empty text included; the remaining 169 draw a
    // length from the same range.
    std::size_t length = round < 131 ? static_cast<std::size_t>(round) : rng() % 131;
    std::string raw = random_text(rng, length);
    std::string keys = keys_for(rng, raw);
    // An exception ends the test and prints the input, while failed expectations inside let
    // further rounds run.
    ASSERT_NO_THROW(whole_words(embedded(), rng, raw, keys)) << raw;
  }
}

TEST(DetectorProperty, PartsOfWordsAndMeasures) {
  std::mt19937 rng(77);
  for (int round = 0; round < 300; ++round) {
    std::size_t length = round < 131 ? static_cast<std::size_t>(round) : rng() % 131;
    std::string raw = random_text(rng, length);
    std::string keys = keys_for(rng, raw);
    ASSERT_NO_THROW(parts(embedded(), rng, raw, keys)) << raw;
  }
}

// Keys typed as Korean sentences: the common case, through the fixture-free detector.
TEST(DetectorProperty, KoreanKeysAndShiftedWords) {
  const Detector& d = embedded();
  std::mt19937 rng(5);
  // The capitals are the seven keys that give another jamo with Shift on the 2-set layout, such as
  // R for ㄲ.
  static const std::string letters = "qwertyuiopasdfghjklzxcvbnmQWERTOP";
  for (int round = 0; round < 200; ++round) {
    std::string raw;
    // 1 to 40 keys, so the empty word is left to the tests above.
    std::size_t length = 1 + rng() % 40;
    for (std::size_t i = 0; i < length; ++i)
      raw.push_back(letters[rng() % letters.size()]);
    Decision streamed = d.decide_streaming(raw, raw, "", random_hint(rng), LineRecord{}, random_hint(rng));
    check(streamed, raw, "decide_streaming");
    check(d.decide_with(raw, raw, "", random_hint(rng)), raw, "decide_with");
  }
}

TEST(DetectorProperty, EmbeddedTablesSmoke) {
  const Detector& d = embedded();
  EXPECT_EQ(d.decide("gksrmf"), Decision("한글", "gksrmf", true, "자주 쓰는 한국어", Confidence::Known));
  EXPECT_EQ(d.decide("hello").reason, "영어 단어 유지");
  // The full stop is not a jamo key and has to survive the conversion of the word before it.
  EXPECT_EQ(d.decide_streaming("dkssudgktpdy.", "dkssudgktpdy.", "", Hint::none, {}, Hint::none).text,
            "안녕하세요.");
  // The folder is converted because it matches the path the detector was built with; the rest of
  // the address stays as typed.
  EXPECT_EQ(d.decide("/Users/gksrmf/x").text, "/Users/한글/x");
  EXPECT_EQ(d.decide("sudo").reason, "개발 도구·약어 유지");
}

}  // namespace
}  // namespace gareum::detector
