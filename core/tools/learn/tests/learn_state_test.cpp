// "state.json" and the observation files: exact bytes, defaults, refusals and the store.
#include <gtest/gtest.h>

#include "learn_fixture.h"
#include "state.h"

namespace gareum_learn::state {
namespace {

namespace fs = std::filesystem;
using gareum::test::read_file;
using gareum::test::write_file;

// Pins the stored form of the learning state, the observation records and the candidates. The
// usual check serializes a value, compares the bytes, parses them and serializes again, so that a
// field lost in either direction shows. Other tests feed hand-written JSON to the parsers to fix
// which gaps are filled and which input is refused. The store tests then do the same through real
// files in a temporary home. The pieces below join into one line without spaces, and the order of
// members is part of the format.
constexpr std::string_view kNewState =
    R"({"schema":1,"paused":false,"sources":[],"forgotten":[],"deletion_generation":0,)"
    R"("last_success":{"daily":null,"weekly":null},"incomplete":{"count":0,"reason":"","at":null},)"
    R"("promotion":"none","active_version":null,"good_versions":[],"next_version":0,"next_seal":0,)"
    R"("next_label":0,"next_case":0,"answered":0,"rejected":[],"registered":[],"last_judged":null,)"
    R"("block_pending":false})";

TEST(State, NewStateIsWrittenWithEveryFieldInOrder) {
  EXPECT_EQ(serialize(new_state()), kNewState);
  auto reread = parse_state(kNewState);
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(serialize(*reread), kNewState);
}

TEST(State, EveryFieldSurvivesARoundTrip) {
  // A field that the parser forgot would come back with its default and change the second set of
  // bytes, so the values here are chosen to differ from the defaults.
  State state = new_state();
  state.paused = true;
  // The quote and the newline in the path must be escaped on writing and restored on reading.
  state.sources = {{"s-0123456789abcdef", "/a/\"b\"\n", "dir", -5},
                   {"s-fedcba9876543210", "/c.md", "file", 7}};
  state.forgotten = {"s-1111111111111111"};
  state.deletion_generation = 2;
  // One time is set and the other is empty, so a number and a null are written side by side.
  state.last_success = {10, std::nullopt};
  state.incomplete = {3, "time_budget", 11};
  state.promotion = "v7";
  state.active_version = 7;
  state.good_versions = {7, 6};
  state.next_version = 7;
  state.next_seal = 4;
  // This is the largest 64-bit unsigned value; a detour through a double or a signed integer would
  // change it.
  state.next_label = 18446744073709551615u;
  state.next_case = 9;
  state.answered = 12;
  state.rejected = {"aa"};
  state.registered = {"bb", "cc"};
  state.last_judged = Judged{"x", "y"};
  state.block_pending = true;
  std::string bytes = serialize(state);
  auto reread = parse_state(bytes);
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(serialize(*reread), bytes);
  // Equal bytes alone would miss a mistake that writing and reading share, so a few values are
  // compared directly.
  EXPECT_EQ(reread->sources[0].path, "/a/\"b\"\n");
  EXPECT_EQ(reread->sources[0].added_at, -5);
  EXPECT_EQ(reread->last_judged, (Judged{"x", "y"}));
}

TEST(State, ReadingFillsDefaultsSkipsUnknownMembersAndUpgradesSchemaZero) {
  // A file without a schema counts as schema zero and is upgraded, which sets the promotion to
  // "none".
  auto paused = parse_state(R"({"paused":true})");
  ASSERT_TRUE(paused.ok());
  EXPECT_TRUE(paused->paused);
  EXPECT_EQ(paused->promotion, "none");
  EXPECT_EQ(paused->schema, 1u);

  // With schema 1 present no upgrade runs, so a missing promotion stays empty instead of becoming
  // "none".
  auto kept = parse_state(R"({"schema":1,"paused":false})");
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->promotion, "");
  // The upgrade replaces a promotion that the old file did hold: v3 is lost.
  auto upgraded = parse_state(R"({"schema":0,"promotion":"v3"})");
  ASSERT_TRUE(upgraded.ok());
  EXPECT_EQ(upgraded->promotion, "none");

  // The value of an unknown member may hold what a known one may not, such as repeated names and
  // fractions, and may nest deeply.
  auto extra = parse_state(
      R"( {"note":{"a":1,"a":[1.5,{"b":[[[[[[[[[[]]]]]]]]]]}]},"sources":[{"id":"s-1","zz":null}],)"
      R"("last_judged":{},"active_version":null,"next_case":3} )");
  ASSERT_TRUE(extra.ok());
  EXPECT_EQ(extra->next_case, 3u);
  EXPECT_EQ(extra->sources.at(0).id, "s-1");
  EXPECT_EQ(extra->sources.at(0).kind, "");
  // An empty object is a present value with empty strings, whereas null means no value at all.
  EXPECT_EQ(extra->last_judged, (Judged{"", ""}));
  EXPECT_EQ(extra->active_version, std::nullopt);
  // Unknown members are dropped, so reading and saving a file does not carry them over.
  EXPECT_EQ(serialize(*extra).find("note"), std::string::npos);
}

TEST(State, MalformedFilesAreCorrupt) {
  // The numbers sit just past their limits: 18446744073709551616 is 2^64, and 4294967296 is 2^32
  // for the 32-bit schema and count. Integers must be written as such, so 1.0 and 1e3 are refused
  // too. A null is accepted only where a value is optional, which last_success itself is not.
  for (std::string_view bytes : {
           R"({"schema":2})",
           R"({"paused":true,"paused":false})",
           R"({"paused":true,})",
           R"({"paused":true} x)",
           R"({"paused":true}{})",
           R"([])",
           R"({"next_version":-1})",
           R"({"next_version":1.0})",
           R"({"next_version":18446744073709551616})",
           R"({"schema":4294967296})",
           R"({"incomplete":{"count":4294967296}})",
           R"({"incomplete":{"count":1,"count":2}})",
           R"({"last_success":null})",
           R"({"paused":"yes"})",
           R"({"sources":[{"added_at":1e3}]})",
           R"({"sources":[["s-1"]]})",
           R"({"good_versions":[1,null]})",
           "\xEF\xBB\xBF{}",
           "",
       }) {
    auto state = parse_state(bytes);
    ASSERT_FALSE(state.ok()) << bytes;
    EXPECT_EQ(state.code(), codes::state_corrupt) << bytes;
  }
}

TEST(State, StoreReadsAMissingFileAsNewWithoutCreatingIt) {
  testing::Home home;
  state::Store store(home.paths.state);
  auto state = store.state();
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(serialize(*state), kNewState);
  EXPECT_FALSE(fs::exists(home.paths.state / "state.json"));

  write_file(home.paths.state / "state.json", R"({"paused":true,"paused":true})");
  EXPECT_EQ(store.state().code(), codes::state_corrupt);
  // A corrupt file stays as it was, so its content is not lost to a fresh state.
  EXPECT_EQ(read_file(home.paths.state / "state.json"), R"({"paused":true,"paused":true})");

  fs::remove(home.paths.state / "state.json");
  // A link in place of the file is refused for reading and for writing; it is not taken for a
  // missing file, and a save does not replace it. The old file must go first, since a link cannot
  // be created over an existing name.
  fs::create_symlink(home / "elsewhere", home.paths.state / "state.json");
  EXPECT_EQ(store.state().code(), codes::state_unsafe);
  EXPECT_EQ(store.save_state(new_state()).code(), codes::state_unsafe);
}

TEST(Observations, RecordsRoundTripExactly) {
  Doc doc;
  doc.id = "d-0123456789abcdef0123";
  doc.size = 12;
  // 2^70 does not fit in 64 bits, so this number needs its own writing and reading.
  doc.mtime_ns = static_cast<record::Int128>(1) << 70;
  doc.inode = 18446744073709551615u;
  doc.time = -3;
  doc.observed_at = 1700000000;
  doc.content = "ab";
  // The words come out in byte order, whatever the order here: capitals, then small letters, then
  // Hangul.
  doc.words = {{"한국", 2}, {"Zeta", 1}, {"alpha", 4294967295u}};
  // A record with only an id still writes every field, with zeros and empty values.
  Doc second;
  second.id = "d-2";
  std::string bytes = serialize(std::vector<Doc>{doc, second});
  EXPECT_EQ(
      bytes,
      R"([{"id":"d-0123456789abcdef0123","size":12,"mtime_ns":1180591620717411303424,)"
      R"("inode":18446744073709551615,"time":-3,"observed_at":1700000000,"content":"ab","skipped":"",)"
      R"("expired":false,"words":{"Zeta":1,"alpha":4294967295,"한국":2}},)"
      R"({"id":"d-2","size":0,"mtime_ns":0,"inode":0,"time":0,"observed_at":0,"content":"","skipped":"",)"
      R"("expired":false,"words":{}}])");
  auto reread = parse_observations(bytes);
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(serialize(*reread), bytes);
  EXPECT_EQ(serialize(std::vector<Doc>()), "[]");
}

TEST(Observations, ReadingTakesBothRecordFormsAndDefaults) {
  // A record may be an object or an array. The array gives its values in the order in which the
  // object form writes its fields, and may stop early; the rest take their defaults.
  auto docs = parse_observations(R"( [{"id":"d-1","note":5},["d-2",3,-1180591620717411303424],)"
                                 R"({"id":"d-3","words":{"a":1,"b":2,"a":7},"expired":true}] )");
  ASSERT_TRUE(docs.ok());
  ASSERT_EQ(docs->size(), 3u);
  EXPECT_EQ((*docs)[0].id, "d-1");
  EXPECT_EQ((*docs)[0].size, 0u);
  EXPECT_TRUE((*docs)[0].skipped.empty());
  EXPECT_FALSE((*docs)[0].expired);
  EXPECT_EQ((*docs)[1].size, 3u);
  EXPECT_EQ((*docs)[1].mtime_ns, -(static_cast<record::Int128>(1) << 70));
  // Within the words a repeated name is allowed and the last count wins, so a is 7 and not 1. A
  // repeated field of the record itself is refused.
  EXPECT_EQ((*docs)[2].words, (std::map<std::string, std::uint32_t>{{"a", 7}, {"b", 2}}));
}

TEST(Observations, MalformedFilesAreCorrupt) {
  // The long array has eleven values for ten fields. The large mtime_ns is 2^127, one more than a
  // signed 128-bit integer can hold.
  for (std::string_view bytes : {
           R"([{"id":"d-1","size":1,"size":2}])",
           R"({"id":"d-1"})",
           R"([{"inode":-1}])",
           R"([] x)",
           R"([["d-1",1,2,3,4,5,"c","s",false,{},"extra"]])",
           R"([{"words":{"a":-1}}])",
           R"([{"words":{"a":4294967296}}])",
           R"([{"words":[]}])",
           R"([{"mtime_ns":1.5}])",
           R"([{"mtime_ns":170141183460469231731687303715884105728}])",
           R"([3])",
       }) {
    auto docs = parse_observations(bytes);
    ASSERT_FALSE(docs.ok()) << bytes;
    EXPECT_EQ(docs.code(), codes::state_corrupt) << bytes;
  }
}

TEST(Observations, RecordsExpireThirtyDaysAfterTheyWereObserved) {
  constexpr std::int64_t now = 1'700'000'000;
  std::vector<Doc> docs(3);
  docs[0].observed_at = now - kEvidenceAge;  // exactly 30 days: kept
  docs[0].words = {{"kept", 1}};
  // One second past the limit is enough to expire.
  docs[1].observed_at = now - kEvidenceAge - 1;
  docs[1].words = {{"old", 2}};
  docs[1].content = "digest";
  docs[2].observed_at = 0;
  docs[2].expired = true;
  // The return value counts only records that expire in this call; the third one already had, so
  // it is left out.
  EXPECT_EQ(expire(docs, now), 1u);
  EXPECT_FALSE(docs[0].expired);
  EXPECT_EQ(docs[0].words.size(), 1u);
  EXPECT_TRUE(docs[1].expired);
  EXPECT_TRUE(docs[1].words.empty());
  // Expiry drops the words but keeps the content digest.
  EXPECT_EQ(docs[1].content, "digest");
  EXPECT_EQ(expire(docs, now), 0u);
}

TEST(Observations, OnlySourceIdsBecomePaths) {
  testing::Home home;
  state::Store store(home.paths.state);
  EXPECT_EQ(store.observation_path("s-0123456789abcdef"),
            home.paths.state / "observations" / "s-0123456789abcdef.json");
  // An id is "s-" and exactly sixteen lower-case hex digits. The list tries fifteen, seventeen,
  // capitals, another prefix and path steps, because the id becomes a file name and must not lead
  // out of the directory.
  for (std::string_view id : {"", "s-0123456789abcde", "s-0123456789abcdef0", "s-0123456789ABCDEF",
                              "../state", "s-../../../../etc", "x-0123456789abcdef"}) {
    EXPECT_EQ(store.observation_path(id), std::nullopt) << id;
    EXPECT_EQ(store.observations(id).code(), codes::state_corrupt) << id;
    EXPECT_EQ(store.save_observations(id, {}).code(), codes::state_corrupt) << id;
  }

  // No file means no observations yet, which is a success with an empty list.
  auto none = store.observations("s-0123456789abcdef");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  ASSERT_TRUE(store.save_observations("s-0123456789abcdef", {}).ok());
  EXPECT_EQ(read_file(home.paths.state / "observations/s-0123456789abcdef.json"), "[]");
  // Mode 0600 lets only the owner read or write the file.
  EXPECT_EQ(gareum::test::mode_of(home.paths.state / "observations/s-0123456789abcdef.json"), 0600u);
}

TEST(Candidates, TheFileIsWrittenInFieldOrderAndReadLeniently) {
  // The support is given with s-b first but written with s-a first, as it is sorted by source id.
  Candidate candidate{
      "c-0123456789abcdef",     "convert",       "한글", "gksrmf", "pending", 4, 3, 2, {"항글", "\"x\""},
      {{"s-b", 1}, {"s-a", 3}}, {5, 1, 0, true}, true,   -7};
  const std::string bytes =
      R"([{"id":"c-0123456789abcdef","kind":"convert","word":"한글","keys":"gksrmf","status":"pending",)"
      R"("examples":4,"documents":3,"days":2,"conflicts":["항글","\"x\""],"support":{"s-a":3,"s-b":1},)"
      R"("dev":{"improvements":5,"regressions":1,"guard_regressions":0,"ok":true},"stale":true,"updated":-7}])";
  EXPECT_EQ(serialize(std::vector<Candidate>{candidate}), bytes);
  auto reread = parse_candidates(bytes);
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(serialize(*reread), bytes);

  // As with the words of an observation, a repeated source in the support keeps its last count,
  // here 2.
  auto sparse = parse_candidates(R"( [{"id":"c-1","future":[1,{}],"support":{"s-a":1,"s-a":2}}] )");
  ASSERT_TRUE(sparse.ok());
  EXPECT_EQ(serialize(*sparse),
            R"([{"id":"c-1","kind":"","word":"","keys":"","status":"","examples":0,"documents":0,"days":0,)"
            R"("conflicts":[],"support":{"s-a":2},"dev":{"improvements":0,"regressions":0,)"
            R"("guard_regressions":0,"ok":false},"stale":false,"updated":0}])");

  // An empty or blank file is damage, although a missing one means no candidates. Unlike an
  // observation, a candidate has no array form, so "[[]]" is refused.
  for (const char* refused : {"", "  ", "{}", "[] x", R"([{"examples":-1}])", R"([{"days":4294967296}])",
                              R"([{"id":"a","id":"b"}])", R"([{"dev":{"ok":1}}])", R"([{"support":[]}])",
                              R"([{"conflicts":[1]}])", "[[]]"})
    EXPECT_EQ(parse_candidates(refused).code(), codes::state_corrupt) << refused;
}

TEST(Candidates, DigestsAreOfKindTabWordAndOfTheLowerCasedKeys) {
  EXPECT_EQ(word_digest("convert", "한글"), fsx::sha("convert\t한글"));
  EXPECT_EQ(keys_digest("GksRmf"), fsx::sha("gksrmf"));
  // Lower-casing reaches past ASCII, so both spellings of an accented letter share a digest.
  EXPECT_EQ(keys_digest("ÀB"), fsx::sha("àb"));
}

TEST(Candidates, TheStoreReadsNoFileAsNoCandidates) {
  testing::Home home;
  Store store(home.paths.state);
  auto none = store.candidates();
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  ASSERT_TRUE(store.save_candidates({}).ok());
  EXPECT_EQ(read_file(home.paths.state / "candidates.json"), "[]");
  EXPECT_EQ(gareum::test::mode_of(home.paths.state / "candidates.json"), 0600u);
  write_file(home.paths.state / "candidates.json", "[{");
  EXPECT_EQ(store.candidates().code(), codes::state_corrupt);
}

}  // namespace
}  // namespace gareum_learn::state
