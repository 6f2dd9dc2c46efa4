// The entry and candidate merges, and the weekly review that judges a candidate set on a fresh
// seal and promotes it into a new asset version and the learning block.
#include <algorithm>
#include <map>
#include <set>

#include "ops.h"

namespace gareum_learn::ops {
namespace {

using Kind = ReviewOutcome::Kind;

// Merges entries and candidates and decides whether a candidate set becomes the active asset
// version. review gathers the active entries and the fit candidates, builds a test set from the
// labels, and compares a baseline engine with a candidate engine. The result is stored as a seal,
// and only a set that passes is promoted, through the asset file, the state and then the block.
// The passed state is changed on the way, and several early returns leave it unsaved here. Each
// outcome is held, incomplete, promoted or an error.
constexpr std::size_t kGoodVersions = 2;

ReviewOutcome held(std::string_view reason, Value summary = nullptr) {
  return {Kind::held, reason, 0, std::move(summary)};
}

ReviewOutcome failed(Code code) {
  return {Kind::error, code.text, 0, nullptr};
}

Value short_summary(const eval::TestSet& set) {
  return {{"duplicates_excluded", set.duplicates_excluded},
          {"overlap_excluded", set.overlap_excluded},
          {"test_items", set.labels.size()}};
}

Value full_summary(const eval::Seal& seal) {
  const eval::Judgement& j = seal.result;
  return {{"baseline", seal.baseline},
          {"duplicates_excluded", seal.duplicates_excluded},
          {"en", j.en},
          {"guard_regressions", j.guard_regressions},
          {"id", seal.id},
          {"improvements", j.improvements},
          {"keep", j.keep},
          {"ko", j.ko},
          {"overlap_excluded", seal.overlap_excluded},
          {"regressions", j.regressions},
          {"sealed_guard", j.sealed_guard},
          {"test_items", j.test_items}};
}

// The hold that the judgement itself gives, tested in this order; nothing when it may promote.
std::optional<std::string_view> judged_hold(const eval::Judgement& judgement) {
  // One regression is enough to hold the set however many improvements there are, and a set
  // without any improvement is held as well.
  if (judgement.guard_regressions > 0)
    return "guard_regression";
  if (judgement.regressions > 0)
    return "regression";
  if (judgement.improvements == 0)
    return "no_improvement";
  return std::nullopt;
}

// The active version needs judging anew when its verdict no longer stands or when some of its
// entries are no longer allowed: 10 stored entries with 9 allowed give a full check.
bool needs_full_check(const asset::Asset& active, std::size_t allowed) {
  const std::string& verdict = active.verdict;
  return verdict == "invalidated" || verdict == "unverified" || verdict == "reverify" ||
         allowed < active.entries.size();
}

// The version first, then the earlier good ones, at most kGoodVersions.
std::vector<std::uint64_t> with_first(std::vector<std::uint64_t> good, std::uint64_t version) {
  // The version is taken out before it goes in front, so it is never listed twice: 5 put before
  // {4, 3} gives {5, 4}, and 3 gives {3, 4}.
  std::erase(good, version);
  good.insert(good.begin(), version);
  if (good.size() > kGoodVersions)
    good.resize(kGoodVersions);
  return good;
}

}  // namespace

std::vector<asset::Entry> merge(const std::vector<asset::Entry>& entries) {
  // Entries of the same kind and word become one with the sources of all: {a, b} and {b, c} give
  // {a, b, c}. The map and the sets also sort, so the result does not depend on the input order.
  std::map<std::pair<std::string_view, std::string_view>, std::set<std::string_view>> groups;
  for (const asset::Entry& entry : entries)
    groups[{entry.kind, entry.word}].insert(entry.sources.begin(), entry.sources.end());
  std::vector<asset::Entry> out;
  out.reserve(groups.size());
  for (const auto& [key, sources] : groups)
    out.push_back({std::string(key.first), std::string(key.second), {sources.begin(), sources.end()}});
  return out;
}

std::vector<state::Candidate> merge_candidates(const std::vector<state::Candidate>& earlier,
                                               const std::vector<generate::Generated>& generated,
                                               const std::vector<state::Dev>& devs,
                                               std::int64_t now) {
  std::vector<state::Candidate> out;
  std::set<std::string_view> kept;
  // Only registered candidates carry over; earlier pending ones last only if they are generated
  // again.
  for (const state::Candidate& candidate : earlier) {
    if (candidate.status == "registered")
      out.push_back(candidate);
  }
  for (const state::Candidate& candidate : out)
    kept.insert(candidate.id);
  std::size_t count = std::min(generated.size(), devs.size());
  // New candidates are gathered apart because kept holds views into the ids in out, and growing
  // out could move those strings.
  std::vector<state::Candidate> added;
  for (std::size_t i = 0; i < count; ++i) {
    const generate::Generated& g = generated[i];
    // The id comes from kind and word alone, so the same word gets the same id in every run and a
    // registered one is not added again as pending.
    std::string id = "c-" + state::word_digest(g.kind, g.word).substr(0, 16);
    if (kept.contains(id))
      continue;
    added.push_back({std::move(id), g.kind, g.word, g.keys, "pending", g.examples, g.documents, g.days,
                     g.conflicts, g.support, devs[i], false, now});
  }
  out.insert(out.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  return out;
}

Result<std::vector<asset::Entry>> Learner::active_entries(const state::State& state) const {
  if (!state.active_version)
    return std::vector<asset::Entry>();
  auto active = store_.asset(*state.active_version);
  if (!active)
    return active.code();
  // A version whose asset is absent counts as having no entries, not as an error.
  if (!*active)
    return std::vector<asset::Entry>();
  return allowed(state, (*active)->entries);
}

ReviewOutcome Learner::review(state::State& state,
                              const replay::Memory& memory,
                              const std::vector<state::Candidate>& candidates,
                              std::span<const split::GuardWord> sealed,
                              const Budget& budget) {
  bool full = false;
  if (state.active_version) {
    auto active = store_.asset(*state.active_version);
    if (!active)
      return failed(active.code());
    if (*active)
      full = needs_full_check(**active, allowed(state, (*active)->entries).size());
  }
  auto active = active_entries(state);
  if (!active)
    return failed(active.code());

  std::vector<asset::Entry> entries = *active;
  std::size_t selected = 0;
  for (const state::Candidate& candidate : candidates) {
    if (candidate.status != "pending" || !candidate.dev.ok || candidate.stale || !candidate.conflicts.empty())
      continue;
    entries.push_back(generate::entry(candidate.kind, candidate.word, candidate.support));
    ++selected;
  }
  // A full check goes on without new candidates, since the active entries themselves must be
  // judged.
  if (selected == 0 && !full)
    return held("no_candidates");
  entries = merge(entries);

  auto labels = eval_.labels();
  if (!labels)
    return failed(labels.code());
  auto protected_keys = memory.protected_keys();
  if (!protected_keys)
    return failed(protected_keys.code());
  eval::TestSet tests = eval::test_set(*labels, *protected_keys, state.registered);
  if (!eval::meets_minimums(eval::counts(tests.labels)))
    return held("labels_insufficient", short_summary(tests));
  // The full flag is part of the fingerprint, so a full check is not taken for an ordinary review
  // of the same entries.
  state::Judged judged{eval::candidate_fingerprint(entries, full), eval::label_fingerprint(tests)};
  if (state.last_judged == judged)
    return held("no_new_evidence", short_summary(tests));

  std::uint64_t seal_id = ++state.next_seal;
  // In a full check the baseline is an engine without entries, so the active ones must prove their
  // worth again along with the new.
  auto baseline = replay::Engine::new_(memory, full ? std::vector<asset::Entry>() : *active);
  if (!baseline)
    return failed(baseline.code());
  auto candidate = replay::Engine::new_(memory, entries);
  if (!candidate)
    return failed(candidate.code());
  eval::Seal seal{seal_id,
                  now_,
                  tests.ids(),
                  memory.fingerprint,
                  judged.candidate,
                  full ? "empty" : "current",
                  eval::judge(tests, sealed, *baseline, *candidate),
                  tests.overlap_excluded,
                  tests.duplicates_excluded,
                  false,
                  "valid"};
  auto seals = eval_.seals();
  if (!seals)
    return failed(seals.code());
  seals->push_back(seal);
  if (Status saved = eval_.save_seals(*seals); !saved)
    return failed(saved.code());
  // Only a verdict of the judging itself stands for these inputs; a set held for a busy or changed
  // dictionary, a changed memory or the budget is judged again by the next run.
  std::optional<std::string_view> verdict = judged_hold(seal.result);
  if (verdict)
    state.last_judged = judged;
  if (Status saved = store_.save_state(state); !saved)
    return failed(saved.code());

  Value summary = full_summary(seal);
  if (verdict)
    return held(*verdict, std::move(summary));
  // The budget is tested before the promotion starts; once past this point it is not cut short for
  // time.
  if (std::optional<Code> stop = budget.exceeded())
    return {Kind::incomplete, stop->text, 0, std::move(summary)};
  auto again = replay::Memory::read(paths_.app_data);
  // The judgement holds only for the memory it was made on, so the memory is read again and must
  // have the same fingerprint.
  if (!again || again->fingerprint != seal.memory)
    return held("memory_changed", std::move(summary));

  // The asset and then the state name the new version, the block still pending, before the block
  // is written: a failure at any point leaves them in agreement, and the next run's block sync
  // finishes what a failure after the state write left undone.
  std::uint64_t version = state.next_version + 1;
  // The state still has the old number here, so if this save fails the next attempt takes the same
  // version number.
  asset::Asset promoted{version, now_, state.deletion_generation, entries, "verified", seal_id};
  if (Status saved = store_.save_asset(promoted); !saved)
    return failed(saved.code());
  // This copy is what a failed block write goes back to, with the earlier active version and good
  // versions.
  state::State before = state;
  state.next_version = version;
  state.active_version = version;
  state.good_versions = with_first(state.good_versions, version);
  state.block_pending = true;
  if (Status saved = store_.save_state(state); !saved)
    return failed(saved.code());
  if (auto written = asset::write_block(paths_.app_data, entries); !written) {
    // The version number stays spent; its file goes with the next pruning.
    before.next_version = version;
    state = std::move(before);
    if (Status saved = store_.save_state(state); !saved)
      return failed(saved.code());
    return held(written.code().text, std::move(summary));
  }
  // These two changes are made only in the passed state; the stored one still says that the block
  // is pending until it is next saved.
  state.block_pending = false;
  state.last_judged = judged;

  // Old files go only after the state and the block name the new version.
  for (std::uint64_t old : old_assets(store_.folder(), state)) {
    if (Status removed = fsx::remove(asset::asset_path(store_.folder(), old)); !removed)
      return failed(codes::state_unavailable);
  }
  // The seal was stored before the outcome was known, so it is marked as promoted and saved a
  // second time.
  seals->back().promoted = true;
  if (Status saved = eval_.save_seals(*seals); !saved)
    return failed(saved.code());
  return {Kind::promoted, {}, version, std::move(summary)};
}

}  // namespace gareum_learn::ops
