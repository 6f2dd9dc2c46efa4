// The proofreading records in JSON, the tool's reply lines, and the contract a report must keep.
#include <algorithm>

#include "digest.h"
#include "platform/characters.h"
#include "unicode.h"
#include "writing/json_fields.h"
#include "writing/proofreading.h"

namespace gareum::app {
namespace {

using json_fields::Fields;
using json_fields::json;

constexpr std::size_t kLongestSuggestion = 256;  // UTF-8 bytes
constexpr char32_t kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;

bool readSpan(const json& value, ProofreadingReport::Span& span) {
  if (!value.is_object())
    return false;
  Fields fields(value);
  return fields.take("start", span.start) && fields.take("end", span.end);
}

// An optional text: absent or null is none, anything but a string fails.
bool takeOptional(const json& object, const char* key, std::optional<std::string>& into) {
  auto found = object.find(key);
  return ::gareum::json::read(found == object.end() ? nullptr : &*found, into);
}

bool readDiagnostic(const json& value, ProofreadingReport::Diagnostic& finding) {
  if (!value.is_object())
    return false;
  Fields fields(value);
  return fields.take("kind", finding.kind) && fields.take("utf8", finding.utf8, readSpan) &&
         fields.take("utf16", finding.utf16, readSpan) && fields.take("original", finding.original) &&
         fields.take("suggestions", finding.suggestions) && takeOptional(value, "rule_id", finding.rule_id) &&
         takeOptional(value, "label", finding.label) && takeOptional(value, "message", finding.message);
}

bool readDiagnostics(const json& value, std::vector<ProofreadingReport::Diagnostic>& into) {
  return json_fields::readArray(value, into, readDiagnostic);
}

std::optional<ProofreadingReport> reportOf(const json& value) {
  if (!value.is_object())
    return std::nullopt;
  Fields fields(value);
  ProofreadingReport report;
  if (!(fields.take("schema_version", report.schema_version) &&
        fields.take("request_id", report.request_id) && fields.take("document_id", report.document_id) &&
        fields.take("revision", report.revision) && fields.take("snapshot_sha256", report.snapshot_sha256) &&
        fields.take("limited", report.limited) &&
        fields.take("diagnostics", report.diagnostics, readDiagnostics) &&
        fields.take("checked_words", report.checked_words)))
    return std::nullopt;
  return report;
}

bool isSyllableOrSpace(char32_t scalar) {
  return scalar == U' ' || (scalar >= kFirstSyllable && scalar <= kLastSyllable);
}

// 1 to 256 bytes of well-formed UTF-8 holding only Hangul syllables and spaces.
bool plainHangul(std::string_view suggestion) {
  if (suggestion.empty() || suggestion.size() > kLongestSuggestion || !unicode::valid_utf8(suggestion))
    return false;
  for (std::size_t at = 0; at < suggestion.size();)
    if (!isSyllableOrSpace(unicode::next(suggestion, at)))
      return false;
  return true;
}

}  // namespace

std::optional<std::string> encodeProofreadingRequest(const ProofreadingRequest& request) {
  json object = {{"request_id", request.request_id},
                 {"document_id", request.document_id},
                 {"revision", request.revision},
                 {"text", request.text},
                 {"protected_words", request.protected_words}};
  try {
    return object.dump();
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

std::optional<ProofreadingRequest> decodeProofreadingRequest(std::string_view text) {
  json value = json::parse(text, nullptr, false);
  if (!value.is_object())
    return std::nullopt;
  Fields fields(value);
  ProofreadingRequest request;
  if (!(fields.take("request_id", request.request_id) && fields.take("document_id", request.document_id) &&
        fields.take("revision", request.revision) && fields.take("text", request.text) &&
        fields.take("protected_words", request.protected_words)))
    return std::nullopt;
  return request;
}

std::optional<ProofreadingReport> decodeProofreadingReport(std::string_view text) {
  return reportOf(json::parse(text, nullptr, false));
}

std::optional<ProofreadingEvent> readProofreadingEvent(std::string_view line) {
  json value = json::parse(line, nullptr, false);
  if (!value.is_object())
    return std::nullopt;
  ProofreadingEvent event;
  Fields fields(value);
  if (!fields.take("event", event.event))
    return std::nullopt;
  if (std::string id; fields.take("request_id", id))
    event.request_id = std::move(id);
  auto report = value.find("report");
  event.hasReport = report != value.end();
  if (event.hasReport)
    event.report = reportOf(*report);
  return event;
}

bool ProofreadingContract::matches(const ProofreadingRequest& request, const ProofreadingReport& report) {
  return report.schema_version == 1 && report.request_id == request.request_id &&
         report.document_id == request.document_id && report.revision == request.revision &&
         report.snapshot_sha256 == digest::sha256_hex(request.text);
}

std::optional<std::string> ProofreadingContract::preview(const ProofreadingRequest& request,
                                                         const ProofreadingReport& report,
                                                         std::int64_t diagnostic,
                                                         std::int64_t candidate) {
  if (!matches(request, report) || diagnostic < 0 ||
      diagnostic >= static_cast<std::int64_t>(report.diagnostics.size()))
    return std::nullopt;
  const ProofreadingReport::Diagnostic& finding = report.diagnostics[diagnostic];
  if (candidate < 0 || candidate >= static_cast<std::int64_t>(finding.suggestions.size()))
    return std::nullopt;
  const ProofreadingReport::Span& units = finding.utf16;
  if (!unicode::valid_utf8(request.text))
    return std::nullopt;  // offsets are counted over well-formed text
  std::u16string text = unicode::to_utf16(request.text);
  if (units.start < 0 || units.end < units.start || static_cast<std::uint64_t>(units.end) > text.size())
    return std::nullopt;
  std::vector<std::size_t> boundaries = platform::characters::boundaries(text);
  auto onBoundary = [&](std::int64_t offset) {
    return std::binary_search(boundaries.begin(), boundaries.end(), static_cast<std::size_t>(offset));
  };
  if (!onBoundary(units.start) || !onBoundary(units.end))
    return std::nullopt;
  const auto start = static_cast<std::size_t>(units.start), end = static_cast<std::size_t>(units.end);
  if (unicode::string(std::u16string_view(text).substr(start, end - start)) != finding.original)
    return std::nullopt;
  const std::size_t bytesBefore = unicode::string(std::u16string_view(text).substr(0, start)).size();
  const std::size_t bytesToEnd = bytesBefore + finding.original.size();
  if (static_cast<std::int64_t>(bytesBefore) != finding.utf8.start ||
      static_cast<std::int64_t>(bytesToEnd) != finding.utf8.end)
    return std::nullopt;
  const std::u16string word = platform::characters::nfc(unicode::to_utf16(finding.original));
  for (const std::string& protectedWord : request.protected_words)
    if (platform::characters::nfc(unicode::to_utf16(protectedWord)) == word)
      return std::nullopt;
  const std::string& suggestion = finding.suggestions[candidate];
  if (!plainHangul(suggestion))
    return std::nullopt;
  return request.text.substr(0, bytesBefore) + suggestion + request.text.substr(bytesToEnd);
}

}  // namespace gareum::app
