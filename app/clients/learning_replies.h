// The learning tool's reply records as the application accepts them: every key exact, required keys
// present and not null, integers in range, Booleans only true or false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json.h"

namespace gareum::app {

#define GAREUM_LEARNING_RECORD(Name)                           \
  static std::optional<Name> decode(const json::Value& value); \
  bool operator==(const Name&) const = default

struct LearningLastSuccess {
  std::optional<std::int64_t> daily;
  std::optional<std::int64_t> weekly;
  GAREUM_LEARNING_RECORD(LearningLastSuccess);
};

struct LearningIncomplete {
  std::int64_t count = 0;
  std::string reason;
  std::optional<std::int64_t> at;
  bool attention = false;
  GAREUM_LEARNING_RECORD(LearningIncomplete);
};

struct LearningSupply {
  std::int64_t g_total = 0;
  std::int64_t eligible = 0;
  std::int64_t sessions = 0;
  std::int64_t days = 0;
  std::int64_t ko = 0;
  std::int64_t en = 0;
  std::int64_t keep = 0;
  std::int64_t unknown = 0;
  std::int64_t recheck_pending = 0;
  std::int64_t recheck_due = 0;
  std::int64_t mismatched = 0;
  std::int64_t pending_cases = 0;
  bool minimums_met = false;
  GAREUM_LEARNING_RECORD(LearningSupply);
};

struct LearningAssetInfo {
  std::uint64_t version = 0;
  std::int64_t entries = 0;
  std::string verdict;
  GAREUM_LEARNING_RECORD(LearningAssetInfo);
};

struct LearningCandidateCounts {
  std::int64_t pending = 0;
  std::int64_t dev_ok = 0;
  std::int64_t registered = 0;
  std::int64_t rejected = 0;
  GAREUM_LEARNING_RECORD(LearningCandidateCounts);
};

// The reply to "status".
struct LearningStatus {
  bool paused = false;
  LearningLastSuccess last_success;
  LearningIncomplete incomplete;
  LearningSupply labels;
  std::string promotion;
  std::optional<LearningAssetInfo> asset;
  std::vector<std::uint64_t> restore_versions;
  std::int64_t sources = 0;
  LearningCandidateCounts candidates;
  std::uint64_t deletion_generation = 0;
  bool block_pending = false;
  GAREUM_LEARNING_RECORD(LearningStatus);
};

struct LearningSource {
  std::string id;
  std::string path;
  std::string kind;
  std::int64_t added_at = 0;
  std::int64_t documents = 0;
  std::int64_t skipped = 0;
  std::optional<std::string> error;  // the code of its records' file when they cannot be read
  GAREUM_LEARNING_RECORD(LearningSource);
};

// The reply to "source list".
struct LearningSources {
  std::vector<LearningSource> sources;
  GAREUM_LEARNING_RECORD(LearningSources);
};

struct LearningCandidate {
  std::string id;
  std::string kind;
  std::string word;
  std::int64_t examples = 0;
  std::int64_t documents = 0;
  std::int64_t days = 0;
  std::vector<std::string> conflicts;
  std::vector<std::string> sources;
  bool dev_ok = false;
  std::int64_t dev_improvements = 0;
  bool stale = false;
  GAREUM_LEARNING_RECORD(LearningCandidate);
};

// The reply to "candidates list".
struct LearningCandidates {
  std::vector<LearningCandidate> candidates;
  std::int64_t registered = 0;
  std::int64_t rejected = 0;
  GAREUM_LEARNING_RECORD(LearningCandidates);
};

// The reply to "candidates register".
struct LearningRegistered {
  std::string id;
  std::string kind;
  std::string word;
  GAREUM_LEARNING_RECORD(LearningRegistered);
};

struct LearningCase {
  std::string id;
  std::string keys;
  std::string context;
  GAREUM_LEARNING_RECORD(LearningCase);
};

// The reply to "labels pending".
struct LearningPending {
  std::vector<LearningCase> cases;
  std::vector<LearningCase> recheck;
  LearningSupply supply;
  GAREUM_LEARNING_RECORD(LearningPending);
};

// What a run's collection did, as far as the window tells.
struct LearningFiles {
  bool truncated = false;  // a source held more documents or words than are taken
  GAREUM_LEARNING_RECORD(LearningFiles);
};

// The reply to "run".
struct LearningRun {
  std::string status;
  std::optional<std::string> reason;
  std::optional<LearningFiles> files;
  GAREUM_LEARNING_RECORD(LearningRun);
};

// The reply of a command that carries nothing beyond the envelope.
struct LearningNothing {
  GAREUM_LEARNING_RECORD(LearningNothing);
};

#undef GAREUM_LEARNING_RECORD

struct LearningError {
  enum class Kind { service, connection, invalidReply, timeout };
  Kind kind = Kind::connection;
  std::string code;  // the tool's failure code, for `service`

  static LearningError service(std::string code) { return {Kind::service, std::move(code)}; }
  bool operator==(const LearningError& other) const {
    return kind == other.kind && (kind != Kind::service || code == other.code);
  }
};

template <class Record>
using LearningResult = std::variant<Record, LearningError>;

// The reply object of a command whose envelope was accepted, or the failure.
using LearningEnvelope = std::variant<json::Value, LearningError>;

// The tool's output checked as far as the envelope: the first line that is not empty, a JSON
// object of schema version 1 whose "ok" is true.
LearningEnvelope readLearningEnvelope(std::string_view output);

}  // namespace gareum::app
