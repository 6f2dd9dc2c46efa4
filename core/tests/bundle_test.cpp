// The settings bundle: exact layout, round trip, renumbering on import and each refusal.
#include "bundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gareum::bundle {
namespace {

prefs::LearnedWord learned(std::string raw,
                           std::int64_t sequence,
                           double korean_weight,
                           double english_weight) {
  // The copy has to be made before raw is moved from in the next statement. The Korean flag
  // follows the heavier weight, and a tie counts as Korean.
  std::string keys = raw;
  return prefs::LearnedWord{std::move(raw), std::move(keys), korean_weight >= english_weight, sequence, "",
                            korean_weight,  english_weight};
}

// GoogleTest builds a new fixture for each test, so every test starts with no learned words and
// empty lists.
class Bundles : public ::testing::Test {
 protected:
  // A successful import changes the fixture's words and lists in place; a refusal returns its
  // message as a string.
  std::variant<Imported, std::string> take(std::string_view text) {
    return import(text, preferences_, lists_);
  }
  Imported taken(std::string_view text) {
    auto result = take(text);
    if (auto* error = std::get_if<std::string>(&result)) {
      ADD_FAILURE() << "refused: " << *error;
      // ASSERT macros cannot be used in a function that returns a value, so the failure is
      // recorded by hand and an empty result lets the test go on.
      return {};
    }
    return std::get<Imported>(result);
  }
  std::vector<std::string> raws() const {
    // The words come in the order of the export, which the numbering test below relies on.
    std::vector<std::string> raws;
    for (const prefs::LearnedWord& word : preferences_.export_().words)
      raws.push_back(word.raw);
    return raws;
  }

  prefs::WordPreferences preferences_;
  exceptions::Exceptions lists_;
};

TEST_F(Bundles, ExportsAnEmptyEngine) {
  // The layout is compared byte for byte. Empty arrays and objects stay on one line, and there is
  // no newline after the last brace.
  EXPECT_EQ(export_(preferences_, lists_, "{}"),
            "{\n"
            "  \"Format\": 1,\n"
            "  \"Kind\": \"dorudez-bundle\",\n"
            "  \"Words\": {\n"
            "    \"Format\": 2,\n"
            "    \"Entries\": []\n"
            "  },\n"
            "  \"Keep\": [],\n"
            "  \"Convert\": [],\n"
            "  \"Settings\": {}\n"
            "}");
  // Settings that are not an object travel as an empty one.
  for (std::string_view settings : {"not json", "[1]", "{} x", ""})
    EXPECT_TRUE(export_(preferences_, lists_, settings).ends_with("\"Settings\": {}\n}")) << settings;
}

TEST_F(Bundles, ExportsWordsListsAndSortedSettings) {
  preferences_.restore({learned("gksrmf", 1, 1.5, 0.0)});
  lists_.set({"iPhone", "한글"}, {"qwer"});
  // Members are sorted at every level of the settings, while arrays keep their order. Letters such
  // as é are written as they are, and a weight of zero keeps its fraction as 0.0.
  EXPECT_EQ(export_(preferences_, lists_, R"({"z":[1,2.5,"é"],"a":{"y":null,"b":true},"e":[],"o":{}})"),
            "{\n"
            "  \"Format\": 1,\n"
            "  \"Kind\": \"dorudez-bundle\",\n"
            "  \"Words\": {\n"
            "    \"Format\": 2,\n"
            "    \"Entries\": [\n"
            "      {\n"
            "        \"Raw\": \"gksrmf\",\n"
            "        \"Keys\": \"gksrmf\",\n"
            "        \"Korean\": true,\n"
            "        \"Sequence\": 1,\n"
            "        \"Context\": \"\",\n"
            "        \"KoreanWeight\": 1.5,\n"
            "        \"EnglishWeight\": 0.0\n"
            "      }\n"
            "    ]\n"
            "  },\n"
            "  \"Keep\": [\n"
            "    \"iPhone\",\n"
            "    \"한글\"\n"
            "  ],\n"
            "  \"Convert\": [\n"
            "    \"qwer\"\n"
            "  ],\n"
            "  \"Settings\": {\n"
            "    \"a\": {\n"
            "      \"b\": true,\n"
            "      \"y\": null\n"
            "    },\n"
            "    \"e\": [],\n"
            "    \"o\": {},\n"
            "    \"z\": [\n"
            "      1,\n"
            "      2.5,\n"
            "      \"é\"\n"
            "    ]\n"
            "  }\n"
            "}");
}

TEST_F(Bundles, RoundTrip) {
  preferences_.restore({learned("gksrmf", 1, 1.5, 0.0), learned("hello", 2, 0.0, 0.85)});
  lists_.set({"iPhone"}, {"qwer", "asdf"});
  const std::string text = export_(preferences_, lists_, R"({"mode":"auto","size":14})");

  // The import goes into separate, empty stores, so what they hold afterwards can only have come
  // from the text.
  prefs::WordPreferences other;
  exceptions::Exceptions other_lists;
  auto result = import(text, other, other_lists);
  ASSERT_TRUE(std::holds_alternative<Imported>(result));
  // The counts are words, keep and convert entries. Import takes no settings store, so the
  // settings are handed back to the caller as compact JSON.
  EXPECT_EQ(std::get<Imported>(result), (Imported{2, 1, 2, R"({"mode":"auto","size":14})"}));
  EXPECT_EQ(other.export_().words, preferences_.export_().words);
  EXPECT_EQ(other_lists.keep(), lists_.keep());
  EXPECT_EQ(other_lists.convert(), lists_.convert());

  // Again, into what is already there, behind byte-order marks: counted as carried, merged once.
  auto again = import("\xEF\xBB\xBF\xEF\xBB\xBF" + text, other, other_lists);
  ASSERT_TRUE(std::holds_alternative<Imported>(again));
  EXPECT_EQ(std::get<Imported>(again).words, 2u);
  EXPECT_EQ(other.count(), 2u);
  EXPECT_EQ(other_lists.convert(), (std::vector<std::string>{"qwer", "asdf"}));
}

TEST_F(Bundles, ImportedWordsAreNumberedAfterTheHeldOnes) {
  std::vector<prefs::LearnedWord> held;
  // The names must differ, or held words would replace each other and there would be fewer than
  // 40. The two letters come from the remainder and the quotient by 26: n = 27 gives 1 and 1,
  // hence "heldbb".
  for (int n = 0; n < 40; ++n)
    held.push_back(learned("held" + std::string(1, static_cast<char>('a' + n % 26)) +
                               std::string(1, static_cast<char>('a' + n / 26)),
                           n + 1, 1.0, 0.0));
  preferences_.restore(held);
  ASSERT_EQ(preferences_.export_().words.back().sequence, 40);

  // The numbers 7, 3 and 5 are already taken by held words, and the entries are not in sequence
  // order. Import sorts them by their own numbers and places them after the held 40, so they end
  // as three, five, seven. Kept as they are, the numbers would mix the new words in among the old.
  // Word format 1 is accepted here as well as 2.
  Imported result = taken(R"({"Format":1,"Kind":"dorudez-bundle","Words":{"Format":1,"Entries":[
      {"Raw":"seven","Keys":"seven","Korean":false,"Sequence":7,"Context":"","KoreanWeight":0,"EnglishWeight":1},
      {"Raw":"three","Keys":"three","Korean":false,"Sequence":3,"Context":"","KoreanWeight":0,"EnglishWeight":1},
      {"Raw":"five","Keys":"five","Korean":false,"Sequence":5,"Context":"","KoreanWeight":0,"EnglishWeight":1}]}})");
  EXPECT_EQ(result, (Imported{3, 0, 0, "{}"}));
  std::vector<std::string> order = raws();
  ASSERT_EQ(order.size(), 43u);
  EXPECT_EQ(std::vector<std::string>(order.end() - 3, order.end()),
            (std::vector<std::string>{"three", "five", "seven"}));
}

TEST_F(Bundles, AnImportedWordReplacesTheHeldOne) {
  preferences_.restore({learned("hello", 1, 1.0, 0.0)});
  // Inside Words the member names may also start with a small letter. The held word leans Korean
  // with weight 1; the imported one takes its place, so the English weight is exactly 2 and the
  // flag turns false.
  taken(R"({"Kind":"dorudez-bundle","Format":1,"Words":{"format":2,"entries":[
      {"raw":"hello","keys":"hello","korean":false,"sequence":1,"context":"","koreanWeight":0,"englishWeight":2}]}})");
  auto words = preferences_.export_().words;
  ASSERT_EQ(words.size(), 1u);
  EXPECT_FALSE(words[0].korean);
  EXPECT_EQ(words[0].english_weight, 2.0);
}

TEST_F(Bundles, OptionalMembers) {
  // A null entry list counts as empty and the unknown member is ignored. The absent lists and
  // settings come back as zero counts and an empty object.
  EXPECT_EQ(taken(R"({"Format":1,"Kind":"dorudez-bundle","Words":{"Format":2,"Entries":null},"Other":[1]})"),
            (Imported{0, 0, 0, "{}"}));
  // The count tells how many items the bundle carried, here three, while the list itself drops the
  // repeat and the empty string and keeps one. The number 1.0 is not shortened to 1.
  EXPECT_EQ(taken(R"({"Format":1,"Kind":"dorudez-bundle","Words":{"Format":2,"Entries":[]},)"
                  R"("Keep":["a","a",""],"Settings":{"b":1.0,"a":[]}})"),
            (Imported{0, 3, 0, R"({"a":[],"b":1.0})"}));
  EXPECT_EQ(lists_.keep(), (std::vector<std::string>{"a"}));
}

TEST_F(Bundles, Refusals) {
  // Words and lists are filled first, so an import that changed something before refusing would
  // show up in the checks at the end.
  preferences_.restore({learned("hello", 1, 1.0, 0.0)});
  lists_.set({"keep"}, {});
  // Most cases append this valid part so that they fail for the one fault they are about. The
  // large format number is 2147483648, one more than a signed 32-bit integer can hold, and it is
  // refused rather than wrapped.
  const std::string words = R"("Words":{"Format":2,"Entries":[]})";
  struct Case {
    std::string text;
    std::string message;  // a "parse: " message is matched by its start
  } cases[] = {
      {R"({"Format":1,"Kind":"Dorudez-Bundle",)" + words + "}",
       "not a Gareum bundle (kind Dorudez-Bundle, format 1)"},
      {R"({"Format":2,"Kind":"dorudez-bundle",)" + words + "}",
       "not a Gareum bundle (kind dorudez-bundle, format 2)"},
      {R"({"Format":1,"Kind":"dorudez-bundle","Words":{"Format":3,"Entries":[]}})", "unknown word format 3"},
      {R"({"Format":1,"Kind":"dorudez-bundle"})", "parse: missing field `Words`"},
      {R"({"Kind":"dorudez-bundle",)" + words + "}", "parse: missing field `Format`"},
      {R"({"Format":1,"Kind":"dorudez-bundle","Kind":"dorudez-bundle",)" + words + "}",
       "parse: duplicate field `Kind`"},
      {R"({"Format":2147483648,"Kind":"dorudez-bundle",)" + words + "}", "parse: integer out of range"},
      {R"({"Format":1,"Kind":"dorudez-bundle","Keep":"a",)" + words + "}", "parse: invalid type"},
      {R"({"Format":1,"Kind":"dorudez-bundle","Keep":[1],)" + words + "}", "parse: invalid type"},
      {R"({"Format":1,"Kind":"dorudez-bundle","Settings":[],)" + words + "}", "parse: invalid type"},
      {R"({"Format":1,"Kind":"dorudez-bundle","Words":{"Entries":[]}})", "parse: missing field `Format`"},
      {R"({"Format":1,"Kind":"dorudez-bundle","Words":{"Format":2,"Entries":[{"Raw":1}]}})",
       "parse: invalid type"},
      {R"({"Format":1,"Kind":"dorudez-bundle",)" + words + "} {}", "parse: "},
      {"[]", "parse: invalid type"},
      {"", "parse: "},
  };
  for (const Case& c : cases) {
    auto result = take(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.text;
    const std::string& message = std::get<std::string>(result);
    // Parse messages end with a position or the parser's own wording, so only their start is
    // compared. The other messages have to match in full.
    if (c.message.starts_with("parse: "))
      EXPECT_TRUE(message.starts_with(c.message)) << message;
    else
      EXPECT_EQ(message, c.message);
  }
  // Nothing changed.
  EXPECT_EQ(raws(), (std::vector<std::string>{"hello"}));
  EXPECT_EQ(lists_.keep(), (std::vector<std::string>{"keep"}));
}

TEST_F(Bundles, ParseFaultsCarryTheirPosition) {
  auto result = take("{\n  \"Format\": 1,\n  \"Kind\": \"dorudez-bundle\"\n}");
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), "parse: missing field `Words` at line 4 column 1");
}

}  // namespace
}  // namespace gareum::bundle
