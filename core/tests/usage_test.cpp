// Usage rules: the table reader and its errors, tokens, matching, fixes, and the embedded table.
#include "usage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "correct_text.h"
#include "unicode.h"

namespace gareum::usage {
namespace {

using Strings = std::vector<std::string>;

// Builds one table line of nine tab-separated fields, with a tenth for keep only when it is not
// empty. The newline at the end lets rows be joined with + into a longer table. The wrong and
// right fields are placeholders that do not fit the pattern, which parse_rules accepts.
std::string row(const std::string& id,
                const std::string& mode,
                const std::string& pattern,
                const std::string& keep = "") {
  return id + "\tgroup\t" + mode + "\tlabel\t" + pattern + "\tmessage\tbasis\twrong\tright" +
         (keep.empty() ? "" : "\t" + keep) + "\n";
}

// Parses the small table once and shares it between tests. The order of the rows matters: tests
// name a rule by its position, so a row put in the middle shifts the indexes expected in Findings
// and ParsesRows.
const std::vector<Rule>& fixture() {
  static const std::vector<Rule> rules = [] {
    std::string text = "# id\tgroup\tmode\n\n";
    // A space parts the words of a pattern, | the alternatives for one word, and > a literal from
    // its output. An alternative without > leaves its word as it is. A * stands for the rest of
    // the word, and $ asks for the end of a sentence.
    text += row("doe-final", "fix",
                "안|다|잘|못|좀|꼭|이제|그럼|그러면|그렇게|이렇게|어떻게|정말|진짜|거의|벌써|다시|*면|*도|*"
                "야 되>돼$");
    // An underscore in an output becomes a space, so this gives "안 돼" as a single output.
    text += row("doe-final-joined", "fix", "안되>안_돼$");
    // A + joins the output to the word before it without the space: "저희 나라에서는" becomes 우리나라 plus
    // 에서는, "우리나라에서는".
    text += row("our-country", "fix", "저희>우리나라 나라>+|나라의>+의|나라에서는>+에서는");
    text += row("deunji", "fix", "*던지>*든지 *던지>*든지");
    text += row("eotda", "fix", "어따>얻다 대*");
    // A slash parts several outputs, and each becomes a suggestion in this order: 가르켰다 gives 가리켰다,
    // then 가르쳤다.
    text +=
        row("garikida", "suggest", "가르키*>가리키*/가르치*|가르켜*>가리켜*/가르쳐*|가르켰*>가리켰*/가르쳤*");
    // Nothing after > drops the word together with the gap after it, so "미리 예약했다" becomes "예약했다".
    text += row("redundant-advance", "suggest", "미리> 예약*");
    text += row("redundant-majority", "suggest", "과반수 이상>|이상의>+의|이상이>+가|이상을>+를");
    auto parsed = parse_rules(text);
    EXPECT_FALSE(parsed.error) << *parsed.error;
    return parsed.rules;
  }();
  return rules;
}

TEST(Usage, ParsesRows) {
  const auto& rules = fixture();
  ASSERT_EQ(rules.size(), 8u);
  EXPECT_EQ(rules[0].mode, Mode::fix);
  EXPECT_TRUE(rules[0].specs[1].sentence_end);
  EXPECT_TRUE(rules[0].first_chars.empty());  // a suffix alternative can start with anything
  // With only literal beginnings, the set holds the first character of each alternative of the
  // first word.
  EXPECT_EQ(rules[4].first_chars, (std::vector<char32_t>{U'어'}));
  const Alt& joined = rules[2].specs[1].alts[1];
  EXPECT_EQ(joined.literal, U"나라의");
  EXPECT_TRUE(joined.outputs[0].joined);
  EXPECT_EQ(joined.outputs[0].text, "의");
  EXPECT_EQ(rules[1].specs[0].alts[0].outputs[0].text, "안 돼");

  // Keeps are cut at slashes and trimmed, and the blank piece between two slashes is dropped.
  auto keeps = parse_rules(row("r", "suggest", "가>나", " a /  / b  / c"));
  ASSERT_FALSE(keeps.error);
  EXPECT_EQ(keeps.rules[0].keep, (Strings{"a", "b", "c"}));
}

TEST(Usage, RowErrors) {
  const std::pair<std::string, std::string> cases[] = {
      {"# c\nr\tg\tfix\tl\t가>나\tm\tb\tw\n",
       "line 2: expected id, group, mode, label, pattern, message, basis, wrong, right[, keep]"},
      {row("r", "auto", "가>나"), "line 1: r: unknown mode \"auto\""},
      {row("r", "fix", "가 나 다 라 마 바 사>아"), "line 1: r: 1..=6 어절 per pattern"},
      {row("some-rule", "fix", "가$ 나>다"), "line 1: some-rule: $ only on the last 어절"},
      {row("r", "fix", "가a>나"), "line 1: r: alternative \"가a>나\": the literal must be Hangul syllables"},
      {row("r", "fix", "가||나>다"), "line 1: r: alternative \"\": the literal must be Hangul syllables"},
      {row("r", "fix", "*>나"), "line 1: r: alternative \"*>나\": the literal must be Hangul syllables"},
      {row("r", "fix", "가>나*"),
       "line 1: r: alternative \"가>나*\": * in the output needs one * in the pattern"},
      {row("r", "fix", "가*>**"),
       "line 1: r: alternative \"가*>**\": * in the output needs one * in the pattern"},
      {row("r", "fix", "가>나_"),
       "line 1: r: alternative \"가>나_\": the output must be Hangul syllables and single _ spaces"},
      {row("r", "fix", "가>나__다"),
       "line 1: r: alternative \"가>나__다\": the output must be Hangul syllables and single _ spaces"},
      {row("r", "fix", "가>n"),
       "line 1: r: alternative \"가>n\": the output must be Hangul syllables and single _ spaces"},
      {row("r", "fix", "가>나/다"), "line 1: r: several outputs are for one 어절 of a suggest rule"},
      {row("r", "suggest", "가>나/다 라>마/바"),
       "line 1: r: several outputs are for one 어절 of a suggest rule"},
      {row("r", "suggest", "가 나|*"), "line 1: r: the pattern changes nothing"},
      {row("r", "fix", "가\">나"),
       "line 1: r: alternative \"가\\\">나\": the literal must be Hangul syllables"},
      {"r\tg\tfix\tl\t가>나\tm\t \tw\tright\n", "line 1: r: empty basis"},
      {"r\tg\tfix\t\t가>나\tm\t\tw\tright\n", "line 1: r: empty label"},
      {row("r", "fix", "가>나") + "\n" + row("r", "fix", "다>라"), "line 3: duplicate id r"},
  };
  for (const auto& [text, error] : cases) {
    auto parsed = parse_rules(text);
    ASSERT_TRUE(parsed.error) << text;
    EXPECT_EQ(*parsed.error, error);
    // One bad row empties the whole result. In the duplicate case even the good first row is not
    // returned.
    EXPECT_TRUE(parsed.rules.empty());
  }
}

TEST(Usage, Tokens) {
  // The core is the word without its outer brackets and marks. Whitespace before the first word is
  // not reported as its gap.
  auto tokens = tokenize("  (안녕, 세상]!  [a\n끝…");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0].core, "안녕");
  EXPECT_EQ(tokens[0].gap, "");
  EXPECT_TRUE(tokens[0].leading_bracket);
  EXPECT_TRUE(tokens[0].trailing_punctuation);
  EXPECT_FALSE(tokens[0].sentence_end);  // a comma does not end a sentence
  EXPECT_EQ(tokens[1].core, "세상");
  // The closing bracket before the exclamation mark does not hide the end of the sentence.
  EXPECT_TRUE(tokens[1].sentence_end);
  EXPECT_EQ(tokens[2].core, "a");
  EXPECT_EQ(tokens[2].gap, "  ");
  EXPECT_TRUE(tokens[2].sentence_end);  // a line break follows
  EXPECT_EQ(tokens[3].core, "끝");
  EXPECT_EQ(tokens[3].gap, "\n");
  EXPECT_TRUE(tokens[3].sentence_end);
  // start and end are byte offsets into the UTF-8 text and enclose the core alone.
  EXPECT_EQ(std::string("  (안녕, 세상]!  [a\n끝…").substr(tokens[1].start, tokens[1].end - tokens[1].start),
            "세상");
  EXPECT_TRUE(tokenize(" \t\n").empty());
  // A word made only of marks still counts as a token, with an empty core.
  EXPECT_EQ(tokenize("(...)")[0].core, "");
}

TEST(Usage, Findings) {
  const auto& rules = fixture();
  struct Case {
    const char* text;
    const char* span;
    Strings suggestions;
    std::size_t rule;
  };
  // Spans leave out closing marks and untouched words around the match. The gap between two kept
  // words is carried over as typed, so two spaces in "어따  대고" stay two in the suggestion.
  const Case cases[] = {
      {"고집하면 안 되.", "안 되", {"안 돼"}, 0},
      {"그건 정말 안되.", "안되", {"안 돼"}, 1},
      {"저희 나라에서는", "저희 나라에서는", {"우리나라에서는"}, 2},
      {"가던지 말던지 마음대로 해.", "가던지 말던지", {"가든지 말든지"}, 3},
      {"어따 대고 반말이야?", "어따 대고", {"얻다 대고"}, 4},
      {"어따  대고", "어따  대고", {"얻다  대고"}, 4},
      {"달을 가르켰다", "가르켰다", {"가리켰다", "가르쳤다"}, 5},
      {"가르키다", "가르키다", {"가리키다", "가르치다"}, 5},
      {"미리 예약했다", "미리 예약했다", {"예약했다"}, 6},
      {"과반수 이상이 찬성했다.", "과반수 이상이", {"과반수가"}, 7},
  };
  for (const auto& c : cases) {
    auto findings = check(c.text, rules);
    ASSERT_EQ(findings.size(), 1u) << c.text;
    EXPECT_EQ(findings[0].span, c.span);
    EXPECT_EQ(findings[0].suggestions, c.suggestions) << c.text;
    EXPECT_EQ(findings[0].rule_index, c.rule) << c.text;
    EXPECT_EQ(std::string(c.text).substr(findings[0].start, findings[0].end - findings[0].start), c.span);
  }
  // Near misses: a word the pattern does not list, a comma, tab, line break or bracket between the
  // words, and a suffix alternative with no stem before it. Two spaces do not block a match, but a
  // tab does.
  const char* none[] = {"쌀 한 되.",    "하면 된다.", "어따, 춥다.",
                        "어따\t대고",   "어따\n대고", "던지 말던지",
                        "정말 안 (되.", "",           "abc 안 되고"};
  for (const char* text : none)
    EXPECT_TRUE(check(text, rules).empty()) << text;
}

TEST(Usage, FindingsDoNotOverlap) {
  // Words two and three would match the same rule again, but word two already belongs to the first
  // finding. The third word is then left alone, and the search goes on to "안 되".
  auto findings = check("가던지 말던지 말던지 안 되.", fixture());
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].span, "가던지 말던지");
  EXPECT_EQ(findings[1].span, "안 되");
}

// The flag tells whether the sentence is still open. With false the end of the text counts as the
// end of the sentence, so a $ pattern matches there; with true it needs a closing mark in the text
// itself.
TEST(Usage, FixAtEnd) {
  const auto& rules = fixture();
  auto fix = fix_at_end("고집하면 안 되", false, rules);
  ASSERT_TRUE(fix);
  EXPECT_EQ(fix->suggestions, (Strings{"안 돼"}));
  EXPECT_TRUE(fix_at_end("고집하면 안 되.", true, rules));
  EXPECT_FALSE(fix_at_end("고집하면 안 되", true, rules));
  // A space after the last word is enough to stop the fix, even with the flag false.
  EXPECT_FALSE(fix_at_end("고집하면 안 되 ", false, rules));
  EXPECT_FALSE(fix_at_end("손가락으로 달을 가르켰다", false, rules));  // suggest only
  EXPECT_FALSE(fix_at_end("안 되. 좋아", false, rules));               // not at the end
  // This pattern has no $, so it is fixed even while the sentence is open.
  auto joined = fix_at_end("저희 나라에서는", true, rules);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->start, 0u);
  EXPECT_FALSE(fix_at_end("", false, rules));
  // An open sentence is read on past its end, but what ends it is still the text's own last word.
  EXPECT_FALSE(fix_at_end("고집하면 안 되. ", true, rules));
  EXPECT_FALSE(fix_at_end("안 되. 좋아", true, rules));
  EXPECT_FALSE(fix_at_end("", true, rules));
  EXPECT_FALSE(fix_at_end(" ", true, rules));
  // The last word is read without its brackets and closing marks; one with other letters ends no fix.
  EXPECT_TRUE(fix_at_end("고집하면 안 되!", false, rules));
  EXPECT_TRUE(fix_at_end("고집하면 (안 되", false, rules));
  EXPECT_FALSE(fix_at_end("고집하면 안 되ok", false, rules));
  EXPECT_FALSE(fix_at_end("고집하면 안 되 ok", false, rules));
  EXPECT_FALSE(fix_at_end("고집하면 안 되 3", false, rules));
}

TEST(Usage, ApplyFixes) {
  const auto& rules = fixture();
  EXPECT_EQ(apply_fixes("고집하면 안 되.", rules), "고집하면 안 돼.");
  EXPECT_EQ(apply_fixes("저희 나라에서는 가던지 말던지 안 되.", rules),
            "우리나라에서는 가든지 말든지 안 돼.");
  // Rules in suggest mode never change text here, since the choice between their outputs is left
  // open.
  EXPECT_EQ(apply_fixes("달을 가르켰다", rules), "달을 가르켰다");
  EXPECT_EQ(apply_fixes("", rules), "");
}

// A suffix alternative needs at least one character before it, so the bare 던지 is not flagged. A
// prefix alternative also matches with nothing after it, so 가르키 becomes 가리키.
TEST(Usage, SuffixNeedsAStemAndPrefixMayBeWhole) {
  auto parsed = parse_rules(row("a", "suggest", "*던지>*든지") + row("b", "suggest", "가르키*>가리키*"));
  ASSERT_FALSE(parsed.error);
  EXPECT_TRUE(check("던지", parsed.rules).empty());
  auto findings = check("가르키", parsed.rules);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].suggestions, (Strings{"가리키"}));
}

// Applies the first suggestion of each finding of one rule, last to first.
std::string apply_rule(const std::string& text, std::size_t rule) {
  std::string out = text;
  // Without a rule list, check reads the embedded table, so the index passed in must be a position
  // in rules().
  auto findings = check(text);
  // Replacements change the length of the text. Going backwards keeps the offsets of earlier
  // findings valid, which relies on check returning them in text order.
  for (auto it = findings.rbegin(); it != findings.rend(); ++it)
    if (it->rule_index == rule)
      out.replace(it->start, it->end - it->start, it->suggestions[0]);
  return out;
}

TEST(UsageTable, ShipsTheNamedRules) {
  const auto& table = rules();
  // These counts pin the embedded table, 17 + 31 = 48, so adding or removing a row means changing
  // them. As ids are unique, a new fix rule also belongs in the list below, which names all 17.
  ASSERT_EQ(table.size(), 48u);
  EXPECT_EQ(count(Mode::fix), 17u);
  EXPECT_EQ(count(Mode::suggest), 31u);
  const std::pair<const char*, const char*> fixes[] = {
      {"honorific-object", "사물 높임"},
      {"honorific-soldout", "사물 높임"},
      {"honorific-remark", "사물 높임"},
      {"honorific-price", "사물 높임"},
      {"honorific-here", "사물 높임"},
      {"doe-final", "되/돼"},
      {"doe-final-joined", "되/돼"},
      {"our-country", "저희 나라"},
      {"deunji", "든지/던지"},
      {"deunga", "든가/던가"},
      {"deun-maldeun", "든/던"},
      {"eotda", "얻다"},
      {"ttuida", "띄다/띠다"},
      {"roseo", "로서/로써"},
      {"an-standalone", "안/않"},
      {"myeochil", "며칠"},
      {"eotteokhae-ha", "어떻게/어떡해"},
  };
  for (const auto& [id, label] : fixes) {
    auto rule = std::find_if(table.begin(), table.end(), [&](const Rule& r) { return r.id == id; });
    ASSERT_NE(rule, table.end()) << id;
    EXPECT_EQ(rule->mode, Mode::fix) << id;
    EXPECT_EQ(rule->label, label) << id;
  }
  // Stricter than the parser, which takes up to six words per pattern.
  for (const auto& rule : table)
    EXPECT_LE(rule.specs.size(), 4u) << rule.id;
}

TEST(UsageTable, EveryRuleHoldsToItsExamples) {
  const auto& table = rules();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Rule& rule = table[i];
    auto findings = check(rule.wrong);
    // Other rules may flag the wrong example as well; its own rule has to be among them.
    EXPECT_TRUE(
        std::any_of(findings.begin(), findings.end(), [&](const Finding& f) { return f.rule_index == i; }))
        << rule.id << " does not flag " << rule.wrong;
    EXPECT_EQ(apply_rule(rule.wrong, i), rule.right) << rule.id;
    // For a fix rule, the whole table must turn the wrong example into exactly the right one, so
    // no other fix may alter it further.
    if (rule.mode == Mode::fix) {
      EXPECT_EQ(apply_fixes(rule.wrong), rule.right) << rule.id;
    }
    for (const auto& finding : check(rule.right))
      ADD_FAILURE() << rule.id << ": its right " << rule.right << " is flagged by " << finding.rule().id;
    // A keep is a text its own rule must not flag. Another rule may still offer a suggestion on
    // it, but no fix from any rule may change it.
    for (const auto& keep : rule.keep) {
      for (const auto& finding : check(keep))
        EXPECT_NE(finding.rule_index, i) << rule.id << " flags its keep " << keep;
      EXPECT_EQ(apply_fixes(keep), keep) << rule.id;
    }
  }
}

// True only for a non-empty word of precomposed syllables, U+AC00 to U+D7A3. Separate jamo, digits
// and Latin letters make it false.
bool all_hangul(std::string_view word) {
  std::u32string characters = unicode::to_utf32(word);
  return !characters.empty() && std::all_of(characters.begin(), characters.end(),
                                            [](char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; });
}

// The automatic paths: the whole-text fix, and the fix after each word as it is committed.
TEST(UsageTable, FixesLeaveCorrectTextAlone) {
  const auto sentences = test::correct_sentences();
  // Guards against a missing or shortened corpus, with which the loops below would pass without
  // testing much.
  ASSERT_GT(sentences.size(), 20000u);
  for (const auto& sentence : sentences) {
    for (const auto& finding : check(sentence))
      if (finding.rule().mode == Mode::fix && finding.suggestions.size() == 1)
        ADD_FAILURE() << finding.rule().id << " changes correct text: " << sentence;
    for (const auto& token : tokenize(sentence)) {
      // The text before the caret when the space after this word is typed.
      auto space = sentence.find(' ', token.end);
      // No space follows the last word, so there is no moment of typing to test.
      if (space == std::string::npos)
        break;
      if (!all_hangul(token.core))
        continue;  // a fix ends on a word of Hangul syllables
      // The cut is at the space, not at token.end, so marks that follow the word are part of the
      // typed text and can end a sentence.
      auto typed = std::string_view(sentence).substr(0, space);
      // The flag is true because the writer may go on, so only a mark already typed ends the
      // sentence.
      if (auto fix = fix_at_end(typed, true))
        ADD_FAILURE() << fix->rule().id << " changes correct text as it is typed: " << typed << " in "
                      << sentence;
    }
  }
}

// Repeats telling cases from the fixture against the embedded table, through the calls that take
// no rule list.
TEST(UsageTable, TellingRows) {
  auto findings = check("고집하면 안 되.");
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].rule().id, "doe-final");
  EXPECT_EQ(findings[0].suggestions, (Strings{"안 돼"}));
  EXPECT_EQ(apply_fixes("저희 나라에서는"), "우리나라에서는");
  auto garikida = check("달을 가르켰다");
  ASSERT_EQ(garikida.size(), 1u);
  EXPECT_EQ(garikida[0].rule().mode, Mode::suggest);
  EXPECT_EQ(garikida[0].suggestions, (Strings{"가리켰다", "가르쳤다"}));
  auto advance = check("미리 예약했다");
  ASSERT_EQ(advance.size(), 1u);
  EXPECT_EQ(advance[0].suggestions, (Strings{"예약했다"}));
  EXPECT_TRUE(check("어따, 춥다.").empty());
  EXPECT_FALSE(check("어따  대고").empty());
  EXPECT_TRUE(fix_at_end("고집하면 안 되", false));
  EXPECT_FALSE(fix_at_end("고집하면 안 되", true));
}

}  // namespace
}  // namespace gareum::usage
