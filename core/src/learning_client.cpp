// The learning request channel: the producing end, the delivering worker and the courier that drives it.
#include "learning_client.h"

#include <array>
#include <atomic>
#include <exception>
#include <limits>
#include <ostream>

namespace gareum::learning::client {

// The one object both ends share.
struct Shared {
  Shared(State initial, Waker wake) : state(std::move(initial)), waker(std::move(wake)) {}

  // Takes the lock only if it is free at once.
  Result<StateAccess, QueueError> try_access() {
    // The producer calls come through here, so a recording thread gets Busy back instead of
    // waiting while the worker holds the mutex.
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock())
      return QueueError::Busy;
    if (poisoned)
      return QueueError::Poisoned;
    // The lock moves into the access, so the mutex is still held when this returns and is released
    // when the caller drops the access.
    return StateAccess(*this, std::move(lock));
  }
  Result<StateAccess, QueueError> access() {
    std::unique_lock<std::mutex> lock(mutex);
    if (poisoned)
      return QueueError::Poisoned;
    return StateAccess(*this, std::move(lock));
  }

  std::mutex mutex;
  bool poisoned = false;  // behind the mutex
  State state;            // behind the mutex
  // Even while recording, odd while paused, so a new channel starts out recording. Atomic because
  // it is read and advanced without the mutex.
  std::atomic<std::uint64_t> epoch{2};
  // Const, so it can be tested and called without the mutex.
  const Waker waker;
};

namespace {

constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();

// Indexed by the enumerator's value, so the order has to match QueueError exactly.
constexpr std::array<std::string_view, 12> kErrorNames = {
    "Busy", "Paused",       "Closed",       "NeedsRefresh",  "ForeignAction", "InvalidChoice",
    "Full", "InvalidLease", "InvalidReply", "StaleDispatch", "StaleSnapshot", "Poisoned",
};

// The size limit applies to each text separately, and is tested first so that oversized text is
// never normalized.
bool choice_ok(const prefs::LearningChoice& choice) {
  return choice.raw.size() <= kMaxTextBytes && choice.keys.size() <= kMaxTextBytes &&
         prefs::valid_context(choice.context) && prefs::normalize(choice.raw, choice.keys);
}

// Compares ownership, not addresses, so the weak pointer need not be locked. An empty weak pointer
// matches no live channel.
bool same_channel(const std::weak_ptr<Shared>& channel, const std::shared_ptr<Shared>& shared) {
  return !channel.owner_before(shared) && !shared.owner_before(channel);
}

}  // namespace

std::string_view name(QueueError error) {
  return kErrorNames[static_cast<std::size_t>(error)];
}

std::string to_string(QueueError error) {
  return "learning client: " + std::string(name(error));
}

std::ostream& operator<<(std::ostream& out, QueueError error) {
  return out << to_string(error);
}

std::ostream& operator<<(std::ostream& out, FinishOutcome outcome) {
  constexpr std::string_view kNames[] = {"Committed", "Stale", "Retry", "Stopped"};
  return out << kNames[static_cast<std::size_t>(outcome)];
}

std::ostream& operator<<(std::ostream& out, Delivery delivery) {
  constexpr std::string_view kNames[] = {"Idle", "Committed", "Stale", "Retry", "Stopped", "OwnerFaulted"};
  return out << kNames[static_cast<std::size_t>(delivery)];
}

std::ostream& operator<<(std::ostream& out, const Dispatch& dispatch) {
  return out << dispatch.request;
}

std::ostream& operator<<(std::ostream& out, const Action&) {
  return out << "LearningAction { redacted }";
}

std::ostream& operator<<(std::ostream& out, const Producer&) {
  return out << "LearningProducer { redacted }";
}

std::ostream& operator<<(std::ostream& out, const Worker&) {
  return out << "LearningWorker { redacted }";
}

// The caller must hold the channel's lock. Resetting the flight ends the life of any reference
// into it. Closing twice is harmless.
void close(State& state) {
  state.closed = true;
  state.queue.clear();
  state.flight.reset();
}

bool valid_version(const Version& version) {
  return valid_id(version.store_id) && version.generation >= 1 && version.revision >= version.generation;
}

// Example with current at generation 3, revision 10: revision 12 with generation 4 is taken;
// revision 12 with generation 2 is refused; revision 9 with generation 2 is merely old, so the
// current version stays; revision 9 with generation 4 is refused, because a generation cannot be
// newer at an older or equal revision.
Result<Version, QueueError> merge_version(const Version& current, const Version& incoming) {
  if (!valid_version(incoming) || incoming.store_id != current.store_id)
    return QueueError::InvalidReply;
  if (incoming.revision >= current.revision && incoming.generation < current.generation)
    return QueueError::InvalidReply;
  if (incoming.revision > current.revision)
    return incoming;
  if (incoming.generation > current.generation)
    return QueueError::InvalidReply;
  return current;
}

// The exception count at creation is the baseline, so an access taken during unwinding that was
// already under way does not poison the channel by itself.
StateAccess::StateAccess(Shared& shared, std::unique_lock<std::mutex> lock)
    : shared_(&shared), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}

// Clearing the source's pointer keeps the moved-from access from poisoning the channel in its own
// destructor.
StateAccess::StateAccess(StateAccess&& other) noexcept
    : shared_(std::exchange(other.shared_, nullptr)),
      lock_(std::move(other.lock_)),
      exceptions_(other.exceptions_) {}

StateAccess::~StateAccess() {
  // The body runs before lock_ is destroyed, so the flag is still written under the mutex.
  if (shared_ && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_)
    shared_->poisoned = true;
}

State& StateAccess::operator*() const {
  return shared_->state;
}

State* StateAccess::operator->() const {
  return &shared_->state;
}

Result<InstalledOrigin, QueueError> InstalledOrigin::capture(const Action& source) {
  std::shared_ptr<Shared> channel = source.channel.lock();
  if (!channel)
    return QueueError::Closed;
  // The epoch stored is the channel's at this moment, not the one carried by the source action.
  std::uint64_t epoch = channel->epoch.load();
  if (epoch % 2 == 1)
    return QueueError::Paused;
  return InstalledOrigin{source.version, channel, epoch};
}

Result<Channel, QueueError> make_channel(const Lease& lease, Waker waker, bool snapshots) {
  const Version& version = lease.version;
  // The order matters: the subtractions cannot wrap because zero sequences and a lease revision
  // above the store's are ruled out first. With lease revision 5 and store revision 8, at most
  // three commits can have happened under the lease, so next_sequence may be 1 to 4 and 5 is
  // refused.
  bool acceptable = valid_version(version) && valid_id(lease.client_id) && lease.lease_revision >= 1 &&
                    lease.lease_revision <= version.revision && lease.next_sequence != 0 &&
                    lease.next_sequence != kLast &&
                    lease.next_sequence - 1 <= version.revision - lease.lease_revision;
  if (!acceptable) {
    waker = nullptr;
    return QueueError::InvalidLease;
  }
  State state;
  state.lease = lease;
  state.current = version;
  state.queue.reserve(kQueuePlaces);
  state.next_sequence = lease.next_sequence;
  state.committed_revision = lease.lease_revision;
  // A snapshot channel starts with no installed version, so begin() answers NeedsRefresh until one
  // is set.
  state.snapshots = snapshots;
  auto shared = std::make_shared<Shared>(std::move(state), std::move(waker));
  return Channel(Producer(shared), Worker(shared));
}

Result<Channel, QueueError> channel(const Lease& lease) {
  return make_channel(lease, nullptr, false);
}

Result<Channel, QueueError> channel_with_waker(const Lease& lease, Waker waker) {
  return make_channel(lease, std::move(waker), false);
}

Result<Channel, QueueError> channel_for_snapshots(const Lease& lease, Waker waker) {
  return make_channel(lease, std::move(waker), true);
}

// Each real change adds one: pausing takes 2 to 3 and resuming takes 3 to 4. An action begun at 2
// is therefore still refused after the resume.
void Producer::set_recording(bool recording) {
  std::uint64_t epoch = shared_->epoch.load();
  for (;;) {
    // Adding one here would wrap to 0 and start repeating old epochs. The last value is odd, so a
    // channel that reaches it stays paused.
    if (epoch == kLast)
      return;
    const bool paused = epoch % 2 == 1;
    if (paused != recording)
      return;  // already as asked
    // A failed exchange, which may also be spurious, reloads epoch, so the loop decides again from
    // the fresh value.
    if (shared_->epoch.compare_exchange_weak(epoch, epoch + 1))
      return;
  }
}

Result<Action, QueueError> Producer::begin() {
  const std::uint64_t epoch = shared_->epoch.load();
  if (epoch % 2 == 1)
    return QueueError::Paused;
  auto access = shared_->try_access();
  if (!access)
    return access.error();
  const State& state = *access.value();
  if (state.closed)
    return QueueError::Closed;
  if (!state.snapshots && state.needs_refresh)
    return QueueError::NeedsRefresh;
  // Recording can be switched without the lock, so the epoch may have moved since it was first
  // read.
  if (shared_->epoch.load() != epoch)
    return QueueError::Paused;
  if (state.snapshots && !state.installed)
    return QueueError::NeedsRefresh;
  return Action{state.snapshots ? *state.installed : state.current, shared_, epoch};
}

Result<void, Rejected> Producer::submit_recoverable(Action action,
                                                    std::span<const prefs::LearningChoice> choices) {
  // Moves the action into the result, so every use must return at once; the action is empty
  // afterwards.
  auto reject = [&](QueueError error) { return Rejected{error, std::move(action)}; };
  if (!same_channel(action.channel, shared_))
    return reject(QueueError::ForeignAction);
  if (shared_->epoch.load() != action.epoch)
    return reject(QueueError::Paused);
  if (choices.size() > kMaxBatch)
    return reject(QueueError::InvalidChoice);
  // Checked before the lock is taken, so validating text does not keep the worker waiting. One bad
  // choice refuses the whole batch.
  for (const prefs::LearningChoice& choice : choices) {
    if (!choice_ok(choice))
      return reject(QueueError::InvalidChoice);
  }

  {
    auto access = shared_->try_access();
    if (!access)
      return reject(access.error());
    State& state = *access.value();
    if (state.closed)
      return reject(QueueError::Closed);
    if (state.needs_refresh)
      return reject(QueueError::NeedsRefresh);
    // In snapshot mode the installed version must have caught up with the generation the worker
    // last saw.
    if (state.snapshots && (!state.installed || state.installed->generation < state.current.generation))
      return reject(QueueError::NeedsRefresh);
    // The request in flight still holds a place. With 57 queued and one in flight, a batch of 6
    // fills the 64 places and a batch of 7 is refused whole. This bound also keeps push_back
    // within the reserved capacity.
    const std::size_t taken = state.queue.size() + (state.flight ? 1 : 0);
    if (taken + choices.size() > kQueuePlaces)
      return reject(QueueError::Full);
    // Repeats the earlier test, since a pause does not need the lock and may have come in between.
    if (shared_->epoch.load() != action.epoch)
      return reject(QueueError::Paused);
    // Written as a subtraction so the test itself cannot overflow. A wrapped count would make
    // snapshot tickets ambiguous, so the channel closes instead.
    if (state.submitted > kLast - choices.size()) {
      close(state);
      return reject(QueueError::Closed);
    }
    state.submitted += choices.size();
    for (const prefs::LearningChoice& choice : choices) {
      // Each choice keeps the generation its action was begun under, not the current one, so the
      // owner can still answer StaleGeneration for it.
      state.queue.push_back(
          QueuedChoice{Operation{Operation::Learn{choice.raw, choice.keys, choice.korean, choice.context}},
                       action.version.generation});
    }
  }
  // Woken outside the lock, so the worker can take it at once.
  if (!choices.empty() && shared_->waker)
    shared_->waker();
  return {};
}

// Drops the action when the batch is refused; use submit_recoverable to try again with the same
// one.
Result<void, QueueError> Producer::submit(Action action, std::span<const prefs::LearningChoice> choices) {
  auto submitted = submit_recoverable(std::move(action), choices);
  if (!submitted)
    return submitted.error().error;
  return {};
}

// The returned access holds the mutex: the worker waits for as long as it lives, and the same
// thread must drop it before calling begin or submit, since a std::mutex may not be locked again
// by its owner.
Result<StateAccess, QueueError> Producer::try_state() {
  return shared_->try_access();
}

Worker& Worker::operator=(Worker&& other) noexcept {
  // Without this test, self-assignment would close the worker's own channel.
  if (this != &other) {
    drop();
    shared_ = std::move(other.shared_);
  }
  return *this;
}

Worker::~Worker() {
  drop();
}

void Worker::drop() {
  // A moved-from worker owns nothing and closes nothing.
  if (!shared_)
    return;
  {
    // Closes even a poisoned channel.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    close(shared_->state);
  }
  // Done after the lock is released, because this may destroy Shared and the mutex in it.
  shared_.reset();
}

Result<std::optional<Dispatch>, QueueError> Worker::next() {
  auto access = shared_->access();
  if (!access)
    return access.error();
  State& state = *access.value();
  if (state.closed)
    return QueueError::Closed;
  if (state.needs_refresh)
    return QueueError::NeedsRefresh;
  // An unsettled request blocks the queue: it is handed out again until finish() settles it, so
  // requests go out one at a time and in order.
  if (state.flight)
    return std::optional<Dispatch>(*state.flight);
  if (state.queue.empty())
    return std::optional<Dispatch>();

  QueuedChoice item = std::move(state.queue.front());
  state.queue.erase(state.queue.begin());
  // The sequence number is given at hand-out and advances only on a commit. A request refused as
  // stale thus leaves no gap: the next choice uses the same number.
  Request request{state.lease.version.store_id, state.lease.client_id, state.lease.lease_revision,
                  state.next_sequence,          item.generation,       std::move(item.operation)};
  if (!request.validate()) {
    close(state);
    return QueueError::InvalidChoice;
  }
  // A new token for each hand-out tells apart two requests that carry the same sequence. A
  // dispatch still held elsewhere keeps its token alive, so that address cannot be reused.
  state.flight = Flight{std::move(request), std::make_shared<const Token>()};
  return std::optional<Dispatch>(*state.flight);
}

Result<FinishOutcome, QueueError> Worker::finish(const Dispatch& dispatch, const Result<Reply>& answer) {
  auto access = shared_->access();
  if (!access)
    return access.error();
  State& state = *access.value();
  if (state.closed)
    return QueueError::Closed;
  // An answer for a request that was already settled must not settle the one now in flight.
  if (!state.flight || dispatch.token != state.flight->token)
    return QueueError::StaleDispatch;
  const Request& flown = state.flight->request;

  if (!answer) {
    switch (answer.error()) {
      case Error::Io:
      case Error::Busy:
      case Error::Faulted:
      // The flight stays in place for these errors, so next() repeats the same request with the
      // same sequence.
      case Error::ExternalChange:  // the owner faulted: its file changed behind it
        return FinishOutcome::Retry;
      case Error::StaleGeneration:
        // Must come before the reset, because flown refers into the flight. The refused choice is
        // dropped, while the choices behind it stay queued.
        state.needs_refresh = flown.generation;
        state.flight.reset();
        return FinishOutcome::Stale;
      default:
        close(state);
        return FinishOutcome::Stopped;
    }
  }

  const Reply& reply = answer.value();
  // The committed revision must rise with each reply. After a commit at 7, a reply at 8 needs a
  // store revision of 8 or more. A reply refused here or by the merge changes nothing and leaves
  // the request in flight.
  if (reply.sequence != flown.sequence || reply.committed_revision <= state.committed_revision ||
      reply.committed_revision > reply.version.revision || reply.version.generation < flown.generation)
    return QueueError::InvalidReply;
  auto merged = merge_version(state.current, reply.version);
  if (!merged)
    return merged.error();

  state.current = std::move(merged).value();
  state.committed_revision = reply.committed_revision;
  state.flight.reset();
  // No sequence number follows the last one, so the channel closes after this commit.
  if (reply.sequence == kLast)
    close(state);
  else
    state.next_sequence = reply.sequence + 1;
  return FinishOutcome::Committed;
}

Result<void, QueueError> Worker::observe(const Version& version) {
  auto access = shared_->access();
  if (!access)
    return access.error();
  State& state = *access.value();
  if (state.closed)
    return QueueError::Closed;
  auto merged = merge_version(state.current, version);
  if (!merged)
    return merged.error();
  // Stored even when NeedsRefresh is returned below, so progress in revision is kept.
  state.current = std::move(merged).value();
  if (state.needs_refresh) {
    // After a refusal at generation 3, seeing 3 again is not enough; generation 4 lifts the block.
    if (state.current.generation <= *state.needs_refresh)
      return QueueError::NeedsRefresh;
    state.needs_refresh.reset();
  }
  return {};
}

Result<SnapshotTicket, QueueError> Worker::snapshot_ticket() {
  auto access = shared_->access();
  if (!access)
    return access.error();
  const State& state = *access.value();
  if (state.closed)
    return QueueError::Closed;
  if (!state.snapshots)
    return QueueError::InvalidLease;
  // With nothing queued or in flight, every choice counted in submitted has been settled, so the
  // ticket's count marks a definite point.
  if (!state.queue.empty() || state.flight)
    return QueueError::Busy;
  return SnapshotTicket{shared_, state.submitted};
}

Courier::Courier(Worker worker, std::chrono::milliseconds first_wait, std::chrono::milliseconds longest_wait)
    : worker_(std::move(worker)), first_wait_(first_wait), longest_wait_(longest_wait) {}

std::chrono::milliseconds Courier::back_off() {
  // With the default limits the waits run 50, 100, 200 and so on up to 25600 ms, then stay at
  // 30000 ms. Only doubled waits are capped, not the first one.
  wait_ = wait_.count() == 0 ? first_wait_ : std::min(wait_ * 2, longest_wait_);
  return wait_;
}

Result<Step, QueueError> Courier::step(Authority& owner) {
  auto next = worker_.next();
  if (!next)
    return next.error();
  if (!next.value())
    return Step{Delivery::Idle, {}};
  const Dispatch dispatch = std::move(*next.value());

  // The owner runs with the channel unlocked, since next() has already dropped its access, so the
  // producer can go on submitting in the meantime.
  auto outcome = worker_.finish(dispatch, owner.apply(dispatch.request));
  if (!outcome)
    return outcome.error();
  switch (outcome.value()) {
    case FinishOutcome::Committed:
      wait_ = {};
      return Step{Delivery::Committed, {}};
    case FinishOutcome::Stale: {
      wait_ = {};
      // The owner's own version is newer than the refused request's generation.
      if (auto snapshot = owner.snapshot()) {
        auto seen = worker_.observe(snapshot->version);
        if (!seen && seen.error() != QueueError::NeedsRefresh)
          return seen.error();
      }
      return Step{Delivery::Stale, {}};
    }
    // Both results carry the growing wait, because the request is still in flight and another step
    // would apply it again.
    case FinishOutcome::Retry:
      // A faulted owner stays faulted: it has to be opened again, not asked again at once.
      return Step{owner.faulted() ? Delivery::OwnerFaulted : Delivery::Retry, back_off()};
    case FinishOutcome::Stopped:
      return Step{Delivery::Stopped, {}};
  }
  return Step{Delivery::Stopped, {}};
}

}  // namespace gareum::learning::client
