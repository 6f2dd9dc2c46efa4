// Candidate generation (thresholds, exclusions, conflicts, order and cap) and the validation of a
// generated set (attribution of every change, the guard words, the development verdict).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "clock.h"
#include "generate.h"
#include "state.h"

namespace gareum_learn::generate {
namespace {

using Counts = std::map<std::string, std::uint32_t>;

// Small documents written as word counts are fed to generate and validate, and the results are
// compared with totals worked out by hand. No real engine takes part: a Reader built from a map
// stands in for it, so each test decides which key texts read right. The Generate tests use one
// reader, and a word must be misread by it to be proposed. The Validate tests pass hand-made
// candidates and two readers, baseline and development, and check which candidate is charged for
// each difference between them. Times are in seconds, and the local day comes from the machine's
// time zone.
constexpr std::int64_t kDay = 86'400;
constexpr std::int64_t kNoon = 19'000 * kDay + kDay / 2;

// Owns the word counts that split::DocIn only points to.
struct Doc {
  std::string id;
  std::string source;
  std::int64_t time;
  Counts words;
};

// Each DocIn holds a pointer into its Doc, so the vector passed in must outlive the result and
// must not be resized meanwhile.
std::vector<split::DocIn> inputs(const std::vector<Doc>& docs) {
  std::vector<split::DocIn> out;
  // By reference on purpose: the address of a loop copy's words would dangle after each step.
  for (const Doc& doc : docs)
    out.push_back({doc.id, doc.source, doc.id, &doc.words, doc.time});
  return out;
}

// An engine that gets only the listed key texts right and shows "?" for the rest.
Reader knowing(std::map<std::string, std::string> right) {
  // The map moves into the closure, so the reader outlives the call that made it. The "?" equals
  // no word used here, so knowing({}) misreads everything.
  return [right = std::move(right)](std::string_view keys) {
    // The lookup is exact: an entry for "abcd" does not cover "Abcd", which is why tests list
    // both.
    auto found = right.find(std::string(keys));
    return found == right.end() ? std::string("?") : found->second;
  };
}

std::vector<std::string> words_of(const std::vector<Generated>& generated) {
  std::vector<std::string> out;
  for (const Generated& candidate : generated)
    out.push_back(candidate.word);
  return out;
}

TEST(Generate, ACandidateNeedsThreeExamplesInTwoDocumentsOnTwoLocalDays) {
  // Two instants an hour apart around local midnight.
  std::int64_t day = kNoon / kDay + 1;
  // Local time is UTC plus the offset, so the instant of local midnight is the day's start minus
  // the offset. At nine hours ahead, local midnight of day 19001 is 15:00 UTC of day 19000.
  std::int64_t midnight = day * kDay - clock::local_offset(day * kDay);
  struct Case {
    const char* name;
    std::vector<Doc> docs;
    std::vector<std::string> expected;
  };
  // The second row has 4 examples in 2 documents but one day; the fifth has 2 documents and 2 days
  // but only 2 examples. zk1rk and hello have 6 examples each, so their counts are not what stops
  // them.
  const Case cases[] = {
      {"five times in one document", {{"d1", "s", kNoon, {{"zkfrk", 5}}}}, {}},
      {"two documents of one day",
       {{"d1", "s", kNoon, {{"zkfrk", 2}}}, {"d2", "s", kNoon + 60, {{"zkfrk", 2}}}},
       {}},
      {"an hour apart around midnight",
       {{"d1", "s", midnight - 1800, {{"zkfrk", 2}}}, {"d2", "s", midnight + 1800, {{"zkfrk", 1}}}},
       {"zkfrk"}},
      {"three times, two documents, two days",
       {{"d1", "a", kNoon, {{"zkfrk", 2}}}, {"d2", "b", kNoon + kDay, {{"zkfrk", 1}}}},
       {"zkfrk"}},
      {"two times only", {{"d1", "s", kNoon, {{"zkfrk", 1}}}, {"d2", "s", kNoon + kDay, {{"zkfrk", 1}}}}, {}},
      {"a word of no kind",
       {{"d1", "s", kNoon, {{"zk1rk", 3}}}, {"d2", "s", kNoon + kDay, {{"zk1rk", 3}}}},
       {}},
      {"a word the baseline gets right",
       {{"d1", "s", kNoon, {{"hello", 3}}}, {"d2", "s", kNoon + kDay, {{"hello", 3}}}},
       {}},
      {"a Korean word to convert",
       {{"d1", "s", kNoon, {{"보물상자", 3}}}, {"d2", "s", kNoon + kDay, {{"보물상자", 3}}}},
       {"보물상자"}},
  };
  for (const Case& c : cases) {
    split::TrainView view{inputs(c.docs), {}, {}, {}};
    EXPECT_EQ(words_of(generate(view, knowing({{"hello", "hello"}}))), c.expected) << c.name;
  }

  // The Korean word totals 2 + 2 + 1 = 5 examples in 3 documents, but d2 and d3 share a day, so
  // days is 2. Support adds up by source: s-a 2, s-b 2 + 1 = 3. zkfrk just meets the thresholds
  // with 3 examples and so comes second.
  std::vector<Doc> docs = {{"d1", "s-a", kNoon, {{"zkfrk", 2}, {"보물상자", 2}}},
                           {"d2", "s-b", kNoon + kDay, {{"zkfrk", 1}, {"보물상자", 2}}},
                           {"d3", "s-b", kNoon + kDay, {{"보물상자", 1}}}};
  auto generated = generate({inputs(docs), {}, {}, {}}, knowing({}));
  ASSERT_EQ(generated.size(), 2u);
  const Generated& korean = generated[0];
  EXPECT_EQ(korean.word, "보물상자");
  // Keys of the two-set Korean layout: 보 is qh, 물 is anf, 상 is tkd, 자 is wk.
  EXPECT_EQ(korean.keys, "qhanftkdwk");
  EXPECT_EQ(korean.kind, "convert");
  EXPECT_EQ(korean.examples, 5u);
  EXPECT_EQ(korean.documents, 3u);
  EXPECT_EQ(korean.days, 2u);
  EXPECT_EQ(korean.support, (Counts{{"s-a", 2}, {"s-b", 3}}));
  EXPECT_EQ(generated[1].kind, "keep");
  EXPECT_EQ(entry(korean), (asset::Entry{"convert", "보물상자", {"s-a", "s-b"}}));
}

TEST(Generate, WhatTheUserDecidedOrRejectedIsNeverProposed) {
  // Six examples for each word, so ties are broken by byte order, which puts the capital of Zkfrk
  // first.
  std::vector<Doc> docs = {{"d1", "s", kNoon, {{"zkfrk", 3}, {"Zkfrk", 3}, {"qwxzq", 3}}},
                           {"d2", "s", kNoon + kDay, {{"zkfrk", 3}, {"Zkfrk", 3}, {"qwxzq", 3}}}};
  split::TrainView view{inputs(docs), {}, {}, {}};
  EXPECT_EQ(words_of(generate(view, knowing({}))), (std::vector<std::string>{"Zkfrk", "qwxzq", "zkfrk"}));
  // A registered or protected key text blocks every word typed with it, in any letter case.
  view.excluded_keys = {state::keys_digest("ZKFRK")};
  EXPECT_EQ(words_of(generate(view, knowing({}))), (std::vector<std::string>{"qwxzq"}));
  // A rejection blocks only its kind and word.
  view.excluded_keys.clear();
  // The rejection of zkfrk leaves Zkfrk proposed, since the exact word counts here. The one of
  // qwxzq has no effect because its kind is convert, while the word is proposed as keep.
  view.rejected_words = {state::word_digest("keep", "zkfrk"), state::word_digest("convert", "qwxzq")};
  EXPECT_EQ(words_of(generate(view, knowing({}))), (std::vector<std::string>{"Zkfrk", "qwxzq"}));
}

TEST(Generate, ConflictsAreOtherWordsOfTheSameKeysFromTrainingOrTheGuards) {
  // 가나 occurs once, too rarely to be a candidate, yet it still conflicts with rksk, which types
  // it.
  std::vector<Doc> docs = {{"d1", "s", kNoon, {{"rksk", 3}, {"가나", 1}, {"Zkfrk", 2}, {"zkfrk", 3}}},
                           {"d2", "s", kNoon + kDay, {{"rksk", 1}, {"Zkfrk", 1}, {"zkfrk", 1}}}};
  std::vector<split::GuardWord> guards = {{"guard-ko-x", "카카", "zkfrk", true}};
  auto generated = generate({inputs(docs), guards, {}, {}}, knowing({}));
  ASSERT_EQ(words_of(generated), (std::vector<std::string>{"rksk", "zkfrk", "Zkfrk"}));
  EXPECT_EQ(generated[0].conflicts, (std::vector<std::string>{"가나"}));
  EXPECT_EQ(generated[1].conflicts, (std::vector<std::string>{"카카"}));
  // The guard's keys match in either letter case, and zkfrk and Zkfrk are not conflicts of each
  // other.
  EXPECT_EQ(generated[2].conflicts, (std::vector<std::string>{"카카"}));
}

TEST(Generate, TheMostExamplesComeFirstAndAtMost256AreKept) {
  Doc first{"d1", "s", kNoon, {}};
  Doc second{"d2", "s", kNoon + kDay, {}};
  for (int i = 0; i < 300; ++i) {
    std::string word = {'w', static_cast<char>('a' + i / 26 % 26), static_cast<char>('a' + i % 26)};
    // With the one from the second document, totals run from 3 to 9. Of 300 words, 43 have each
    // total from 3 to 8 and 42 have 9, so 42 + 5 * 43 = 257 have 4 or more, one above the cap.
    first.words[word] = 2 + static_cast<std::uint32_t>(i % 7);
    second.words[word] = 1;
  }
  std::vector<Doc> docs = {first, second};
  auto generated = generate({inputs(docs), {}, {}, {}}, knowing({}));
  ASSERT_EQ(generated.size(), kMaxGenerated);
  for (std::size_t i = 1; i < generated.size(); ++i) {
    const Generated& a = generated[i - 1];
    const Generated& b = generated[i];
    EXPECT_TRUE(a.examples > b.examples || (a.examples == b.examples && a.word < b.word)) << i;
  }
  EXPECT_EQ(generated.front().examples, 9u);
  EXPECT_EQ(generated.back().examples, 4u);  // every word of 3 examples and one of 4 fall off
  EXPECT_TRUE(generate({{}, {}, {}, {}}, knowing({})).empty());
}

Generated candidate(std::string word, std::vector<std::string> conflicts = {}) {
  Generated g;
  // The copy must come before the move in the next line, which empties word.
  g.keys = word;
  g.word = std::move(word);
  g.conflicts = std::move(conflicts);
  g.kind = "keep";
  return g;
}

TEST(Validate, EveryChangeIsBlamedOnTheCandidateOfItsKeys) {
  // efgh is split over both documents, 1 + 3, to show that losses add up across them.
  std::vector<Doc> validation = {{"v1", "s", kNoon, {{"abcd", 2}, {"efgh", 1}, {"Abcd", 1}, {"mixed1", 9}}},
                                 {"v2", "s", kNoon, {{"efgh", 3}, {"ijkl", 1}, {"zkfrk", 4}}}};
  // abcd gets right with the candidates, efgh and the guard word wrong.
  Reader baseline = knowing({{"efgh", "efgh"}, {"zkfrk", "zkfrk"}, {"rksk", "가나"}});
  Reader development = knowing({{"abcd", "abcd"}, {"Abcd", "Abcd"}, {"zkfrk", "zkfrk"}, {"ijkl", "ijkl"}});
  std::vector<split::GuardWord> guards = {{"guard-ko-1", "가나", "rksk", true},
                                          {"guard-en-2", "zkfrk", "zkfrk", false}};
  // abcd and ABCD have the same keys apart from letter case, so only one of them can be credited.
  std::vector<Generated> generated = {candidate("abcd"), candidate("efgh"), candidate("ABCD"),
                                      candidate("rksk")};
  auto docs = inputs(validation);

  Validation result = validate(generated, docs, guards, baseline, development);
  ASSERT_EQ(result.devs.size(), 4u);
  EXPECT_EQ(result.devs[0].improvements, 0u);  // the later candidate of the same keys takes them
  EXPECT_EQ(result.devs[2].improvements, 3u);  // abcd twice, Abcd once
  EXPECT_EQ(result.devs[1].regressions, 4u);   // efgh, weighted by its occurrences
  EXPECT_EQ(result.devs[3].guard_regressions, 1u);
  EXPECT_EQ(result.unattributed, 0u);      // ijkl improved without a candidate: not counted
  EXPECT_EQ(result.validation_words, 5u);  // mixed1 is no word to learn
  EXPECT_EQ(result.guard_words, 2u);
  EXPECT_FALSE(result.devs[0].ok);  // no improvement of its own
  EXPECT_FALSE(result.devs[1].ok);
  EXPECT_TRUE(result.devs[2].ok);
  EXPECT_FALSE(result.devs[3].ok);

  // Nothing else changes, and the three improvements remain, so a conflict alone is enough to fail
  // a candidate.
  generated[2].conflicts = {"abcd"};
  EXPECT_FALSE(validate(generated, docs, guards, baseline, development).devs[2].ok);
}

TEST(Validate, OneUnexplainedLossFailsEveryCandidate) {
  std::vector<Doc> validation = {{"v1", "s", kNoon, {{"abcd", 2}, {"efgh", 1}}}};
  auto docs = inputs(validation);
  // No candidate has the keys of efgh, so its loss cannot be charged to one, and abcd fails
  // despite its two improvements.
  std::vector<Generated> generated = {candidate("abcd")};
  Reader baseline = knowing({{"efgh", "efgh"}});
  Reader development = knowing({{"abcd", "abcd"}});
  Validation result = validate(generated, docs, {}, baseline, development);
  EXPECT_EQ(result.unattributed, 1u);
  EXPECT_EQ(result.devs[0].improvements, 2u);
  EXPECT_FALSE(result.devs[0].ok);

  // A guard word lost to no candidate counts the same.
  std::vector<split::GuardWord> guards = {{"guard-en-1", "wxyz", "wxyz", false}};
  Validation guarded = validate(generated, {}, guards, knowing({{"wxyz", "wxyz"}}), knowing({}));
  EXPECT_EQ(guarded.unattributed, 1u);
  EXPECT_FALSE(guarded.devs[0].ok);

  // Losses are counted even when there is no candidate to judge.
  Validation empty = validate({}, docs, {}, baseline, development);
  EXPECT_TRUE(empty.devs.empty());
  EXPECT_EQ(empty.unattributed, 1u);
}

}  // namespace
}  // namespace gareum_learn::generate
