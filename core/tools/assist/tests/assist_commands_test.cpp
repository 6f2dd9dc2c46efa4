// Phrase commands on an in-memory state: decay, use counting, undo and search.
#include "commands.h"

#include <gtest/gtest.h>

#include "text.h"

namespace gareum_assist {
namespace {

// Checks the phrase commands by calling them on a State built in memory, so days and undo ids are
// fixed values instead of coming from a clock or a process. The two helpers build entries and a
// state; the tests then read back entries, the pending undo or a Failure. The cases within a test
// often share one state, so their order matters: undo numbers go on counting and later
// expectations build on earlier uses.
Entry entry(std::string text, std::uint32_t copies = 0, std::uint64_t day = 0) {
  std::string id = phrase_id(text);
  return Entry{std::move(id), std::move(text), copies, day};
}

// The fixed session id makes undo ids predictable: the first use yields 42-7-1, the second 42-7-2.
// The store is on by default because copied refuses to count in one that is off.
State state_with(std::vector<Entry> entries, bool enabled = true) {
  State state;
  state.session_id = "42-7";
  state.library.enabled = enabled;
  state.library.entries = std::move(entries);
  return state;
}

TEST(AssistCommands, ScoreHalvesEveryThirtyDays) {
  struct Case {
    std::uint32_t copies;
    std::uint64_t last, today, expected;
  };
  // The score is the count shifted right once per full 30 days: 65 days give 40 >> 2 = 10, and 449
  // days give 65535 >> 14 = 3. The 90000-day case would shift by 3000, more than the integer's
  // width, and must still give 0. A last use after today leaves the count undecayed.
  const Case cases[] = {
      {40, 100, 100, 40}, {40, 100, 129, 40}, {40, 100, 130, 20},   {40, 100, 165, 10}, {65535, 0, 449, 3},
      {65535, 0, 450, 1}, {65535, 0, 480, 0}, {65535, 0, 90000, 0}, {7, 500, 100, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(score(entry("ab", c.copies, c.last), c.today), c.expected)
        << c.copies << " " << c.last << " " << c.today;
  }
}

TEST(AssistCommands, CopiedCountsTheDecayedScorePlusOne) {
  State state = state_with({entry("new one"), entry("old one", 40, 19935), entry("busy one", 65535, 20000)});
  ASSERT_EQ(copied(state, phrase_id("new one"), 20000), std::nullopt);
  EXPECT_EQ(state.library.entries[0], entry("new one", 1, 20000));
  EXPECT_EQ(state.undo->undo_id, "42-7-1");
  EXPECT_EQ(state.undo->entry, entry("new one"));

  // 65 days have passed, so 40 decays to 10 and this use makes it 11.
  ASSERT_EQ(copied(state, phrase_id("old one"), 20000), std::nullopt);
  EXPECT_EQ(state.library.entries[1], entry("old one", 11, 20000));
  EXPECT_EQ(state.undo->undo_id, "42-7-2");

  // The count stays at 65535 instead of growing past it.
  ASSERT_EQ(copied(state, phrase_id("busy one"), 20000), std::nullopt);
  EXPECT_EQ(state.library.entries[2], entry("busy one", 65535, 20000));

  ASSERT_EQ(copied(state, phrase_id("new one"), 4000000), std::nullopt);
  EXPECT_EQ(state.library.entries[0].last_copied_day, kMaxDay);
  EXPECT_EQ(copied(state, "missing", 20000), Failure::not_found);
}

TEST(AssistCommands, CopiedNeedsTheStoreSwitchedOn) {
  State state = state_with({entry("ab")}, false);
  EXPECT_EQ(copied(state, phrase_id("ab"), 1), Failure::disabled);
}

TEST(AssistCommands, UndoRestoresOnlyTheLastUse) {
  State state = state_with({entry("ab", 3, 10)});
  ASSERT_EQ(copied(state, phrase_id("ab"), 20), std::nullopt);
  ASSERT_EQ(copied(state, phrase_id("ab"), 21), std::nullopt);
  // A second use replaces the pending undo, so the first id is stale. Undoing the second returns
  // to 4 uses on day 20, the state after the first use, and consumes the undo.
  EXPECT_EQ(undo(state, "42-7-1"), Failure::stale_undo);
  ASSERT_EQ(undo(state, "42-7-2"), std::nullopt);
  EXPECT_EQ(state.library.entries[0], entry("ab", 4, 20));
  EXPECT_EQ(undo(state, "42-7-2"), Failure::stale_undo);
}

TEST(AssistCommands, ChangesDropThePendingUndo) {
  auto pending = [] {
    State state = state_with({entry("ab"), entry("cd")});
    copied(state, phrase_id("ab"), 5);
    return state;
  };
  State added = pending();
  // Adding a phrase already held changes no entry, yet still drops the undo; switching on a store
  // that is already on keeps it.
  ASSERT_EQ(add(added, "ab"), std::nullopt);
  EXPECT_FALSE(added.undo);
  State deleted = pending();
  ASSERT_EQ(delete_(deleted, phrase_id("cd")), std::nullopt);
  EXPECT_FALSE(deleted.undo);
  EXPECT_EQ(deleted.library.entries, std::vector<Entry>{entry("ab", 1, 5)});
  State cleared = pending();
  clear(cleared);
  EXPECT_FALSE(cleared.undo);
  EXPECT_TRUE(cleared.library.enabled);
  State on = pending();
  set_enabled(on, true);
  EXPECT_TRUE(on.undo);
  State off = pending();
  set_enabled(off, false);
  EXPECT_FALSE(off.undo);
}

TEST(AssistCommands, AddAppendsNormalisedPhrasesUntilFull) {
  State state = state_with({});
  ASSERT_EQ(add(state, "  two   words "), std::nullopt);
  ASSERT_EQ(add(state, "two words"), std::nullopt);
  EXPECT_EQ(state.library.entries, std::vector<Entry>{entry("two words")});
  EXPECT_EQ(add(state, "x"), Failure::invalid_text);
  while (state.library.entries.size() < kMaxEntries) {
    ASSERT_EQ(add(state, "phrase " + std::to_string(state.library.entries.size())), std::nullopt);
  }
  EXPECT_EQ(add(state, "one more"), Failure::full);
  // The duplicate check comes before the limit, so a full store still accepts a phrase it already
  // holds.
  EXPECT_EQ(add(state, "two\u00a0words"), std::nullopt);
}

TEST(AssistCommands, ListIsInByteOrder) {
  Library library = state_with({entry("b c"), entry("가나"), entry("B"), entry("b")}).library;
  std::vector<std::string> texts;
  for (const Entry& e : list(library))
    texts.push_back(e.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"B", "b", "b c", "가나"}));
}

TEST(AssistCommands, QueryRanksByScoreThenRecencyThenText) {
  Library library =
      state_with({entry("hello"), entry("help me", 2, 100), entry("HELLO THERE", 2, 90),
                  entry("hell yes", 8, 10), entry("helium", 1, 100), entry("\u03a3\u039f\u03a3 call")})
          .library;
  auto texts = [&](std::string_view query_text, std::uint64_t day) {
    std::vector<std::string> out;
    for (const Entry& e : query(library, query_text, day))
      out.push_back(e.text);
    return out;
  };
  // Day 100: hell yes 8 >> 3 = 1; help me 2; HELLO THERE 2 (older).
  EXPECT_EQ(texts("HEL", 100), (std::vector<std::string>{"help me", "HELLO THERE", "helium"}));
  // The phrase equal to the query is left out, as nothing would remain to be typed.
  EXPECT_EQ(texts("hello", 100), (std::vector<std::string>{"HELLO THERE"}));
  EXPECT_EQ(texts("\u03c3\u03bf\u03c2", 100), (std::vector<std::string>{"\u03a3\u039f\u03a3 call"}));
  EXPECT_EQ(texts("h", 100), std::vector<std::string>{});
  library.enabled = false;
  EXPECT_EQ(texts("hel", 100), std::vector<std::string>{});
}

}  // namespace
}  // namespace gareum_assist
