// Spacing correction: each trigger syllable, its exceptions, and what is never touched.
#include "spacing.h"

#include <gtest/gtest.h>

#include "unicode.h"

namespace gareum::spacing {
namespace {

using Ids = std::vector<std::string_view>;

// The expected ids hold one entry per inserted space, from left to right, not one per word. "할수있다"
// gains two spaces and lists ko-space-su twice, while "할 수있다" already has the first space and
// lists it once. Rows with an empty list must come back unchanged.
TEST(Spacing, InsertsSpacesWithTheirRuleIds) {
  const std::tuple<const char*, const char*, Ids> cases[] = {
      {"할수있다", "할 수 있다", {"ko-space-su", "ko-space-su"}},
      {"할 수있다", "할 수 있다", {"ko-space-su"}},
      {"할수없어", "할 수 없어", {"ko-space-su", "ko-space-su"}},
      {"할수도", "할 수도", {"ko-space-su"}},
      {"할수밖에없다", "할 수밖에 없다", {"ko-space-su", "ko-space-su"}},
      {"할수를", "할수를", {}},
      {"실수가", "실수가", {}},
      {"갈수록", "갈수록", {}},
      {"할것이다", "할 것이다", {"ko-space-geot"}},
      {"먹을것을", "먹을 것을", {"ko-space-geot"}},
      {"할것같다", "할 것 같다", {"ko-space-geot", "ko-space-geot"}},
      {"할것이있다", "할 것이 있다", {"ko-space-geot", "ko-space-geot"}},
      {"것이있다", "것이 있다", {"ko-space-geot"}},
      {"그것같다", "그것 같다", {"ko-space-geot"}},
      {"날것이", "날것이", {}},
      {"것같이", "것같이", {}},
      {"한거", "한 거", {"ko-space-geo"}},
      {"할거야", "할 거야", {"ko-space-geo"}},
      {"선거", "선거", {}},
      {"먹은거야", "먹은거야", {}},
      {"할때", "할 때", {"ko-space-ttae"}},
      {"할때가", "할 때가", {"ko-space-ttae"}},
      {"그것때문에", "그것 때문에", {"ko-space-ttaemun"}},
      {"밀물때", "밀물때", {}},
      {"할줄알아", "할 줄 알아", {"ko-space-jul", "ko-space-jul"}},
      {"할줄도몰라", "할 줄도 몰라", {"ko-space-jul", "ko-space-jul"}},
      {"본적있다", "본 적 있다", {"ko-space-jeok", "ko-space-jeok"}},
      {"간적이없다", "간 적이 없다", {"ko-space-jeok", "ko-space-jeok"}},
      {"하는게", "하는 게", {"ko-space-ge"}},
      {"하는게좋다", "하는 게 좋다", {"ko-space-ge", "ko-space-ge"}},
      {"하는중", "하는 중", {"ko-space-jung"}},
      {"할뻔했다", "할 뻔했다", {"ko-space-ppeon"}},
      {"할리가없다", "할 리가 없다", {"ko-space-ri", "ko-space-ri"}},
      {"멀리가", "멀리가", {}},
      {"할듯하다", "할 듯하다", {"ko-space-deut"}},
      {"그럴듯하다", "그럴듯하다", {}},
      {"가야한다", "가야 한다", {"ko-space-eoya"}},
      {"해야돼", "해야 돼", {"ko-space-eoya"}},
      {"할테니", "할 테니", {"ko-space-te"}},
      {"할텐데", "할 텐데", {"ko-space-te"}},
      {"이를테면", "이를테면", {}},
      {"난 할수있어, 그럴때가 있지.",
       "난 할 수 있어, 그럴 때가 있지.",
       {"ko-space-su", "ko-space-su", "ko-space-ttae"}},
      {"", "", {}},
  };
  // Text and ids are checked apart, so a right spacing reached through the wrong rule still fails.
  for (const auto& [input, output, ids] : cases) {
    auto result = correct(input);
    EXPECT_EQ(result.text, output) << input;
    EXPECT_EQ(result.rules, ids) << input;
  }
}

// Stray bytes that are not UTF-8, separate jamo and a double space come back byte for byte.
TEST(Spacing, LeavesEverythingButHangulAlone) {
  const char* unchanged[] = {"abc 123 !?", "\xFF가나\xFE", "ㅎㅏㄹ수 ㅇㅣㅆ다", "할  수"};
  for (const char* text : unchanged)
    EXPECT_EQ(correct(text).text, text) << text;
  EXPECT_EQ(correct("x할수있다1").text, "x할 수 있다1");
  // The tab already parts 수 from 있다, so a space goes in only after 할 and the tab stays a tab.
  EXPECT_EQ(correct("할수\t있다").text, "할 수\t있다");
  EXPECT_EQ(correct("\xFF할수있\xFE").text, "\xFF할 수 있\xFE");
}

// The limit counts UTF-16 units, not bytes: four syllables and 252 dots make 256 and are still
// corrected, and one more dot returns the text as it came, with no rule ids.
TEST(Spacing, SizeCap) {
  std::string text = "할수있다";
  while (unicode::utf16_length(text) < 256)
    text += ".";
  // The corrected phrase is 14 bytes long: four syllables of three bytes each and two spaces.
  EXPECT_EQ(correct(text).text.substr(0, 14), "할 수 있다");
  text += ".";
  auto result = correct(text);
  EXPECT_EQ(result.text, text);
  EXPECT_TRUE(result.rules.empty());
}

TEST(Spacing, Helpers) {
  std::u32string_view run = U"그럴듯하다";
  // Index 2 is 듯, the last syllable of the match, so the listed ending is compared backwards from
  // there.
  EXPECT_TRUE(ends_listed(run, 2, {U"그럴듯"}));
  // A leading ^ ties the entry to the start of the run; here 그 still stands before 럴듯, so it
  // fails.
  EXPECT_FALSE(ends_listed(run, 2, {U"^럴듯"}));
  EXPECT_TRUE(ends_listed(run, 2, {U"^그럴듯"}));
  EXPECT_TRUE(tail(run, 3, {U"하다"}));
  // Index 5 is the end of the run, where an empty entry does not count as a match.
  EXPECT_FALSE(tail(run, 5, {U""}));
  // The result is the index where the verb starts: 1 once the particle 도 is skipped, 0 when there
  // is no particle, and nothing when the run ends after the particle.
  EXPECT_EQ(verb(U"도몰라", 0, {U"도"}, {U"몰"}), 1u);
  EXPECT_EQ(verb(U"알아", 0, {U"도"}, {U"알"}), 0u);
  EXPECT_FALSE(verb(U"도", 0, {U"도"}, {U"알"}));
}

}  // namespace
}  // namespace gareum::spacing
