// The evaluation material: the label file of queued cases and answered labels, the sealed test
// sets, the label supply, the test set of one evaluation with its fingerprints, and the judging.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "asset.h"
#include "result.h"
#include "split.h"

namespace gareum_learn::eval {

// A typing situation waiting for the user's answer.
struct Case {
  std::string id;  // "e-" and a counter
  std::string keys;
  std::string context;
  std::string session;
  std::int64_t day = 0;
};

// An answered case.
struct Label {
  std::string id;  // "g-" and a counter
  std::string keys;
  std::string context;
  std::string expected;  // "ko", "en", "keep" or "unknown"
  std::string session;
  std::int64_t day = 0;
  std::int64_t created = 0;
  std::string recheck;  // "none", "pending", "confirmed" or "mismatch"
};

struct Labels {
  std::vector<Case> cases;
  std::vector<Label> labels;
};

// At most 64 characters, none a control character of C0 or C1.
bool valid_context(std::string_view text);

Result<Labels> parse_labels(std::string_view bytes);
std::string serialize(const Labels& labels);

// The outcome of one judging, counters in the order they are written.
struct Judgement {
  std::uint32_t test_items = 0;
  std::uint32_t baseline_correct = 0;
  std::uint32_t candidate_correct = 0;
  std::uint32_t improvements = 0;
  std::uint32_t regressions = 0;
  std::uint32_t sealed_guard = 0;
  std::uint32_t guard_regressions = 0;
  std::uint32_t ko = 0;
  std::uint32_t en = 0;
  std::uint32_t keep = 0;
  friend bool operator==(const Judgement&, const Judgement&) = default;
};

// One sealed test set, members in the order they are written.
struct Seal {
  std::uint64_t id = 0;
  std::int64_t created = 0;
  std::vector<std::string> label_ids;
  std::string memory;
  std::string candidate;
  std::string baseline;  // "current" or "empty"
  Judgement result;
  std::uint32_t overlap_excluded = 0;
  std::uint32_t duplicates_excluded = 0;
  bool promoted = false;
  std::string evidence;  // "valid", "deleted", "retired" or "invalidated"
};

Result<std::vector<Seal>> parse_seals(std::string_view bytes);
std::string serialize(const std::vector<Seal>& seals);

// The "eval" folder of the state folder.
class Area {
 public:
  explicit Area(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }

  // "labels.json"; a missing file gives empty lists.
  Result<Labels> labels() const;
  Status save_labels(const Labels& labels) const;
  // "seals.json"; a missing file gives no seals.
  Result<std::vector<Seal>> seals() const;
  Status save_seals(const std::vector<Seal>& seals) const;

 private:
  std::filesystem::path folder_;
};

// What the expiry of old evidence took out of the label file.
struct Expired {
  std::vector<std::string> label_ids;  // the removed labels, in file order
  std::uint64_t cases = 0;             // queued cases dropped
};
// Drops the queued cases and removes the labels whose day is before `cutoff`.
Expired expire(Labels& labels, std::int64_t cutoff);

inline constexpr std::int64_t kRecheckDelay = 86'400;

// The label waits for its second answer and a day has passed since the first.
bool recheck_due(const Label& label, std::int64_t now);

// Labels answered other than "unknown" whose recheck is "none" or "confirmed", in order.
std::vector<const Label*> eligible(const std::vector<Label>& labels);

struct Counts {
  std::uint64_t count = 0;
  std::uint64_t sessions = 0;
  std::uint64_t days = 0;
  std::uint64_t ko = 0;
  std::uint64_t en = 0;
  std::uint64_t keep = 0;
};
Counts counts(std::span<const Label* const> labels);
// 200 labels, 10 sessions, 7 days, 50 "ko" and 50 "en".
bool meets_minimums(const Counts& counts);

// How far the labels go as evaluation material.
struct Supply {
  Counts eligible;
  std::uint64_t g_total = 0;
  std::uint64_t unknown = 0;
  std::uint64_t recheck_pending = 0;
  std::uint64_t recheck_due = 0;
  std::uint64_t mismatched = 0;
  std::uint64_t pending_cases = 0;
  bool minimums_met = false;
};
Supply supply(const Labels& labels, std::int64_t now);
nlohmann::json to_json(const Supply& supply);

// The labels of one evaluation, referring into the label file they were formed from.
struct TestSet {
  std::vector<const Label*> labels;
  std::uint32_t overlap_excluded = 0;
  std::uint32_t duplicates_excluded = 0;
  std::vector<std::string> ids() const;
};

// The eligible labels less those whose keys the user already decided for (protected keys of the
// memory, registered keys digests) and less repeats of the same keys, context and session.
TestSet test_set(const Labels& labels,
                 const std::set<std::string>& protected_keys,
                 const std::vector<std::string>& registered);

// The digest of the sorted kind-TAB-word lines, ":full" added for a re-verification.
std::string candidate_fingerprint(const std::vector<asset::Entry>& entries, bool reverify);
// The digest of the test set's sorted ids.
std::string label_fingerprint(const TestSet& set);

// How one engine read one typed key text.
struct Reading {
  std::string text;
  bool korean = false;
};

// Adds one judged label to the counters.
void score(Judgement& judgement, const Label& label, const Reading& baseline, const Reading& candidate);

// Judges the candidate engine against the baseline on the test set and the sealed guard words.
// An engine is anything whose decide(keys) gives a Reading.
template <class Engine>
Judgement judge(const TestSet& set,
                std::span<const split::GuardWord> guards,
                const Engine& baseline,
                const Engine& candidate) {
  Judgement judgement;
  judgement.test_items = static_cast<std::uint32_t>(set.labels.size());
  for (const Label* label : set.labels)
    score(judgement, *label, baseline.decide(label->keys), candidate.decide(label->keys));
  for (const split::GuardWord& guard : guards) {
    ++judgement.sealed_guard;
    if (baseline.decide(guard.keys).text == guard.word && candidate.decide(guard.keys).text != guard.word)
      ++judgement.guard_regressions;
  }
  return judgement;
}

}  // namespace gareum_learn::eval
