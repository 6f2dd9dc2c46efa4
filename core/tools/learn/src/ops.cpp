// The operations object, the run budget, and the pause and source commands.
#include "ops.h"

#include <sys/stat.h>

#include "sources.h"

namespace gareum_learn::ops {
namespace {

// Turns an absent value into JSON null, so the key stays in the reply.
template <class T>
Value or_null(const std::optional<T>& value) {
  return value ? Value(*value) : Value(nullptr);
}

}  // namespace

// Both keys are assigned last, so they replace payload entries of the same name. The payload must
// be an object or null, since a string key on any other JSON type throws.
Value ok(Value payload) {
  payload["schema_version"] = 1;
  payload["ok"] = true;
  return payload;
}

// Works only from the meter and the fields, so it can be asked again at every step of a run.
std::optional<Code> Budget::exceeded() const {
  std::int64_t elapsed = meter->monotonic_ns() - start;
  // A reading at or before the start counts as zero, as a negative difference would turn into a
  // huge unsigned number. Part seconds are dropped: with a limit of 2, 1.9 s passes and 2.0 s does
  // not.
  std::uint64_t whole_seconds = elapsed > 0 ? static_cast<std::uint64_t>(elapsed / 1'000'000'000) : 0;
  if (whole_seconds >= seconds)
    return codes::time_budget;
  // Asks whether the closing writes alone still fit. At the floor of 250 ms four of them reserve 1
  // s, so a 60 s limit ends the work at 59 s.
  if (slowest_write != nullptr && !room(0))
    return codes::time_budget;
  // Without a peak reading the memory limit is passed over. A peak equal to the limit still
  // passes.
  std::optional<std::int64_t> peak = meter->peak_rss_bytes();
  if (peak && static_cast<std::uint64_t>(std::max<std::int64_t>(*peak, 0)) > bytes)
    return codes::memory_budget;
  return std::nullopt;
}

bool Budget::room(std::int64_t ns) const {
  return ns + kClosingWrites * write_ns() < left_ns();
}

std::int64_t Budget::write_ns() const {
  return slowest_write != nullptr ? std::max(kWriteFloor, slowest_write()) : 0;
}

std::int64_t Budget::left_ns() const {
  // The cap, about 4.6 billion seconds, keeps the multiplication below half the range of the
  // signed type, so a huge limit cannot overflow.
  std::int64_t limit = static_cast<std::int64_t>(std::min<std::uint64_t>(seconds, INT64_MAX / 2'000'000'000));
  return limit * 1'000'000'000 - (meter->monotonic_ns() - start);
}

// The store and the eval area are built from the member `paths_`, as the parameter has been moved
// from by then. This relies on `paths_` being declared before them in the class.
Learner::Learner(Paths paths, std::int64_t now, clock::Meter& meter)
    : paths_(std::move(paths)),
      store_(paths_.state),
      eval_(paths_.state / "eval"),
      now_(now),
      meter_(meter) {}

// The lock moves into the object, so it outlasts the command that took it and covers its whole
// read, change and save.
Status Learner::hold_lock(std::int64_t wait_ns) {
  auto held = fsx::lock(paths_.state, wait_ns, meter_);
  if (!held)
    return held.code();
  lock_ = std::move(*held);
  return {};
}

Result<Value> Learner::set_paused(bool paused) {
  if (Status held = hold_lock(fsx::kCommandLockWait); !held)
    return held.code();
  auto state = store_.state();
  if (!state)
    return state.code();
  state->paused = paused;
  if (Status saved = store_.save_state(*state); !saved)
    return saved.code();
  return ok({{"paused", paused}});
}

// Refusals come before the list is touched, and the id is returned only once the state is saved. A
// busy lock or an unreadable state is reported ahead of a bad path.
Result<Value> Learner::source_add(std::string_view given) {
  if (Status held = hold_lock(fsx::kCommandLockWait); !held)
    return held.code();
  auto state = store_.state();
  if (!state)
    return state.code();
  if (!given.starts_with('/'))
    return codes::invalid_request;
  const std::filesystem::path path(given);
  struct stat info {};
  // lstat describes the last path component itself, which lets the next test see a link; stat
  // would follow it.
  if (::lstat(path.c_str(), &info) != 0)
    return codes::source_missing;
  if (S_ISLNK(info.st_mode))
    return codes::source_symlink;
  std::optional<std::filesystem::path> canonical = sources::resolved_path(path);
  if (!canonical)
    return codes::source_missing;
  if (auto refused = sources::refusal(*canonical, paths_))
    return *refused;
  // The path as given is tested as well as the resolved one, since they differ when a parent
  // folder is a link.
  if (auto refused = sources::refusal(path, paths_))
    return *refused;

  std::string kind;
  if (S_ISDIR(info.st_mode)) {
    kind = "dir";
  } else if (S_ISREG(info.st_mode)) {
    if (auto refused = sources::extension_ok(*canonical))
      return *refused;
    // The size is tested for a single file only; a folder is taken without looking at what it
    // holds.
    if (static_cast<std::uint64_t>(info.st_size) > sources::kDocumentLimit)
      return codes::source_too_large;
    kind = "file";
  } else {
    return codes::unsupported_type;
  }

  // Duplicates are found by the resolved path, so two spellings of one place share a source. This
  // comes before the count limit, so adding a known path again still succeeds when the list is
  // full.
  std::string text = sources::text_of(*canonical);
  for (const state::Source& source : state->sources) {
    if (source.path == text)
      return ok({{"added", false}, {"id", source.id}});
  }
  if (state->sources.size() >= sources::kMaxSources)
    return codes::too_many_sources;
  // The deletion generation rises with each forgotten source, so a path forgotten and added again
  // within the same second still gets a new id. With the old id, `allowed` would go on dropping
  // its entries.
  std::string id =
      "s-" + fsx::sha(text + "\t" + std::to_string(now_) + "\t" + std::to_string(state->deletion_generation))
                 .substr(0, 16);
  state->sources.push_back({id, text, kind, now_});
  if (Status saved = store_.save_state(*state); !saved)
    return saved.code();
  return ok({{"added", true}, {"id", id}, {"kind", kind}});
}

Result<Value> Learner::source_list() {
  auto state = store_.state();
  if (!state)
    return state.code();
  Value listed = Value::array();
  for (const state::Source& source : state->sources) {
    Value entry = {{"id", source.id},     {"path", source.path},
                   {"kind", source.kind}, {"added_at", source.added_at},
                   {"documents", 0},      {"skipped", 0}};
    // A source whose records cannot be read is listed all the same, with the code of its file, so
    // that it can be seen and forgotten.
    auto docs = store_.observations(source.id);
    if (!docs) {
      entry["error"] = docs.code().text;
      listed.push_back(std::move(entry));
      continue;
    }
    // Expired records count as skipped: of 10 records with 2 skipped and 1 other expired, 7 are
    // documents and 3 are skipped.
    std::uint64_t documents = 0;
    for (const state::Doc& doc : *docs)
      documents += doc.skipped.empty() && !doc.expired ? 1 : 0;
    entry["documents"] = documents;
    entry["skipped"] = docs->size() - documents;
    listed.push_back(std::move(entry));
  }
  return ok({{"sources", std::move(listed)}});
}

Result<Value> Learner::status() {
  auto work = read_labels(false);
  if (!work)
    return work.code();
  const state::State& state = work->state;
  const eval::Labels& labels = work->labels;
  auto candidates = store_.candidates();
  if (!candidates)
    return candidates.code();
  // Stays null without an active version or when its file is missing; only a file that cannot be
  // read fails the command.
  Value asset_info = nullptr;
  if (state.active_version) {
    auto active = store_.asset(*state.active_version);
    if (!active)
      return active.code();
    if (*active) {
      asset_info = {{"entries", (*active)->entries.size()},
                    {"verdict", (*active)->verdict},
                    {"version", (*active)->version}};
    }
  }
  Value restore_versions = Value::array();
  // An empty optional differs from every number, so without an active version all good versions
  // are offered.
  for (std::uint64_t version : state.good_versions) {
    if (version != state.active_version)
      restore_versions.push_back(version);
  }
  std::uint64_t pending = 0;
  std::uint64_t dev_ok = 0;
  std::uint64_t registered = 0;
  // The flags add as 0 or 1. `dev_ok` is a part of `pending`, leaving out stale candidates, while
  // the rejected count comes from the state and not from this list.
  for (const state::Candidate& candidate : *candidates) {
    bool waiting = candidate.status == "pending";
    pending += waiting;
    dev_ok += waiting && candidate.dev.ok && !candidate.stale;
    registered += candidate.status == "registered";
  }
  const state::Incomplete& incomplete = state.incomplete;
  return ok({{"asset", std::move(asset_info)},
             {"block_pending", state.block_pending},
             {"candidates",
              {{"dev_ok", dev_ok},
               {"pending", pending},
               {"registered", registered},
               {"rejected", state.rejected.size()}}},
             {"deletion_generation", state.deletion_generation},
             {"incomplete",
              {{"at", or_null(incomplete.at)},
               {"attention", incomplete.count >= 3},
               {"count", incomplete.count},
               {"reason", incomplete.reason}}},
             {"labels", eval::to_json(eval::supply(labels, now_))},
             {"last_success",
              {{"daily", or_null(state.last_success.daily)}, {"weekly", or_null(state.last_success.weekly)}}},
             {"paused", state.paused},
             {"promotion", state.promotion},
             {"restore_versions", std::move(restore_versions)},
             {"sources", state.sources.size()},
             {"status", state.paused ? "paused" : "active"}});
}

}  // namespace gareum_learn::ops
