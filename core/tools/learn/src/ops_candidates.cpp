// The candidate commands: list, register, unregister and reject.
#include <algorithm>

#include "ops.h"

namespace gareum_learn::ops {
namespace {

// Lists the candidates and moves one between pending, registered and gone. A change starts in
// decide, which takes the command lock, reads the state and the candidate file, and finds the
// candidate by id and required status; the command then edits that copy in memory and stores it.
// The candidate file holds the status, while the state holds digests of registered keys and of
// rejected words, so a change touches both. Listing only reads and takes no lock.
Value listed(const state::Candidate& candidate) {
  Value sources = Value::array();
  for (const auto& [source, examples] : candidate.support)
    sources.push_back(source);
  // A stale candidate shows dev_ok as false even when its stored dev result is ok, in line with
  // the review, which passes over stale candidates.
  return {{"conflicts", candidate.conflicts},
          {"days", candidate.days},
          {"dev_improvements", candidate.dev.improvements},
          {"dev_ok", candidate.dev.ok && !candidate.stale},
          {"documents", candidate.documents},
          {"examples", candidate.examples},
          {"id", candidate.id},
          {"kind", candidate.kind},
          {"sources", std::move(sources)},
          {"stale", candidate.stale},
          {"word", candidate.word}};
}

// Two candidates can have the same keys, so the digest may be there already; it is then not added
// again.
void add_once(std::vector<std::string>& list, const std::string& digest) {
  if (std::find(list.begin(), list.end(), digest) == list.end())
    list.push_back(digest);
}

// The state and the candidate file, the state first.
Result<Decision> read_decisions(const state::Store& store) {
  auto state = store.state();
  if (!state)
    return state.code();
  auto candidates = store.candidates();
  if (!candidates)
    return candidates.code();
  return Decision{std::move(*state), std::move(*candidates), 0};
}

// The candidate file, then the state.
Status save(const state::Store& store, const Decision& decision) {
  if (Status saved = store.save_candidates(decision.candidates); !saved)
    return saved;
  return store.save_state(decision.state);
}

}  // namespace

Result<Decision> Learner::decide(std::string_view id, std::string_view status) {
  // The lock comes before the read, so that another holder of it cannot change the files between
  // this read and the save that follows.
  if (Status held = hold_lock(fsx::kCommandLockWait); !held)
    return held.code();
  auto read = read_decisions(store_);
  if (!read)
    return read;
  std::vector<state::Candidate>& candidates = read->candidates;
  // Id and status must both match: registering the same candidate twice gives not_found the second
  // time, and a registered one has to be unregistered before it can be rejected.
  auto found = std::find_if(candidates.begin(), candidates.end(), [&](const state::Candidate& candidate) {
    return candidate.id == id && candidate.status == status;
  });
  if (found == candidates.end())
    return codes::not_found;
  // The place is kept as an index, which stays right when the Decision is moved or copied to the
  // caller.
  read->index = static_cast<std::size_t>(found - candidates.begin());
  return read;
}

Result<Value> Learner::candidates_list() {
  auto read = read_decisions(store_);
  if (!read)
    return read.code();
  Value pending = Value::array();
  std::uint64_t registered = 0;
  for (const state::Candidate& candidate : read->candidates) {
    if (candidate.status == "pending")
      pending.push_back(listed(candidate));
    registered += candidate.status == "registered";
  }
  return ok({{"candidates", std::move(pending)},
             {"registered", registered},
             {"rejected", read->state.rejected.size()}});
}

Result<Value> Learner::candidates_register(std::string_view id) {
  auto decision = decide(id, "pending");
  if (!decision)
    return decision.code();
  state::Candidate& candidate = decision->candidates[decision->index];
  candidate.status = "registered";
  add_once(decision->state.registered, state::keys_digest(candidate.keys));
  if (Status saved = save(store_, *decision); !saved)
    return saved.code();
  return ok({{"id", id}, {"kind", candidate.kind}, {"word", candidate.word}});
}

Result<Value> Learner::candidates_unregister(std::string_view id) {
  auto decision = decide(id, "registered");
  if (!decision)
    return decision.code();
  state::Candidate& candidate = decision->candidates[decision->index];
  // The status changes before the search below, or the candidate would find itself and its digest
  // would never be removed.
  candidate.status = "pending";
  // The keys stay protected while another registered candidate has them too.
  std::string digest = state::keys_digest(candidate.keys);
  bool still_registered = std::any_of(
      decision->candidates.begin(), decision->candidates.end(), [&](const state::Candidate& other) {
        return other.status == "registered" && state::keys_digest(other.keys) == digest;
      });
  // With A and B registered on the same keys, unregistering A keeps the digest and unregistering B
  // afterwards removes it.
  if (!still_registered)
    std::erase(decision->state.registered, digest);
  if (Status saved = save(store_, *decision); !saved)
    return saved.code();
  return ok({{"id", id}});
}

Result<Value> Learner::candidates_reject(std::string_view id) {
  auto decision = decide(id, "pending");
  if (!decision)
    return decision.code();
  const state::Candidate& candidate = decision->candidates[decision->index];
  // The rejection is recorded before the candidate goes, so that the word never comes back.
  add_once(decision->state.rejected, state::word_digest(candidate.kind, candidate.word));
  if (Status saved = store_.save_state(decision->state); !saved)
    return saved.code();
  // The erase ends the use of the candidate reference above, so its kind and word are digested
  // before this point.
  decision->candidates.erase(decision->candidates.begin() + static_cast<std::ptrdiff_t>(decision->index));
  if (Status saved = store_.save_candidates(decision->candidates); !saved)
    return saved.code();
  return ok({{"id", id}});
}

}  // namespace gareum_learn::ops
