// The proofreading tool's records, the contract a report must keep, and the worker that runs the tool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "writing/edit_diff.h"

namespace gareum::platform {
class ChildProcess;
class Queue;
}  // namespace gareum::platform

namespace gareum::app {

// What the user selected in a document: the text (UTF-8) and where it lies, in UTF-16 units.
struct ProofreadingSelection {
  std::string text;
  std::string document;
  std::string revision;
  TextRange range;
  bool operator==(const ProofreadingSelection&) const = default;
};

// One check the tool is asked for.
struct ProofreadingRequest {
  std::string request_id;
  std::string document_id;
  std::string revision;
  std::string text;
  std::vector<std::string> protected_words;
  bool operator==(const ProofreadingRequest&) const = default;
};

// The tool's answer to one check.
struct ProofreadingReport {
  // A half-open range of offsets.
  struct Span {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool operator==(const Span&) const = default;
  };
  struct Diagnostic {
    std::string kind;
    Span utf8;
    Span utf16;
    std::string original;
    std::vector<std::string> suggestions;
    std::optional<std::string> rule_id;
    std::optional<std::string> label;
    std::optional<std::string> message;
    bool operator==(const Diagnostic&) const = default;
  };

  std::int64_t schema_version = 0;
  std::string request_id;
  std::string document_id;
  std::string revision;
  std::string snapshot_sha256;
  bool limited = false;
  std::vector<Diagnostic> diagnostics;
  std::int64_t checked_words = 0;
  bool operator==(const ProofreadingReport&) const = default;
};

// The request as one JSON object with its five keys; nothing when it cannot be written (text that is
// not UTF-8).
std::optional<std::string> encodeProofreadingRequest(const ProofreadingRequest& request);
// The five keys, all required and of their types.
std::optional<ProofreadingRequest> decodeProofreadingRequest(std::string_view json);
// A report with its eight keys of their types; keys it does not name are ignored.
std::optional<ProofreadingReport> decodeProofreadingReport(std::string_view json);

// One reply line of the tool as the review panel reads it.
struct ProofreadingEvent {
  std::string event;
  std::optional<std::string> request_id;     // when the line carries it as a string
  bool hasReport = false;                    // the line has a "report" member
  std::optional<ProofreadingReport> report;  // that member, when it decodes
};
// Nothing for a line that is not a JSON object or has no string "event".
std::optional<ProofreadingEvent> readProofreadingEvent(std::string_view line);

class ProofreadingContract {
 public:
  ProofreadingContract() = delete;

  // Whether the report answers exactly this request and its text.
  static bool matches(const ProofreadingRequest& request, const ProofreadingReport& report);
  // The whole request text with finding `diagnostic` replaced by its suggestion `candidate`; nothing
  // when the finding's offsets and text do not agree with the text sent, its word is protected, or
  // the suggestion is not plain Hangul syllables and spaces.
  static std::optional<std::string> preview(const ProofreadingRequest& request,
                                            const ProofreadingReport& report,
                                            std::int64_t diagnostic,
                                            std::int64_t candidate);
};

// No tool at the expected place.
class ProofreadingMissing : public std::runtime_error {
 public:
  ProofreadingMissing() : std::runtime_error("Proofreading error 1") {}
  static constexpr int code = 1;
};

// The tool could not be started; the system's error number.
class ProofreadingLaunchFailed : public std::runtime_error {
 public:
  explicit ProofreadingLaunchFailed(int number, const std::string& description)
      : std::runtime_error(description), number(number) {}
  int number;
};

// Runs one proofreading tool in serve mode: commands are written on the serial queue
// "Gareum.proofread.write", reply lines are read on the global queue and handed to the main queue,
// where lines of an earlier run are dropped. Main thread only.
class ProofreadingReader;

class ProofreadingWorker : public std::enable_shared_from_this<ProofreadingWorker> {
 public:
  // The longest command line, newline included, and the longest reply line, newline excluded.
  static constexpr std::size_t maxCommandBytes = 65536;
  static constexpr std::size_t maxReplyBytes = 262144;

  static std::shared_ptr<ProofreadingWorker> make();
  ~ProofreadingWorker();
  ProofreadingWorker(const ProofreadingWorker&) = delete;
  ProofreadingWorker& operator=(const ProofreadingWorker&) = delete;

  // One reply line, without its newline; and the end of the tool's output. Both on the main queue;
  // neither may hold the worker's owner strongly.
  std::function<void(std::string_view line)> receive;
  std::function<void()> failed;

  // Stops a running tool, then starts the main bundle's; throws ProofreadingMissing or
  // ProofreadingLaunchFailed, leaving the worker idle.
  void start();
  // Ends the run by closing the tool's input; later lines and the end notice of that run are dropped.
  void stop();
  // Write a check or a cancel command; nothing without a running tool.
  void check(const ProofreadingRequest& request);
  void cancel(std::string_view requestId);

  bool running() const { return process_ != nullptr; }

 private:
  friend class ProofreadingReader;

  ProofreadingWorker();
  void send(const std::string& command);
  void deliver(std::uint64_t generation, std::string line);
  void ended(std::uint64_t generation);

  std::shared_ptr<platform::ChildProcess> process_;
  std::shared_ptr<platform::Queue> writer_;
  std::uint64_t generation_ = 0;
};

}  // namespace gareum::app
