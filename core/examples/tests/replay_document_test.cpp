// The replay's derived trace values, the host's look-back edit and the exact JSON form of a document.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "document.h"
#include "replay.h"

namespace gareum::prompt_replay {
namespace {

using Texts = std::vector<std::string>;

// One display is expected per key, not per character. "한국" takes six keys, so it has six displays,
// and the final ㄱ first starts a new syllable ("한ㄱ") before the vowel and the closing consonant
// complete it. Letters already typed stay in front of the growing syllable, and an empty word has
// no displays.
TEST(ReplayDocument, ExpectedDisplaysComposeHangulRunsKeyByKey) {
  struct Case {
    std::string word;
    Texts displays;
  };
  const Case cases[] = {
      {"API키", {"A", "AP", "API", "APIㅋ", "API키"}},
      {"한국", {"ㅎ", "하", "한", "한ㄱ", "한구", "한국"}},
      {"키A", {"ㅋ", "키", "키A"}},
      {"a한b", {"a", "aㅎ", "a하", "a한", "a한b"}},
      {"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(expected_displays(c.word), c.displays) << c.word;
}

// Keys count from 1. With a wrong preview at key 2 and right ones after it the answer is 3; wrong
// ones at keys 1 and 3 give 4. There is no stable key when the last preview is wrong, when the
// final text differs from the word ("abcdf"), or when there are no previews.
TEST(ReplayDocument, StableKeyIsTheKeyAfterTheLastWrongPreview) {
  const Texts expected = {"a", "ab", "abc", "abcd", "abcde"};
  struct Case {
    Texts previews;
    std::string final_text;
    std::optional<std::size_t> stable;
  };
  const Case cases[] = {
      {{"a", "ab", "abc", "abcd", "abcde"}, "abcde", 1},
      {{"a", "x", "abc", "abcd", "abcde"}, "abcde", 3},
      {{"x", "ab", "y", "abcd", "abcde"}, "abcde", 4},
      {{"a", "ab", "abc", "abcd", "x"}, "abcde", std::nullopt},
      {{"a", "ab", "abc", "abcd", "abcde"}, "abcdf", std::nullopt},
      {{}, "abcde", std::nullopt},
      {{"x", "ab"}, "abcde", 2},                                    // only the shown keys count
      {{"a", "ab", "abc", "abcd", "abcde", "z", "z"}, "abcde", 1},  // nor more previews than keys
  };
  for (const Case& c : cases)
    EXPECT_EQ(stable_key(c.previews, expected, c.final_text, "abcde"), c.stable)
        << ::testing::PrintToString(c.previews) << " " << c.final_text;
}

// With no previews there is nothing to agree with the final text, so even an empty final text
// counts as a flip.
TEST(ReplayDocument, CommitFlipComparesTheLastPreviewWithTheFinalText) {
  EXPECT_FALSE(commit_flip({"ㅎ", "하", "한"}, "한"));
  EXPECT_TRUE(commit_flip({"ㅎ", "하", "한"}, "gks"));
  EXPECT_TRUE(commit_flip({}, ""));
}

// Builds the row with tracing on, because the settle test reads and writes through `trace`, which
// must be present.
Row traced_row(std::string word) {
  WordRecord record;
  record.word = std::move(word);
  record.keys = record.word;
  record.final_text = record.word;
  return build_row(std::move(record), true);
}

// Pieces are split at Unicode white space, including the ideographic space U+3000, and their
// number must equal the word count. "오늘meeting" is one piece and "오늘 meet ing" is three, so with
// two words neither settles any row.
TEST(ReplayDocument, SettledTextTakesThePiecesOfTheLineOnlyWhenTheyMatchTheWords) {
  struct Case {
    std::string line;
    std::vector<std::optional<std::string>> settled;
  };
  const Case cases[] = {
      {"오늘 meeting", {"오늘", "meeting"}},
      {"  오늘\t\u3000 meeting \n", {"오늘", "meeting"}},
      {"오늘meeting", {std::nullopt, std::nullopt}},
      {"오늘 meet ing", {std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    std::vector<Row> rows = {traced_row("before"), traced_row("오늘"), traced_row("meeting")};
    rows[0].trace->settled_text = "untouched";
    // The span leaves out row 0, which stands for an earlier sentence; its "untouched" text shows
    // that settling stays within the span.
    settle(c.line, 2, std::span<Row>(rows).subspan(1));
    EXPECT_EQ(rows[0].trace->settled_text, "untouched");
    EXPECT_EQ(rows[1].trace->settled_text, c.settled[0]) << c.line;
    EXPECT_EQ(rows[2].trace->settled_text, c.settled[1]) << c.line;
  }
}

// The old text must end the line, its trailing space included. "kssud " is shorter than the old
// text and stays as it is, as does a line whose response carries no look-back.
TEST(ReplayDocument, LookBackReplacesOnlyTextAtTheEndOfTheLine) {
  session::Response response;
  response.lookback = session::Reconversion{"dkssud ", "안녕 "};
  struct Case {
    std::string line;
    std::string after;
  };
  const Case cases[] = {
      {"hello dkssud ", "hello 안녕 "},
      {"dkssud hello ", "dkssud hello "},
      {"kssud ", "kssud "},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    apply_lookback(line, response);
    EXPECT_EQ(line, c.after);
  }
  std::string line = "dkssud ";
  apply_lookback(line, session::Response{});
  EXPECT_EQ(line, "dkssud ");
}

// The exact string pins the format: keys in sorted order, Hangul left as it is, and only quotes,
// backslashes and control characters escaped. Whole durations keep a fraction (8.0), and infinity
// becomes null.
TEST(ReplayDocument, JsonHasSortedKeysMinimalEscapesAndDurationsWithAFraction) {
  WordRecord record;
  record.word = "a\"b";
  record.keys = "a\"b";
  record.effective_context = "x\\y";
  record.context = "t\u0001";
  record.confidence = "Known";
  record.previews = {"a", "a\"", "a\"b"};
  record.key_latencies = {8.0, 12.5, std::numeric_limits<double>::infinity()};
  // The two trailing spaces must be gone from `typed_text` in the expected output.
  record.word_text = "a\"b  ";
  record.final_text = "a\"b";
  record.commit_latency = 0.0;
  record.sentence_index = 2;
  record.word_index = 1;
  Document document;
  document.id = "문장\n1";
  // The same record is built twice, traced and untraced; the untraced row keeps just four fields.
  // `settled_text` is null because `settle` is not called here.
  document.rows.push_back(build_row(record, true));
  document.rows.push_back(build_row(record, false));
  EXPECT_EQ(to_json(document),
            "{\"id\":\"문장\\n1\",\"rows\":[{\"commit_elapsed_us\":0.0,\"commit_flip\":false,"
            "\"confidence\":\"Known\",\"context\":\"t\\u0001\",\"effective_context\":\"x\\\\y\","
            "\"elapsed_us\":[8.0,12.5,null],\"final\":\"a\\\"b\",\"keys\":\"a\\\"b\","
            "\"preview\":[\"a\",\"a\\\"\",\"a\\\"b\"],\"sentence_index\":2,\"settled_text\":null,"
            "\"stable_key\":1,\"text\":\"a\\\"b\",\"typed_text\":\"a\\\"b\",\"word\":\"a\\\"b\","
            "\"word_index\":1},"
            "{\"confidence\":\"Known\",\"keys\":\"a\\\"b\",\"text\":\"a\\\"b\",\"word\":\"a\\\"b\"}],"
            "\"schema\":1}");
}

}  // namespace
}  // namespace gareum::prompt_replay
