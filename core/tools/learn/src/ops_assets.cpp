// The asset versions at work: allowed entries, the block synchronisation, restore, pruning and
// forgetting a source.
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "cli.h"
#include "ops.h"

namespace gareum_learn::ops {
namespace {

constexpr std::string_view kWritten = "written";
constexpr std::string_view kUnchanged = "unchanged";

// What forgetting one source does to the candidates: its share goes, and a candidate it alone
// supported goes with it.
struct CandidateCleanup {
  // Candidates dropped because the forgotten source was their only support.
  std::uint64_t removed = 0;
  // Those of `removed` that had the status "registered", so never more than `removed`.
  std::uint64_t registered_kept = 0;
};

// Edits the list in place and saves nothing; the caller writes it once the state is stored. The
// predicate both updates a candidate and decides whether it goes.
CandidateCleanup forget_support(std::vector<state::Candidate>& candidates, const std::string& id) {
  CandidateCleanup cleanup;
  std::erase_if(candidates, [&](state::Candidate& candidate) {
    // A candidate the source never supported keeps its development result, so a repeated forget
    // changes nothing here.
    if (candidate.support.erase(id) == 0)
      return false;
    if (candidate.support.empty()) {
      ++cleanup.removed;
      cleanup.registered_kept += candidate.status == "registered";
      return true;
    }
    // The count is rebuilt from the remaining shares: with 4, 3 and 2 examples, losing the source
    // of 4 leaves 5. The sum is 64 bits wide and capped, as the field holds 32.
    std::uint64_t examples = 0;
    for (const auto& [source, count] : candidate.support)
      examples += count;
    candidate.examples = static_cast<std::uint32_t>(std::min<std::uint64_t>(examples, UINT32_MAX));
    // The development result rested on the examples just withdrawn, so it no longer counts as
    // passed.
    candidate.stale = true;
    candidate.dev.ok = false;
    return false;
  });
  return cleanup;
}

}  // namespace

// Keeps the order of entries and sources, so `restore` can compare the result with the stored
// entries. An entry from sources A and B with B forgotten stays with A alone. The sets hold views
// into `state`, which must not change during the call.
std::vector<asset::Entry> Learner::allowed(const state::State& state,
                                           const std::vector<asset::Entry>& entries) {
  std::set<std::string_view> registered;
  for (const state::Source& source : state.sources)
    registered.insert(source.id);
  std::set<std::string_view> forgotten(state.forgotten.begin(), state.forgotten.end());
  std::vector<asset::Entry> out;
  for (const asset::Entry& entry : entries) {
    asset::Entry kept{entry.kind, entry.word, {}};
    for (const std::string& source : entry.sources) {
      if (registered.contains(source) && !forgotten.contains(source))
        kept.sources.push_back(source);
    }
    if (!kept.sources.empty())
      out.push_back(std::move(kept));
  }
  return out;
}

// Callers must have the state up to date first, because the entries are filtered by its source
// lists. `source_forget` saves it with `block_pending` set, and a successful write here clears the
// flag again.
Result<std::string_view> Learner::sync_block(state::State& state) {
  // Stays empty without an active version or its file, and the block is then written from an empty
  // list.
  std::vector<asset::Entry> entries;
  if (state.active_version) {
    auto active = store_.asset(*state.active_version);
    if (!active)
      return active.code();
    if (*active)
      entries = allowed(state, (*active)->entries);
  }
  auto written = asset::write_block(paths_.app_data, entries);
  // A block that cannot be written does not fail the call: its code becomes the status word and
  // the flag records that the block is still owed.
  std::string_view word = written ? (*written ? kWritten : kUnchanged) : written.code().text;
  // The state is saved only when the flag flips, so a repeated call with the same outcome costs no
  // state write.
  if (bool pending = !written; pending != state.block_pending) {
    state.block_pending = pending;
    if (Status saved = store_.save_state(state); !saved)
      return saved.code();
  }
  return word;
}

Result<Value> Learner::restore(std::optional<std::uint64_t> version) {
  if (Status held = hold_lock(fsx::kCommandLockWait); !held)
    return held.code();
  auto state = store_.state();
  if (!state)
    return state.code();
  const std::vector<std::uint64_t>& good = state->good_versions;
  // A version asked for must be among the good ones, and may be the active one. Without a request
  // the first good version that is not active is taken: from 7, 6, 5 with 7 active, that is 6.
  std::optional<std::uint64_t> chosen;
  if (version) {
    if (std::find(good.begin(), good.end(), *version) != good.end())
      chosen = version;
  } else {
    auto other = std::find_if(good.begin(), good.end(),
                              [&](std::uint64_t candidate) { return candidate != state->active_version; });
    if (other != good.end())
      chosen = *other;
  }
  if (!chosen)
    return codes::not_found;
  auto stored = store_.asset(*chosen);
  if (!stored)
    return stored.code();
  if (!*stored)
    return codes::not_found;
  asset::Asset& restored = **stored;

  std::vector<asset::Entry> entries = allowed(*state, restored.entries);
  // Counts entries dropped whole; one that lost only some of its sources is not included.
  std::size_t filtered = restored.entries.size() - entries.size();
  // Losing a source but no entry updates the stored entries and generation and leaves the verdict
  // alone. The verdict falls only when an entry is gone, since it was given for the full set.
  if (entries != restored.entries) {
    if (filtered > 0)
      restored.verdict = "invalidated";
    restored.entries = entries;
    restored.generation = state->deletion_generation;
  }
  // The block goes first, so a failure here leaves the asset and state files as they were. The
  // state goes last, so it never names the restored version before that version's filtered file is
  // stored.
  if (auto written = asset::write_block(paths_.app_data, entries); !written)
    return written.code();
  if (Status saved = store_.save_asset(restored); !saved)
    return saved.code();
  state->active_version = *chosen;
  state->promotion = "v" + std::to_string(*chosen);
  state->block_pending = false;
  state->last_judged.reset();
  if (Status saved = store_.save_state(*state); !saved)
    return saved.code();
  return ok({{"entries", entries.size()},
             {"entries_filtered", filtered},
             {"verdict", restored.verdict},
             {"version", *chosen}});
}

// Lists versions only and deletes nothing; the caller removes the files.
std::vector<std::uint64_t> Learner::old_assets(const std::filesystem::path& state_folder,
                                               const state::State& state) {
  std::set<std::uint64_t> keep = state::kept_versions(state);
  std::vector<std::uint64_t> old;
  auto listed = fsx::list(state_folder / "assets");
  // A folder that cannot be listed yields no versions, so pruning is passed over without an error.
  if (!listed)
    return old;
  for (const std::filesystem::path& entry : *listed) {
    std::string name = entry.filename().string();
    std::string_view number = name;
    if (!number.starts_with("asset-") || !number.ends_with(".json"))
      continue;
    // Cuts "asset-" and ".json", so "asset-12.json" leaves "12". Names whose middle is not a
    // number are passed over.
    number.remove_prefix(6);
    number.remove_suffix(5);
    std::optional<std::uint64_t> version = cli::unsigned_decimal(number);
    if (version && !keep.contains(*version))
      old.push_back(*version);
  }
  std::sort(old.begin(), old.end());
  old.erase(std::unique(old.begin(), old.end()), old.end());
  return old;
}

// Works in three stages: read everything, change the copies in memory, then write in a fixed
// order. Each stage can be repeated for an id already forgotten, which is how a failed clean-up is
// completed.
Result<Value> Learner::source_forget(std::string_view id) {
  if (Status held = hold_lock(fsx::kCommandLockWait); !held)
    return held.code();
  auto state = store_.state();
  if (!state)
    return state.code();
  auto source = std::find_if(state->sources.begin(), state->sources.end(),
                             [&](const state::Source& registered) { return registered.id == id; });
  // Settled before the erase below, which invalidates the iterator.
  bool registered = source != state->sources.end();
  if (!registered &&
      std::find(state->forgotten.begin(), state->forgotten.end(), id) == state->forgotten.end())
    return codes::not_found;
  const std::string forgotten(id);

  // Everything is read before anything is written.
  auto candidates = store_.candidates();
  if (!candidates)
    return candidates.code();
  auto seals = eval_.seals();
  if (!seals)
    return seals.code();
  // Records that cannot be read are removed all the same: the id is all that forgetting needs.
  auto observations = store_.observations(forgotten);
  // Unreadable records are reported as 0 removed.
  std::size_t observations_removed = observations ? observations->size() : 0;
  std::vector<asset::Asset> assets;
  for (std::uint64_t version : state::kept_versions(*state)) {
    auto stored = store_.asset(version);
    if (!stored)
      return stored.code();
    if (*stored)
      assets.push_back(std::move(**stored));
  }

  // Only the first forget changes the lists and raises the generation, say from 4 to 5; a repeat
  // stays at 5 and adds no second forgotten id.
  if (registered) {
    state->sources.erase(source);
    state->forgotten.push_back(forgotten);
    ++state->deletion_generation;
  }
  state->last_judged.reset();
  state->block_pending = true;  // the block owes the change until it is rewritten below

  CandidateCleanup cleanup = forget_support(*candidates, forgotten);
  std::uint64_t entries_removed = 0;
  // Seals behind the versions that lose an entry here; their evidence falls together with the
  // verdict.
  std::set<std::uint64_t> judged_on;
  for (asset::Asset& stored : assets) {
    for (asset::Entry& entry : stored.entries)
      std::erase(entry.sources, forgotten);
    std::size_t removed =
        std::erase_if(stored.entries, [](const asset::Entry& entry) { return entry.sources.empty(); });
    // An asset whose entries all have another source keeps its verdict and seal, though its
    // shortened source lists are still saved below.
    if (removed == 0)
      continue;
    // Adds up over the versions, so a word dropped from two of them counts twice.
    entries_removed += removed;
    stored.verdict = "invalidated";
    stored.generation = state->deletion_generation;
    if (stored.seal)
      judged_on.insert(*stored.seal);
  }
  for (eval::Seal& seal : *seals) {
    if (judged_on.contains(seal.id))
      seal.evidence = "invalidated";
  }

  // The state goes first: from then on the source counts as forgotten wherever it is read, and a
  // failure below leaves an id that a second forget finishes. The seals go before the assets, so
  // that an asset still holding the source's entries marks its seal again on that second forget.
  if (Status saved = store_.save_state(*state); !saved)
    return saved.code();
  if (Status saved = eval_.save_seals(*seals); !saved)
    return saved.code();
  if (Status saved = store_.save_candidates(*candidates); !saved)
    return saved.code();
  // Every loaded asset is written, including those that lost no entry, because their source lists
  // may have changed.
  for (const asset::Asset& stored : assets) {
    if (Status saved = store_.save_asset(stored); !saved)
      return saved.code();
  }
  if (Status removed = store_.remove_observations(forgotten); !removed)
    return removed.code();
  // What a stopped run decided for the source's words, the versions no restore reaches and what
  // crashed writers left of any of these go too.
  if (Status removed = forget_decisions(paths_.state); !removed)
    return removed.code();
  // These versions were not loaded above, so their files may still name the source; they are
  // deleted, not edited.
  for (std::uint64_t version : old_assets(paths_.state, *state)) {
    std::filesystem::path old = asset::asset_path(paths_.state, version);
    struct stat info {};
    // A file already gone, or anything but a regular file, is passed over so that the clean-up can
    // go on.
    if (::lstat(old.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    if (Status removed = fsx::remove(old); !removed)
      return removed.code();
  }
  for (const auto& [folder, prefix] :
       {std::pair{paths_.state, "candidates.json."}, std::pair{paths_.state / "assets", "asset-"}}) {
    if (Status removed = fsx::remove_temporaries(folder, prefix); !removed)
      return removed.code();
  }

  // Runs after the assets are saved, because it reads the active version back from the store.
  auto block = sync_block(*state);
  if (!block)
    return block.code();
  // The words stay in the dictionary until the block is written: that is a failure the user sees.
  if (state->block_pending)
    return Code{*block};
  // The counts cover this call alone, so a repeat that finds nothing left reports zeros.
  return ok({{"asset_entries_removed", entries_removed},
             {"block", *block},
             {"candidates_removed", cleanup.removed},
             {"deletion_generation", state->deletion_generation},
             {"forgotten", forgotten},
             {"observations_removed", observations_removed},
             {"registered_terms_kept", cleanup.registered_kept}});
}

}  // namespace gareum_learn::ops
