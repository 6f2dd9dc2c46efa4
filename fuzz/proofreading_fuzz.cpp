// The proofreading tool's reply lines as the review panel reads them, and the contract over any report:
// a preview only ever replaces the finding's bytes with one suggestion.
#include <string>

#include "digest.h"
#include "fuzz.h"
#include "writing/proofreading.h"

namespace {

using namespace gareum;
using gareum::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = gareum::fuzz::text_of(data, size);
  // The text sent, then the reply line, separated by a NUL byte.
  std::size_t split = input.find('\0');
  std::string_view line = split == std::string_view::npos ? input : input.substr(split + 1);
  std::optional<app::ProofreadingEvent> event = app::readProofreadingEvent(line);
  if (!event || !event->report)
    return 0;
  app::ProofreadingReport report = *event->report;
  app::ProofreadingRequest request{"r", "d", "1", std::string(input.substr(0, split)), {}};
  // The report made to answer this request, so that every check after the identity runs.
  report.schema_version = 1;
  report.request_id = request.request_id;
  report.document_id = request.document_id;
  report.revision = request.revision;
  report.snapshot_sha256 = digest::sha256_hex(request.text);
  require(app::ProofreadingContract::matches(request, report), "an answering report matches");
  for (std::size_t finding = 0; finding < report.diagnostics.size() && finding < 64; ++finding) {
    const app::ProofreadingReport::Diagnostic& diagnostic = report.diagnostics[finding];
    for (std::size_t choice = 0; choice < diagnostic.suggestions.size() && choice < 8; ++choice) {
      std::optional<std::string> preview = app::ProofreadingContract::preview(
          request, report, static_cast<std::int64_t>(finding), static_cast<std::int64_t>(choice));
      if (!preview)
        continue;
      const auto start = static_cast<std::size_t>(diagnostic.utf8.start);
      const auto end = static_cast<std::size_t>(diagnostic.utf8.end);
      const std::string& suggestion = diagnostic.suggestions[choice];
      require(*preview == request.text.substr(0, start) + suggestion + request.text.substr(end),
              "a preview replaces only the finding's bytes");
    }
  }
  return 0;
}
