// The learning request channel: choices from a recording thread that never waits to one delivering worker.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "learning.h"

namespace gareum::learning::client {

constexpr std::size_t kQueuePlaces = 64;
constexpr std::size_t kMaxBatch = 8;

// Displayed as "learning client: " and the name.
enum class QueueError {
  Busy,
  Paused,
  Closed,
  NeedsRefresh,
  ForeignAction,
  InvalidChoice,
  Full,
  InvalidLease,
  InvalidReply,
  StaleDispatch,
  StaleSnapshot,
  Poisoned,
};

std::string_view name(QueueError error);
std::string to_string(QueueError error);
std::ostream& operator<<(std::ostream& out, QueueError error);

enum class FinishOutcome { Committed, Stale, Retry, Stopped };

std::ostream& operator<<(std::ostream& out, FinishOutcome outcome);

// Woken by reference after an accepted batch; released with the channel.
using Waker = std::function<void()>;

struct Shared;

// Identifies one hand-out of a queued choice; compared by identity.
struct Token {};

// The request handed to the worker, and the token of that hand-out.
struct Dispatch {
  Request request;
  std::shared_ptr<const Token> token;
};

using Flight = Dispatch;

// Shown like a request: sequence, generation and the redacted operation.
std::ostream& operator<<(std::ostream& out, const Dispatch& dispatch);

struct QueuedChoice {
  Operation operation;  // always a learn
  std::uint64_t generation = 0;
};

// Everything behind the channel's lock.
struct State {
  std::optional<std::uint64_t> needs_refresh;
  Lease lease;
  Version current;
  std::vector<QueuedChoice> queue;  // 64 places reserved at creation, the flight included
  std::optional<Flight> flight;
  std::optional<Version> installed;
  std::uint64_t next_sequence = 0;
  std::uint64_t committed_revision = 0;
  std::uint64_t submitted = 0;
  bool closed = false;
  bool snapshots = false;
};

// Closes the channel for good: the queue and the flight are dropped.
void close(State& state);

// Permission to submit one batch, tied to the version and the recording epoch it was begun under.
struct Action {
  Version version;
  std::weak_ptr<Shared> channel;
  std::uint64_t epoch = 0;
};

std::ostream& operator<<(std::ostream& out, const Action& action);

struct InstalledOrigin {
  Version version;
  std::weak_ptr<Shared> channel;
  std::uint64_t epoch = 0;

  static Result<InstalledOrigin, QueueError> capture(const Action& source);
};

struct SnapshotTicket {
  std::weak_ptr<Shared> channel;
  std::uint64_t submitted = 0;
};

// A refused batch: the error, and the action back for another try.
struct Rejected {
  QueueError error;
  Action action;
};

// The channel's state under its lock, held until the access is dropped; an exception that leaves
// while it is held poisons the channel.
class StateAccess {
 public:
  StateAccess(StateAccess&&) noexcept;
  StateAccess& operator=(StateAccess&&) = delete;
  ~StateAccess();

  State& operator*() const;
  State* operator->() const;

 private:
  friend struct Shared;
  StateAccess(Shared& shared, std::unique_lock<std::mutex> lock);

  Shared* shared_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_;
};

// The recording end; none of its calls waits for the lock.
class Producer {
 public:
  explicit Producer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  void set_recording(bool recording);
  Result<Action, QueueError> begin();
  Result<void, Rejected> submit_recoverable(Action action, std::span<const prefs::LearningChoice> choices);
  Result<void, QueueError> submit(Action action, std::span<const prefs::LearningChoice> choices);
  Result<StateAccess, QueueError> try_state();

 private:
  std::shared_ptr<Shared> shared_;
};

std::ostream& operator<<(std::ostream& out, const Producer& producer);

// The delivering end; its calls wait for the lock. Dropping it closes the channel.
class Worker {
 public:
  explicit Worker(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  Worker(Worker&&) noexcept = default;
  Worker& operator=(Worker&& other) noexcept;
  ~Worker();

  // The request to deliver next; the same one, with the same token, until it is settled.
  Result<std::optional<Dispatch>, QueueError> next();
  // Reports the owner's answer for a dispatch.
  Result<FinishOutcome, QueueError> finish(const Dispatch& dispatch, const Result<Reply>& answer);
  Result<void, QueueError> observe(const Version& version);
  Result<SnapshotTicket, QueueError> snapshot_ticket();

 private:
  void drop();
  std::shared_ptr<Shared> shared_;
};

std::ostream& operator<<(std::ostream& out, const Worker& worker);

using Channel = std::pair<Producer, Worker>;

// An empty waker means none. A refused lease releases the waker at once.
Result<Channel, QueueError> make_channel(const Lease& lease, Waker waker, bool snapshots);
Result<Channel, QueueError> channel(const Lease& lease);
Result<Channel, QueueError> channel_with_waker(const Lease& lease, Waker waker);
Result<Channel, QueueError> channel_for_snapshots(const Lease& lease, Waker waker);

bool valid_version(const Version& version);
// Never lets the channel's view of the store go backwards.
Result<Version, QueueError> merge_version(const Version& current, const Version& incoming);

// What one delivery step did.
enum class Delivery {
  Idle,          // nothing to deliver
  Committed,     // the owner applied the request
  Stale,         // the owner refused it as too old; the channel was refreshed from the owner
  Retry,         // a passing failure; deliver again after the wait
  Stopped,       // the channel closed
  OwnerFaulted,  // the owner must be opened again before anything can be delivered
};

std::ostream& operator<<(std::ostream& out, Delivery delivery);

struct Step {
  Delivery delivery = Delivery::Idle;
  std::chrono::milliseconds wait{0};  // how long to hold off before the next step
};

// Delivers a worker's requests to an owner in this process, one per step. After a passing failure it
// asks for a growing wait, and a faulted owner is reported rather than retried without end.
class Courier {
 public:
  explicit Courier(Worker worker,
                   std::chrono::milliseconds first_wait = std::chrono::milliseconds(50),
                   std::chrono::milliseconds longest_wait = std::chrono::seconds(30));

  Result<Step, QueueError> step(Authority& owner);
  Worker& worker() { return worker_; }

 private:
  std::chrono::milliseconds back_off();

  Worker worker_;
  std::chrono::milliseconds first_wait_;
  std::chrono::milliseconds longest_wait_;
  std::chrono::milliseconds wait_{0};
};

}  // namespace gareum::learning::client
