// The learning run: its stages and early exits, the expiry of old evidence, the no-change
// shortcut, the memory fingerprint file and the report of every run that ends normally.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "clock.h"
#include "ops.h"
#include "unicode.h"

namespace gareum_learn::ops {
namespace {

// A byte limit for the fingerprint file only; the other state files are read through their own
// stores.
constexpr std::uint64_t kFingerprintLimit = 128;
constexpr std::int64_t kLabelAge = 30;  // days
constexpr int kRunNice = 10;
// The budget must still have this half second before the first engine is built. With less, run
// skips generation and stops with the time-budget code.
constexpr std::int64_t kFirstEngineRoom = 500'000'000;  // ns
constexpr double kWriteBytesPerSecond = 16'000'000;     // on a busy disk

// Integer division truncates toward zero, so a negative value with a remainder needs one less: -1
// over 7 gives quotient 0, remainder -1, and the result is -1. This holds for a positive divisor,
// and the caller here passes 7.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  return value % divisor != 0 && value < 0 ? quotient - 1 : quotient;
}

// Weeks begin on Monday; 1970-01-01 was a Thursday.
std::int64_t local_week(std::int64_t t) {
  // Adding 3 makes Mondays multiples of 7. Sunday 1970-01-04 is day 3 and gives 6 / 7 = 0; Monday
  // 1970-01-05 is day 4 and gives 7 / 7 = 1.
  return floor_div(clock::local_day(t) + 3, 7);
}

// Compares calendar weeks or days, not elapsed time: after a success at 23:59 a daily run is due
// again one minute later. If the clock has gone back to an earlier day, nothing is due until it
// passes the recorded day. Any cadence other than "weekly" is treated as daily.
bool due(const state::State& state, std::string_view cadence, std::int64_t now) {
  const state::LastSuccess& last = state.last_success;
  if (cadence == "weekly")
    return !last.weekly || local_week(*last.weekly) < local_week(now);
  // A weekly success also counts as that day's daily one, so the later of the two decides. With
  // daily on day 10 and weekly on day 12, a daily run is not due on day 12 but is on day 13.
  std::optional<std::int64_t> latest = last.daily;
  if (last.weekly && (!latest || *last.weekly > *latest))
    latest = last.weekly;
  return !latest || clock::local_day(*latest) < clock::local_day(now);
}

void lower_priority() {
  // getpriority can return -1 as a real priority, so only an errno cleared beforehand tells a
  // failure from a value.
  errno = 0;
  int current = ::getpriority(PRIO_PROCESS, 0);
  // Niceness only goes up: a process already at 15 stays there. The result is ignored because a
  // run at normal priority still does its work.
  if (errno == 0 && current < kRunNice)
    ::setpriority(PRIO_PROCESS, 0, kRunNice);
}

Value files(const CollectStats& stats) {
  return {{"links_skipped", stats.links},
          {"read", stats.read},
          {"refused_folders", stats.refused_folders},
          {"removed", stats.removed},
          {"seen", stats.seen},
          {"skipped_ai_origin", stats.ai_origin},
          {"skipped_other", stats.unsupported + stats.too_large + stats.unreadable},
          {"skipped_transcript", stats.transcript_files + stats.transcript_documents},
          {"truncated", stats.truncated},
          {"unchanged", stats.unchanged}};
}

// The cost of the run so far, added to its report.
void measure(Value& report, const Budget& budget) {
  std::int64_t elapsed = budget.meter->monotonic_ns() - budget.start;
  // Whole milliseconds, rounded down: 1,999,999 ns is reported as 1. A clock difference that is
  // not positive becomes 0 instead of wrapping in the unsigned cast.
  report["elapsed_ms"] = elapsed > 0 ? static_cast<std::uint64_t>(elapsed / 1'000'000) : 0;
  std::optional<std::int64_t> peak = budget.meter->peak_rss_bytes();
  // An unknown peak is written as 0, the same as a peak below one MiB.
  report["peak_rss_mib"] = peak && *peak > 0 ? static_cast<std::uint64_t>(*peak / 1'048'576) : 0;
}

// lstat does not follow links, so a dangling symbolic link counts as present. Any lstat failure,
// not just a missing file, counts as absent.
bool present(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

Result<std::string> state_memory(const std::filesystem::path& state_folder) {
  auto bytes = fsx::read(state_folder / "memory-hash", kFingerprintLimit);
  if (!bytes)
    return bytes.code();
  // A read that succeeds but brings no content gives an empty string, not an error, so run can
  // compare the result with the current fingerprint directly.
  return gareum::unicode::repair_utf8(bytes->value_or(std::string()));
}

// Loads a source's documents once and then hands out a pointer to the cached vector, not a copy.
// What run expires in place is therefore what documents() filters later. A failed load is not
// cached, so the next call tries again.
Result<std::vector<state::Doc>*> Learner::observed(const std::string& source) {
  auto kept = observed_.find(source);
  if (kept == observed_.end()) {
    auto docs = store_.observations(source);
    if (!docs)
      return docs.code();
    kept = observed_.emplace(source, std::move(*docs)).first;
  }
  return &kept->second;
}

// The result points into the cached vectors of observed(), so those must not grow or be replaced
// while it is in use. A document is left out when it was skipped, has expired or has no words.
Result<std::vector<SourceDoc>> Learner::documents(const std::vector<state::Source>& sources) {
  std::vector<SourceDoc> out;
  for (const state::Source& source : sources) {
    auto docs = observed(source.id);
    if (!docs)
      return docs.code();
    for (const state::Doc& doc : **docs) {
      if (doc.skipped.empty() && !doc.expired && !doc.words.empty())
        out.emplace_back(source.id, &doc);
    }
  }
  return out;
}

// Ends a run that had to stop early. It returns a report, not an error, and leaves last_success
// alone, so the cadence stays as due as it was. The state is saved before the report: if the
// report cannot be written, the raised count is already stored.
Result<Value> Learner::incomplete(state::State& state,
                                  std::string_view reason,
                                  Value report,
                                  const Budget& budget) {
  ++state.incomplete.count;
  state.incomplete.reason = std::string(reason);
  state.incomplete.at = now_;
  if (Status saved = store_.save_state(state); !saved)
    return saved.code();
  report["status"] = "incomplete";
  report["reason"] = reason;
  report["consecutive_incomplete"] = state.incomplete.count;
  // Counts of 1 and 2 give false, 3 and above give true; finish() sets the count back to zero.
  report["attention"] = state.incomplete.count >= 3;
  measure(report, budget);
  if (Status saved = fsx::save_json(paths_.state / "reports" / "last-run.json", report); !saved)
    return saved.code();
  return ok(std::move(report));
}

// Ends a run that reached its goal. The caller has already put "no-change" or "completed" into the
// report; both move the date of the cadence forward.
Result<Value> Learner::finish(state::State& state,
                              std::string_view cadence,
                              Value report,
                              const Budget& budget) {
  (cadence == "weekly" ? state.last_success.weekly : state.last_success.daily) = now_;
  // Clears the count, reason and time together, so the count covers only stops since the last
  // success.
  state.incomplete = {};
  if (Status saved = store_.save_state(state); !saved)
    return saved.code();
  measure(report, budget);
  if (Status saved = fsx::save_json(paths_.state / "reports" / "last-run.json", report); !saved)
    return saved.code();
  return ok(std::move(report));
}

// Paused and not-due calls return before anything is written. Later, a stop goes through
// incomplete() and a success through finish(), which both save the state and last-run.json. A
// returned error code bypasses both, so last-run.json is not rewritten for it.
Result<Value> Learner::run(std::string_view cadence, bool if_due, const Budget& budget) {
  // Taken before the state is read, so every decision below rests on a state read while the lock
  // is held.
  if (Status held = hold_lock(0); !held)
    return held.code();
  auto read_state = store_.state();
  if (!read_state)
    return read_state.code();
  state::State& state = *read_state;
  if (state.paused)
    return ok({{"cadence", cadence}, {"status", "paused"}});
  if (if_due && !due(state, cadence, now_))
    return ok({{"cadence", cadence}, {"status", "not-due"}});
  // Placed after the early exits because it affects the whole process, including a caller that
  // learns only that nothing is due.
  lower_priority();
  // The writes that end the run are timed before they count.
  if (budget.slowest_write != nullptr)
    fsx::probe_writes(paths_.state);
  Value report = {{"cadence", cadence}};

  // Evidence older than 30 days goes first.
  std::uint64_t observations_expired = 0;
  for (const state::Source& source : state.sources) {
    auto docs = observed(source.id);
    if (!docs)
      return docs.code();
    // expire() edits the documents in place and returns only a count, so the old flags are kept to
    // find which ones changed. Flags {0, 1, 0} that become {1, 1, 0} select only the first
    // document for saving.
    std::vector<bool> before;
    before.reserve((*docs)->size());
    for (const state::Doc& doc : **docs)
      before.push_back(doc.expired);
    std::size_t changed = state::expire(**docs, now_);
    observations_expired += changed;
    if (changed == 0)
      continue;
    std::vector<state::Doc> expired_now;
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (!before[i] && (**docs)[i].expired)
        expired_now.push_back((**docs)[i]);
    }
    if (Status saved = store_.add_observations(source.id, expired_now); !saved)
      return saved.code();
  }
  auto labels = eval_.labels();
  if (!labels)
    return labels.code();
  // The cutoff is a local day number: on day 20,000 it is day 19,970.
  eval::Expired expired = eval::expire(*labels, clock::local_day(now_) - kLabelAge);
  if (!expired.label_ids.empty() || expired.cases > 0) {
    if (Status saved = eval_.save_labels(*labels); !saved)
      return saved.code();
  }
  auto retired = drop_evidence(expired.label_ids, "retired", "retired", state);
  if (!retired)
    return retired.code();
  report["expired"] = {{"cases", expired.cases},
                       {"labels", expired.label_ids.size()},
                       {"observations", observations_expired},
                       {"verdicts_retired", *retired}};

  auto collected = collect(state.sources, budget);
  if (!collected)
    return collected.code();
  report["files"] = files(*collected);
  // New evidence has not been learned from until a run saves candidates again, however this one ends.
  if (collected->read > 0 || collected->removed > 0 || observations_expired > 0) {
    // Done before the stop check below. If a run reads two new documents and then stops, the next
    // may find them unchanged and count nothing read; without this removal, a matching fingerprint
    // could let it end as no-change and never learn from them.
    if (Status removed = fsx::remove(paths_.state / "memory-hash"); !removed)
      return removed.code();
  }
  if (collected->stop) {
    report["stage"] = "collection";
    return incomplete(state, collected->stop->text, std::move(report), budget);
  }

  // Comes before the no-change shortcut, so a pending block is synced even on days without new
  // evidence.
  if (state.block_pending) {
    auto block = sync_block(state);
    if (!block)
      return block.code();
    report["block"] = *block;
  }
  auto memory = replay::Memory::read(paths_.app_data);
  // Memory that cannot be read counts as an incomplete run, not an error, so repeated failures add
  // up to the attention flag.
  if (!memory) {
    report["stage"] = "memory";
    return incomplete(state, memory.code().text, std::move(report), budget);
  }
  auto candidates = store_.candidates();
  if (!candidates)
    return candidates.code();

  // Nothing new to learn from: the same documents, the same memory, no stale candidate.
  bool unchanged = collected->read == 0 && collected->removed == 0 && observations_expired == 0 &&
                   std::none_of(candidates->begin(), candidates->end(),
                                [](const state::Candidate& candidate) { return candidate.stale; });
  // The fingerprint is read only when the cheaper tests pass. An empty candidate list also passes
  // none_of, so the presence of candidates.json is checked separately.
  if (unchanged) {
    auto stored = state_memory(paths_.state);
    if (!stored)
      return stored.code();
    unchanged = *stored == memory->fingerprint && present(paths_.state / "candidates.json");
  }
  // A weekly run goes on even when nothing changed, because its review comes at the end.
  if (unchanged && cadence == "daily") {
    report["status"] = "no-change";
    return finish(state, cadence, std::move(report), budget);
  }

  auto docs = documents(state.sources);
  if (!docs)
    return docs.code();
  std::vector<split::DocIn> inputs;
  inputs.reserve(docs->size());
  for (const auto& [source, doc] : *docs)
    inputs.push_back({doc->id, source, doc->content, &doc->words, doc->time});
  split::Splits splits = split::split(std::move(inputs));
  const split::Guards& guards = split::guards();
  auto protected_keys = memory->protected_keys();
  if (!protected_keys)
    return protected_keys.code();
  split::TrainView view =
      splits.train_view(guards.development, split::excluded_keys(*protected_keys, state.registered),
                        {state.rejected.begin(), state.rejected.end()});
  std::optional<Code> stop;
  // Each call overwrites stop with the current answer of the budget. stopped_learning reads
  // stop->text, so it may be reached only while stop holds a code.
  generate::Stop stopped = [&] { return (stop = budget.exceeded()).has_value(); };
  std::optional<replay::Engine> baseline;
  std::optional<std::vector<generate::Generated>> generation;
  // The first engine of a process also builds the language models, which nothing interrupts.
  if (budget.room(kFirstEngineRoom)) {
    auto built = replay::Engine::new_(*memory, std::nullopt);
    if (!built)
      return built.code();
    baseline.emplace(std::move(*built));
    recall_decisions(paths_.state, *baseline);
    generation = generate::generate(view, generate::reader(*baseline), stopped);
  } else {
    stop = codes::time_budget;
  }
  auto all_labels = eval_.labels();
  if (!all_labels)
    return all_labels.code();
  std::vector<std::string> label_ids;
  for (const eval::Label& label : all_labels->labels)
    label_ids.push_back(label.id);
  // The audit runs even when generation was cut short, so a leak is returned as an error before a
  // stop can be reported. No candidates have been saved at this point.
  split::Audit audit = split::audit(view, splits.validation, label_ids, guards.sealed);
  report["split"] = {{"train_docs", splits.train.size()}, {"validation_docs", splits.validation.size()}};
  report["audit"] = split::to_json(audit);
  if (audit.leaked > 0)
    return codes::leakage_detected;
  // What a stopped run decided is left to the next one, which goes on from there, as much of it as
  // can be written in the time left beside the state and the report.
  auto stopped_learning = [&](std::string_view stage, std::initializer_list<const replay::Engine*> engines) {
    std::uint64_t most = UINT64_MAX;
    if (budget.slowest_write != nullptr) {
      // Three write times are held back from the time left. With 2 s left and 0.1 s per write, 1.7
      // s remain, which allows 27,200,000 bytes; with nothing to spare the limit is 0.
      std::int64_t spare = budget.left_ns() - 3 * budget.write_ns();
      most =
          spare > 0 ? static_cast<std::uint64_t>(static_cast<double>(spare) / 1e9 * kWriteBytesPerSecond) : 0;
    }
    (void)keep_decisions(paths_.state, std::vector<const replay::Engine*>(engines), most);
    report["stage"] = stage;
    return incomplete(state, stop->text, std::move(report), budget);
  };
  // The order of the test matters. When too little room was left for the engine, stop is already
  // set, but the budget may not be exceeded yet; calling stopped() then would clear stop before
  // its text is read. The engine pointer is null if the baseline was never built.
  if (!generation || stopped())
    return stopped_learning("generation", {baseline ? &*baseline : nullptr});
  const std::vector<generate::Generated>& generated = *generation;

  auto active = active_entries(state);
  if (!active)
    return active.code();
  // The development engine gets the active entries plus every generated candidate, while the
  // baseline has the memory alone. Validation reads the same documents with both.
  std::vector<asset::Entry> development_entries = *active;
  for (const generate::Generated& candidate : generated)
    development_entries.push_back(generate::entry(candidate));
  auto development = replay::Engine::new_(*memory, merge(development_entries));
  if (!development)
    return development.code();
  recall_decisions(paths_.state, *development);
  std::optional<generate::Validation> validated =
      generate::validate(generated, splits.validation, guards.development, generate::reader(*baseline),
                         generate::reader(*development), stopped);
  if (!validated || stopped())
    return stopped_learning("validation", {&*baseline, &*development});
  const generate::Validation& validation = *validated;

  std::vector<state::Candidate> merged = merge_candidates(*candidates, generated, validation.devs, now_);
  if (Status saved = store_.save_candidates(merged); !saved)
    return saved.code();
  // Written only after the candidates are saved. In the other order, a failed save would leave a
  // matching fingerprint, and a later daily run could take the shortcut without these results.
  if (Status saved = fsx::write_atomic(paths_.state / "memory-hash", memory->fingerprint, 0600); !saved)
    return saved.code();
  // Kept decisions let a stopped run be resumed, so they are dropped only once the candidates and
  // fingerprint are stored.
  if (Status removed = forget_decisions(paths_.state); !removed)
    return removed.code();
  report["candidates"] = {{"dev_guard", validation.guard_words},
                          {"dev_ok", std::count_if(validation.devs.begin(), validation.devs.end(),
                                                   [](const state::Dev& dev) { return dev.ok; })},
                          {"dev_unattributed", validation.unattributed},
                          {"generated", generated.size()},
                          {"validation_words", validation.validation_words}};

  if (cadence == "weekly") {
    // Candidates and fingerprint are already stored here. An incomplete review leaves
    // last_success.weekly unset for this week, so the weekly run stays due, and its cadence never
    // takes the shortcut.
    ReviewOutcome outcome = review(state, *memory, merged, guards.sealed, budget);
    switch (outcome.kind) {
      case ReviewOutcome::Kind::error:
        return Code{outcome.reason};
      case ReviewOutcome::Kind::incomplete:
        report["seal"] = std::move(outcome.summary);
        report["stage"] = "review";
        return incomplete(state, outcome.reason, std::move(report), budget);
      case ReviewOutcome::Kind::promoted:
        // Version 7 is recorded as "v7", a held review as "held:" and its reason. Only the state
        // in memory changes here; finish() saves it.
        state.promotion = "v" + std::to_string(outcome.version);
        break;
      case ReviewOutcome::Kind::held:
        state.promotion = "held:" + std::string(outcome.reason);
        break;
    }
    report["promotion"] = state.promotion;
    report["seal"] = std::move(outcome.summary);
  }
  report["status"] = "completed";
  return finish(state, cadence, std::move(report), budget);
}

}  // namespace gareum_learn::ops
