// The edit session: starting states, choosing, accepting all, committing with shifts and invalidation;
// the restore record's window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "writing/edit_session.h"

namespace gareum::app {
namespace {

using ::testing::ElementsAre;

std::vector<HunkState> states(const EditSession& session) {
  std::vector<HunkState> list;
  for (const EditHunk& hunk : session.hunks())
    list.push_back(hunk.state);
  return list;
}

// Sets the state directly, which lets a test begin with applied or invalid hunks, states that
// set() refuses.
EditHunk hunk(int id, TextRange range, std::u16string original, std::u16string proposed, HunkState state) {
  EditHunk made;
  made.id = id;
  made.range = range;
  made.original = std::move(original);
  made.proposed = std::move(proposed);
  made.state = state;
  return made;
}

TEST(EditSession, ProposalEqualToTheBaseHasNothingToDo) {
  EditSession session(u"그대로입니다", u"그대로입니다");
  EXPECT_TRUE(session.hunks().empty());
  EXPECT_EQ(session.candidate(), u"그대로입니다");
  EXPECT_TRUE(session.commitAccepted().empty());
  EXPECT_EQ(session.base(), u"그대로입니다");
}

TEST(EditSession, UnflaggedHunksStartAcceptedAndFlaggedOnesPending) {
  EditSession spacing(u"할수 있다 그렇게", u"할 수 있다 그렇게");
  EXPECT_THAT(states(spacing), ElementsAre(HunkState::accepted));
  EXPECT_EQ(spacing.candidate(), u"할 수 있다 그렇게");

  // Three hunks: the changed number, the changed syllable in 갑니다, and the space added at the end.
  // The number is flagged and waits, so the candidate keeps 3 but takes the other two.
  EditSession mixed(u"사과 3개를 사러 갑니다", u"사과 4개를 사러 감니다 ");
  ASSERT_EQ(mixed.hunks().size(), 3u);
  EXPECT_THAT(mixed.hunks()[0].flags, ElementsAre(MeaningFlag::numbers));
  EXPECT_THAT(states(mixed), ElementsAre(HunkState::pending, HunkState::accepted, HunkState::accepted));
  EXPECT_EQ(mixed.candidate(), u"사과 3개를 사러 감니다 ");
  EXPECT_EQ(mixed.count(HunkState::accepted), 2u);
  EXPECT_TRUE(mixed.set(0, HunkState::accepted));
  EXPECT_EQ(mixed.candidate(), u"사과 4개를 사러 감니다 ");
}

TEST(EditSession, LockedHunksNeedToBeAcceptedOnPurpose) {
  EditSession session(u"Use GitHub and gti", u"Use Github and git", {u"GitHub"});
  ASSERT_EQ(session.hunks().size(), 2u);
  EXPECT_TRUE(session.hunks()[0].locked);
  EXPECT_TRUE(session.set(1, HunkState::excluded));
  // Without an argument acceptAll passes over the locked hunk but brings back the one just
  // excluded. With true it takes the locked one as well; set() accepts it singly without any extra
  // argument.
  session.acceptAll();
  EXPECT_THAT(states(session), ElementsAre(HunkState::pending, HunkState::accepted));
  session.acceptAll(true);
  EXPECT_THAT(states(session), ElementsAre(HunkState::accepted, HunkState::accepted));
  EXPECT_TRUE(session.set(0, HunkState::pending));
  EXPECT_TRUE(session.set(0, HunkState::accepted));
  EXPECT_EQ(session.candidate(), u"Use Github and git");
}

TEST(EditSession, SetRefusesWhatUsersCannotChoose) {
  // Applied and invalid are final: neither set() nor acceptAll(true) moves such hunks. set() also
  // refuses these two as targets, and an id that no hunk has, such as 7.
  EditSession session(u"ab", {hunk(0, {0, 1}, u"a", u"x", HunkState::applied),
                              hunk(1, {1, 1}, u"b", u"y", HunkState::invalid),
                              hunk(2, {1, 0}, u"", u"-", HunkState::pending)});
  EXPECT_FALSE(session.set(2, HunkState::applied));
  EXPECT_FALSE(session.set(2, HunkState::invalid));
  EXPECT_FALSE(session.set(0, HunkState::pending));
  EXPECT_FALSE(session.set(1, HunkState::accepted));
  EXPECT_FALSE(session.set(7, HunkState::accepted));
  session.acceptAll(true);
  EXPECT_THAT(states(session), ElementsAre(HunkState::applied, HunkState::invalid, HunkState::accepted));
  EXPECT_TRUE(session.protectedTerms().empty());
}

TEST(EditSession, CommitShiftsWhatFollowsAndKeepsValidHunksUsable) {
  // Hunk 0 grows the text by three units, hunk 1 by one; hunk 2 stays pending behind them.
  std::u16string base = u"ab cd ef gh";
  // Later ranges move by the growth before them: hunk 1 from 3 to 6, hunk 2 from 6 to 6 + 3 + 1 =
  // 10. The excluded hunk 3 moves too, from 9 to 13, as the second commit shows.
  EditSession session(base, {hunk(0, {0, 2}, u"ab", u"abxyz", HunkState::accepted),
                             hunk(1, {3, 2}, u"cd", u"cdq", HunkState::accepted),
                             hunk(2, {6, 2}, u"ef", u"EF", HunkState::pending),
                             hunk(3, {9, 2}, u"gh", u"GH", HunkState::excluded)});
  std::vector<EditHunk> applied = session.commitAccepted();
  EXPECT_EQ(session.base(), u"abxyz cdq ef gh");
  ASSERT_EQ(applied.size(), 2u);
  // The returned ranges lie in the new base and have the length of the proposed text, not of the
  // original.
  EXPECT_EQ(applied[0].range, (TextRange{0, 5}));
  EXPECT_EQ(applied[1].range, (TextRange{6, 3}));
  EXPECT_EQ(applied[1].state, HunkState::applied);
  EXPECT_EQ(session.hunks()[2].range, (TextRange{10, 2}));
  EXPECT_THAT(states(session),
              ElementsAre(HunkState::applied, HunkState::applied, HunkState::pending, HunkState::excluded));
  // Applied hunks are part of the base now, so the candidate does not put them in a second time.
  EXPECT_EQ(session.candidate(), session.base());

  // A second commit works against the new base and moves nothing before the hunk.
  EXPECT_TRUE(session.set(3, HunkState::accepted));
  applied = session.commitAccepted();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].range, (TextRange{13, 2}));
  EXPECT_EQ(session.base(), u"abxyz cdq ef GH");
  EXPECT_EQ(session.hunks()[0].range, (TextRange{0, 5}));
  EXPECT_EQ(session.hunks()[2].range, (TextRange{10, 2}));
  EXPECT_EQ(session.hunks()[2].state, HunkState::pending);
}

TEST(EditSession, CommitInvalidatesHunksWhoseTextIsNoLongerInPlace) {
  // The applied leading jamo joins the pending hunk's vowel into one character.
  EditSession joined(u"x\u1161", {hunk(0, {0, 1}, u"x", u"\u1100", HunkState::accepted),
                                  hunk(1, {1, 1}, u"\u1161", u"\u1162", HunkState::pending)});
  // The vowel is still at {1, 1}, but U+1100 and U+1161 now form the single character 가, which the
  // range would cut in two. So the hunk turns invalid although its original text is there.
  joined.commitAccepted();
  EXPECT_EQ(joined.base(), u"\u1100\u1161");
  EXPECT_THAT(states(joined), ElementsAre(HunkState::applied, HunkState::invalid));
  EXPECT_FALSE(joined.set(1, HunkState::accepted));

  // Hunks given with overlapping ranges: the one left out of the text is no longer found.
  EditSession overlapping(u"abcd", {hunk(0, {0, 3}, u"abc", u"X", HunkState::accepted),
                                    hunk(1, {2, 2}, u"cd", u"Y", HunkState::excluded),
                                    hunk(2, {3, 1}, u"d", u"Z", HunkState::excluded)});
  // Hunk 0 removes abc, so the c of hunk 1 is gone. Hunk 2 needs just the d, which moves from 3 to
  // 1 because X is two units shorter than abc, and it stays usable.
  overlapping.commitAccepted();
  EXPECT_EQ(overlapping.base(), u"Xd");
  EXPECT_THAT(states(overlapping), ElementsAre(HunkState::applied, HunkState::invalid, HunkState::excluded));
  EXPECT_EQ(overlapping.hunks()[2].range, (TextRange{1, 1}));
}

TEST(EditRestoreRecord, LastsFifteenMinutesFromTheFirstWrite) {
  const double t = 1'700'000'000.0;
  EditRestoreRecord record(u"이전 글", 4, u"새 글", {hunk(0, {0, 2}, u"이전", u"새", HunkState::applied)}, t);
  EXPECT_TRUE(record.isValid(t));
  EXPECT_TRUE(record.isValid(t + 899.9));
  // The window is half open: the first moment counts, second 900 does not. A time before the write
  // is refused as well, as after a clock set back.
  EXPECT_FALSE(record.isValid(t + 900));
  EXPECT_FALSE(record.isValid(t - 1));
  // The range starts at the given location and covers the written text, three units for 새 글, not
  // the four of the original.
  EXPECT_EQ(record.range(), (TextRange{4, 3}));

  // A further write replaces the expected text and appends its pair to applied, but keeps the
  // original and the time of the first write. The record is therefore over at t + 900 all the
  // same.
  record.record({hunk(1, {2, 1}, u"글", u"문장", HunkState::applied)}, u"새 문장");
  EXPECT_TRUE(record.isValid(t + 600));
  EXPECT_FALSE(record.isValid(t + 900));
  EXPECT_EQ(record.expected, u"새 문장");
  EXPECT_EQ(record.original, u"이전 글");
  using Pair = std::pair<std::u16string, std::u16string>;
  EXPECT_THAT(record.applied, ElementsAre(Pair{u"이전", u"새"}, Pair{u"글", u"문장"}));

  // The emoji is a surrogate pair, so the length is 2 units and not 1 character.
  EditRestoreRecord wide(u"", 0, u"😀", {}, t);
  EXPECT_EQ(wide.range(), (TextRange{0, 2}));
}

}  // namespace
}  // namespace gareum::app
