// The tool's central record "state.json" and the per-source observation files, and the store that
// reads and writes them in the state folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "asset.h"
#include "record.h"
#include "result.h"

namespace gareum_learn::state {

// One registered document source.
struct Source {
  std::string id;
  std::string path;
  std::string kind;  // "dir" or "file"
  std::int64_t added_at = 0;
};

struct LastSuccess {
  std::optional<std::int64_t> daily;
  std::optional<std::int64_t> weekly;
};

struct Incomplete {
  std::uint32_t count = 0;
  std::string reason;
  std::optional<std::int64_t> at;
};

struct Judged {
  std::string candidate;
  std::string labels;
  friend bool operator==(const Judged&, const Judged&) = default;
};

// Fields in the order they are written; the initial values are those of missing members.
struct State {
  std::uint32_t schema = 0;
  bool paused = false;
  std::vector<Source> sources;
  std::vector<std::string> forgotten;
  std::uint64_t deletion_generation = 0;
  LastSuccess last_success;
  Incomplete incomplete;
  std::string promotion;
  std::optional<std::uint64_t> active_version;
  std::vector<std::uint64_t> good_versions;
  std::uint64_t next_version = 0;
  std::uint64_t next_seal = 0;
  std::uint64_t next_label = 0;
  std::uint64_t next_case = 0;
  std::uint64_t answered = 0;
  std::vector<std::string> rejected;
  std::vector<std::string> registered;
  std::optional<Judged> last_judged;
  bool block_pending = false;
};

// The active asset version and every good one, each once, in ascending order.
std::set<std::uint64_t> kept_versions(const State& state);

// The state of a folder without "state.json".
State new_state();
// The record in the bytes of "state.json", upgraded from schema 0; "state_corrupt" when they are
// not one.
Result<State> parse_state(std::string_view bytes);
std::string serialize(const State& state);

// One document seen in a source.
struct Doc {
  std::string id;
  std::uint64_t size = 0;
  record::Int128 mtime_ns = 0;
  std::uint64_t inode = 0;
  std::int64_t time = 0;
  std::int64_t observed_at = 0;
  std::string content;  // digest of the bytes read; empty when unreadable
  std::string skipped;  // empty when the text was used, else the reason
  bool expired = false;
  std::map<std::string, std::uint32_t> words;
};

inline constexpr std::int64_t kEvidenceAge = 2'592'000;  // 30 days, in seconds

// Empties and marks expired every record observed more than kEvidenceAge before `now`; returns how
// many changed. An expired record keeps its identity, so an unchanged file is still not read again.
std::size_t expire(std::vector<Doc>& docs, std::int64_t now);

Result<std::vector<Doc>> parse_observations(std::string_view bytes);
std::string serialize(const std::vector<Doc>& docs);
// The bytes the record takes in its file, the comma before it included.
std::uint64_t serialized_size(const Doc& doc);

// The most a source's records may take in its observation file: well below the bound its
// reader takes, so that the file can always be read back and rewritten.
inline constexpr std::uint64_t kObservationBound = 25'165'824;  // 24 MiB

// The outcome of a candidate's development check.
struct Dev {
  std::uint32_t improvements = 0;
  std::uint32_t regressions = 0;
  std::uint32_t guard_regressions = 0;
  bool ok = false;
};

// One proposed dictionary word, fields in the order they are written.
struct Candidate {
  std::string id;    // "c-" and the first 16 digits of the word digest
  std::string kind;  // "keep" or "convert"
  std::string word;
  std::string keys;
  std::string status;  // "pending" or "registered"
  std::uint32_t examples = 0;
  std::uint32_t documents = 0;
  std::uint32_t days = 0;
  std::vector<std::string> conflicts;
  std::map<std::string, std::uint32_t> support;  // source id to examples
  Dev dev;
  bool stale = false;
  std::int64_t updated = 0;
};

Result<std::vector<Candidate>> parse_candidates(std::string_view bytes);
std::string serialize(const std::vector<Candidate>& candidates);

// The digests that record the user's decisions: of kind, TAB and word (rejections), and of the
// lower-cased keys (registrations).
std::string word_digest(std::string_view kind, std::string_view word);
std::string keys_digest(std::string_view keys);

// "s-" and 16 lower-case hexadecimal digits: the only source ids that may become part of a path.
bool valid_source_id(std::string_view id);

// The state folder's files.
class Store {
 public:
  explicit Store(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }

  // A missing file gives new_state().
  Result<State> state() const;
  Status save_state(const State& state) const;

  // observations/<id>.json; nothing for an id that is not a source id.
  std::optional<std::filesystem::path> observation_path(std::string_view id) const;
  // The records of observations/<id>.json, each replaced or joined by those of the files that
  // add_observations wrote after it, in the order they were written. A missing file gives no
  // records; a malformed id is "state_corrupt".
  Result<std::vector<Doc>> observations(std::string_view id) const;
  // Writes observations/<id>.json whole, then removes the added files.
  Status save_observations(std::string_view id, const std::vector<Doc>& docs) const;
  // Writes the new and changed records beside the source's file, in a file of their own
  // (observations/<id>.<n>.json, the next n), at a cost that does not grow with the whole file.
  Status add_observations(std::string_view id, const std::vector<Doc>& docs) const;
  // The bytes of the source's file and of its added files, which the next whole write folds in.
  struct Sizes {
    std::uint64_t file = 0;
    std::uint64_t added = 0;
    std::size_t added_files = 0;
  };
  Result<Sizes> observation_sizes(std::string_view id) const;
  // Removes the source's file, its added files and what crashed writers of them left.
  Status remove_observations(std::string_view id) const;

  // "candidates.json"; a missing file gives no candidates.
  Result<std::vector<Candidate>> candidates() const;
  Status save_candidates(const std::vector<Candidate>& candidates) const;

  // assets/asset-<version>.json; nothing when the file does not exist. A rewrite goes to the
  // file of the asset's own version.
  Result<std::optional<asset::Asset>> asset(std::uint64_t version) const;
  Status save_asset(const asset::Asset& stored) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace gareum_learn::state
