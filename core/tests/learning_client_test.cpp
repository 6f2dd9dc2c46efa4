// The learning request channel: leases, recording, batches, hand-outs, settling, refreshes and delivery.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "learning_client.h"
#include "test_support.h"

namespace gareum::learning::client {
namespace {

using gareum::test::word_for;

using gareum::test::TempFolder;

// Drives the two ends of a learning channel, the recording producer and the delivering worker,
// first by hand and later through a courier and a real owner. A choice enters under an action
// taken with `begin`, waits in a shared queue, leaves as a dispatch and is settled when `finish`
// gets a reply or an error. Both ends share one state behind a lock; the access returned by
// `try_state` holds that lock, so it must be gone before another call needs the state. In the
// hand-driven tests the test itself plays the owner, so reply revisions must fit the lease.
const std::string kStore = "0123456789abcdef0123456789abcdef";
const std::string kClient = "fedcba9876543210fedcba9876543210";
// Serves for revisions and sequences alike, to reach the point where neither can grow further.
constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();

// Leased at revision 2 with the store still at revision 2, so no request can have been committed
// since and 1 is the only next sequence that fits.
Lease lease(std::uint64_t next_sequence = 1) {
  return Lease{kClient, Version{kStore, 1, 2}, 2, next_sequence};
}

// The same word is raw text and keys; word 0 is "wa" and word 1 is "wb", as the dispatch tests
// spell out. The context comes before the flag here, while `Operation::Learn` takes the flag
// first.
prefs::LearningChoice choice(int n, std::string context = "") {
  return prefs::LearningChoice{word_for(n), word_for(n), std::move(context), true};
}

// `first` shifts the words: `batch(8, 16)` holds words 16 to 23, so consecutive batches can avoid
// sharing a word.
std::vector<prefs::LearningChoice> batch(int count, int first = 0) {
  std::vector<prefs::LearningChoice> choices;
  for (int i = 0; i < count; ++i)
    choices.push_back(choice(first + i));
  return choices;
}

Channel make(const Lease& given = lease()) {
  auto made = channel(given);
  EXPECT_TRUE(made) << made.error();
  return std::move(made).value();
}

// Begins and submits in one go, so the action is fresh. Tests about an action that outlives a
// pause, a close or a held lock take the two steps themselves.
Result<void, QueueError> submit(Producer& producer, std::vector<prefs::LearningChoice> choices) {
  auto action = producer.begin();
  if (!action)
    return action.error();
  return producer.submit(std::move(action).value(), choices);
}

// An unsettled flight is handed out again, so repeated calls may return the same dispatch. With
// nothing to hand out, the expectation fails and a blank dispatch lets the test run on.
Dispatch next_dispatch(Worker& worker) {
  auto next = worker.next();
  EXPECT_TRUE(next && next.value().has_value());
  return next && next.value() ? *next.value() : Dispatch{};
}

// The owner's answer to the dispatch, written at `revision` of generation `generation`.
Result<Reply> reply_to(const Dispatch& dispatch, std::uint64_t revision, std::uint64_t generation = 1) {
  // `revision` is used both as the store's revision and as the committed one, so the reply
  // describes a commit that is also the store's newest change.
  return Reply{Version{kStore, generation, revision}, revision, dispatch.request.sequence, true, false};
}

// `StaleSnapshot` is only a filler for an unexpected success. No test here expects it, so the
// caller's comparison fails as well.
template <typename T>
QueueError error_of(const Result<T, QueueError>& result) {
  EXPECT_FALSE(result);
  return result ? QueueError::StaleSnapshot : result.error();
}

// Counts waiting choices without the one in flight. The lock is held until the return, so callers
// must not hold an access of their own.
std::size_t queued(Producer& producer) {
  auto access = producer.try_state();
  EXPECT_TRUE(access);
  return access ? access.value()->queue.size() : 0;
}

// The requests already made, next sequence minus 1, may not exceed the revisions since the lease.
// Next sequence 4 leased at 2 needs revision 5 (3 requests, 3 revisions); next sequence 3 at
// revision 3 means 2 requests in 1 revision and is refused. The largest next sequence would pass
// this sum, kLast - 1 on both sides, so its refusal shows a separate limit.
TEST(LearningClient, LeaseChecks) {
  struct Case {
    std::string_view name;
    Lease lease;
    bool accepted;
  } cases[] = {
      {"next sequence 1 at the store revision", lease(), true},
      {"requests since the lease", Lease{kClient, Version{kStore, 1, 5}, 2, 4}, true},
      {"more requests than revisions", Lease{kClient, Version{kStore, 1, 3}, 2, 3}, false},
      {"next sequence 0", lease(0), false},
      {"next sequence at the largest value", Lease{kClient, Version{kStore, 1, kLast}, 1, kLast}, false},
      {"lease 0", Lease{kClient, Version{kStore, 1, 2}, 0, 1}, false},
      {"lease past the revision", Lease{kClient, Version{kStore, 1, 2}, 3, 1}, false},
      {"bad client id", Lease{std::string(32, '0'), Version{kStore, 1, 2}, 2, 1}, false},
      {"generation past the revision", Lease{kClient, Version{kStore, 3, 2}, 2, 1}, false},
  };
  for (const Case& c : cases) {
    // Once `held` is reset, only a stored copy of the waker can keep the int alive, so the weak
    // pointer tells whether the channel still owns its waker.
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    auto made = channel_with_waker(c.lease, [held] {});
    held.reset();
    EXPECT_EQ(made.ok(), c.accepted) << c.name;
    if (!made) {
      EXPECT_EQ(made.error(), QueueError::InvalidLease) << c.name;
      EXPECT_TRUE(watch.expired()) << c.name << ": the waker is released at once";
    } else {
      EXPECT_FALSE(watch.expired()) << c.name;
    }
  }
}

TEST(LearningClient, RecordingSwitch) {
  auto [producer, worker] = make();
  auto early = producer.begin();
  ASSERT_TRUE(early);
  producer.set_recording(false);
  EXPECT_EQ(error_of(producer.begin()), QueueError::Paused);
  producer.set_recording(true);
  // Recording is on again, but the action was begun before the pause. A pause ends every action
  // begun before it, and resuming does not bring them back.
  EXPECT_EQ(error_of(producer.submit(early.value(), batch(1))), QueueError::Paused);

  auto late = producer.begin();
  ASSERT_TRUE(late);
  producer.set_recording(true);  // already recording: nothing changes
  EXPECT_TRUE(producer.submit(late.value(), batch(1)));
  // One choice, from `late`; the refused `early` batch left nothing behind.
  EXPECT_EQ(queued(producer), 1u);
}

TEST(LearningClient, BatchesAreCheckedWhole) {
  auto [producer, worker] = make();
  EXPECT_EQ(error_of(submit(producer, batch(9))), QueueError::InvalidChoice);
  auto bad = batch(8);
  // Five good choices precede the bad one. The empty queue checked below shows that they were not
  // kept either, so validation has to finish before the first choice is queued.
  bad[5].context = "xyz";
  EXPECT_EQ(error_of(submit(producer, bad)), QueueError::InvalidChoice);
  auto unlearnable = batch(2);
  unlearnable[1].raw = "ab1";
  EXPECT_EQ(error_of(submit(producer, unlearnable)), QueueError::InvalidChoice);
  EXPECT_EQ(queued(producer), 0u);
  // An empty batch is accepted and adds nothing: the count after the next batch is exactly 8.
  EXPECT_TRUE(submit(producer, {}));
  EXPECT_TRUE(submit(producer, batch(8)));
  EXPECT_EQ(queued(producer), 8u);
}

// Eight batches of 8 fill all 64 places. Taking a dispatch leaves 63 queued, but the flight keeps
// its place, so 63 + 1 still refuses a single choice. Only the commit frees a place, and one more
// choice fills it again.
TEST(LearningClient, SixtyFourPlacesCountTheFlight) {
  auto [producer, worker] = make();
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(submit(producer, batch(8, 8 * i)));
  Dispatch flight = next_dispatch(worker);
  EXPECT_EQ(queued(producer), 63u);
  EXPECT_EQ(error_of(submit(producer, batch(1, 100))), QueueError::Full);
  auto done = worker.finish(flight, reply_to(flight, 3));
  ASSERT_TRUE(done);
  EXPECT_EQ(done.value(), FinishOutcome::Committed);
  EXPECT_TRUE(submit(producer, batch(1, 100)));
  EXPECT_EQ(error_of(submit(producer, batch(1, 101))), QueueError::Full);
}

TEST(LearningClient, ActionsBelongToTheirChannel) {
  auto [producer, worker] = make();
  auto [other_producer, other_worker] = make();
  auto action = producer.begin();
  ASSERT_TRUE(action);
  // A refusal carries the action back beside the error, so an action offered to the wrong channel
  // is not used up and still works on its own.
  auto refused = other_producer.submit_recoverable(action.value(), batch(1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().error, QueueError::ForeignAction);
  EXPECT_TRUE(producer.submit(std::move(refused).error().action, batch(1)));
}

TEST(LearningClient, RecordingNeverWaitsForTheLock) {
  auto [producer, worker] = make();
  auto action = producer.begin();
  ASSERT_TRUE(action);
  // Declared outside the block so that the refusal, and the action inside it, can be used once the
  // lock is free.
  std::optional<Result<void, Rejected>> refused;
  {
    // This access holds the lock to the end of the block. The calls below run on the same thread,
    // so a blocking lock would never return; they must answer `Busy` instead.
    auto held = producer.try_state();
    ASSERT_TRUE(held);
    EXPECT_EQ(error_of(producer.begin()), QueueError::Busy);
    EXPECT_EQ(error_of(producer.try_state()), QueueError::Busy);
    refused.emplace(producer.submit_recoverable(action.value(), batch(2)));
  }
  ASSERT_FALSE(*refused);
  EXPECT_EQ(refused->error().error, QueueError::Busy);
  // The action from the `Busy` refusal is still good, so a caller can retry the same batch without
  // a new `begin`.
  EXPECT_TRUE(producer.submit(std::move(*refused).error().action, batch(2)));
  EXPECT_EQ(queued(producer), 2u);
}

TEST(LearningClient, RetryHandsOutTheSameRequest) {
  auto [producer, worker] = make();
  ASSERT_TRUE(submit(producer, batch(2)));
  Dispatch first = next_dispatch(worker);
  EXPECT_EQ(first.request,
            (Request{kStore, kClient, 2, 1, 1, Operation{Operation::Learn{"wa", "wa", true, ""}}}));
  // A state file changed behind the owner faults it too: the choice waits for the owner opened again.
  for (Error passing : {Error::Io, Error::Busy, Error::Faulted, Error::ExternalChange}) {
    auto outcome = worker.finish(first, passing);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome.value(), FinishOutcome::Retry);
    Dispatch again = next_dispatch(worker);
    // A retry keeps token, sequence and content, so the owner sees one request however often it is
    // sent. That is also why `first` can be settled in every round without being replaced.
    EXPECT_EQ(again.token, first.token);
    EXPECT_EQ(again.request, first.request);
  }
  auto committed = worker.finish(first, reply_to(first, 3));
  ASSERT_TRUE(committed);
  EXPECT_EQ(committed.value(), FinishOutcome::Committed);
  // A token settles once. Here no flight is left to match it; further down a new flight exists,
  // but under another token.
  EXPECT_EQ(error_of(worker.finish(first, reply_to(first, 4))), QueueError::StaleDispatch);

  Dispatch second = next_dispatch(worker);
  EXPECT_NE(second.token, first.token);
  EXPECT_EQ(second.request.sequence, 2u);
  EXPECT_EQ(error_of(worker.finish(first, reply_to(first, 4))), QueueError::StaleDispatch);
  auto access = producer.try_state();
  ASSERT_TRUE(access);
  // Revision 3 comes from the one accepted reply; the two stale replies at revision 4 left no
  // trace.
  EXPECT_EQ(access.value()->committed_revision, 3u);
  EXPECT_EQ(access.value()->current, (Version{kStore, 1, 3}));
}

TEST(LearningClient, RepliesMustFitTheView) {
  auto [producer, worker] = make();
  ASSERT_TRUE(submit(producer, batch(1)));
  Dispatch flight = next_dispatch(worker);
  // The flight is sequence 1 of generation 1, leased at revision 2, so a reply at revision 3 for
  // sequence 1 would fit. Each case departs from that in one respect.
  struct Case {
    std::string_view name;
    Reply reply;
  } cases[] = {
      {"committed revision not newer", Reply{Version{kStore, 1, 3}, 2, 1, true, false}},
      {"another sequence", Reply{Version{kStore, 1, 3}, 3, 2, true, false}},
      {"committed past the store revision", Reply{Version{kStore, 1, 3}, 4, 1, true, false}},
      {"older generation than the request", Reply{Version{kStore, 0, 3}, 3, 1, true, false}},
      {"another store", Reply{Version{std::string(31, '0') + "1", 1, 3}, 3, 1, true, false}},
  };
  for (const Case& c : cases) {
    // A misfit reply is an error of the call, not an outcome: it neither commits nor gives up the
    // choice, so the same flight serves every case.
    EXPECT_EQ(error_of(worker.finish(flight, c.reply)), QueueError::InvalidReply) << c.name;
    EXPECT_EQ(next_dispatch(worker).token, flight.token) << c.name << ": the flight stays";
  }
}

TEST(LearningClient, StaleRequestWaitsForANewerGeneration) {
  auto [producer, worker] = make();
  // Two choices, so that one is still waiting when the first is given up.
  ASSERT_TRUE(submit(producer, batch(2)));
  Dispatch flight = next_dispatch(worker);
  // Unlike the passing errors, this one gives the choice up for good and blocks both ends until a
  // newer generation is seen.
  auto outcome = worker.finish(flight, Error::StaleGeneration);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome.value(), FinishOutcome::Stale);

  EXPECT_EQ(error_of(worker.next()), QueueError::NeedsRefresh);
  EXPECT_EQ(error_of(producer.begin()), QueueError::NeedsRefresh);
  // Revision 7 is taken into the view, but the generation is still 1, the one the request was
  // refused for, so the block stays.
  EXPECT_EQ(error_of(worker.observe(Version{kStore, 1, 7})), QueueError::NeedsRefresh);
  EXPECT_EQ(producer.try_state().value()->current, (Version{kStore, 1, 7}));

  // Generation 2 lifts the block without a new channel, and the waiting second choice comes next.
  EXPECT_TRUE(worker.observe(Version{kStore, 2, 8}));
  Dispatch next = next_dispatch(worker);
  EXPECT_EQ(next.request.operation, (Operation{Operation::Learn{"wb", "wb", true, ""}}));
  EXPECT_EQ(next.request.sequence, 1u);  // the given-up choice used no number
  EXPECT_TRUE(producer.begin());
}

// Generation and revision must move the same way. From generation 2, revision 5, the pairs (3, 4)
// and (1, 6) contradict that and are refused; (1, 4) is merely late and is ignored without error;
// (3, 9) is newer in both and replaces the view.
TEST(LearningClient, ObservedVersionsNeverGoBack) {
  auto [producer, worker] = make(Lease{kClient, Version{kStore, 2, 5}, 2, 1});
  EXPECT_EQ(error_of(worker.observe(Version{kStore, 3, 4})), QueueError::InvalidReply);
  EXPECT_EQ(error_of(worker.observe(Version{kStore, 1, 6})), QueueError::InvalidReply);
  EXPECT_TRUE(worker.observe(Version{kStore, 1, 4}));
  EXPECT_EQ(producer.try_state().value()->current, (Version{kStore, 2, 5}));
  EXPECT_TRUE(worker.observe(Version{kStore, 3, 9}));
  EXPECT_EQ(producer.try_state().value()->current, (Version{kStore, 3, 9}));
  EXPECT_EQ(error_of(merge_version(Version{kStore, 1, 1}, Version{kStore, 0, 2})), QueueError::InvalidReply);
}

TEST(LearningClient, OtherRefusalsCloseTheChannel) {
  auto [producer, worker] = make();
  ASSERT_TRUE(submit(producer, batch(2)));
  Dispatch flight = next_dispatch(worker);
  // An expired lease is neither retried nor cured by a refresh: the channel closes and the waiting
  // choice is dropped with the flight. The state can still be read afterwards.
  auto outcome = worker.finish(flight, Error::ExpiredLease);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome.value(), FinishOutcome::Stopped);
  EXPECT_EQ(error_of(worker.next()), QueueError::Closed);
  EXPECT_EQ(error_of(producer.begin()), QueueError::Closed);
  EXPECT_EQ(producer.try_state().value()->queue.size(), 0u);
}

TEST(LearningClient, DroppingTheWorkerCloses) {
  auto made = make();
  // The pair is moved apart rather than bound by name, so the worker can be destroyed while the
  // producer lives on.
  Producer producer = std::move(made.first);
  auto action = producer.begin();
  ASSERT_TRUE(action);
  { Worker dropped = std::move(made.second); }
  EXPECT_EQ(error_of(producer.begin()), QueueError::Closed);
  // An action begun before the close does not get its batch in.
  EXPECT_EQ(error_of(producer.submit(action.value(), batch(1))), QueueError::Closed);
}

TEST(LearningClient, LastSequenceClosesAfterCommit) {
  auto [producer, worker] = make(Lease{kClient, Version{kStore, 1, kLast}, 1, kLast - 1});
  // Three choices, but only the numbers kLast - 1 and kLast are left, so the third is never handed
  // out.
  ASSERT_TRUE(submit(producer, batch(3)));
  Dispatch flight = next_dispatch(worker);
  EXPECT_EQ(flight.request.sequence, kLast - 1);
  // The committed revision is one below the revision in the lease's own version and is still
  // accepted, so "newer" is not measured against the store revision in the view.
  ASSERT_TRUE(worker.finish(flight, Reply{Version{kStore, 1, kLast - 1}, kLast - 1, kLast - 1, true, false}));
  Dispatch last = next_dispatch(worker);
  EXPECT_EQ(last.request.sequence, kLast);
  auto outcome = worker.finish(last, Reply{Version{kStore, 1, kLast}, kLast, kLast, true, false});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome.value(), FinishOutcome::Committed);
  // The last number still commits normally; the channel closes only afterwards, since no next
  // sequence exists.
  EXPECT_EQ(error_of(worker.next()), QueueError::Closed);
  EXPECT_EQ(error_of(producer.begin()), QueueError::Closed);
}

TEST(LearningClient, SnapshotChannels) {
  auto [normal_producer, normal_worker] = make();
  // Only a channel made for snapshots gives out tickets.
  EXPECT_EQ(error_of(normal_worker.snapshot_ticket()), QueueError::InvalidLease);

  auto made = channel_for_snapshots(lease(), nullptr);
  ASSERT_TRUE(made);
  auto& [producer, worker] = made.value();
  // Without an installed snapshot no action can begin, whereas an ordinary channel starts from the
  // version in its lease.
  EXPECT_EQ(error_of(producer.begin()), QueueError::NeedsRefresh);
  auto ticket = worker.snapshot_ticket();
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket.value().submitted, 0u);

  // Installs a snapshot by writing to the shared state. The temporary access lives to the end of
  // the statement, so the lock is free again for `begin`.
  producer.try_state().value()->installed = Version{kStore, 1, 2};
  auto action = producer.begin();
  ASSERT_TRUE(action);
  EXPECT_EQ(action.value().version, (Version{kStore, 1, 2}));
  ASSERT_TRUE(producer.submit(action.value(), batch(3)));
  // With submitted choices outstanding no ticket is given.
  EXPECT_EQ(error_of(worker.snapshot_ticket()), QueueError::Busy);

  // The installed snapshot fell behind the store's generation.
  EXPECT_TRUE(worker.observe(Version{kStore, 2, 4}));
  // `begin` still works with the installed generation 1; it is the submission that is refused,
  // because the store has been seen at generation 2.
  EXPECT_EQ(error_of(producer.submit(producer.begin().value(), batch(1))), QueueError::NeedsRefresh);
}

TEST(LearningClient, InstalledOriginCapture) {
  auto made = make();
  Producer producer = std::move(made.first);
  auto action = producer.begin();
  ASSERT_TRUE(action);
  // The origin copies version and epoch from the action, but capturing also asks the channel
  // whether it still records, so the same action is refused after a pause.
  auto origin = InstalledOrigin::capture(action.value());
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin.value().version, lease().version);
  EXPECT_EQ(origin.value().epoch, action.value().epoch);
  producer.set_recording(false);
  EXPECT_EQ(error_of(InstalledOrigin::capture(action.value())), QueueError::Paused);
  {
    // Moving both ends into the block destroys them at its end, while the action outlives them.
    // `Closed` is then reported although recording was off too.
    Producer gone = std::move(producer);
    Worker worker = std::move(made.second);
  }
  EXPECT_EQ(error_of(InstalledOrigin::capture(action.value())), QueueError::Closed);
}

TEST(LearningClient, FailureUnderTheLockPoisons) {
  auto [producer, worker] = make();
  try {
    auto access = producer.try_state();
    ASSERT_TRUE(access);
    // The exception unwinds through `access`, so the lock is released by a failing holder. From
    // then on both ends report `Poisoned` rather than work on a state that may be half changed.
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(error_of(producer.begin()), QueueError::Poisoned);
  EXPECT_EQ(error_of(worker.next()), QueueError::Poisoned);
}

TEST(LearningClient, WakerRunsForEveryAcceptedBatch) {
  int wakes = 0;
  auto made = channel_with_waker(lease(), [&wakes] { ++wakes; });
  ASSERT_TRUE(made);
  Producer& producer = made.value().first;
  ASSERT_TRUE(submit(producer, batch(2)));
  ASSERT_TRUE(submit(producer, {}));
  ASSERT_FALSE(submit(producer, batch(9)));
  ASSERT_TRUE(submit(producer, batch(1, 5)));
  // One wake per batch that adds something, not per choice: the batches of 2 and 1 count, the
  // empty one is accepted silently and the refused one wakes nobody.
  EXPECT_EQ(wakes, 2);
}

TEST(LearningClient, TextsShowNoContent) {
  auto [producer, worker] = make();
  ASSERT_TRUE(submit(producer, batch(1)));
  std::ostringstream out;
  // A choice has to be queued first, or there would be no dispatch to print. Only sequence,
  // generation and the kind of operation may appear.
  out << to_string(QueueError::NeedsRefresh) << " / " << producer << " / " << worker << " / "
      << producer.begin().value() << " / " << next_dispatch(worker);
  EXPECT_EQ(out.str(),
            "learning client: NeedsRefresh / LearningProducer { redacted } / LearningWorker { redacted } / "
            "LearningAction { redacted } / Request { sequence: 1, generation: 1, operation: Learn { "
            "redacted }, .. }");
}

// One recording thread and one delivering thread through a real owner: every choice arrives once, in order.
TEST(LearningClient, ProducerAndWorkerThreads) {
  // More than the 64 places, so the recording thread can run into `Full` and has to wait for
  // deliveries.
  constexpr int kChoices = 96;
  constexpr int kBatch = 4;
  TempFolder folder;
  auto owner = Authority::create(folder.path() / "store", kStore);
  ASSERT_TRUE(owner);
  auto registered = owner.value().register_(kClient);
  ASSERT_TRUE(registered);

  // Guards `wakes` and `delivered` only; the channel has its own lock. `changed` serves both
  // directions: new batches for the worker, deliveries for the producer.
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t wakes = 0;
  int delivered = 0;
  auto made = channel_with_waker(registered.value(), [&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++wakes;
    changed.notify_all();
  });
  ASSERT_TRUE(made);
  Producer producer = std::move(made.value().first);
  Courier courier(std::move(made.value().second));

  std::thread worker_thread([&] {
    std::uint64_t seen = 0;
    while (true) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Must be read before the step. If a batch arrives after the step found nothing, `wakes`
        // has gone from, say, 3 to 4 while `seen` is 3, and the wait ends at once; read later,
        // that wake would be lost.
        seen = wakes;
      }
      auto step = courier.step(owner.value());
      if (!step || step.value().delivery == Delivery::Stopped)
        return;
      std::unique_lock<std::mutex> lock(mutex);
      if (step.value().delivery == Delivery::Committed) {
        // No notification is needed on the last delivery: all 96 choices were accepted by then, so
        // the producer waits for nothing more.
        if (++delivered == kChoices)
          return;
        changed.notify_all();
      } else if (step.value().delivery == Delivery::Idle) {
        changed.wait(lock, [&] { return wakes != seen; });
      }
    }
  });

  for (int first = 0; first < kChoices; first += kBatch) {
    Result<Action, QueueError> action = QueueError::Busy;
    // The worker may hold the channel's lock at this moment, so `Busy` is expected and simply
    // tried again.
    while (!(action = producer.begin()))
      ASSERT_EQ(action.error(), QueueError::Busy);
    Action current = std::move(action).value();
    while (true) {
      int progress;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Read before submitting, like `seen` above: a delivery between the refusal and the wait
        // has already changed the count, so it cannot be missed.
        progress = delivered;
      }
      auto submitted = producer.submit_recoverable(std::move(current), batch(kBatch, first));
      if (submitted)
        break;
      // Takes back the action that was moved into the call. Only the action is moved out, so the
      // error code can still be read below.
      current = std::move(submitted).error().action;
      if (submitted.error().error == QueueError::Full) {
        std::unique_lock<std::mutex> lock(mutex);
        // One delivery frees one place but a batch needs four, so the retry may be refused as
        // `Full` again and wait for the next.
        changed.wait(lock, [&] { return delivered != progress; });
      } else {
        ASSERT_EQ(submitted.error().error, QueueError::Busy);
      }
    }
  }
  // After the join `delivered` can be read without the mutex.
  worker_thread.join();

  ASSERT_EQ(delivered, kChoices);
  auto rows = owner.value().clients().value();
  // One number per choice, not per batch: 24 batches used 96 sequences.
  EXPECT_EQ(rows[0].sequence, static_cast<std::uint64_t>(kChoices));
  auto entries = owner.value().snapshot().value().entries;
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kChoices));
  for (int i = 0; i < kChoices; ++i)
    EXPECT_EQ(entries[i].raw, word_for(i));
}

TEST(LearningClient, CourierBacksOffFromAFaultedOwner) {
  TempFolder folder;
  const auto path = folder.path() / "store";
  // Optional, so that the owner can be destroyed and opened again on the same path.
  std::optional<Authority> owner = Authority::create(path, kStore).value();
  auto registered = owner->register_(kClient);
  ASSERT_TRUE(registered);
  // The file's bytes with one client registered. The next registration moves the file on, so
  // writing these back puts it behind what the owner knows.
  const std::string older = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  ASSERT_TRUE(owner->register_(std::string(31, '0') + "1"));
  // The temporary stream closes at the end of the statement, so the old bytes are written before
  // the next registration meets them and faults the owner.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << older;  // restored from outside
  ASSERT_FALSE(owner->register_(std::string(31, '0') + "2"));
  ASSERT_TRUE(owner->faulted());

  auto made = channel(registered.value());
  ASSERT_TRUE(made);
  Producer producer = std::move(made.value().first);
  Courier courier(std::move(made.value().second), std::chrono::milliseconds(50),
                  std::chrono::milliseconds(150));
  ASSERT_TRUE(submit(producer, batch(1)));

  using std::chrono::milliseconds;
  // The wait grows from the first value, 50, to the ceiling of 150 and then stays there.
  for (milliseconds expected : {milliseconds(50), milliseconds(100), milliseconds(150), milliseconds(150)}) {
    auto step = courier.step(*owner);
    ASSERT_TRUE(step);
    EXPECT_EQ(step.value().delivery, Delivery::OwnerFaulted);
    EXPECT_EQ(step.value().wait, expected);
  }
  // None of the four attempts gave the choice up.
  EXPECT_TRUE(producer.try_state().value()->flight.has_value());

  // `open` runs before `emplace` destroys the old value, so without this reset two owners would
  // exist on one path.
  owner.reset();
  owner.emplace(Authority::open(path).value());
  auto step = courier.step(*owner);
  ASSERT_TRUE(step);
  EXPECT_EQ(step.value().delivery, Delivery::Committed);
  EXPECT_EQ(step.value().wait, milliseconds(0));
  // The restored file knows only `kClient`, so it is row 0. Five attempts used a single number.
  EXPECT_EQ(owner->clients().value()[0].sequence, 1u);
  EXPECT_EQ(courier.step(*owner).value().delivery, Delivery::Idle);
}

TEST(LearningClient, CourierRefreshesAfterAStaleRequest) {
  TempFolder folder;
  auto owner = Authority::create(folder.path() / "store", kStore);
  ASSERT_TRUE(owner);
  auto registered = owner.value().register_(kClient);
  ASSERT_TRUE(registered);
  auto made = channel(registered.value());
  ASSERT_TRUE(made);
  Producer producer = std::move(made.value().first);
  Courier courier(std::move(made.value().second));
  ASSERT_TRUE(submit(producer, batch(2)));

  // The owner forgets the first word after the client chose it.
  auto version = owner.value().snapshot().value().version;
  // The word was never learned, yet forgetting it still raises the generation and fences the word.
  // The queued request for it, made at the older generation, must not bring it back.
  ASSERT_TRUE(owner.value().manage(version, Operation{Operation::Forget{word_for(0), word_for(0)}}));

  EXPECT_EQ(courier.step(owner.value()).value().delivery, Delivery::Stale);
  // The test observes no version itself: the courier has brought the worker to the new generation,
  // and the unfenced second word goes through.
  EXPECT_EQ(courier.step(owner.value()).value().delivery, Delivery::Committed);
  auto entries = owner.value().snapshot().value().entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].raw, word_for(1));
}

}  // namespace
}  // namespace gareum::learning::client
