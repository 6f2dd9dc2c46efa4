// The operations object of one invocation and the command handlers built on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock.h"
#include "fsx.h"
#include "paths.h"
#include "result.h"
#include "state.h"

namespace gareum_learn::ops {

using Value = nlohmann::json;

// The success reply around a payload: "schema_version" 1 and "ok" true set over it.
Value ok(Value payload);

// The limits of one run and the instant it started.
struct Budget {
  std::int64_t start = 0;     // monotonic nanoseconds
  std::uint64_t seconds = 0;  // 0 fails the first check
  std::uint64_t bytes = 0;    // bound on the peak resident set size
  clock::Meter* meter = nullptr;

  // "time_budget" or "memory_budget" once either is used up, time tested first.
  std::optional<Code> exceeded() const;
};

// What one collection over the sources did.
struct CollectStats {
  std::optional<Code> stop;  // the budget that ended it early
  bool truncated = false;    // a folder source held more files than are taken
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

class Learner {
 public:
  // `now`: seconds since 1970-01-01 UTC, the one wall-clock time the invocation stores or compares.
  Learner(Paths paths, std::int64_t now, clock::Meter& meter);

  const Paths& paths() const { return paths_; }
  const state::Store& store() const { return store_; }
  std::int64_t now() const { return now_; }

  // "pause" and "resume".
  Result<Value> set_paused(bool paused);
  // "source add" and "source list".
  Result<Value> source_add(std::string_view path);
  Result<Value> source_list();

  // Reads the new and changed documents of the sources into their observation files, saving as
  // it goes; a budget stop leaves the rest for the next collection.
  Result<CollectStats> collect(const std::vector<state::Source>& sources, const Budget& budget);

 private:
  // Takes the run lock, held until this object ends (after the reply has been written).
  Status hold_lock(std::int64_t wait_ns);

  Paths paths_;
  state::Store store_;
  std::int64_t now_;
  clock::Meter& meter_;
  std::optional<fsx::RunLock> lock_;
};

}  // namespace gareum_learn::ops
