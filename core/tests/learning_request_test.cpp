// Learning requests: byte form, checks, fingerprints, their effect on a state, and pending-file pruning.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

#include "digest.h"
#include "learning.h"
#include "test_support.h"

namespace gareum::learning::learning_request_test {
namespace {

using gareum::test::TempFolder;

// Follows a learning request from its bytes to its effect: decoding into a `Request`,
// fingerprinting it, applying its operation to a `State` and judging by the state's fences whether
// a request from an older generation may still count. Most decoding cases are small edits of one
// legal text, so that text and `learn_request` must keep describing the same request. The last
// tests work on folders instead and check which leftover pending files are pruned.
const std::string kStore = "0123456789abcdef0123456789abcdef";
const std::string kClient = "fedcba9876543210fedcba9876543210";

// The descriptor is closed at once, so a test can create thousands of files without running out of
// them.
void touch(const std::filesystem::path& path) {
  ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0600));
}

// The raw text keeps its brackets here; they are removed only when the operation is applied.
Request learn_request() {
  return Request{kStore, kClient, 2, 1, 1, Operation{Operation::Learn{"(Dkssud)", "(dkssud)", true, ""}}};
}

// Written without spaces, because the cases find the parts they edit by exact text.
const std::string kLearnObject =
    R"j({"store_id":"0123456789abcdef0123456789abcdef","client_id":"fedcba9876543210fedcba9876543210",)j"
    R"j("lease_revision":2,"sequence":1,"generation":1,)j"
    R"j("operation":{"operation":"learn","raw":"(Dkssud)","keys":"(dkssud)","korean":true,"context":""}})j";

// Replaces the first match only. A missing match fails the test, so a case cannot pass by decoding
// the unedited text.
std::string with(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// Generation 1 and revision 1, with no entries and no fences.
State empty_state() {
  State state;
  state.version = Version{kStore, 1, 1};
  return state;
}

Operation learn(std::string raw, bool korean = true, std::string context = "") {
  // Copied before `raw` is moved away in the next statement.
  std::string keys = raw;
  return Operation{Operation::Learn{std::move(raw), std::move(keys), korean, std::move(context)}};
}

Operation forget(std::string raw) {
  std::string keys = raw;
  return Operation{Operation::Forget{std::move(raw), std::move(keys)}};
}

TEST(LearningRequest, DecodesEveryLegalForm) {
  const Request expected = learn_request();
  // The fixed digest pins how the fingerprint is computed; comparing two requests with each other
  // would not notice a change that affects both.
  EXPECT_EQ(expected.fingerprint(), "c7330841f621d5946302d5725eba3fe015db8fe5bf40770177053bd33e34c51e");
  // Surrounding white space, member order and the positional array form make no difference. The
  // fingerprint has to agree too, so it depends on the request's content and not on the bytes
  // received.
  const std::string forms[] = {
      kLearnObject,
      " \r\n\t" + kLearnObject + "\n ",
      R"j({"operation":{"context":"","korean":true,"keys":"(dkssud)","raw":"(Dkssud)","operation":"learn"},)j"
      R"j("generation":1,"sequence":1,"lease_revision":2,)j"
      R"j("client_id":"fedcba9876543210fedcba9876543210","store_id":"0123456789abcdef0123456789abcdef"})j",
      R"j(["0123456789abcdef0123456789abcdef","fedcba9876543210fedcba9876543210",2,1,1,)j"
      R"j(["learn","(Dkssud)","(dkssud)",true,""]])j",
  };
  for (const std::string& form : forms) {
    auto decoded = Request::decode(form);
    ASSERT_TRUE(decoded) << form;
    EXPECT_EQ(decoded.value(), expected);
    EXPECT_EQ(decoded.value().fingerprint(), expected.fingerprint());
  }
}

TEST(LearningRequest, FingerprintsOfForgetAndReset) {
  Request request{kStore, kClient, 2, 7, 3, forget("abc")};
  EXPECT_EQ(request.fingerprint(), "2baecbee0ae06c2b5a77b786a436177b283ba29e35d2946dd592bbf68a10092b");
  request.operation = Operation{Operation::Reset{}};
  EXPECT_EQ(request.fingerprint(), "26494729da23c30eba7db29bc22c8970b05f325b0a9cdcd52f89fbcc81e6b68a");

  // The language flag and the lease revision both count towards the fingerprint, so requests
  // differing only there are told apart.
  Request english = learn_request();
  std::get<Operation::Learn>(english.operation.kind).korean = false;
  Request other_lease = learn_request();
  other_lease.lease_revision = 3;
  EXPECT_NE(english.fingerprint(), learn_request().fingerprint());
  EXPECT_NE(other_lease.fingerprint(), learn_request().fingerprint());
}

TEST(LearningRequest, SizeLimitComesBeforeParsing) {
  // White space after the value is legal, so length alone decides: a text of exactly
  // `kMaxRequestBytes` passes and one more space is refused.
  std::string padded = kLearnObject + std::string(kMaxRequestBytes - kLearnObject.size(), ' ');
  EXPECT_TRUE(Request::decode(padded));
  padded.push_back(' ');
  auto refused = Request::decode(padded);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Error::InvalidRequest);
}

TEST(LearningRequest, RefusesDefects) {
  const std::string reset_array =
      R"j(["0123456789abcdef0123456789abcdef","fedcba9876543210fedcba9876543210",2,1,1,["reset"]])j";
  // Each case spoils a legal text in one respect. The long word is 251 brackets plus the six
  // letters of "Dkssud", 257 bytes in all; the number past 64 bits is 2^64, one more than the
  // largest value that fits.
  struct Case {
    std::string_view name;
    std::string bytes;
  } cases[] = {
      {"not JSON", "learn"},
      {"top level string", R"j("x")j"},
      {"sequence 0", with(kLearnObject, R"j("sequence":1)j", R"j("sequence":0)j")},
      {"zero client id", with(kLearnObject, kClient, std::string(32, '0'))},
      {"uppercase store id", with(kLearnObject, "0123456789abcdef0123", "0123456789ABCDEF0123")},
      {"extra member", with(kLearnObject, R"j("sequence":1,)j", R"j("sequence":1,"more":1,)j")},
      {"extra member in operation", with(kLearnObject, R"j("context":"")j", R"j("context":"","more":1)j")},
      {"repeated member", with(kLearnObject, R"j("sequence":1,)j", R"j("sequence":1,"sequence":1,)j")},
      {"missing member", with(kLearnObject, R"j("generation":1,)j", "")},
      {"negative number", with(kLearnObject, R"j("generation":1)j", R"j("generation":-1)j")},
      {"fractional number", with(kLearnObject, R"j("generation":1)j", R"j("generation":1.5)j")},
      {"number past 64 bits",
       with(kLearnObject, R"j("generation":1)j", R"j("generation":18446744073709551616)j")},
      {"number as text", with(kLearnObject, R"j("generation":1)j", R"j("generation":"1")j")},
      {"korean as number", with(kLearnObject, R"j("korean":true)j", R"j("korean":1)j")},
      {"unknown tag", with(kLearnObject, R"j("operation":"learn")j", R"j("operation":"teach")j")},
      {"reset with raw", with(reset_array, R"j(["reset"])j", R"j({"operation":"reset","raw":"abc"})j")},
      {"reset array with more", with(reset_array, R"j(["reset"])j", R"j(["reset","abc"])j")},
      {"five elements", with(reset_array, R"j(2,1,1,)j", R"j(2,1,)j")},
      {"raw of 257 bytes", with(kLearnObject, R"j("raw":"(Dkssud)","keys":"(dkssud)")j",
                                R"j("raw":")j" + std::string(251, '(') + R"j(Dkssud","keys":")j" +
                                    std::string(251, '(') + R"j(dkssud")j")},
      {"context of 63 digits",
       with(kLearnObject, R"j("context":"")j", R"j("context":")j" + std::string(63, 'a') + "\"")},
      {"context of 65 digits",
       with(kLearnObject, R"j("context":"")j", R"j("context":")j" + std::string(65, 'a') + "\"")},
      {"word that does not normalize", with(kLearnObject, R"j("raw":"(Dkssud)")j", R"j("raw":"(Dkss1d)")j")},
      {"byte-order mark", "\xEF\xBB\xBF" + kLearnObject},
      {"trailing character", kLearnObject + "x"},
      {"two values", kLearnObject + kLearnObject},
  };
  for (const Case& c : cases) {
    auto decoded = Request::decode(c.bytes);
    ASSERT_FALSE(decoded) << c.name;
    EXPECT_EQ(decoded.error(), Error::InvalidRequest) << c.name;
  }
  // An object may stand inside the array form, so the "reset with raw" case above fails for its
  // extra member and not for mixing the forms.
  auto reset = Request::decode(with(reset_array, R"j(["reset"])j", R"j({"operation":"reset"})j"));
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset.value().operation, Operation{Operation::Reset{}});
  // 64 digits pass where 63 and 65 were refused; apart from the empty context, only this length is
  // accepted.
  auto with_context = Request::decode(
      with(kLearnObject, R"j("context":"")j", R"j("context":")j" + std::string(64, 'a') + "\""));
  EXPECT_TRUE(with_context);
}

TEST(LearningRequest, TextsHideWordsAndIds) {
  std::ostringstream out;
  Request request = learn_request();
  // Sequence and generation are given different values so that swapping them in the text would
  // show.
  request.sequence = 3;
  request.generation = 2;
  out << request << " / " << forget("abc") << " / " << Operation{Operation::Reset{}};
  EXPECT_EQ(out.str(),
            "Request { sequence: 3, generation: 2, operation: Learn { redacted }, .. } / "
            "Forget { redacted } / Reset");
}

TEST(LearningRequest, LearnAddsOrUpdatesCanonicalEntries) {
  State state = empty_state();
  auto first = apply_operation(state, learn("(Dkssud)"));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first.value());
  ASSERT_EQ(state.entries.size(), 1u);
  // The brackets are gone: entries store the normalized word, so "(Dkssud)" and "Dkssud" meet in
  // one entry.
  EXPECT_EQ(state.entries[0].raw, "Dkssud");
  EXPECT_EQ(state.entries[0].sequence, 1);

  // The same word with a context touches two entries: the context-free one from before is reused
  // and a contextual one is added.
  auto again = apply_operation(state, learn("Dkssud", false, std::string(64, 'a')));
  ASSERT_TRUE(again);
  EXPECT_TRUE(again.value());
  EXPECT_EQ(state.entries.size(), 2u);  // the context-free entry and the contextual one
  // Learning changes entries only. Neither generation nor fences move, so requests already under
  // way stay acceptable.
  EXPECT_EQ(state.version, empty_state().version);
  EXPECT_TRUE(state.fences.empty());
  EXPECT_TRUE(state.validate());
}

TEST(LearningRequest, ForgetAndResetAlwaysLeaveAFence) {
  State state = empty_state();
  ASSERT_TRUE(apply_operation(state, learn("abc")));
  ASSERT_TRUE(apply_operation(state, learn("xyz")));

  // The result tells whether an entry was removed, not whether the state changed: `false` here,
  // yet the generation goes from 1 to 2 and a fence is added.
  auto absent = apply_operation(state, forget("qqq"));
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent.value());
  EXPECT_EQ(state.version.generation, 2u);
  // A fence names the generation it opened and the digest of raw text and keys joined by a tab, so
  // the forgotten word itself is not kept.
  EXPECT_EQ(state.fences, (std::vector<Fence>{{2, digest::sha256_hex("qqq\tqqq")}}));
  EXPECT_EQ(state.entries.size(), 2u);

  // Normalized before the lookup, so the bracketed form removes "abc".
  auto present = apply_operation(state, forget("(abc)"));
  ASSERT_TRUE(present);
  EXPECT_TRUE(present.value());
  ASSERT_EQ(state.entries.size(), 1u);
  EXPECT_EQ(state.entries[0].raw, "xyz");

  auto reset = apply_operation(state, Operation{Operation::Reset{}});
  ASSERT_TRUE(reset);
  EXPECT_TRUE(reset.value());
  EXPECT_TRUE(state.entries.empty());
  // A fence without a digest covers every word. The reset opens generation 4 and also strips the
  // digests from the fences of 2 and 3.
  EXPECT_EQ(state.fences, (std::vector<Fence>{{2, std::nullopt}, {3, std::nullopt}, {4, std::nullopt}}));

  auto empty_reset = apply_operation(state, Operation{Operation::Reset{}});
  ASSERT_TRUE(empty_reset);
  EXPECT_FALSE(empty_reset.value());
  EXPECT_EQ(state.version.generation, 5u);
  EXPECT_EQ(state.version.revision, 1u);  // the owner raises the revision, not the operation
}

TEST(LearningRequest, LastGenerationRefusesOnlyFences) {
  State state = empty_state();
  ASSERT_TRUE(apply_operation(state, learn("abc")));
  const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  state.version.generation = last;
  state.version.revision = last;
  state.fences = {Fence{last, std::nullopt}};
  const State before = state;
  // Forget and reset need a next generation, and none exists after the largest value. They must
  // refuse before touching anything, hence the comparison with the whole earlier state.
  for (const Operation& operation : {forget("abc"), Operation{Operation::Reset{}}}) {
    auto applied = apply_operation(state, operation);
    ASSERT_FALSE(applied) << operation;
    EXPECT_EQ(applied.error(), Error::Exhausted);
    EXPECT_EQ(state, before);
  }
  // Learning needs no new generation, so it still works at the limit.
  EXPECT_TRUE(apply_operation(state, learn("xyz")));
}

TEST(LearningRequest, OlderGenerationsAcceptOnlyUnfencedLearns) {
  State state = empty_state();
  // Only generation and operation vary; the remaining fields are fixed.
  auto at = [](std::uint64_t generation, Operation operation) {
    return Request{kStore, kClient, 1, 1, generation, std::move(operation)};
  };
  EXPECT_TRUE(state.accepts_generation(at(1, forget("abc"))));
  // The state is at generation 1, so a request naming generation 2 is ahead of it and refused,
  // even for a learn.
  EXPECT_FALSE(state.accepts_generation(at(2, learn("abc"))));

  ASSERT_TRUE(apply_operation(state, forget("abc")));
  // The forget opened generation 2 with a fence for "abc", which stops an older learn of that word
  // but not of "xyz". An older forget is refused even for a word no fence names.
  EXPECT_FALSE(state.accepts_generation(at(1, learn("abc"))));
  EXPECT_TRUE(state.accepts_generation(at(1, learn("xyz"))));
  EXPECT_FALSE(state.accepts_generation(at(1, forget("xyz"))));

  // 256 forgets of other words still reach back to generation 1; the 257th does not.
  State window = empty_state();
  for (int i = 0; i < 256; ++i)
    ASSERT_TRUE(apply_operation(window, forget("other")));
  EXPECT_TRUE(window.accepts_generation(at(1, learn("xyz"))));
  ASSERT_TRUE(apply_operation(window, forget("other")));
  EXPECT_FALSE(window.accepts_generation(at(1, learn("xyz"))));

  ASSERT_TRUE(apply_operation(state, Operation{Operation::Reset{}}));
  // The reset's fence covers every word, so a learn from before it is refused without a fence of
  // its own.
  EXPECT_FALSE(state.accepts_generation(at(2, learn("xyz"))));
}

// The ending is added after ".json" instead of replacing it, so files belonging to one store stay
// beside it under its full name.
TEST(LearningRequest, SuffixAppendsToTheName) {
  EXPECT_EQ(suffix("/a/b/store.json", ".owner.lock"), std::filesystem::path("/a/b/store.json.owner.lock"));
}

TEST(LearningRequest, PrunesOnlyPendingFiles) {
  TempFolder folder;
  const auto state = folder.path() / "store";
  const std::string prefix = "store.pending-" + kStore + "-";
  // The name must end in exactly three numbers; leading zeros are allowed.
  const std::string removed[] = {prefix + "7-4242-1", prefix + "0007-04242-001"};
  // Near misses: a last number of 0, a letter among digits, a fourth number, a value of 2^32, an
  // empty number, another store file's name and an id of only zeros. Deleting any of these would
  // remove something that is not a pending file.
  const std::string kept[] = {
      prefix + "7-4242-0",
      prefix + "7a-4242-1",
      prefix + "7-4242-1-2",
      prefix + "7-4294967296-1",
      prefix + "7--1",
      "other.pending-" + kStore + "-7-4242-1",
      "store.pending-" + std::string(32, '0') + "-7-4242-1",
      "store",
  };
  for (const std::string& name : removed)
    touch(folder.path() / name);
  for (const std::string& name : kept)
    touch(folder.path() / name);
  // Names that match fully but belong to a directory and a symbolic link. Only regular files may
  // be removed, so both must survive.
  std::filesystem::create_directory(folder.path() / (prefix + "8-1-1"));
  std::filesystem::create_symlink(folder.path() / "store", folder.path() / (prefix + "9-1-1"));

  auto recovery = prune_pending(state);
  ASSERT_TRUE(recovery) << recovery.error();
  EXPECT_EQ(recovery.value(), (Recovery{2, 0}));
  for (const std::string& name : removed)
    EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
  for (const std::string& name : kept)
    EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / (prefix + "8-1-1")));
  // Looks at the link itself; a plain existence check would follow it to "store".
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / (prefix + "9-1-1")));

  // A bare name has no folder part to search, so it is refused rather than taken as the current
  // folder.
  auto no_folder = prune_pending("store");
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), Error::InvalidRequest);
}

TEST(LearningRequest, PruningRefusesCrowdedFolders) {
  TempFolder folder;
  // No name here looks like a pending file, so the folder is refused for its number of entries
  // alone, and with `Io`, not as a bad request.
  for (int i = 0; i < 4097; ++i)
    touch(folder.path() / std::to_string(i));
  auto recovery = prune_pending(folder.path() / "store");
  ASSERT_FALSE(recovery);
  EXPECT_EQ(recovery.error(), Error::Io);
}

}  // namespace
}  // namespace gareum::learning::learning_request_test
