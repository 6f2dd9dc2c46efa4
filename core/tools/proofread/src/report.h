// ProofreadingReport: the result of one check and its JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json_lines.h"

namespace gareum_proofread {

struct ProofreadingReport {
  struct Span {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
  };

  struct Skipped {
    Span utf8;
    std::string reason;
  };

  struct Diagnostic {
    std::string kind;  // "unknown_word" or "rule_suggestion"
    std::optional<std::string> rule_id;
    std::optional<std::string> source;
    std::optional<std::string> label;
    std::optional<std::string> message;
    Span utf8;
    Span utf16;
    std::string original;
    std::string normalized;
    std::vector<std::string> suggestions;
  };

  std::uint32_t schema_version = 1;
  std::string request_id;
  std::string document_id;
  std::string revision;
  std::string snapshot_sha256;
  std::string engine;
  std::string dictionary;
  std::uint64_t checked_words = 0;
  bool limited = false;
  std::vector<Skipped> skipped;
  std::vector<Diagnostic> diagnostics;
};

// The report as a JSON object; absent optional fields are left out, never written as null.
json::Value to_json(const ProofreadingReport& report);

}  // namespace gareum_proofread
