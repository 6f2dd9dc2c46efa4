// The learning store's owner: opening under its lock, registrations, requests, retirement and commits.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "digest.h"
#include "learning.h"
#include "test_support.h"

namespace gareum::learning {
namespace {

using gareum::test::TempFolder;
using gareum::test::read_file;
using gareum::test::write_file;
using gareum::test::mode_of;

// Store and client ids share one form here: 32 lowercase hexadecimal digits. RegistrationRules
// shows that a capital letter is refused.
const std::string kStore = "0123456789abcdef0123456789abcdef";
const std::string kOtherStore = "00000000000000000000000000000abc";
const std::string kA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const std::string kC = "cccccccccccccccccccccccccccccccc";

// Builds a learn operation whose keys equal the word. The copy is made first because the
// initializer moves from raw, and its members are evaluated left to right.
Operation learn(std::string raw) {
  std::string keys = raw;
  return Operation{Operation::Learn{std::move(raw), std::move(keys), true, ""}};
}

Operation forget(std::string raw) {
  std::string keys = raw;
  return Operation{Operation::Forget{std::move(raw), std::move(keys)}};
}

// Lease, sequence and generation are all plain integers, so swapping two of them still compiles.
// The order is lease revision, the client's request number, then the generation the client last
// saw.
Request request(const std::string& client,
                std::uint64_t lease,
                std::uint64_t sequence,
                std::uint64_t generation,
                Operation operation) {
  return Request{kStore, client, lease, sequence, generation, std::move(operation)};
}

// Creates the store or fails the test with the error's text, then hands the owner to the caller.
// The owner holds the lock as long as it lives, so a test that reopens the path must drop it
// first.
Authority create(const std::filesystem::path& path, const std::vector<prefs::LearnedWord>& entries = {}) {
  auto authority = Authority::create(path, kStore, entries);
  EXPECT_TRUE(authority) << authority.error();
  return std::move(authority).value();
}

// Returns the error of a call expected to fail. An unexpected success is reported here and
// answered with Io, so error() is not asked of a result that holds a value.
template <typename T>
Error error_of(const Result<T>& result) {
  EXPECT_FALSE(result);
  return result ? Error::Io : result.error();
}

// Rebuilds the name a commit gives its pending file: store name, store id, revision, process id
// and a running number. It has to match the store's own naming exactly, or the tests that occupy
// or leave such files would test nothing.
std::string pending_name(const std::filesystem::path& state, std::uint64_t revision, std::uint64_t number) {
  return state.filename().string() + ".pending-" + kStore + "-" + std::to_string(revision) + "-" +
         std::to_string(::getpid()) + "-" + std::to_string(number);
}

// The revision rises by one with each write: 1 create, 2 and 3 the registrations, 4 learn, 5
// forget, 6 relearn, 7 retire, 8 register again. Replays, refusals and repeated registrations
// leave it alone, and the numbers expected below depend on that.
TEST(LearningAuthority, TwoClientsThroughOneOwner) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  Authority owner = create(path);
  EXPECT_EQ(read_file(suffix(path, ".owner.lock")), "Dorudez.TsfLearningOwner/1\n" + kStore);
  // The whole file is compared byte for byte, so a change to field order or spacing in the
  // encoding fails here.
  EXPECT_EQ(read_file(path),
            std::string(kFormat1Header) +
                "01512c2c0d7ca7c54472367fd9db557b819889880e004e24eb5443f1a2359329\n"
                R"({"version":{"store_id":"0123456789abcdef0123456789abcdef","generation":1,)"
                R"("revision":1},"entries":[],"clients":[],"fences":[]})");

  auto a = owner.register_(kA);
  ASSERT_TRUE(a);
  // The lease revision is the store revision of the registration, here 2. The last number is the
  // sequence the client must use next.
  EXPECT_EQ(a.value(), (Lease{kA, Version{kStore, 1, 2}, 2, 1}));
  auto b = owner.register_(kB);
  ASSERT_TRUE(b);
  EXPECT_EQ(b.value().lease_revision, 3u);

  auto first = owner.apply(request(kA, 2, 1, 1, learn("word")));
  ASSERT_TRUE(first) << first.error();
  // The last two fields say that the store changed and that this was not a replay. The repeated
  // request below differs in the second flag alone.
  EXPECT_EQ(first.value(), (Reply{Version{kStore, 1, 4}, 4, 1, true, false}));

  // The reply was lost and the request comes again: answered from the record, nothing written.
  const std::string before_replay = read_file(path);
  auto replay = owner.apply(request(kA, 2, 1, 1, learn("word")));
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay.value(), (Reply{Version{kStore, 1, 4}, 4, 1, true, true}));
  EXPECT_EQ(read_file(path), before_replay);

  // Forgetting raises the generation from 1 to 2 and leaves a fence, which holds the new
  // generation and a digest of word and keys instead of the word.
  auto forgot = owner.apply(request(kB, 3, 1, 1, forget("word")));
  ASSERT_TRUE(forgot);
  EXPECT_EQ(forgot.value(), (Reply{Version{kStore, 2, 5}, 5, 1, true, false}));
  auto after_forget = owner.snapshot();
  ASSERT_TRUE(after_forget);
  EXPECT_TRUE(after_forget.value().entries.empty());
  EXPECT_EQ(after_forget.value().fences, (std::vector<Fence>{{2, digest::sha256_hex("word\tword")}}));

  // A still at generation 1: the fence names the word.
  EXPECT_EQ(error_of(owner.apply(request(kA, 2, 2, 1, learn("word")))), Error::StaleGeneration);
  // The refused request did not use up its number: the client's record still stands at 1, so
  // sequence 2 is sent again below with the current generation.
  EXPECT_EQ(owner.clients().value()[0].sequence, 1u);
  auto relearned = owner.apply(request(kA, 2, 2, 2, learn("word")));
  ASSERT_TRUE(relearned);
  EXPECT_EQ(relearned.value(), (Reply{Version{kStore, 2, 6}, 6, 2, true, false}));

  // The record now stands at sequence 2. An older number is superseded, the same number with
  // different content conflicts, and 4 skips the 3 that is due.
  EXPECT_EQ(error_of(owner.apply(request(kA, 2, 1, 2, learn("word")))), Error::Superseded);
  EXPECT_EQ(error_of(owner.apply(request(kA, 2, 2, 2, learn("other")))), Error::SequenceConflict);
  EXPECT_EQ(error_of(owner.apply(request(kA, 2, 4, 2, learn("other")))), Error::OutOfOrder);

  // A client that registers again gets its old lease back without a write. The revision stays 6,
  // and next sequence 3 tells it where to go on.
  auto again = owner.register_(kA);
  ASSERT_TRUE(again);
  EXPECT_EQ(again.value(), (Lease{kA, Version{kStore, 2, 6}, 2, 3}));

  // Retiring names the lease as well as the client. The later registration gets lease 8 and starts
  // over at sequence 1, so a request still carrying lease 3 is expired.
  auto retired = owner.retire(kB, 3);
  ASSERT_TRUE(retired);
  EXPECT_TRUE(retired.value());
  EXPECT_EQ(error_of(owner.apply(request(kB, 3, 2, 2, learn("other")))), Error::UnknownClient);
  auto renewed = owner.register_(kB);
  ASSERT_TRUE(renewed);
  EXPECT_EQ(renewed.value(), (Lease{kB, Version{kStore, 2, 8}, 8, 1}));
  EXPECT_EQ(error_of(owner.apply(request(kB, 3, 1, 2, learn("other")))), Error::ExpiredLease);

  // What was written is what a new owner reads.
  auto kept = owner.snapshot().value();
  auto rows = owner.clients().value();
  {
    Authority moved = std::move(owner);  // the lock moves with it and goes when it is dropped
  }
  auto reopened = Authority::open(path);
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(reopened.value().snapshot().value().version, kept.version);
  EXPECT_EQ(reopened.value().snapshot().value().entries, kept.entries);
  EXPECT_EQ(reopened.value().clients().value(), rows);
}

TEST(LearningAuthority, RequestChecksComeInOrder) {
  TempFolder folder;
  Authority owner = create(folder.path() / "store");
  ASSERT_TRUE(owner.register_(kA));
  Request wrong_store = request(kA, 2, 1, 1, learn("word"));
  wrong_store.store_id = kOtherStore;
  EXPECT_EQ(error_of(owner.apply(wrong_store)), Error::WrongStore);
  // Sequences start at 1, so 0 is malformed rather than old.
  EXPECT_EQ(error_of(owner.apply(request(kA, 2, 0, 1, learn("word")))), Error::InvalidRequest);
  EXPECT_EQ(error_of(owner.apply(request(kC, 2, 1, 1, learn("word")))), Error::UnknownClient);
  EXPECT_EQ(error_of(owner.apply(request(kA, 1, 1, 1, learn("word")))), Error::ExpiredLease);
  // A generation ahead of the store's is refused with the same error as one behind it when a fence
  // applies.
  EXPECT_EQ(error_of(owner.apply(request(kA, 2, 1, 2, learn("word")))), Error::StaleGeneration);
  // None of the refusals wrote anything: the store is still at the revision of the registration.
  EXPECT_EQ(owner.snapshot().value().version, (Version{kStore, 1, 2}));
}

TEST(LearningAuthority, SecondOwnerIsRefusedAtOnce) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  {
    Authority owner = create(path);
    // The lock holds within one process too, and both calls fail at once instead of waiting for
    // the owner.
    EXPECT_EQ(error_of(Authority::open(path)), Error::Busy);
    EXPECT_EQ(error_of(Authority::create(path, kStore)), Error::Busy);
  }
  EXPECT_TRUE(Authority::open(path));
}

TEST(LearningAuthority, OpeningWithoutAStoreIdNeedsAWholeStore) {
  TempFolder folder;
  // Opening never makes a store: a missing folder and a missing file give the same error, while a
  // path without a file name is a bad request.
  EXPECT_EQ(error_of(Authority::open(folder.path() / "missing" / "store")), Error::MissingState);
  EXPECT_EQ(error_of(Authority::open(folder.path() / "store")), Error::MissingState);
  EXPECT_EQ(error_of(Authority::open(folder.path() / "")), Error::InvalidRequest);

  const auto path = folder.path() / "store";
  { create(path); }
  // The lock file must name the store lying beside it. An empty one and one with another store's
  // id are both refused, and creating does not get round the mismatch.
  write_file(suffix(path, ".owner.lock"), "");
  EXPECT_EQ(error_of(Authority::open(path)), Error::InvalidState);

  write_file(suffix(path, ".owner.lock"), "Dorudez.TsfLearningOwner/1\n" + kOtherStore);
  EXPECT_EQ(error_of(Authority::open(path)), Error::InvalidState);
  EXPECT_EQ(error_of(Authority::create(path, kStore)), Error::InvalidState);
}

TEST(LearningAuthority, VanishedStoreIsNotCreatedAgain) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  { create(path); }
  std::filesystem::remove(path);
  // The lock file outlives the store and still carries its id. Creation therefore reports the loss
  // instead of starting an empty store in its place.
  EXPECT_EQ(error_of(Authority::create(path, kStore)), Error::MissingState);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(LearningAuthority, CreatingOverAnExistingStoreOpensItAndPrunes) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  { create(path); }
  // Pending files of a commit that was never finished. Their revision, 9, is one this store never
  // reached.
  for (std::uint64_t n : {1, 2})
    write_file(folder.path() / pending_name(path, 9, n), "left over");

  auto owner = Authority::create(path, kOtherStore);
  ASSERT_TRUE(owner) << owner.error();
  // The store on disk keeps its own id; the one passed in matters only when a new store is made.
  EXPECT_EQ(owner.value().snapshot().value().version.store_id, kStore);
  // The first number counts the pending files removed, one for each left above.
  EXPECT_EQ(owner.value().recovery(), (Recovery{2, 0}));
  EXPECT_EQ(owner.value().snapshot().value().recovery, (Recovery{2, 0}));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / pending_name(path, 9, 1)));
}

TEST(LearningAuthority, BadInitialEntriesWriteNothing) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  // This entry differs from the good one below in its sixth field alone, 0.0 against 1.0.
  std::vector<prefs::LearnedWord> bad = {prefs::LearnedWord{"word", "word", true, 1, "", 0.0, 0.0}};
  EXPECT_EQ(error_of(Authority::create(path, kStore, bad)), Error::InvalidState);
  EXPECT_FALSE(std::filesystem::exists(path));
  // The lock file is made before the entries are checked, but the id is not yet in it. An empty
  // lock file without a store does not block the path, so the second attempt below succeeds.
  EXPECT_EQ(read_file(suffix(path, ".owner.lock")), "");

  std::vector<prefs::LearnedWord> good = {prefs::LearnedWord{"word", "word", true, 1, "", 1.0, 0.0}};
  Authority owner = create(path, good);
  EXPECT_EQ(owner.snapshot().value().entries, good);
  EXPECT_EQ(error_of(Authority::create(folder.path() / "other", "not an id")), Error::InvalidRequest);
}

TEST(LearningAuthority, StoreFilesAreTheUsersAlone) {
  TempFolder folder;
  const auto path = folder.path() / "new" / "nested" / "store";
  Authority owner = create(path);
  // The registration rewrites the store, so the mode checked below is that of a replaced file, not
  // just of the first one.
  ASSERT_TRUE(owner.register_(kA));
  // The folders created on the way are private as well, not just the files in them.
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(mode_of(suffix(path, ".owner.lock")), 0600u);
  EXPECT_EQ(mode_of(folder.path() / "new"), 0700u);
  EXPECT_EQ(mode_of(folder.path() / "new" / "nested"), 0700u);
}

TEST(LearningAuthority, RegistrationRules) {
  TempFolder folder;
  Authority owner = create(folder.path() / "store");
  EXPECT_EQ(error_of(owner.register_("A" + kA.substr(1))), Error::InvalidRequest);
  auto first = owner.register_(kA);
  auto second = owner.register_(kA);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first.value(), second.value());
  EXPECT_EQ(owner.snapshot().value().version.revision, 2u);
  // A client already registered cannot switch to another lifetime by asking again.
  EXPECT_EQ(error_of(owner.register_with_lifetime(kA, LeaseLifetime::WindowsMutexV1)), Error::InvalidRequest);
}

TEST(LearningAuthority, AtMost256Clients) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  State full;
  full.version = Version{kStore, 1, 300};
  for (int i = 0; i < 256; ++i) {
    // 28 zeros, a 1 and a number from 100 to 355 make 32 digits, so each of the 256 ids is valid
    // and distinct.
    std::string id = std::string(28, '0') + "1" + std::to_string(100 + i);
    full.clients.push_back(Client{id, 2, 0, std::nullopt, 2, false, LeaseLifetime::Unmanaged});
  }
  // The state is written directly and creation adopts it, which saves 256 registrations.
  write_file(path, encode_state(full).value());

  Authority owner = create(path);
  EXPECT_EQ(error_of(owner.register_(kA)), Error::TooManyClients);
  // The limit stops newcomers alone: a client already in the table still gets its lease back.
  auto existing = owner.register_(full.clients[7].id);
  ASSERT_TRUE(existing);
  EXPECT_EQ(existing.value().lease_revision, 2u);
}

TEST(LearningAuthority, WindowsLeasesChooseTheFormat) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  Authority owner = create(path);
  // This ordinary client stays throughout, so the format below changes with the Windows lease and
  // not because the table empties.
  ASSERT_TRUE(owner.register_(kA));
  auto windows = owner.register_with_lifetime(kB, LeaseLifetime::WindowsMutexV1);
  ASSERT_TRUE(windows);
  EXPECT_TRUE(read_file(path).starts_with(kFormat2Header));
  EXPECT_EQ(owner.clients().value()[1].lifetime, LeaseLifetime::WindowsMutexV1);
  // With the last Windows lease gone, the next write returns to format 1.
  ASSERT_TRUE(owner.retire(kB, windows.value().lease_revision));
  EXPECT_TRUE(read_file(path).starts_with(kFormat1Header));
}

TEST(LearningAuthority, ChangeBehindTheOwnersBackIsNeverOverwritten) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  Authority owner = create(path);
  ASSERT_TRUE(owner.register_(kA));
  // The file as of revision 2. Putting it back after kB's registration leaves the owner at
  // revision 3 above a well-formed but older file.
  const std::string older = read_file(path);
  ASSERT_TRUE(owner.register_(kB));
  write_file(path, older);  // a restore from outside

  EXPECT_EQ(error_of(owner.register_(kC)), Error::ExternalChange);
  // The owner does not recover from this. Reads are refused from here on like writes, because what
  // it holds in memory no longer agrees with the disk.
  EXPECT_TRUE(owner.faulted());
  EXPECT_EQ(read_file(path), older);
  EXPECT_EQ(error_of(owner.snapshot()), Error::Faulted);
  EXPECT_EQ(error_of(owner.clients()), Error::Faulted);
  EXPECT_EQ(error_of(owner.register_(kC)), Error::Faulted);
}

TEST(LearningAuthority, TakenPendingNamesAreSkipped) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  Authority owner = create(path);

  // The counter gives the number of the next pending name. The registration will write revision 2,
  // so the name taken here is exactly the one the commit tries first.
  std::uint64_t next = NEXT_TEMPORARY.load();
  write_file(folder.path() / pending_name(path, 2, next), "someone else's");
  ASSERT_TRUE(owner.register_(kA));
  EXPECT_EQ(read_file(folder.path() / pending_name(path, 2, next)), "someone else's");

  next = NEXT_TEMPORARY.load();
  // Sixteen taken names in a row use up the commit's attempts. The revision is 3 because kA's
  // registration took 2.
  for (std::uint64_t n = next; n < next + 16; ++n)
    write_file(folder.path() / pending_name(path, 3, n), "taken");
  const std::string before = read_file(path);
  EXPECT_EQ(error_of(owner.register_(kB)), Error::Exhausted);
  EXPECT_EQ(read_file(path), before);
  // Giving up on a commit faults the owner even though the store file is unchanged.
  EXPECT_TRUE(owner.faulted());
}

TEST(LearningAuthority, RetiringTheAbsent) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  Authority owner = create(path);
  for (const std::string& id : {kA, kB, kC})
    ASSERT_TRUE(owner.register_(id));
  // The leases are the revisions of the three registrations: creation took 1, so they run from 2
  // to 4.
  const std::vector<LeaseKey> all = {{kA, 2}, {kB, 3}, {kC, 4}};

  // When everyone is present the call reports 0 and does not write, so it adds no revision.
  const std::string before = read_file(path);
  auto none = owner.retire_absent(all);
  ASSERT_TRUE(none);
  EXPECT_EQ(none.value(), 0u);
  EXPECT_EQ(read_file(path), before);

  // One wrong lease or a repeated client refuses the whole list, and kC, absent from both lists,
  // is not retired.
  EXPECT_EQ(error_of(owner.retire_absent({{kA, 2}, {kB, 9}})), Error::ExpiredLease);
  EXPECT_EQ(error_of(owner.retire_absent({{kA, 2}, {kA, 2}})), Error::InvalidRequest);
  EXPECT_EQ(owner.clients().value().size(), 3u);

  // The order of the list has no effect on the order of the rows kept.
  auto one = owner.retire_absent({{kC, 4}, {kA, 2}});
  ASSERT_TRUE(one);
  EXPECT_EQ(one.value(), 1u);
  auto rows = owner.clients().value();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, kA);  // registration order stays
  EXPECT_EQ(rows[1].id, kC);

  EXPECT_EQ(error_of(owner.retire(kA, 3)), Error::ExpiredLease);
  // Retiring a client that is already gone is not an error; the false tells the caller nothing was
  // removed.
  auto unknown = owner.retire(kB, 3);
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown.value());
  // An empty list means that nobody is present, so it retires all the remaining clients.
  auto rest = owner.retire_absent({});
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest.value(), 2u);
  EXPECT_TRUE(owner.clients().value().empty());
}

TEST(LearningAuthority, OwnersOwnForgetAndReset) {
  TempFolder folder;
  Authority owner =
      create(folder.path() / "store", {prefs::LearnedWord{"word", "word", true, 1, "", 1.0, 0.0}});
  const Version current{kStore, 1, 1};
  // The owner may forget and reset this way, but not learn. It passes the version it acted on, and
  // each field that disagrees has its own error: revision, generation or store.
  EXPECT_EQ(error_of(owner.manage(current, learn("word"))), Error::InvalidRequest);
  EXPECT_EQ(error_of(owner.manage(Version{kStore, 1, 0}, forget("word"))), Error::ExternalChange);
  EXPECT_EQ(error_of(owner.manage(Version{kStore, 2, 1}, forget("word"))), Error::StaleGeneration);
  EXPECT_EQ(error_of(owner.manage(Version{kOtherStore, 1, 1}, forget("word"))), Error::WrongStore);

  auto forgot = owner.manage(current, forget("word"));
  ASSERT_TRUE(forgot) << forgot.error();
  // The call returns the snapshot after the change, whose version can be passed straight to the
  // next one.
  EXPECT_EQ(forgot.value().version, (Version{kStore, 2, 2}));
  EXPECT_TRUE(forgot.value().entries.empty());
  auto reset = owner.manage(forgot.value().version, Operation{Operation::Reset{}});
  ASSERT_TRUE(reset);
  // The reset adds a fence without a digest for generation 3 and also strips the digest from the
  // earlier fence, so no trace of the forgotten word stays in the list.
  EXPECT_EQ(*reset.value().fences, (std::vector<Fence>{{2, std::nullopt}, {3, std::nullopt}}));
}

TEST(LearningAuthority, LocalChoicesOnTopOfASnapshot) {
  const prefs::LearningChoice word{"word", "word", "", true};
  const prefs::LearningChoice other{"other", "other", "", true};
  Snapshot first{Version{kStore, 1, 5}, {}, std::vector<Fence>{}, {}};
  // Without a base version the choice passes at generation 1, where nothing has been forgotten
  // yet. A base from another store or from a revision beyond the snapshot's is refused.
  EXPECT_TRUE(first.permits_local(std::nullopt, word));
  EXPECT_TRUE(first.permits_local(Version{kStore, 1, 3}, word));
  EXPECT_FALSE(first.permits_local(Version{kOtherStore, 1, 3}, word));
  EXPECT_FALSE(first.permits_local(Version{kStore, 1, 6}, word));
  Snapshot unfenced = first;
  unfenced.fences.reset();
  // A snapshot without its fence list cannot show what was forgotten, so it permits nothing here,
  // unlike one whose list is empty.
  EXPECT_FALSE(unfenced.permits_local(std::nullopt, word));

  // Generation 257: 256 fences reach back exactly to generation 1.
  State state;
  state.version = Version{kStore, 1, 1000};
  // Each fence raises the generation by one: this one makes it 2, and the 255 below bring it to
  // 257.
  ASSERT_TRUE(state.fence(word_fingerprint("word", "word").value()));
  for (int i = 0; i < 255; ++i)
    ASSERT_TRUE(state.fence(word_fingerprint("else", "else").value()));
  Snapshot later{state.version, {}, state.fences, {}};
  EXPECT_FALSE(later.permits_local(std::nullopt, other));
  // From generation 1 all 256 later fences count. None names this word, so it passes, while the
  // fenced word and one with a digit do not.
  EXPECT_TRUE(later.permits_local(Version{kStore, 1, 1}, other));
  EXPECT_FALSE(later.permits_local(Version{kStore, 1, 1}, word));
  EXPECT_FALSE(later.permits_local(Version{kStore, 1, 1}, prefs::LearningChoice{"ab1", "ab1", "", true}));
  // A base at the current generation has seen every fence, so even the once forgotten word may be
  // learned again.
  EXPECT_TRUE(later.permits_local(Version{kStore, 257, 300}, word));

  // 44 more fences bring the generation to 301. The list no longer reaches back to generation 1,
  // so even a word no fence names is refused from there.
  for (int i = 0; i < 44; ++i)
    ASSERT_TRUE(state.fence(word_fingerprint("else", "else").value()));
  Snapshot much_later{state.version, {}, state.fences, {}};
  EXPECT_FALSE(much_later.permits_local(Version{kStore, 1, 1}, other));

  Snapshot unsound = later;
  // Without its newest fence the list ends at 256 while the snapshot says 257. The gap alone
  // refuses a choice that passed above.
  unsound.fences->pop_back();
  EXPECT_FALSE(unsound.permits_local(Version{kStore, 257, 300}, word));
}

TEST(LearningAuthority, TextsShowNoWords) {
  TempFolder folder;
  Authority owner =
      create(folder.path() / "store", {prefs::LearnedWord{"secret", "secret", true, 1, "", 1.0, 0.0}});
  std::ostringstream out;
  out << owner << " / " << owner.snapshot().value();
  // The text gives counts in place of entries. As the whole output is compared, a learned word
  // slipping into it would fail here.
  EXPECT_EQ(out.str(),
            "Authority { state: State { version: Version { store_id: " + kStore +
                ", generation: 1, revision: 1 }, entry_count: 1, client_count: 0 }, faulted: false, .. } / "
                "Snapshot { version: Version { store_id: " +
                kStore + ", generation: 1, revision: 1 }, entry_count: 1, .. }");
}

}  // namespace
}  // namespace gareum::learning
