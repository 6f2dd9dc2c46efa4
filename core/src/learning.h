// The shared learning store: its state file, requests, pending files and the owner that writes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "prefs.h"

namespace gareum::learning {

constexpr std::size_t kMaxFileBytes = 1'048'576;
constexpr std::size_t kMaxRequestBytes = 4'096;
constexpr std::size_t kMaxEntries = 1'024;
constexpr std::size_t kMaxClients = 256;
constexpr std::size_t kMaxFences = 256;
constexpr std::size_t kMaxTextBytes = 256;
constexpr std::string_view kFormat1Header = "Dorudez.TsfLearning/1\n";
constexpr std::string_view kFormat2Header = "Dorudez.TsfLearning/2\n";
constexpr std::string_view kOwnerHeader = "Dorudez.TsfLearningOwner/1\n";

// Every failure of the store; displayed as "learning store: " and the name.
enum class Error {
  Io,
  Busy,
  InvalidState,
  MissingState,
  InvalidRequest,
  WrongStore,
  UnknownClient,
  ExpiredLease,
  TooManyClients,
  OutOfOrder,
  Superseded,
  SequenceConflict,
  StaleGeneration,
  Exhausted,
  Faulted,
  ExternalChange,
};

std::string_view name(Error error);
std::string to_string(Error error);
std::ostream& operator<<(std::ostream& out, Error error);

// A value or the error that took its place.
template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : data_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const noexcept { return data_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }
  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const& { return std::get<1>(data_); }
  E&& error() && { return std::get<1>(std::move(data_)); }

 private:
  std::variant<T, E> data_;
};

// Success, or the error.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}

  bool ok() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  const E& error() const& { return *error_; }
  E&& error() && { return *std::move(error_); }

 private:
  std::optional<E> error_;
};

using Status = Result<void>;

// 32 characters of 0-9 and a-f, not all 0: store ids and client ids.
bool valid_id(std::string_view text);
// 64 lowercase hex digits.
bool valid_hex_digest(std::string_view text);
// Two lowercase hex digits per byte, high nibble first.
std::string hex(std::span<const std::uint8_t, 32> digest);
// The hex SHA-256 of the canonical raw text, a tab and the canonical keys; InvalidRequest when the
// word cannot be learned.
Result<std::string> word_fingerprint(std::string_view raw, std::string_view keys);

struct Version {
  std::string store_id;
  std::uint64_t generation = 1;
  std::uint64_t revision = 1;

  bool operator==(const Version&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Version& version);

enum class LeaseLifetime { Unmanaged, WindowsMutexV1 };

// "unmanaged" or "windows_mutex_v1".
std::string_view name(LeaseLifetime lifetime);

struct Client {
  std::string id;
  std::uint64_t lease_revision = 0;
  std::uint64_t sequence = 0;
  std::optional<std::string> fingerprint;
  std::uint64_t committed_revision = 0;
  bool changed = false;
  LeaseLifetime lifetime = LeaseLifetime::Unmanaged;

  bool operator==(const Client&) const = default;
};

struct Fence {
  std::uint64_t generation = 0;
  std::optional<std::string> word;  // absent for a reset

  bool operator==(const Fence&) const = default;
};

// The change a request asks for.
struct Operation {
  struct Learn {
    std::string raw;
    std::string keys;
    bool korean;  // no initializer, which would keep the variant below from being default-constructible
    std::string context;
    bool operator==(const Learn&) const = default;
  };
  struct Forget {
    std::string raw;
    std::string keys;
    bool operator==(const Forget&) const = default;
  };
  struct Reset {
    bool operator==(const Reset&) const = default;
  };

  std::variant<Learn, Forget, Reset> kind;

  bool operator==(const Operation&) const = default;
  Status validate() const;
};

// Shows only the case: the words stay out of logs.
std::ostream& operator<<(std::ostream& out, const Operation& operation);

// One numbered request of one client.
struct Request {
  std::string store_id;
  std::string client_id;
  std::uint64_t lease_revision = 0;
  std::uint64_t sequence = 0;
  std::uint64_t generation = 0;
  Operation operation;

  bool operator==(const Request&) const = default;

  // The JSON byte form, object or array, at most 4,096 bytes; every defect is InvalidRequest.
  static Result<Request> decode(std::string_view bytes);
  Status validate() const;
  // The hex digest by which the owner recognises a request it applied before.
  std::string fingerprint() const;
};

// Shows sequence, generation and the redacted operation; never the ids.
std::ostream& operator<<(std::ostream& out, const Request& request);

// The document inside the state file.
struct State {
  Version version;
  std::vector<prefs::LearnedWord> entries;  // by sequence, lowest first
  std::vector<Client> clients;              // in registration order
  std::vector<Fence> fences;                // oldest first

  bool operator==(const State&) const = default;

  // Every rule a state must keep; InvalidState for the first one broken.
  Status validate() const;
  // Moves to the next generation and records its fence (no word for a reset); Exhausted at the
  // last generation, with nothing changed.
  Status fence(std::optional<std::string> word);
  // Whether a request made at its generation may still be applied.
  bool accepts_generation(const Request& request) const;
};

// Shows the version and the counts only.
std::ostream& operator<<(std::ostream& out, const State& state);

// The bytes of a store file, nothing when it does not exist; InvalidState for anything but a regular
// file of at most 1 MiB.
Result<std::optional<std::string>> read_blob(const std::filesystem::path& path);
// Checks and decodes a whole state file; every defect is InvalidState.
Result<State> decode_state(std::string_view bytes);
// The state file's bytes (format 2 when a client needs it); InvalidState past 1 MiB.
Result<std::string> encode_state(const State& state);

// Applies the operation to the entries, and for a forget or reset to the generation and fences;
// true when the entries changed. Leaves the state as it was on failure.
Result<bool> apply_operation(State& state, const Operation& operation);

// The path with `tail` appended to its last component.
std::filesystem::path suffix(const std::filesystem::path& path, std::string_view tail);

struct Recovery {
  std::uint64_t removed = 0;
  std::uint64_t reserved = 0;  // always 0

  bool operator==(const Recovery&) const = default;
};

// Deletes the leftover pending files of the state file at `path`; only the owner may call it.
Result<Recovery> prune_pending(const std::filesystem::path& path);

// Numbers pending files across every store of the process; stops at the largest value.
extern std::atomic<std::uint64_t> NEXT_TEMPORARY;

struct Lease {
  std::string client_id;
  Version version;
  std::uint64_t lease_revision = 0;
  std::uint64_t next_sequence = 0;

  bool operator==(const Lease&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Lease& lease);

struct Reply {
  Version version;
  std::uint64_t committed_revision = 0;
  std::uint64_t sequence = 0;
  bool changed = false;
  bool replayed = false;

  bool operator==(const Reply&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reply& reply);

struct LeaseKey {
  std::string id;
  std::uint64_t lease_revision = 0;
};

struct ClientInfo {
  std::string id;
  std::uint64_t lease_revision = 0;
  std::uint64_t sequence = 0;
  std::uint64_t committed_revision = 0;
  LeaseLifetime lifetime = LeaseLifetime::Unmanaged;

  bool operator==(const ClientInfo&) const = default;
};

// A read-only copy of the store handed out by the owner.
struct Snapshot {
  Version version;
  std::vector<prefs::LearnedWord> entries;
  std::optional<std::vector<Fence>> fences;
  Recovery recovery;

  // Whether a choice learned locally at `origin` may be kept on top of this snapshot.
  bool permits_local(const std::optional<Version>& origin, const prefs::LearningChoice& choice) const;
};

std::ostream& operator<<(std::ostream& out, const Snapshot& snapshot);

// The one owner of a store: holds the owner lock for its life and is the only writer of the state file.
class Authority {
 public:
  Authority(Authority&& other) noexcept;
  Authority& operator=(Authority&& other) noexcept;
  Authority(const Authority&) = delete;
  Authority& operator=(const Authority&) = delete;
  ~Authority();

  // With a store id, creates what is missing (folders, lock file, state file) and prunes leftover
  // pending files; without one, opens an existing store only.
  static Result<Authority> open_inner(const std::filesystem::path& path,
                                      const std::optional<std::string>& new_store_id,
                                      const std::vector<prefs::LearnedWord>& initial_entries);
  static Result<Authority> create(const std::filesystem::path& path,
                                  std::string_view store_id,
                                  const std::vector<prefs::LearnedWord>& initial_entries = {});
  static Result<Authority> open(const std::filesystem::path& path);

  Result<Lease> register_(std::string_view client_id);
  Result<Lease> register_with_lifetime(std::string_view client_id, LeaseLifetime lifetime);
  Result<Reply> apply(const Request& request);
  Result<Snapshot> manage(const Version& expected, Operation operation);
  Result<bool> retire(std::string_view client_id, std::uint64_t lease_revision);
  Result<std::uint64_t> retire_absent(const std::vector<LeaseKey>& present);
  Result<std::vector<ClientInfo>> clients() const;
  Result<Snapshot> snapshot() const;

  const std::filesystem::path& path() const { return path_; }
  const Recovery& recovery() const { return recovery_; }
  // Set by a failed commit; the store must then be opened again.
  bool faulted() const { return faulted_; }

  friend std::ostream& operator<<(std::ostream& out, const Authority& authority);

 private:
  Authority(std::filesystem::path path, State state, std::optional<std::string> file_digest, int lock);
  Status commit(State next);

  std::filesystem::path path_;
  State state_;
  std::optional<std::string> file_digest_;
  Recovery recovery_;
  int lock_ = -1;
  bool faulted_ = false;
};

}  // namespace gareum::learning
