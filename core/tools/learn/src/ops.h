// The operations object of one invocation and the command handlers built on it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "asset.h"
#include "clock.h"
#include "eval.h"
#include "fsx.h"
#include "generate.h"
#include "paths.h"
#include "replay.h"
#include "result.h"
#include "split.h"
#include "state.h"

namespace gareum_learn::ops {

using Value = nlohmann::json;

// The success reply around a payload: "schema_version" 1 and "ok" true set over it.
Value ok(Value payload);

// The limits of one run and the instant it started.
struct Budget {
  // Writes that may follow the last look at the budget: a checkpoint or the candidates and the
  // memory fingerprint, the state and the report.
  static constexpr std::int64_t kClosingWrites = 4;
  // What a small durable write is taken to cost at least.
  static constexpr std::int64_t kWriteFloor = 250'000'000;  // ns

  std::int64_t start = 0;     // monotonic nanoseconds
  std::uint64_t seconds = 0;  // 0 fails the first check
  std::uint64_t bytes = 0;    // bound on the peak resident set size
  clock::Meter* meter = nullptr;
  // When given, the time limit covers the writes that end the run too: the work stops while
  // kClosingWrites writes, each as slow as the slowest seen so far (fsx::slowest_write_ns), still
  // fit.
  std::int64_t (*slowest_write)() = nullptr;

  // "time_budget" or "memory_budget" once either is used up, time tested first.
  std::optional<Code> exceeded() const;
  // Whether work of `ns` nanoseconds started now would end before the time limit, with the
  // closing writes after it.
  bool room(std::int64_t ns) const;
  // What one small durable write is taken to cost; 0 when the limit leaves out the closing writes.
  std::int64_t write_ns() const;
  // The time left until the limit (negative once it has passed).
  std::int64_t left_ns() const;
};

// What one collection over the sources did.
struct CollectStats {
  std::optional<Code> stop;  // the budget that ended it early
  bool truncated = false;    // a source held more files or words than are taken
  std::uint32_t seen = 0;
  std::uint32_t read = 0;
  std::uint32_t unchanged = 0;
  std::uint32_t removed = 0;
  std::uint32_t ai_origin = 0;
  std::uint32_t transcript_documents = 0;
  std::uint32_t unreadable = 0;
  std::uint32_t transcript_files = 0;
  std::uint32_t unsupported = 0;
  std::uint32_t too_large = 0;
  std::uint32_t refused_folders = 0;
  std::uint32_t links = 0;
};

// The options of "labels add" and "labels queue"; absent when not given.
struct LabelRequest {
  std::optional<std::string> expected;
  std::optional<std::string> case_id;
  std::optional<std::string> keys;
  std::optional<std::string> session;
  std::optional<std::string> day;
  std::string context;
};

// The state and the candidate file as a candidate command reads them, and the candidate it acts on.
struct Decision {
  state::State state;
  std::vector<state::Candidate> candidates;
  std::size_t index = 0;
};

// How a review ended. `reason` is the reason of a hold or a stop, or the code of an error.
struct ReviewOutcome {
  enum class Kind { held, promoted, incomplete, error };
  Kind kind = Kind::held;
  std::string_view reason;
  std::uint64_t version = 0;
  Value summary;  // null when the review gave none
};

// One entry per kind and word, with the union of their sources; "convert" before "keep".
std::vector<asset::Entry> merge(const std::vector<asset::Entry>& entries);

// The registered candidates of the earlier list, then every generated one not among them as a new
// pending candidate with its development result.
std::vector<state::Candidate> merge_candidates(const std::vector<state::Candidate>& earlier,
                                               const std::vector<generate::Generated>& generated,
                                               const std::vector<state::Dev>& devs,
                                               std::int64_t now);

// The decisions that a run stopped in generation or validation leaves to the next one, in files
// "decided.<n>.json" of the state folder, each for one engine identity. They only save work: a
// file that cannot be read is passed over, and those beyond `most_bytes` in all are not kept.
void recall_decisions(const std::filesystem::path& state_folder, const replay::Engine& engine);
Status keep_decisions(const std::filesystem::path& state_folder,
                      std::span<const replay::Engine* const> engines,
                      std::uint64_t most_bytes = UINT64_MAX);
Status forget_decisions(const std::filesystem::path& state_folder);

// The memory fingerprint the last run that saved candidates stored; empty when there is none.
Result<std::string> state_memory(const std::filesystem::path& state_folder);

// A usable document and the source whose observation file holds it.
using SourceDoc = std::pair<std::string, const state::Doc*>;

class Learner {
 public:
  // `now`: seconds since 1970-01-01 UTC, the one wall-clock time the invocation stores or compares.
  Learner(Paths paths, std::int64_t now, clock::Meter& meter);

  const Paths& paths() const { return paths_; }
  clock::Meter& meter() const { return meter_; }
  const state::Store& store() const { return store_; }
  const eval::Area& eval() const { return eval_; }
  std::int64_t now() const { return now_; }

  // "pause" and "resume".
  Result<Value> set_paused(bool paused);
  // "source add" and "source list".
  Result<Value> source_add(std::string_view path);
  Result<Value> source_list();

  // "source forget": withdraws the source and everything learned from it. An id that is already
  // forgotten finishes the clean-up that an earlier, failed forget left behind.
  Result<Value> source_forget(std::string_view id);

  // "candidates list", "register", "unregister" and "reject".
  Result<Value> candidates_list();
  Result<Value> candidates_register(std::string_view id);
  Result<Value> candidates_unregister(std::string_view id);
  Result<Value> candidates_reject(std::string_view id);

  // The label commands.
  Result<Value> labels_add(const LabelRequest& request);
  Result<Value> labels_queue(const LabelRequest& request);
  Result<Value> labels_forget(const std::optional<std::string>& id, bool all);
  Result<Value> labels_pending();
  Result<Value> labels_recheck(const std::optional<std::string>& id,
                               const std::optional<std::string>& expected);

  // "status" and "restore".
  Result<Value> status();
  Result<Value> restore(std::optional<std::uint64_t> version);

  // The day number of a YYYY-MM-DD text from 30 days before the local today to the day after it.
  std::optional<std::int64_t> check_day(std::string_view day) const;

  // The entries, each with only those of its sources that are registered and not forgotten; an
  // entry left without sources is dropped.
  static std::vector<asset::Entry> allowed(const state::State& state,
                                           const std::vector<asset::Entry>& entries);

  // Rewrites the learning block from the allowed entries of the active version and keeps
  // "block_pending" in the state (saved when it changes). The status word, a static text, is
  // "written", "unchanged" or the block writer's code; only an unreadable asset or a failed state
  // write fail the call. Runs under the run lock.
  Result<std::string_view> sync_block(state::State& state);

  // Withdraws removed labels from the sealed test sets (whose evidence becomes `seal_mark`) and
  // from the verdicts of the active and good versions judged on those seals (`verdict_mark`);
  // returns how many verdicts changed.
  Result<std::uint64_t> drop_evidence(const std::vector<std::string>& label_ids,
                                      std::string_view seal_mark,
                                      std::string_view verdict_mark,
                                      const state::State& state);

  // The versions with a file in "assets" that are neither active nor good.
  static std::vector<std::uint64_t> old_assets(const std::filesystem::path& state_folder,
                                               const state::State& state);

  // "run": one learning run of the cadence ("daily" or "weekly") within the budget.
  Result<Value> run(std::string_view cadence, bool if_due, const Budget& budget);
  // Records an unfinished run and answers with its report.
  Result<Value> incomplete(state::State& state, std::string_view reason, Value report, const Budget& budget);
  // Records a finished run and answers with its report.
  Result<Value> finish(state::State& state, std::string_view cadence, Value report, const Budget& budget);
  // The documents that take part in learning: read, not expired, with words, in source order. They
  // point into the records this object keeps (see observed).
  Result<std::vector<SourceDoc>> documents(const std::vector<state::Source>& sources);

  // The allowed entries of the active version; none without one or without its file.
  Result<std::vector<asset::Entry>> active_entries(const state::State& state) const;
  // The weekly review: judges the active entries plus the pending candidates that passed their
  // development check on a fresh seal, and promotes them when they improve and regress nothing.
  ReviewOutcome review(state::State& state,
                       const replay::Memory& memory,
                       const std::vector<state::Candidate>& candidates,
                       std::span<const split::GuardWord> sealed,
                       const Budget& budget);

  // Reads the new and changed documents of the sources into their observation files, saving as
  // it goes; a budget stop leaves the rest for the next collection. A source whose records reach
  // the observation bound takes no more documents and counts as truncated.
  Result<CollectStats> collect(const std::vector<state::Source>& sources, const Budget& budget);
  // A smaller bound on each source's records than state::kObservationBound, for tests.
  void bound_observations(std::uint64_t bytes) { observation_bound_ = bytes; }

 private:
  // Takes the run lock, held until this object ends (after the reply has been written).
  Status hold_lock(std::int64_t wait_ns);

  // The state and candidate file under the run lock, and the first candidate with the id and the
  // status the command acts on.
  Result<Decision> decide(std::string_view id, std::string_view status);

  // The state and the label file, read under the run lock when `locked`.
  struct LabelWork {
    state::State state;
    eval::Labels labels;
  };
  Result<LabelWork> read_labels(bool locked);
  // The state first, then the label file: a raised counter is never lost to a failed label write.
  Status save_counted(const LabelWork& work);

  // The observation records of a source, read once and then kept, so that a run reads each file
  // once and its own writes keep the records up to date.
  Result<std::vector<state::Doc>*> observed(const std::string& source);

  Paths paths_;
  state::Store store_;
  eval::Area eval_;
  std::int64_t now_;
  clock::Meter& meter_;
  std::optional<fsx::RunLock> lock_;
  std::map<std::string, std::vector<state::Doc>> observed_;
  std::uint64_t observation_bound_ = state::kObservationBound;
};

}  // namespace gareum_learn::ops
