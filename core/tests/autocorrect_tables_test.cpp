// The built-in autocorrect tables row by row: each entry fixes its wrong side, keeps its right side,
// leaves correct text alone, and Debian's Korean Hunspell dictionary accepts every whole-word right side.
#include <gtest/gtest.h>
#include <hunspell.hxx>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "autocorrect.h"
#include "correct_text.h"

namespace gareum::autocorrect {
namespace {

// Groups leaves the optional rows switched off by default, so without this switch the loops below
// would report every optional row as not fixing its wrong side.
Groups every_group() {
  Groups groups;
  groups.optional = true;
  return groups;
}

std::string describe(const Entry& entry) {
  return std::string(kind_spelling(entry.kind)) + " " + entry.wrong + " → " + entry.right + " (" +
         std::string(group_spelling(entry.group)) + ")";
}

TEST(AutocorrectTables, HoldTheTellingRowsOnce) {
  const auto& entries = builtin()->entries();
  // Whole entries are compared, so a telling row that moves to another kind or group fails just as
  // a missing one does.
  const Entry telling[] = {
      {"됬", "됐", Kind::infix, Group::spelling},      {"않되요", "안 돼요", Kind::suffix, Group::spelling},
      {"몇일", "며칠", Kind::prefix, Group::spelling}, {"왠", "웬", Kind::word, Group::spelling},
      {"트롯", "트로트", Kind::noun, Group::optional}, {"가께우동", "가케우동", Kind::noun, Group::loanword},
      {"teh", "the", Kind::word, Group::english},
  };
  for (const auto& row : telling)
    EXPECT_NE(std::find(entries.begin(), entries.end(), row), entries.end()) << describe(row);
  // A wrong side may occur once across all kinds and groups. The map in LeaveCorrectTextAlone
  // leans on this, as it holds one row per wrong side.
  std::set<std::string> wrongs;
  for (const auto& entry : entries)
    EXPECT_TRUE(wrongs.insert(entry.wrong).second) << "twice: " << entry.wrong;
  for (Group group : {Group::spelling, Group::loanword, Group::optional, Group::english})
    EXPECT_GT(builtin()->count(group), 0u) << group_spelling(group);
  EXPECT_EQ(builtin()->count(Group::user), 0u);
}

TEST(AutocorrectTables, EveryEntryFixesItsWrongAndKeepsItsRight) {
  const auto& table = *builtin();
  Groups groups = every_group();
  for (const auto& entry : table.entries()) {
    auto fixed = table.correct(entry.wrong, groups);
    EXPECT_EQ(fixed.text, entry.right) << describe(entry);
    // A right side has to pass through every row untouched, so a new row must not match inside the
    // right side of another one.
    auto kept = table.correct(entry.right, groups);
    EXPECT_EQ(kept.text, entry.right) << describe(entry);
    EXPECT_TRUE(kept.fixes.empty()) << describe(entry);
  }
}

TEST(AutocorrectTables, LeaveCorrectTextAlone) {
  const auto& table = *builtin();
  // The pointers lead into the built-in table's own entries, which outlive this map.
  std::map<std::string, const Entry*> rows;
  for (const auto& entry : table.entries())
    rows.emplace(entry.wrong, &entry);
  const auto sentences = test::correct_sentences();
  // With a missing or cut-off corpus the loop would have little or nothing to check and would
  // pass, hence the floor.
  ASSERT_GT(sentences.size(), 20000u);
  for (const auto& sentence : sentences) {
    // Binding the loop to a member of the returned temporary keeps the whole result alive until
    // the loop ends.
    for (const auto& [wrong, right] : table.correct(sentence, every_group()).fixes) {
      // The 렬/률 rule has no table row and reports the word it changed, so a fix whose wrong side
      // is not in the map is put down to that rule.
      auto row = rows.find(wrong);
      ADD_FAILURE() << (row != rows.end() ? describe(*row->second) : "렬/률 rule " + wrong + " → " + right)
                    << " changes correct text: " << sentence;
    }
  }
}

TEST(AutocorrectTables, HunspellAcceptsWholeWordRightSides) {
  const std::string aff = "/usr/share/hunspell/ko_KR.aff";
  const std::string dic = "/usr/share/hunspell/ko_KR.dic";
  ASSERT_TRUE(std::filesystem::exists(aff) && std::filesystem::exists(dic)) << "install hunspell-ko";
  Hunspell hunspell(aff.c_str(), dic.c_str());
  // Standard spellings that hunspell-ko does not list.
  const std::set<std::string> unlisted = {"가케우동", "공깃밥", "초깃값"};
  std::size_t checked = 0;
  for (const auto& entry : builtin()->entries()) {
    // Prefix, suffix and infix rows hold fragments such as 됐 that need not be words, and English
    // words are not in a Korean dictionary.
    if (entry.group == Group::english || (entry.kind != Kind::word && entry.kind != Kind::noun))
      continue;
    // Hunspell checks one word at a time, so a right side with a space is split and each part has
    // to pass.
    std::istringstream words(entry.right);
    for (std::string word; words >> word;) {
      if (unlisted.count(word))
        continue;
      ++checked;
      EXPECT_TRUE(hunspell.spell(word)) << describe(entry);
    }
  }
  // Skipped words are not counted, so a filter that let almost nothing through would fail here.
  EXPECT_GT(checked, 300u);
}

}  // namespace
}  // namespace gareum::autocorrect
