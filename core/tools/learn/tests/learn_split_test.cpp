// The document split, the guard-word lists and the leakage audit.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fsx.h"
#include "split.h"

namespace gareum_learn::split {
namespace {

// Checks three parts of the split code: how documents are divided into training and validation,
// how guard words are parsed and given a side, and how the audit counts ids used on both sides.
// The document tests write plain records, which the two helpers turn into split input and back
// into ids. That input holds a pointer to this one table, so it must outlive every test.
const std::map<std::string, std::uint32_t> kWords = {{"word", 1}};

struct Doc {
  std::string id;
  std::string content;
  std::int64_t time;
};

// Only the id, the text and the time differ between inputs, so nothing else can explain where a
// document lands.
std::vector<DocIn> inputs(const std::vector<Doc>& docs) {
  std::vector<DocIn> out;
  for (const Doc& doc : docs)
    out.push_back({doc.id, "s", doc.content, &kWords, doc.time});
  return out;
}

std::vector<std::string> ids(const std::vector<DocIn>& docs) {
  std::vector<std::string> out;
  for (const DocIn& doc : docs)
    out.emplace_back(doc.id);
  return out;
}

// Documents with equal text form one group, placed by its oldest time and then by id. Three
// quarters of the groups train, rounded down, though a lone group still trains. In the copies case
// x (5), y (20) and z (30) are three groups, so two train, and d-new follows d-old despite being
// newer than d-c.
TEST(Split, TheOldestThreeQuartersOfTheDistinctTextsTrain) {
  using Ids = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<Doc> docs;
    Ids train;
    Ids validation;
  };
  const Case cases[] = {
      {"nothing", {}, {}, {}},
      {"one document", {{"d-a", "x", 5}}, {"d-a"}, {}},
      {"three texts", {{"d-c", "z", 30}, {"d-a", "x", 10}, {"d-b", "y", 20}}, {"d-a", "d-b"}, {"d-c"}},
      {"copies stay together, placed by their oldest",
       {{"d-new", "x", 40}, {"d-b", "y", 20}, {"d-old", "x", 5}, {"d-c", "z", 30}},
       {"d-old", "d-new", "d-b"},
       {"d-c"}},
      {"equal oldest times go by id",
       {{"d-2", "y", 10}, {"d-1", "x", 10}, {"d-9", "w", 10}},
       {"d-1", "d-2"},
       {"d-9"}},
      {"a negative time comes first", {{"d-a", "x", 0}, {"d-b", "y", -1}}, {"d-b"}, {"d-a"}},
  };
  for (const Case& c : cases) {
    Splits splits = split(inputs(c.docs));
    EXPECT_EQ(ids(splits.train), c.train) << c.name;
    EXPECT_EQ(ids(splits.validation), c.validation) << c.name;
  }

  // Five texts give 3.75 and nine give 6.75, so rounding to the nearest would fail here.
  const std::pair<int, std::size_t> sizes[] = {{2, 1}, {3, 2}, {4, 3}, {5, 3}, {8, 6}, {9, 6}};
  for (auto [n, training] : sizes) {
    std::vector<Doc> docs;
    for (int i = 0; i < n; ++i)
      docs.push_back({"d-" + std::to_string(i), std::to_string(i), i});
    Splits splits = split(inputs(docs));
    EXPECT_EQ(splits.train.size(), training) << n;
    EXPECT_EQ(splits.validation.size(), static_cast<std::size_t>(n) - training) << n;
  }
}

TEST(Guards, EachWordGoesToTheSideItsDigestGives) {
  // The lists mix line endings, comments, a blank line and a last line without a newline. An
  // English line may be just the word, while a Korean line needs keys, a tab and the word; the
  // count may be absent in both.
  Guards guards = parse_guards(
      "# word\tcount\tdict|nodict — a comment\r\npiazza\t160\tnodict\r\ncomputer\t4303\tdict\n\nsure",
      "# keys\tword\tcount\nvmflsxj\t프린터\t410\nnotab\n\t빈\t1\nqhanf\t보물\nrkrhddml\t가공의\t637\n");
  std::vector<GuardWord> all = guards.development;
  all.insert(all.end(), guards.sealed.begin(), guards.sealed.end());
  std::map<std::string, GuardWord> by_word;
  for (const GuardWord& guard : all)
    by_word[guard.word] = guard;
  ASSERT_EQ(by_word.size(), 6u);  // the untabbed and the keyless Korean lines are skipped
  EXPECT_EQ(by_word["piazza"].keys, "piazza");
  EXPECT_FALSE(by_word["piazza"].korean);
  EXPECT_EQ(by_word["보물"].keys, "qhanf");
  EXPECT_TRUE(by_word["보물"].korean);
  for (const GuardWord& guard : all) {
    std::string digest = fsx::sha("guard\t" + guard.word);
    EXPECT_EQ(guard.id, std::string("guard-") + (guard.korean ? "ko" : "en") + "-" + digest.substr(0, 12));
    EXPECT_EQ(guard.id.size(), 21u);
    // The first digest byte decides: 3a is 58, even, so development; 3b is 59, so sealed.
    bool development = std::stoi(digest.substr(0, 2), nullptr, 16) % 2 == 0;
    const std::vector<GuardWord>& side = development ? guards.development : guards.sealed;
    EXPECT_TRUE(std::any_of(side.begin(), side.end(), [&](const GuardWord& g) { return g.id == guard.id; }))
        << guard.word;
  }

  const Guards& built = split::guards();
  EXPECT_EQ(built.development.size() + built.sealed.size(), 2000u);
  // The same address twice shows that the built-in lists are one shared object, not rebuilt for
  // each call.
  EXPECT_EQ(&built, &split::guards());
}

TEST(Audit, CountsTheIdsThatAreBothTrainingAndEvaluationMaterial) {
  std::vector<Doc> train = {{"d-1", "x", 1}, {"d-1", "x", 2}, {"d-2", "y", 3}};
  std::vector<Doc> validation = {{"d-3", "z", 4}, {"d-3", "z", 5}};
  std::vector<GuardWord> development = {{"guard-en-aaaaaaaaaaaa", "a", "a", false}};
  std::vector<GuardWord> sealed = {{"guard-en-bbbbbbbbbbbb", "b", "b", false}};
  Splits splits{inputs(train), inputs(validation)};
  TrainView view = splits.train_view(development, {}, {});

  // The repeated d-3 counts twice in validation_ids, so that number is of entries, not of distinct
  // ids.
  Audit clean = audit(view, splits.validation, {"g-1", "g-2"}, sealed);
  EXPECT_EQ(
      to_json(clean),
      (nlohmann::json{
          {"leaked", 0}, {"sealed_guard_ids", 1}, {"test_ids", 2}, {"train_ids", 3}, {"validation_ids", 2}}));
  EXPECT_EQ(audit(view, splits.validation, {"g-1", "d-2"}, sealed).leaked, 1u);
  // Passing the development guards as the sealed ones must leak, which proves that the view
  // carries their ids as training material.
  EXPECT_EQ(audit(view, splits.validation, {}, development).leaked, 1u);
}

}  // namespace
}  // namespace gareum_learn::split
