// The owner of a learning store: the owner lock, registrations, requests, retirement and commits.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <ostream>
#include <set>

#include "digest.h"
#include "io.h"
#include "learning.h"
#include "unique_fd.h"

namespace gareum::learning {

// Opens a learning store under an exclusive owner lock, answers client registrations and numbered
// requests from memory, and writes each change back to the state file. A mutating call checks its
// arguments against the current state, edits a copy, raises the copy's revision and hands it to
// the commit step. That step writes a pending file, renames it over the state file and only then
// replaces the in-memory state. A failed commit sets a sticky fault flag that makes later calls
// fail until the store is opened again. A digest of the last known file bytes lets a commit notice
// that the file was changed elsewhere.
std::atomic<std::uint64_t> NEXT_TEMPORARY{1};

namespace {

constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
constexpr int kPendingAttempts = 16;
// Large enough to expose trailing bytes: the 27-byte header and a 32-character store id make 59
// bytes, so longer content is read past that point and fails the comparison.
constexpr std::size_t kMaxLockBytes = 128;
// What the store holds is what the user typed: its files and folders are the user's alone.
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

// Writes at an explicit offset, so the descriptor's own position plays no part; a short write
// advances the view and the offset together and the loop goes on with the rest.
bool write_all(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    ssize_t wrote = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (wrote < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
    offset += wrote;
  }
  return true;
}

// Creates `folder` and its missing parents, each new one for the user alone.
bool make_folders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const std::filesystem::path& part : folder) {
    partial /= part;
    // An existing component is accepted here whatever its type, which is why the finished path is
    // checked to be a directory below.
    if (::mkdir(partial.c_str(), kFolderMode) != 0 && errno != EEXIST)
      return false;
  }
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Draws the next pending-file number; the largest value stays drawn and wastes the attempt.
std::optional<std::uint64_t> draw_temporary() {
  std::uint64_t value = NEXT_TEMPORARY.load();
  while (value != kLast) {
    // A failed exchange, which may be spurious, reloads the current number into value, so the loop
    // tests the limit again before it retries.
    if (NEXT_TEMPORARY.compare_exchange_weak(value, value + 1))
      return value;
  }
  return std::nullopt;
}

std::string owner_content(std::string_view store_id) {
  return std::string(kOwnerHeader) + std::string(store_id);
}

// Returns a pointer into the vector, const or not to match the argument, or null when the id is
// absent. The pointer is good only until that vector is changed or replaced, so look the client up
// again in a copied state.
template <typename Clients>
auto find_client(Clients& clients, std::string_view id) -> decltype(&clients.front()) {
  auto found = std::find_if(clients.begin(), clients.end(), [&](const Client& c) { return c.id == id; });
  return found == clients.end() ? nullptr : &*found;
}

// The same soundness rules the state file keeps for its fences.
bool sound(const Snapshot& snapshot) {
  if (!snapshot.fences || !valid_id(snapshot.version.store_id))
    return false;
  const Version& version = snapshot.version;
  if (version.generation < 1 || version.generation > version.revision)
    return false;
  const std::vector<Fence>& fences = *snapshot.fences;
  // Generation 1 has no fences and each later generation has one, until the cap drops the oldest:
  // generation 4 needs 3 fences, generation 300 needs 256.
  if (fences.size() > kMaxFences ||
      fences.size() != std::min<std::uint64_t>(version.generation - 1, kMaxFences))
    return false;
  // The fences must be consecutive and end at the current generation: generation 4 with 3 fences
  // starts at 2, generation 300 with 256 fences starts at 45.
  const std::uint64_t first = version.generation - fences.size() + 1;
  for (std::size_t i = 0; i < fences.size(); ++i) {
    if (fences[i].generation != first + i || (fences[i].word && !valid_hex_digest(*fences[i].word)))
      return false;
  }
  return true;
}

}  // namespace

// The client id is left out of the printed form.
std::ostream& operator<<(std::ostream& out, const Lease& lease) {
  return out << "Lease { version: " << lease.version << ", lease_revision: " << lease.lease_revision
             << ", next_sequence: " << lease.next_sequence << ", .. }";
}

std::ostream& operator<<(std::ostream& out, const Reply& reply) {
  return out << "Reply { version: " << reply.version << ", committed_revision: " << reply.committed_revision
             << ", sequence: " << reply.sequence << ", changed: " << (reply.changed ? "true" : "false")
             << ", replayed: " << (reply.replayed ? "true" : "false") << " }";
}

// Prints the number of entries instead of the entries, which hold what the user typed.
std::ostream& operator<<(std::ostream& out, const Snapshot& snapshot) {
  return out << "Snapshot { version: " << snapshot.version << ", entry_count: " << snapshot.entries.size()
             << ", .. }";
}

std::ostream& operator<<(std::ostream& out, const Authority& authority) {
  return out << "Authority { state: " << authority.state_
             << ", faulted: " << (authority.faulted_ ? "true" : "false") << ", .. }";
}

// Decides by elimination: the snapshot must be sound, the origin must be a version this store can
// have had, and no fence after the origin may cover the word.
bool Snapshot::permits_local(const std::optional<Version>& origin,
                             const prefs::LearningChoice& choice) const {
  if (!sound(*this))
    return false;
  // A choice with no known origin cannot be placed before or after a fence, so it is kept only
  // while the store has none.
  if (!origin)
    return version.generation == 1;
  if (origin->store_id != version.store_id)
    return false;
  if (origin->generation < 1 || origin->generation > version.generation ||
      origin->generation > origin->revision || origin->revision > version.revision)
    return false;
  // No forget or reset has happened since the origin, so the word need not be looked up.
  if (origin->generation == version.generation)
    return true;
  auto word = word_fingerprint(choice.raw, choice.keys);
  if (!word)
    return false;
  // The list is not empty here, because the generation is above the origin's and so at least 2.
  // With the oldest fence at 45, origin 44 can still be judged; origin 43 cannot, since fence 44
  // has been dropped and may have covered the word.
  if (origin->generation < fences->front().generation - 1)
    return false;
  // A fence without a word is a reset and blocks every older choice; a fence with a word blocks
  // only the choice with the same fingerprint.
  return std::none_of(fences->begin(), fences->end(), [&](const Fence& fence) {
    return fence.generation > origin->generation && (!fence.word || *fence.word == word.value());
  });
}

// Takes over the lock descriptor, which the destructor closes.
Authority::Authority(std::filesystem::path path,
                     State state,
                     std::optional<std::string> file_digest,
                     int lock)
    : path_(std::move(path)), state_(std::move(state)), file_digest_(std::move(file_digest)), lock_(lock) {}

// The source's descriptor becomes -1, so its destructor does not close the lock that now belongs
// here.
Authority::Authority(Authority&& other) noexcept
    : path_(std::move(other.path_)),
      state_(std::move(other.state_)),
      file_digest_(std::move(other.file_digest_)),
      recovery_(other.recovery_),
      lock_(std::exchange(other.lock_, -1)),
      faulted_(other.faulted_) {}

Authority& Authority::operator=(Authority&& other) noexcept {
  if (this != &other) {
    // The store held until now is given up first: closing its descriptor releases its owner lock.
    if (lock_ >= 0)
      ::close(lock_);
    path_ = std::move(other.path_);
    state_ = std::move(other.state_);
    file_digest_ = std::move(other.file_digest_);
    recovery_ = other.recovery_;
    lock_ = std::exchange(other.lock_, -1);
    faulted_ = other.faulted_;
  }
  return *this;
}

// Closing the descriptor releases the lock, after which another owner can open the store.
Authority::~Authority() {
  if (lock_ >= 0)
    ::close(lock_);
}

// The order matters: the lock is taken before the state file is read, so what is decoded here
// cannot be changed by another owner. The new id and initial entries are used only when no state
// file exists; an existing store keeps its own.
Result<Authority> Authority::open_inner(const std::filesystem::path& path,
                                        const std::optional<std::string>& new_store_id,
                                        const std::vector<prefs::LearnedWord>& initial_entries) {
  const bool creating = new_store_id.has_value();
  if (!path.has_filename())
    return Error::InvalidRequest;
  std::filesystem::path folder = path.parent_path();
  if (folder.empty())
    folder = ".";
  if (creating && !make_folders(folder))
    return Error::Io;

  std::error_code error;
  // Resolving the folder makes different spellings of it lead to the same lock file, and keeps the
  // stored path valid if the working directory changes later.
  std::filesystem::path canonical = std::filesystem::canonical(folder, error);
  if (error) {
    if (!creating && error == std::errc::no_such_file_or_directory)
      return Error::MissingState;
    return Error::Io;
  }
  std::filesystem::path state_path = canonical / path.filename();
  std::filesystem::path lock_path = suffix(state_path, ".owner.lock");

  struct stat info {};
  // lstat does not follow links, so a symbolic link in place of the lock file is refused as
  // InvalidState, like a folder or device.
  if (::lstat(lock_path.c_str(), &info) != 0) {
    if (errno != ENOENT)
      return Error::Io;
  } else if (!S_ISREG(info.st_mode)) {
    return Error::InvalidState;
  }
  // O_NOFOLLOW also refuses a link put there after the check above, and O_CLOEXEC keeps a program
  // started by exec from inheriting the descriptor and holding the lock on.
  UniqueFd lock(
      ::open(lock_path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (creating ? O_CREAT : 0), kFileMode));
  if (lock.get() < 0) {
    if (!creating && errno == ENOENT)
      return Error::MissingState;
    return Error::Io;
  }
  // Does not wait: a lock held by another owner is reported at once as Busy.
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? Error::Busy : Error::Io;

  char content_buffer[kMaxLockBytes];
  ssize_t content_size;
  do {
    content_size = ::pread(lock.get(), content_buffer, sizeof content_buffer, 0);
  } while (content_size < 0 && errno == EINTR);
  if (content_size < 0)
    return Error::Io;
  // Empty content means the lock file is new or an earlier creation stopped before it wrote the
  // owner text.
  const std::string_view content(content_buffer, static_cast<std::size_t>(content_size));

  auto blob = read_blob(state_path);
  if (!blob)
    return blob.error();
  State state;
  if (!blob.value()) {
    if (!creating || !content.empty())
      return Error::MissingState;  // a lock file that names a store never lets it be re-created
    if (!valid_id(*new_store_id))
      return Error::InvalidRequest;
    state.version = Version{*new_store_id, 1, 1};
    state.entries = initial_entries;
  } else {
    auto decoded = decode_state(*blob.value());
    if (!decoded)
      return decoded.error();
    state = std::move(decoded).value();
  }

  // The owner text must match the id inside the state file exactly. Empty content passes only when
  // creating, which completes the interrupted setup; a plain open refuses it.
  const std::string expected = owner_content(state.version.store_id);
  if (!(content.empty() && creating) && content != expected)
    return Error::InvalidState;

  // Stays empty when there is no state file, which makes the first commit insist that there still
  // is none.
  std::optional<std::string> file_digest;
  if (blob.value())
    file_digest = digest::sha256_hex(*blob.value());
  const bool fresh = !blob.value();
  // A fresh store starts with a blank state, and its real first state arrives only through the
  // commit below. The Authority now owns the descriptor, so every early return from here on
  // releases the lock.
  Authority authority(std::move(state_path), fresh ? State{} : std::move(state), std::move(file_digest),
                      lock.release());

  // Runs while the lock is held, so no other owner can have a pending file in use; a plain open
  // skips it and reports zero removed.
  if (creating) {
    auto recovery = prune_pending(authority.path_);
    if (!recovery)
      return recovery.error();
    authority.recovery_ = recovery.value();
  }
  if (fresh) {
    if (auto committed = authority.commit(std::move(state)); !committed)
      return committed.error();
  }
  // Written after the state file on purpose. A stop between the two leaves a state file with an
  // empty lock file, which the next create completes; the reverse order would leave a lock file
  // that names a store without state, which is refused as MissingState.
  if (content.empty()) {
    if (!write_all(authority.lock_, expected, 0) || !io::full_sync(authority.lock_))
      return Error::Io;
  }
  return authority;
}

Result<Authority> Authority::create(const std::filesystem::path& path,
                                    std::string_view store_id,
                                    const std::vector<prefs::LearnedWord>& initial_entries) {
  return open_inner(path, std::string(store_id), initial_entries);
}

Result<Authority> Authority::open(const std::filesystem::path& path) {
  return open_inner(path, std::nullopt, {});
}

Result<Lease> Authority::register_(std::string_view client_id) {
  return register_with_lifetime(client_id, LeaseLifetime::Unmanaged);
}

// Registering a known id again writes nothing and returns its existing lease, so a restarted
// client continues after its last sequence: at sequence 5 it is told to use 6. Asking for a
// different lifetime is InvalidRequest.
Result<Lease> Authority::register_with_lifetime(std::string_view client_id, LeaseLifetime lifetime) {
  if (faulted_)
    return Error::Faulted;
  if (!valid_id(client_id))
    return Error::InvalidRequest;
  if (const Client* client = find_client(state_.clients, client_id)) {
    if (client->lifetime != lifetime)
      return Error::InvalidRequest;
    if (client->sequence == kLast)
      return Error::Exhausted;
    return Lease{client->id, state_.version, client->lease_revision, client->sequence + 1};
  }
  if (state_.clients.size() >= kMaxClients)
    return Error::TooManyClients;

  State next = state_;
  if (next.version.revision == kLast)
    return Error::Exhausted;
  // The new revision doubles as the lease number. A store at revision 7 hands out lease 8, and
  // since revisions only rise, an id that is retired and registered again gets a higher lease and
  // its old requests fail as ExpiredLease.
  const std::uint64_t revision = ++next.version.revision;
  next.clients.push_back(
      Client{std::string(client_id), revision, 0, std::nullopt, revision, false, lifetime});
  if (auto committed = commit(std::move(next)); !committed)
    return committed.error();
  return Lease{std::string(client_id), state_.version, revision, 1};
}

// For a client at sequence 5, request 5 is a replay or a conflict, 4 is Superseded, 6 goes on and
// 7 is OutOfOrder.
Result<Reply> Authority::apply(const Request& request) {
  if (faulted_)
    return Error::Faulted;
  if (auto valid = request.validate(); !valid)
    return valid.error();
  if (request.store_id != state_.version.store_id)
    return Error::WrongStore;
  const Client* client = find_client(state_.clients, request.client_id);
  if (!client)
    return Error::UnknownClient;
  if (request.lease_revision != client->lease_revision)
    return Error::ExpiredLease;

  std::string fingerprint = request.fingerprint();
  // Comes before the generation check so that a retry still gets its answer: a reset moves the
  // generation on, and its repeated request carries the old one. The reply gives the revision and
  // result recorded then, but the store's current version.
  if (request.sequence == client->sequence) {
    if (client->fingerprint && *client->fingerprint == fingerprint)
      return Reply{state_.version, client->committed_revision, request.sequence, client->changed, true};
    return Error::SequenceConflict;
  }
  if (request.sequence < client->sequence)
    return Error::Superseded;
  if (client->sequence == kLast || request.sequence != client->sequence + 1)
    return Error::OutOfOrder;
  if (!state_.accepts_generation(request))
    return Error::StaleGeneration;

  // Works on a copy, so a failing operation leaves the state untouched and does not fault the
  // store.
  State next = state_;
  if (next.version.revision == kLast)
    return Error::Exhausted;
  const std::uint64_t revision = ++next.version.revision;
  auto changed = apply_operation(next, request.operation);
  if (!changed)
    return changed.error();
  // Looked up again because the earlier pointer refers to the current state, not the copy. The
  // record is updated even when no entry changed, so the sequence advances and a repeat is
  // recognised.
  Client& updated = *find_client(next.clients, request.client_id);
  updated.fingerprint = std::move(fingerprint);
  updated.sequence = request.sequence;
  updated.committed_revision = revision;
  updated.changed = changed.value();
  if (auto committed = commit(std::move(next)); !committed)
    return committed.error();
  return Reply{state_.version, revision, request.sequence, changed.value(), false};
}

// Serves forget and reset without a client or sequence. The caller must name the exact current
// version instead, so repeating the call with the old version is refused rather than applied
// twice.
Result<Snapshot> Authority::manage(const Version& expected, Operation operation) {
  if (faulted_)
    return Error::Faulted;
  if (std::holds_alternative<Operation::Learn>(operation.kind))
    return Error::InvalidRequest;
  if (auto valid = operation.validate(); !valid)
    return valid.error();
  if (expected.store_id != state_.version.store_id)
    return Error::WrongStore;
  // The generation is compared first, so a forget or reset made in between is told apart from
  // other changes, which show only in the revision.
  if (expected.generation != state_.version.generation)
    return Error::StaleGeneration;
  if (expected.revision != state_.version.revision)
    return Error::ExternalChange;

  State next = state_;
  if (next.version.revision == kLast)
    return Error::Exhausted;
  ++next.version.revision;
  if (auto changed = apply_operation(next, operation); !changed)
    return changed.error();
  if (auto committed = commit(std::move(next)); !committed)
    return committed.error();
  return Snapshot{state_.version, state_.entries, state_.fences, recovery_};
}

// An unknown client gives false rather than an error, so retiring twice is harmless; a lease
// number that does not match leaves the client registered.
Result<bool> Authority::retire(std::string_view client_id, std::uint64_t lease_revision) {
  if (faulted_)
    return Error::Faulted;
  const Client* client = find_client(state_.clients, client_id);
  if (!client)
    return false;
  if (client->lease_revision != lease_revision)
    return Error::ExpiredLease;

  State next = state_;
  std::erase_if(next.clients, [&](const Client& c) { return c.id == client_id; });
  if (next.version.revision == kLast)
    return Error::Exhausted;
  ++next.version.revision;
  if (auto committed = commit(std::move(next)); !committed)
    return committed.error();
  return true;
}

// Checks the whole list before removing anyone: a duplicate, unknown or outdated key rejects the
// call with nothing changed. An empty list retires every client.
Result<std::uint64_t> Authority::retire_absent(const std::vector<LeaseKey>& present) {
  if (faulted_)
    return Error::Faulted;
  if (present.size() > kMaxClients)
    return Error::InvalidRequest;
  // Holds views into the caller's ids, which must stay alive until the call ends.
  std::set<std::string_view> listed;
  for (const LeaseKey& key : present) {
    if (!listed.insert(key.id).second)
      return Error::InvalidRequest;
    const Client* client = find_client(state_.clients, key.id);
    if (!client || client->lease_revision != key.lease_revision)
      return Error::ExpiredLease;
  }
  // The listed ids are distinct and all registered, so equal counts mean nobody is absent, and no
  // revision is spent.
  if (listed.size() == state_.clients.size())
    return std::uint64_t{0};

  State next = state_;
  std::erase_if(next.clients, [&](const Client& c) { return !listed.contains(c.id); });
  const std::uint64_t removed = state_.clients.size() - next.clients.size();
  if (next.version.revision == kLast)
    return Error::Exhausted;
  ++next.version.revision;
  if (auto committed = commit(std::move(next)); !committed)
    return committed.error();
  return removed;
}

Result<std::vector<ClientInfo>> Authority::clients() const {
  if (faulted_)
    return Error::Faulted;
  std::vector<ClientInfo> rows;
  rows.reserve(state_.clients.size());
  for (const Client& c : state_.clients)
    rows.push_back(ClientInfo{c.id, c.lease_revision, c.sequence, c.committed_revision, c.lifetime});
  return rows;
}

Result<Snapshot> Authority::snapshot() const {
  if (faulted_)
    return Error::Faulted;
  return Snapshot{state_.version, state_.entries, state_.fences, recovery_};
}

Status Authority::commit(State next) {
  // Any failure leaves the file and the in-memory state as they were, and faults the Authority.
  auto fail = [this](Error error) {
    // The flag is not cleared in this object, so even a failed validation ends its use until the
    // store is reopened.
    faulted_ = true;
    return Status(error);
  };
  if (auto valid = next.validate(); !valid)
    return fail(valid.error());
  auto encoded = encode_state(next);
  if (!encoded)
    return fail(encoded.error());
  const std::string& bytes = encoded.value();

  // Compares the file on disk with the digest of the bytes last read or installed; a file that
  // appeared, vanished or differs is an ExternalChange.
  auto unchanged = [this]() -> Status {
    auto current = read_blob(path_);
    if (!current)
      return current.error();
    const std::optional<std::string>& blob = current.value();
    if (blob.has_value() != file_digest_.has_value())
      return Error::ExternalChange;
    if (blob && digest::sha256_hex(*blob) != *file_digest_)
      return Error::ExternalChange;
    return {};
  };
  if (auto check = unchanged(); !check)
    return fail(check.error());

  // Revision, process id and a process-wide number together keep pending names apart, across
  // processes as well as across stores in one process.
  const std::string stem = ".pending-" + next.version.store_id + "-" + std::to_string(next.version.revision) +
                           "-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < kPendingAttempts; ++attempt) {
    auto number = draw_temporary();
    if (!number)
      continue;
    std::filesystem::path pending = suffix(path_, stem + std::to_string(*number));
    if (auto failed = io::write_new(pending, bytes, kFileMode)) {
      // A name already in use costs one attempt and the next number is tried; other failures end
      // the commit.
      if (failed->name_taken())
        continue;
      return fail(Error::Io);
    }
    // Checked a second time just before the rename, because the file may have changed while the
    // pending one was being written.
    if (auto check = unchanged(); !check) {
      ::unlink(pending.c_str());
      return fail(check.error());
    }
    // Renames and flushes the folder, so the new state survives a power loss as a whole.
    if (io::install(pending, path_))
      return fail(Error::Io);
    // Digest and state move on only after the install succeeded, so memory does not run ahead of
    // the file.
    file_digest_ = digest::sha256_hex(bytes);
    state_ = std::move(next);
    return {};
  }
  // Reached when all 16 attempts met taken names or the number counter is at its limit.
  return fail(Error::Exhausted);
}

}  // namespace gareum::learning
