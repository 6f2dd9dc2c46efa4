// The proofreading records in JSON, the tool's reply lines, and the contract a report must keep.
#include <algorithm>

#include "digest.h"
#include "framework/reply_fields.h"
#include "platform/characters.h"
#include "unicode.h"
#include "writing/proofreading.h"

namespace gareum::app {
namespace {

using json = nlohmann::json;

// Converts proofreading requests, reports and event lines between JSON and records, and works out
// the text that accepting one suggestion would give. The readers nest: an event reads its report,
// a report its diagnostics, a diagnostic its two spans, and a required field that cannot be read
// refuses the record it belongs to. Decoding looks at shape alone. Whether a report belongs to a
// request is settled by matches, which preview calls before it uses an offset from the report.
constexpr auto kExact = ReplyFields::Numbers::exact;
// A Hangul syllable takes three bytes, so 85 of them (255 bytes) fit and 86 (258 bytes) do not.
constexpr std::size_t kLongestSuggestion = 256;  // UTF-8 bytes
constexpr char32_t kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;

// Takes negative or reversed offsets as they come; preview checks their range and order.
bool readSpan(const json& value, ProofreadingReport::Span& span) {
  ReplyFields fields(value, kExact);
  fields.required("start", span.start).required("end", span.end);
  return fields.ok();
}

bool readDiagnostic(const json& value, ProofreadingReport::Diagnostic& finding) {
  ReplyFields fields(value, kExact);
  fields.required("kind", finding.kind)
      .required("utf8", finding.utf8, readSpan)
      .required("utf16", finding.utf16, readSpan)
      .required("original", finding.original)
      .required("suggestions", finding.suggestions)
      .optional("rule_id", finding.rule_id)
      .optional("label", finding.label)
      .optional("message", finding.message);
  return fields.ok();
}

bool readDiagnostics(const json& value, std::vector<ProofreadingReport::Diagnostic>& into) {
  return ReplyFields::list(value, into, readDiagnostic);
}

std::optional<ProofreadingReport> reportOf(const json& value) {
  ReplyFields fields(value, kExact);
  ProofreadingReport report;
  fields.required("schema_version", report.schema_version)
      .required("request_id", report.request_id)
      .required("document_id", report.document_id)
      .required("revision", report.revision)
      .required("snapshot_sha256", report.snapshot_sha256)
      .required("limited", report.limited)
      .required("diagnostics", report.diagnostics, readDiagnostics)
      .required("checked_words", report.checked_words);
  if (!fields.ok())
    return std::nullopt;
  return report;
}

// Precomposed syllables only: a lone letter such as ㄱ (U+3131) lies outside the range.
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
  // dump throws when a string is not well-formed UTF-8; the caller then gets nothing instead of an
  // exception.
  try {
    return object.dump();
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

std::optional<ProofreadingRequest> decodeProofreadingRequest(std::string_view text) {
  json value = json::parse(text, nullptr, false);
  ReplyFields fields(value, kExact);
  ProofreadingRequest request;
  fields.required("request_id", request.request_id)
      .required("document_id", request.document_id)
      .required("revision", request.revision)
      .required("text", request.text)
      .required("protected_words", request.protected_words);
  if (!fields.ok())
    return std::nullopt;
  return request;
}

std::optional<ProofreadingReport> decodeProofreadingReport(std::string_view text) {
  return reportOf(json::parse(text, nullptr, false));
}

std::optional<ProofreadingEvent> readProofreadingEvent(std::string_view line) {
  json value = json::parse(line, nullptr, false);
  ProofreadingEvent event;
  if (!ReplyFields(value, kExact).required("event", event.event).ok())
    return std::nullopt;
  // A request id of another type is left out, and the line still read.
  ReplyFields(value, kExact).optional("request_id", event.request_id);
  auto report = value.find("report");
  // Kept apart from the report itself: with "report": null this is true and the report stays
  // empty, so a caller can tell an unreadable report from a line that carries none.
  event.hasReport = report != value.end();
  if (event.hasReport)
    event.report = reportOf(*report);
  return event;
}

bool ProofreadingContract::matches(const ProofreadingRequest& request, const ProofreadingReport& report) {
  // The hash ties the report to the exact bytes that were checked: equal ids and revision are not
  // enough if the text differs.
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
  // The sign is checked first, because a negative end cast to unsigned would become a huge number.
  if (units.start < 0 || units.end < units.start || static_cast<std::uint64_t>(units.end) > text.size())
    return std::nullopt;
  std::vector<std::size_t> boundaries = platform::characters::boundaries(text);
  // The binary search needs the boundaries in ascending order. An offset inside a character is
  // refused, so the replacement cannot cut one in half.
  auto onBoundary = [&](std::int64_t offset) {
    return std::binary_search(boundaries.begin(), boundaries.end(), static_cast<std::size_t>(offset));
  };
  if (!onBoundary(units.start) || !onBoundary(units.end))
    return std::nullopt;
  const auto start = static_cast<std::size_t>(units.start), end = static_cast<std::size_t>(units.end);
  if (unicode::string(std::u16string_view(text).substr(start, end - start)) != finding.original)
    return std::nullopt;
  // The byte offsets are worked out again from the UTF-16 ones and must agree with the report. In
  // "가 나다" the units 2 to 4 have "가 " before them, 4 bytes, and "나다" takes 6, so utf8 has to be 4
  // to 10.
  const std::size_t bytesBefore = unicode::string(std::u16string_view(text).substr(0, start)).size();
  const std::size_t bytesToEnd = bytesBefore + finding.original.size();
  if (static_cast<std::int64_t>(bytesBefore) != finding.utf8.start ||
      static_cast<std::int64_t>(bytesToEnd) != finding.utf8.end)
    return std::nullopt;
  // Both sides are normalized, so a protected word written in separate letters still matches its
  // composed form. The whole original is compared: a protected word that is only part of it does
  // not stop the change.
  const std::u16string word = platform::characters::nfc(unicode::to_utf16(finding.original));
  for (const std::string& protectedWord : request.protected_words)
    if (platform::characters::nfc(unicode::to_utf16(protectedWord)) == word)
      return std::nullopt;
  const std::string& suggestion = finding.suggestions[candidate];
  if (!plainHangul(suggestion))
    return std::nullopt;
  // Cuts the UTF-8 text by bytes, so what lies outside the span stays byte for byte as it was.
  return request.text.substr(0, bytesBefore) + suggestion + request.text.substr(bytesToEnd);
}

}  // namespace gareum::app
