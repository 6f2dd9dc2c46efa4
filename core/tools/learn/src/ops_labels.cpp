// The label commands, the day check and the withdrawal of removed labels from the evidence.
#include <algorithm>
#include <limits>
#include <set>

#include "ops.h"

namespace gareum_learn::ops {
namespace {

// Takes in the user's answers about typed keys and withdraws them again. A request is checked
// first, then read_labels takes the lock and loads the state and the labels together, the method
// edits both in memory, and they are stored. A label comes either from a queued case or from a
// complete typed case, and some labels are later asked again as a recheck. Forgetting labels also
// goes through drop_evidence, which takes them out of the seals and marks the asset versions
// judged on those seals.
constexpr std::size_t kMaxLabels = 5000;
constexpr std::size_t kMaxCases = 2000;
constexpr std::size_t kMaxField = 64;  // bytes of keys and of a session
constexpr std::uint64_t kRecheckEvery = 10;

bool valid_answer(const std::optional<std::string>& answer) {
  return answer && (*answer == "ko" || *answer == "en" || *answer == "keep" || *answer == "unknown");
}

// Printable ASCII without the space. A byte of a multibyte character fails whether char is signed
// or not, as it is then either negative or above 0x7E.
bool valid_keys(const std::optional<std::string>& keys) {
  return keys && !keys->empty() && keys->size() <= kMaxField &&
         std::all_of(keys->begin(), keys->end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
}

bool valid_session(const std::optional<std::string>& session) {
  return session && !session->empty() && session->size() <= kMaxField &&
         std::all_of(session->begin(), session->end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_';
         });
}

// The day of a typed case when its keys, session, context and day all pass.
std::optional<std::int64_t> typed_day(const Learner& learner, const LabelRequest& request) {
  // A returned day also vouches for the optional fields: the callers dereference keys and session
  // without another check.
  if (!valid_keys(request.keys) || !valid_session(request.session) || !eval::valid_context(request.context) ||
      !request.day)
    return std::nullopt;
  return learner.check_day(*request.day);
}

Value listed(const std::string& id, const std::string& keys, const std::string& context) {
  return {{"context", context}, {"id", id}, {"keys", keys}};
}

Value due_rechecks(const eval::Labels& labels, std::int64_t now) {
  Value due = Value::array();
  for (const eval::Label& label : labels.labels) {
    if (eval::recheck_due(label, now))
      due.push_back(listed(label.id, label.keys, label.context));
  }
  return due;
}

// created + 86,400 exactly, past the signed range as an unsigned number.
Value due_at(std::int64_t created) {
  // The limit is compared by subtraction, since adding first could overflow. A label created at
  // 1,000 is due at 87,400; only a time within the last 86,400 of the signed range takes the
  // unsigned path.
  if (created > std::numeric_limits<std::int64_t>::max() - eval::kRecheckDelay)
    return static_cast<std::uint64_t>(created) + static_cast<std::uint64_t>(eval::kRecheckDelay);
  return created + eval::kRecheckDelay;
}

}  // namespace

Result<Learner::LabelWork> Learner::read_labels(bool locked) {
  if (locked) {
    if (Status held = hold_lock(fsx::kCommandLockWait); !held)
      return held.code();
  }
  auto state = store_.state();
  if (!state)
    return state.code();
  auto labels = eval_.labels();
  if (!labels)
    return labels.code();
  return LabelWork{std::move(*state), std::move(*labels)};
}

// The state goes first because it holds the id counters: if the labels then fail to save, a number
// is skipped instead of being given out twice.
Status Learner::save_counted(const LabelWork& work) {
  if (Status saved = store_.save_state(work.state); !saved)
    return saved;
  return eval_.save_labels(work.labels);
}

std::optional<std::int64_t> Learner::check_day(std::string_view text) const {
  std::optional<std::int64_t> day = clock::parse_day(text);
  std::int64_t today = clock::local_day(now_);
  // Both ends are included: with today as day 20,000, days 19,970 to 20,001 pass and 19,969 and
  // 20,002 do not.
  if (!day || *day < today - 30 || *day > today + 1)
    return std::nullopt;
  return day;
}

Result<Value> Learner::labels_add(const LabelRequest& request) {
  if (!valid_answer(request.expected))
    return codes::invalid_request;
  std::optional<std::int64_t> day;
  if (request.case_id) {
    // A queued case brings its own keys, session and day, so a request that names a case and also
    // gives one of these is refused.
    if (request.keys || request.session || request.day)
      return codes::invalid_request;
  } else {
    day = typed_day(*this, request);
    if (!day)
      return codes::invalid_request;
  }
  auto work = read_labels(true);
  if (!work)
    return work.code();
  state::State& state = work->state;
  eval::Labels& labels = work->labels;
  // The limit is tested before anything is changed, so a full list leaves the queued case in
  // place.
  if (labels.labels.size() >= kMaxLabels)
    return codes::full;

  eval::Label label;
  if (request.case_id) {
    auto found = std::find_if(labels.cases.begin(), labels.cases.end(),
                              [&](const eval::Case& queued) { return queued.id == *request.case_id; });
    if (found == labels.cases.end())
      return codes::not_found;
    // The fields are copied before the erase, which invalidates the iterator. The case leaves the
    // queue as it becomes a label, so it cannot be answered twice.
    label.keys = found->keys;
    label.context = found->context;
    label.session = found->session;
    label.day = found->day;
    labels.cases.erase(found);
  } else {
    label.keys = *request.keys;
    label.context = request.context;
    label.session = *request.session;
    label.day = *day;
  }
  // The counter holds the last number given: at 7 the new label becomes g-8. Forgetting labels
  // does not lower it.
  label.id = "g-" + std::to_string(++state.next_label);
  label.expected = *request.expected;
  label.recheck = "none";
  // Every tenth known answer is marked for a recheck: the count going from 9 to 10 does it, from
  // 10 to 11 does not. An "unknown" answer is not counted at all, because the left side stops the
  // increment.
  if (label.expected != "unknown" && ++state.answered % kRecheckEvery == 0)
    label.recheck = "pending";
  label.created = now_;
  labels.labels.push_back(label);
  // With no last judgement stored, the next review cannot end in "no_new_evidence".
  state.last_judged.reset();
  if (Status saved = save_counted(*work); !saved)
    return saved.code();
  bool pending = label.recheck == "pending";
  return ok({{"id", label.id},
             {"recheck", label.recheck},
             {"recheck_due_at", pending ? due_at(label.created) : Value(nullptr)}});
}

Result<Value> Learner::labels_queue(const LabelRequest& request) {
  std::optional<std::int64_t> day = typed_day(*this, request);
  if (!day)
    return codes::invalid_request;
  auto work = read_labels(true);
  if (!work)
    return work.code();
  state::State& state = work->state;
  eval::Labels& labels = work->labels;
  if (labels.cases.size() >= kMaxCases)
    return codes::full;
  std::string id = "e-" + std::to_string(++state.next_case);
  labels.cases.push_back({id, *request.keys, request.context, *request.session, *day});
  if (Status saved = save_counted(*work); !saved)
    return saved.code();
  return ok({{"id", id}});
}

Result<Value> Learner::labels_forget(const std::optional<std::string>& id, bool all) {
  // Exactly one of the two must be given: an id together with all, or neither, is refused.
  if (id.has_value() == all)
    return codes::invalid_request;
  auto work = read_labels(true);
  if (!work)
    return work.code();
  state::State& state = work->state;
  eval::Labels& labels = work->labels;

  std::vector<std::string> removed;
  if (all) {
    for (const eval::Label& label : labels.labels)
      removed.push_back(label.id);
    // Forgetting all empties the queue too, but labels_removed counts only the labels.
    labels.cases.clear();
    labels.labels.clear();
  } else {
    auto found = std::find_if(labels.labels.begin(), labels.labels.end(),
                              [&](const eval::Label& label) { return label.id == *id; });
    if (found == labels.labels.end())
      return codes::not_found;
    removed.push_back(found->id);
    labels.labels.erase(found);
  }
  // The evidence is withdrawn before the labels are saved; if that fails, the label file still has
  // them.
  auto affected = drop_evidence(removed, "deleted", "reverify", state);
  if (!affected)
    return affected.code();
  if (Status saved = eval_.save_labels(labels); !saved)
    return saved.code();
  state.last_judged.reset();
  if (Status saved = store_.save_state(state); !saved)
    return saved.code();
  return ok({{"labels_removed", removed.size()}, {"verdicts_affected", *affected}});
}

Result<Value> Learner::labels_pending() {
  auto labels = eval_.labels();
  if (!labels)
    return labels.code();
  Value cases = Value::array();
  for (const eval::Case& queued : labels->cases)
    cases.push_back(listed(queued.id, queued.keys, queued.context));
  return ok({{"cases", std::move(cases)},
             {"recheck", due_rechecks(*labels, now_)},
             {"supply", eval::to_json(eval::supply(*labels, now_))}});
}

Result<Value> Learner::labels_recheck(const std::optional<std::string>& id,
                                      const std::optional<std::string>& expected) {
  if (id.has_value() != expected.has_value())
    return codes::invalid_request;
  // Without an id and an answer this is a plain listing of the due rechecks, which needs no lock.
  if (!id) {
    auto labels = eval_.labels();
    if (!labels)
      return labels.code();
    return ok({{"due", due_rechecks(*labels, now_)}});
  }
  if (!valid_answer(expected))
    return codes::invalid_request;
  if (Status held = hold_lock(fsx::kCommandLockWait); !held)
    return held.code();
  auto labels = eval_.labels();
  if (!labels)
    return labels.code();
  // A label whose recheck is already confirmed or mismatched is no longer pending, so a second
  // answer gives not_found.
  auto found = std::find_if(labels->labels.begin(), labels->labels.end(), [&](const eval::Label& label) {
    return label.id == *id && label.recheck == "pending";
  });
  if (found == labels->labels.end())
    return codes::not_found;
  if (!eval::recheck_due(*found, now_))
    return codes::not_due;
  // Only the outcome is recorded; on a mismatch the label keeps its first answer.
  found->recheck = found->expected == *expected ? "confirmed" : "mismatch";
  std::string result = found->recheck;
  if (Status saved = eval_.save_labels(*labels); !saved)
    return saved.code();
  return ok({{"id", *id}, {"result", result}});
}

Result<std::uint64_t> Learner::drop_evidence(const std::vector<std::string>& label_ids,
                                             std::string_view seal_mark,
                                             std::string_view verdict_mark,
                                             const state::State& state) {
  if (label_ids.empty())
    return std::uint64_t{0};
  auto seals = eval_.seals();
  if (!seals)
    return seals.code();
  // The set holds views into label_ids, so that vector must stay unchanged while the set is in
  // use.
  std::set<std::string_view> removed(label_ids.begin(), label_ids.end());
  std::set<std::uint64_t> affected;
  for (eval::Seal& seal : *seals) {
    // A seal that used none of the removed labels is left as it is, and the versions judged on it
    // stay untouched.
    if (std::erase_if(seal.label_ids, [&](const std::string& id) { return removed.contains(id); }) == 0)
      continue;
    // A mark set by an earlier withdrawal stays; only a valid seal takes the new one.
    if (seal.evidence == "valid")
      seal.evidence = seal_mark;
    affected.insert(seal.id);
  }
  if (Status saved = eval_.save_seals(*seals); !saved)
    return saved.code();

  std::uint64_t changed = 0;
  for (std::uint64_t version : state::kept_versions(state)) {
    auto stored = store_.asset(version);
    if (!stored)
      return stored.code();
    if (!*stored || !(*stored)->seal || !affected.contains(*(*stored)->seal))
      continue;
    asset::Asset& judged = **stored;
    // Other verdicts are not overwritten. The "reverify" that labels_forget passes in makes the
    // next review check the active version in full.
    if (judged.verdict != "verified" && judged.verdict != "retired")
      continue;
    judged.verdict = verdict_mark;
    if (Status saved = store_.save_asset(judged); !saved)
      return saved.code();
    ++changed;
  }
  return changed;
}

}  // namespace gareum_learn::ops
