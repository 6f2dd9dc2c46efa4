// The label and seal files, the context rule, the supply and its minimums, the test set, the
// fingerprints and the judging.
#include <gtest/gtest.h>

#include <map>

#include "eval.h"
#include "fsx.h"
#include "learn_fixture.h"
#include "state.h"

namespace gareum_learn::eval {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::write_file;
using testing::Home;

// The parameter order is not the field order: context comes last here because few cases need it,
// and is moved to third place below. `created` is fixed at 0, so a test about recheck timing has
// to set it afterwards.
Label label(std::string id,
            std::string keys,
            std::string expected,
            std::string session = "s",
            std::int64_t day = 1,
            std::string recheck = "none",
            std::string context = "") {
  return {
      std::move(id),     std::move(keys), std::move(context), std::move(expected), std::move(session), day, 0,
      std::move(recheck)};
}

// Comparing whole strings pins the field order, the lack of whitespace and the escaping of quotes,
// while Hangul stays as plain UTF-8. Reading the bytes and writing them again must give the same
// bytes.
TEST(Labels, TheFileIsWrittenInRecordOrderAndReadLeniently) {
  Labels labels;
  labels.cases = {{"e-1", "dkssud", "앞 \"말\"", "s_1", -2}};
  labels.labels = {{"g-1", "hello", "", "en", "s-2", 19000, 1700000000, "pending"}};
  const std::string bytes =
      R"({"cases":[{"id":"e-1","keys":"dkssud","context":"앞 \"말\"","session":"s_1","day":-2}],)"
      R"("labels":[{"id":"g-1","keys":"hello","context":"","expected":"en","session":"s-2","day":19000,)"
      R"("created":1700000000,"recheck":"pending"}]})";
  EXPECT_EQ(serialize(labels), bytes);
  auto reread = parse_labels(bytes);
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(serialize(*reread), bytes);

  // Lenient means that unknown members such as "future" and "note" are skipped, missing ones take
  // empty or zero values, and surrounding whitespace is accepted. The unknown members are not
  // written back.
  auto sparse = parse_labels(" {\"labels\":[{\"id\":\"g-4\",\"future\":{}}],\"note\":1}\r\n");
  ASSERT_TRUE(sparse.ok());
  ASSERT_EQ(sparse->labels.size(), 1u);
  // A missing recheck stays empty and does not become "none". The difference matters, since a
  // label with an empty recheck is not eligible in the supply test.
  EXPECT_EQ(sparse->labels[0].recheck, "");
  EXPECT_EQ(serialize(*sparse),
            R"({"cases":[],"labels":[{"id":"g-4","keys":"","context":"","expected":"","session":"","day":0,)"
            R"("created":0,"recheck":""}]})");

  // Leniency ends at the structure: a byte order mark, text after the object, a repeated member, a
  // wrong type, a fraction, or 9223372036854775808, one above the largest signed 64-bit value,
  // each make the whole file corrupt.
  for (const char* refused :
       {"", "[]", "{} x", "\xEF\xBB\xBF{}", R"({"labels":[{"id":"a","id":"b"}]})", R"({"cases":{}})",
        R"({"labels":[{"day":1.5}]})", R"({"labels":[{"created":9223372036854775808}]})",
        R"({"labels":[{"keys":1}]})", R"({"cases":[],"cases":[]})"})
    EXPECT_EQ(parse_labels(refused).code(), codes::state_corrupt) << refused;
}

TEST(Labels, TheAreaReadsNothingAsEmptyAndNeverRewritesAFileItCannotRead) {
  Home home;
  Area area(home.paths.state / "eval");
  auto none = area.labels();
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->cases.empty() && none->labels.empty());
  ASSERT_TRUE(area.save_labels(*none).ok());
  EXPECT_EQ(read_file(home.paths.state / "eval/labels.json"), R"({"cases":[],"labels":[]})");

  write_file(home.paths.state / "eval/labels.json", "{\"cases\":[");
  EXPECT_EQ(area.labels().code(), codes::state_corrupt);
  // Reading a damaged file reports it and leaves its bytes alone; replacing it with an empty one
  // would lose the answers it still holds.
  EXPECT_EQ(read_file(home.paths.state / "eval/labels.json"), "{\"cases\":[");
}

TEST(Labels, AContextHoldsAtMostSixtyFourCharactersAndNoControlCharacter) {
  // Each syllable takes three bytes in UTF-8, so this text is 64 characters but 192 bytes. A limit
  // that counted bytes would wrongly refuse it.
  std::string syllables;
  for (int i = 0; i < 64; ++i)
    syllables += "가";
  // The control characters include DEL and the two-byte U+0085, so a check for bytes below 0x20 is
  // not enough. U+00A0, just past that second control range, is allowed.
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {syllables, true},
      {syllables + "a", false},
      {std::string(65, 'a'), false},
      {"a\tb", false},
      {"a\nb", false},
      {"a\x7f", false},
      {"a\xc2\x85", false},
      {"a\xc2\xa0 ~", true},
  };
  for (const auto& [text, valid] : cases)
    EXPECT_EQ(valid_context(text), valid) << text;
}

TEST(Seals, TheFileRoundTripsAndAcceptsTheArrayForm) {
  // The ten result counters run from 9 down to 0, all different, so two swapped fields would show
  // in the text. 4294967295 is the largest value a 32-bit counter holds.
  Seal seal{3,
            -1,
            {"g-2", "g-1"},
            std::string(64, 'a'),
            "b:full",
            "empty",
            {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
            11,
            4294967295,
            true,
            "deleted"};
  const std::string bytes =
      R"([{"id":3,"created":-1,"label_ids":["g-2","g-1"],"memory":")" + std::string(64, 'a') +
      R"(","candidate":"b:full","baseline":"empty","result":{"test_items":9,"baseline_correct":8,)"
      R"("candidate_correct":7,"improvements":6,"regressions":5,"sealed_guard":4,"guard_regressions":3,)"
      R"("ko":2,"en":1,"keep":0},"overlap_excluded":11,"duplicates_excluded":4294967295,"promoted":true,)"
      R"("evidence":"deleted"}])";
  EXPECT_EQ(serialize(std::vector<Seal>{seal}), bytes);
  auto reread = parse_seals(bytes);
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(serialize(*reread), bytes);

  // A seal may also be an array of its values in field order, and so may its result. Short arrays
  // leave the rest at their defaults: [1,1] sets test_items and baseline_correct, and this record
  // ends before its `promoted` value.
  auto arrays = parse_seals(R"([[5,7,["g-1"],"m","c","current",[1,1]],{"id":6}])");
  ASSERT_TRUE(arrays.ok());
  ASSERT_EQ(arrays->size(), 2u);
  EXPECT_EQ((*arrays)[0].baseline, "current");
  EXPECT_EQ((*arrays)[0].result, (Judgement{1, 1}));
  EXPECT_FALSE((*arrays)[0].promoted);
  EXPECT_EQ((*arrays)[1].result, Judgement{});
  EXPECT_EQ((*arrays)[1].label_ids, std::vector<std::string>{});

  // The last entry has twelve values where a seal has eleven fields, so a longer array is refused
  // although a shorter one is fine. 4294967296 is one too many for a 32-bit counter, and
  // `promoted` must be a boolean, not 1.
  for (const char* refused :
       {"{}", "[1]", R"([{"id":-1}])", R"([{"result":{"ko":4294967296}}])", R"([{"result":"x"}])",
        R"([{"id":1,"id":1}])", R"([{"promoted":1}])", "[] []", R"([[1,2,[],"","","",{},0,0,false,"",9]])"})
    EXPECT_EQ(parse_seals(refused).code(), codes::state_corrupt) << refused;

  Home home;
  Area area(home.paths.state / "eval");
  auto none = area.seals();
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  ASSERT_TRUE(area.save_seals(*reread).ok());
  EXPECT_EQ(read_file(home.paths.state / "eval/seals.json"), bytes);
}

// Eligible means an answer of ko, en or keep together with a recheck of "none" or "confirmed".
// That leaves g-1, g-2 and g-3, and the session and day counts come from these alone: s1 and s2,
// days 1 and 2.
TEST(Supply, CountsEligibleLabelsRechecksAndQueuedCases) {
  Labels labels;
  labels.cases = {{"e-1", "a", "", "s", 1}, {"e-2", "b", "", "s", 1}};
  labels.labels = {
      label("g-1", "a", "ko", "s1", 1),
      label("g-2", "b", "en", "s2", 2, "confirmed"),
      label("g-3", "c", "keep", "s1", 2),
      label("g-4", "d", "unknown", "s3", 3),
      label("g-5", "e", "ko", "s4", 4, "pending"),
      label("g-6", "f", "ko", "s4", 4, "pending"),
      label("g-7", "g", "en", "s5", 5, "mismatch"),
      label("g-8", "h", "ko", "s5", 5, ""),
  };
  labels.labels[4].created = 1000;
  labels.labels[5].created = 1001;
  // At this instant g-5, created at 1000, is exactly kRecheckDelay old and due, while g-6 is one
  // second short. Both still count as pending.
  Supply s = supply(labels, 1000 + kRecheckDelay);
  EXPECT_EQ(
      to_json(s).dump(),
      R"({"days":2,"eligible":3,"en":1,"g_total":8,"keep":1,"ko":1,"minimums_met":false,"mismatched":1,)"
      R"("pending_cases":2,"recheck_due":1,"recheck_pending":2,"sessions":2,"unknown":1})");
}

// `count` eligible labels over `sessions` sessions and `days` days, with the given answers.
std::vector<Label> material(int ko, int en, int keep, int sessions, int days) {
  std::vector<Label> out;
  int n = 0;
  // `n` runs on through all three calls, so ids and keys never repeat, and sessions and days are
  // dealt out in turn across the answers. At about 200 labels each requested session and day is
  // reached.
  auto add = [&](int count, const char* answer) {
    for (int i = 0; i < count; ++i, ++n)
      out.push_back(label("g-" + std::to_string(n), "k" + std::to_string(n), answer,
                          "s" + std::to_string(n % sessions), n % days));
  };
  add(ko, "ko");
  add(en, "en");
  add(keep, "keep");
  return out;
}

TEST(Supply, TheMinimumsAreTwoHundredLabelsTenSessionsSevenDaysAndFiftyOfEachLanguage) {
  struct Case {
    int ko, en, keep, sessions, days;
    bool met;
  };
  // Each refused row misses a single minimum: 49 en, 49 ko, 199 labels in total, 9 sessions, then
  // 6 days. The first row sits exactly on every limit, and the last shows that "keep" answers add
  // to the total but have no minimum of their own.
  const Case cases[] = {
      {50, 50, 100, 10, 7, true}, {50, 49, 200, 10, 7, false}, {49, 151, 0, 10, 7, false},
      {100, 99, 0, 10, 7, false}, {100, 100, 0, 9, 7, false},  {100, 100, 0, 10, 6, false},
      {150, 50, 0, 10, 7, true},
  };
  for (const Case& c : cases) {
    std::vector<Label> labels = material(c.ko, c.en, c.keep, c.sessions, c.days);
    EXPECT_EQ(meets_minimums(counts(eligible(labels))), c.met) << c.ko << " " << c.en << " " << c.keep;
  }
}

TEST(TestSets, OverlapsAndDuplicatesAreLeftOut) {
  Labels labels;
  labels.labels = {
      label("g-1", "Dkssud", "ko", "s1"),
      label("g-2", "dkSSUD", "en", "s1"),                     // duplicate of g-1, letter case aside
      label("g-3", "dkssud", "ko", "s2"),                     // another session
      label("g-4", "dkssud", "ko", "s1", 1, "none", "앞말"),  // another context
      label("g-5", "Protected", "ko", "s1"),                  // a protected key of the memory
      label("g-6", "REGISTERED", "keep", "s1"),               // a registered keys digest
      label("g-7", "gksrmf", "unknown", "s1"),                // not eligible
      label("g-8", "gksrmf", "ko", "s1", 1, "pending"),       // not eligible
      label("g-9", "gksrmf", "ko", "s1", 1, "confirmed"),
  };
  // The text that is no digest matches nothing and causes no error. Both the protected key and the
  // registered digest match without regard to letter case: "Protected" and "REGISTERED" are left
  // out.
  TestSet set = test_set(labels, {"protected"}, {state::keys_digest("registered"), "not a digest"});
  // A duplicate shares session, context and keys, and the first one stays even when the answers
  // differ, as with g-1 and g-2. g-9 stays because the ineligible g-7 and g-8 before it don't
  // claim the key.
  EXPECT_EQ(set.ids(), (std::vector<std::string>{"g-1", "g-3", "g-4", "g-9"}));
  // Only g-5 and g-6 count here. Ineligible labels appear in neither exclusion count.
  EXPECT_EQ(set.overlap_excluded, 2u);
  EXPECT_EQ(set.duplicates_excluded, 1u);
}

TEST(TestSets, FingerprintsDependOnTheSetsAloneNotTheirOrder) {
  Labels labels;
  labels.labels = {label("g-10", "a", "ko"), label("g-9", "b", "ko")};
  TestSet forward = test_set(labels, {}, {});
  TestSet backward = forward;
  std::swap(backward.labels[0], backward.labels[1]);
  // Ids are sorted as text, so "g-10" comes before "g-9", and are joined by newlines with none at
  // the end. Changing the sort or the separator would change the fingerprint of an unchanged set.
  EXPECT_EQ(label_fingerprint(forward), fsx::sha("g-10\ng-9"));
  EXPECT_EQ(label_fingerprint(backward), label_fingerprint(forward));

  std::vector<asset::Entry> entries = {{"keep", "b", {"s-1"}}, {"convert", "가", {}}};
  std::vector<asset::Entry> reordered = {entries[1], entries[0]};
  // Each entry becomes a line of its kind, a tab and its text. The list holding "s-1" does not
  // enter the hash, so the same words with other sources give the same fingerprint.
  EXPECT_EQ(candidate_fingerprint(entries, false), fsx::sha("convert\t가\nkeep\tb"));
  EXPECT_EQ(candidate_fingerprint(reordered, false), candidate_fingerprint(entries, false));
  // The flag is appended after the digest and not hashed into it, so both forms share the same
  // first 64 characters.
  EXPECT_EQ(candidate_fingerprint(entries, true), candidate_fingerprint(entries, false) + ":full");
  EXPECT_EQ(candidate_fingerprint({}, false), fsx::sha(""));
}

// An engine that reads from a table, and reads every other key text as it was typed.
struct TableEngine {
  std::map<std::string, Reading> readings;
  // The fallback returns the keys unchanged with the flag false, so a test lists only the keys an
  // engine treats differently.
  Reading decide(std::string_view keys) const {
    auto found = readings.find(std::string(keys));
    return found == readings.end() ? Reading{std::string(keys), false} : found->second;
  }
};

TEST(Judging, EachAnswerHasItsOwnRuleOfRightAndWrong) {
  struct Case {
    std::string expected;
    Reading baseline;
    Reading candidate;
    Judgement judged;  // of this one label
  };
  // "ko" looks only at the flag, so "아무" passes though it is another word. "en" needs the exact
  // keys, letter case included, and a false flag. "keep" needs unchanged text and ignores the
  // flag. In the first row the baseline fails and the candidate passes: one item, 0 and 1 correct,
  // one improvement, one ko.
  const Case cases[] = {
      {"ko", {"dkssud", false}, {"아무", true}, {1, 0, 1, 1, 0, 0, 0, 1, 0, 0}},
      {"ko", {"안녕", true}, {"dkssud", false}, {1, 1, 0, 0, 1, 0, 0, 1, 0, 0}},
      {"en", {"Dkssud", false}, {"dkssud", false}, {1, 0, 1, 1, 0, 0, 0, 0, 1, 0}},
      {"en", {"dkssud", true}, {"dkssud", false}, {1, 0, 1, 1, 0, 0, 0, 0, 1, 0}},
      {"en", {"dkssud", false}, {"안녕", true}, {1, 1, 0, 0, 1, 0, 0, 0, 1, 0}},
      {"keep", {"dkssud", false}, {"dkssud", true}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"keep", {"dkssud", false}, {"안녕", true}, {1, 1, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    Labels labels;
    labels.labels = {label("g-1", "dkssud", c.expected)};
    TestSet set = test_set(labels, {}, {});
    TableEngine baseline{{{"dkssud", c.baseline}}};
    TableEngine candidate{{{"dkssud", c.candidate}}};
    EXPECT_EQ(judge(set, {}, baseline, candidate), c.judged) << c.expected << " " << c.candidate.text;
  }
}

TEST(Judging, OnlyAGuardWordTheBaselineGetsRightCanRegress) {
  std::vector<split::GuardWord> guards = {
      {"guard-ko-1", "안녕", "dkssud", true},   // right, and the candidate breaks it
      {"guard-ko-2", "한글", "gksrmf", true},   // right, and kept
      {"guard-en-3", "hello", "hello", false},  // the baseline already gets it wrong
  };
  TableEngine baseline{
      {{"dkssud", {"안녕", true}}, {"gksrmf", {"한글", true}}, {"hello", {"ㅗ디ㅣㅐ", true}}}};
  // "dkssud" is absent, so the candidate returns it as typed and loses "안녕". "한글" counts as kept
  // although its flag is now false, as the text still matches. "hi" is wrong too, but the baseline
  // had already failed on that word.
  TableEngine candidate{{{"gksrmf", {"한글", false}}, {"hello", {"hi", false}}}};
  Judgement judged = judge(TestSet{}, guards, baseline, candidate);
  // All three guard words are counted, including the one that cannot regress, and none of them
  // adds to test_items.
  EXPECT_EQ(judged.sealed_guard, 3u);
  EXPECT_EQ(judged.guard_regressions, 1u);
  EXPECT_EQ(judged.test_items, 0u);
}

}  // namespace
}  // namespace gareum_learn::eval
