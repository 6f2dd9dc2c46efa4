// Decoding of the learning tool's reply records.
#include "clients/learning_replies.h"

#include "framework/reply_fields.h"

namespace gareum::app {
namespace {

constexpr std::size_t kMostDepth = 512;

template <class Record>
std::optional<Record> done(const ReplyFields& fields, Record record) {
  return fields.ok() ? std::optional<Record>(std::move(record)) : std::nullopt;
}

}  // namespace

std::optional<LearningLastSuccess> LearningLastSuccess::decode(const json::Value& value) {
  LearningLastSuccess r;
  ReplyFields f(value);
  f.optional("daily", r.daily).optional("weekly", r.weekly);
  return done(f, std::move(r));
}

std::optional<LearningIncomplete> LearningIncomplete::decode(const json::Value& value) {
  LearningIncomplete r;
  ReplyFields f(value);
  f.required("count", r.count)
      .required("reason", r.reason)
      .optional("at", r.at)
      .required("attention", r.attention);
  return done(f, std::move(r));
}

std::optional<LearningSupply> LearningSupply::decode(const json::Value& value) {
  LearningSupply r;
  ReplyFields f(value);
  f.required("g_total", r.g_total)
      .required("eligible", r.eligible)
      .required("sessions", r.sessions)
      .required("days", r.days)
      .required("ko", r.ko)
      .required("en", r.en)
      .required("keep", r.keep)
      .required("unknown", r.unknown)
      .required("recheck_pending", r.recheck_pending)
      .required("recheck_due", r.recheck_due)
      .required("mismatched", r.mismatched)
      .required("pending_cases", r.pending_cases)
      .required("minimums_met", r.minimums_met);
  return done(f, std::move(r));
}

std::optional<LearningAssetInfo> LearningAssetInfo::decode(const json::Value& value) {
  LearningAssetInfo r;
  ReplyFields f(value);
  f.required("version", r.version).required("entries", r.entries).required("verdict", r.verdict);
  return done(f, std::move(r));
}

std::optional<LearningCandidateCounts> LearningCandidateCounts::decode(const json::Value& value) {
  LearningCandidateCounts r;
  ReplyFields f(value);
  f.required("pending", r.pending)
      .required("dev_ok", r.dev_ok)
      .required("registered", r.registered)
      .required("rejected", r.rejected);
  return done(f, std::move(r));
}

std::optional<LearningStatus> LearningStatus::decode(const json::Value& value) {
  LearningStatus r;
  ReplyFields f(value);
  f.required("paused", r.paused)
      .required("last_success", r.last_success)
      .required("incomplete", r.incomplete)
      .required("labels", r.labels)
      .required("promotion", r.promotion)
      .optional("asset", r.asset)
      .required("restore_versions", r.restore_versions)
      .required("sources", r.sources)
      .required("candidates", r.candidates)
      .required("deletion_generation", r.deletion_generation)
      .required("block_pending", r.block_pending);
  return done(f, std::move(r));
}

std::optional<LearningSource> LearningSource::decode(const json::Value& value) {
  LearningSource r;
  ReplyFields f(value);
  f.required("id", r.id)
      .required("path", r.path)
      .required("kind", r.kind)
      .required("added_at", r.added_at)
      .required("documents", r.documents)
      .required("skipped", r.skipped)
      .optional("error", r.error);
  return done(f, std::move(r));
}

std::optional<LearningSources> LearningSources::decode(const json::Value& value) {
  LearningSources r;
  ReplyFields f(value);
  f.required("sources", r.sources);
  return done(f, std::move(r));
}

std::optional<LearningCandidate> LearningCandidate::decode(const json::Value& value) {
  LearningCandidate r;
  ReplyFields f(value);
  f.required("id", r.id)
      .required("kind", r.kind)
      .required("word", r.word)
      .required("examples", r.examples)
      .required("documents", r.documents)
      .required("days", r.days)
      .required("conflicts", r.conflicts)
      .required("sources", r.sources)
      .required("dev_ok", r.dev_ok)
      .required("dev_improvements", r.dev_improvements)
      .required("stale", r.stale);
  return done(f, std::move(r));
}

std::optional<LearningCandidates> LearningCandidates::decode(const json::Value& value) {
  LearningCandidates r;
  ReplyFields f(value);
  f.required("candidates", r.candidates)
      .required("registered", r.registered)
      .required("rejected", r.rejected);
  return done(f, std::move(r));
}

std::optional<LearningRegistered> LearningRegistered::decode(const json::Value& value) {
  LearningRegistered r;
  ReplyFields f(value);
  f.required("id", r.id).required("kind", r.kind).required("word", r.word);
  return done(f, std::move(r));
}

std::optional<LearningCase> LearningCase::decode(const json::Value& value) {
  LearningCase r;
  ReplyFields f(value);
  f.required("id", r.id).required("keys", r.keys).required("context", r.context);
  return done(f, std::move(r));
}

std::optional<LearningPending> LearningPending::decode(const json::Value& value) {
  LearningPending r;
  ReplyFields f(value);
  f.required("cases", r.cases).required("recheck", r.recheck).required("supply", r.supply);
  return done(f, std::move(r));
}

std::optional<LearningFiles> LearningFiles::decode(const json::Value& value) {
  LearningFiles r;
  ReplyFields f(value);
  f.required("truncated", r.truncated);
  return done(f, std::move(r));
}

std::optional<LearningRun> LearningRun::decode(const json::Value& value) {
  LearningRun r;
  ReplyFields f(value);
  f.required("status", r.status).optional("reason", r.reason).optional("files", r.files);
  return done(f, std::move(r));
}

std::optional<LearningNothing> LearningNothing::decode(const json::Value& value) {
  ReplyFields f(value);
  return done(f, LearningNothing{});
}

LearningEnvelope readLearningEnvelope(std::string_view output) {
  const LearningError invalid{LearningError::Kind::invalidReply, {}};
  std::string_view reply;
  for (std::size_t start = 0; start <= output.size() && reply.empty();) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos)
      end = output.size();
    reply = output.substr(start, end - start);
    start = end + 1;
  }
  if (reply.empty())
    return invalid;
  std::optional<json::Value> value = json::parse(reply, kMostDepth);
  if (!value)
    return invalid;
  std::int64_t schemaVersion = 0;
  bool ok = false;
  std::optional<std::string> error;
  ReplyFields fields(*value);
  fields.required("schema_version", schemaVersion).required("ok", ok).optional("error", error);
  if (!fields.ok() || schemaVersion != 1)
    return invalid;
  if (!ok)
    return LearningError::service(error.value_or(""));
  return std::move(*value);
}

}  // namespace gareum::app
