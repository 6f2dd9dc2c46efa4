// ProofreadingReport: the result of one check and its JSON form.
#include "report.h"

namespace gareum_proofread {
namespace {

// Builds the JSON object for a finished report, copying values without checking or reordering
// them. The skipped ranges and the diagnostics are gathered into arrays first and then moved into
// the outer object. UTF-8 and UTF-16 ranges share one start/end shape, and optional strings pass
// through one helper that adds a key only when there is a value.
json::Value span(const ProofreadingReport::Span& value) {
  return {{"start", value.start}, {"end", value.end}};
}

void put_optional(json::Value& object, const char* key, const std::optional<std::string>& value) {
  if (value)
    object[key] = *value;
}

}  // namespace

json::Value to_json(const ProofreadingReport& report) {
  // Made an array explicitly, because a default json::Value is null and an empty list would then
  // be written as null instead of [].
  json::Value skipped = json::Value::array();
  for (const ProofreadingReport::Skipped& skip : report.skipped)
    skipped.push_back({{"utf8", span(skip.utf8)}, {"reason", skip.reason}});
  json::Value diagnostics = json::Value::array();
  for (const ProofreadingReport::Diagnostic& found : report.diagnostics) {
    json::Value item = {
        {"kind", found.kind},         {"utf8", span(found.utf8)},       {"utf16", span(found.utf16)},
        {"original", found.original}, {"normalized", found.normalized}, {"suggestions", found.suggestions}};
    put_optional(item, "rule_id", found.rule_id);
    put_optional(item, "source", found.source);
    put_optional(item, "label", found.label);
    put_optional(item, "message", found.message);
    diagnostics.push_back(std::move(item));
  }
  // A braced list whose elements are all pairs starting with a string becomes a JSON object, so
  // each entry here must keep that shape.
  return {{"schema_version", report.schema_version},
          {"request_id", report.request_id},
          {"document_id", report.document_id},
          {"revision", report.revision},
          {"snapshot_sha256", report.snapshot_sha256},
          {"engine", report.engine},
          {"dictionary", report.dictionary},
          {"checked_words", report.checked_words},
          {"limited", report.limited},
          {"skipped", std::move(skipped)},
          {"diagnostics", std::move(diagnostics)}};
}

}  // namespace gareum_proofread
