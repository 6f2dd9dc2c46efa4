// The client of the AI writing tool: one tool process per request, one request line in, one reply line
// out, with a time limit, cancelling, and the Korean texts of every failure.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gareum::platform {
class ChildProcess;
}

namespace gareum::app {

class RequestRun;

// One provider of the tool's catalogue.
struct AIProviderInfo {
  std::string id;
  std::string label;
  std::string kind;
  std::string cost;
  std::string location;
  bool available = false;
  std::string detail;
  bool operator==(const AIProviderInfo&) const = default;
};

// The tool's reply line.
struct AIReply {
  std::int64_t schema_version = 0;
  std::string request_id;
  bool ok = false;
  std::string error;  // the failure code, empty when ok
  std::vector<AIProviderInfo> providers;
  std::string proposal;
  std::string provider_id;
  std::string model_id;
  std::uint64_t elapsed_ms = 0;
  std::string location;
  std::vector<std::string> flags;
  std::optional<bool> korean;
  bool operator==(const AIReply&) const = default;
};

// One reply line read under the reply's rules: every key but `korean` present, not null and of its type;
// keys the reply does not name are ignored. Nothing when the line does not decode.
std::optional<AIReply> decodeAIReply(std::string_view line);

enum class AIWritingError { connection, invalidReply, cancelled, timeout };

// A reply the client accepted (its `ok` may still be false), or why there is none.
using AIWritingResult = std::variant<AIReply, AIWritingError>;

// The parameters of a command: text, Bool, integer or a list of texts.
using AIFieldValue = std::variant<std::string, bool, std::int64_t, std::vector<std::string>>;
using AIRequestFields = std::map<std::string, AIFieldValue, std::less<>>;

// One request, kept by the caller to cancel it.
class AIWritingTask {
 public:
  // Ends the request: its tool's process group is stopped. Any thread, any number of times, before or
  // after the tool started; the request still completes, normally with `cancelled`.
  void cancel();

  // Stops a tool and its process group: SIGTERM now, SIGKILL 1.0 s later if the group is still there.
  // The child is kept, and so not reaped, until that follow-up has run, so that its group id cannot
  // have gone to another group in between.
  static void stop(const std::shared_ptr<platform::ChildProcess>& process);

  // Whom a stop signals: the process alone when its id is no group of its own to signal (below 1, or
  // the application's own process or process group), else its group.
  enum class StopTarget { process, group };
  static StopTarget stopTarget(pid_t pid, pid_t ownProcess, pid_t ownGroup);

 private:
  friend class RequestRun;

  std::mutex lock_;
  std::shared_ptr<platform::ChildProcess> process_;
  bool cancelled_ = false;
  bool timedOut_ = false;
};

// The one way to the tool. Requests run at the same time, each on a queue labelled
// "Gareum.ai-writing" with its own process; completions run on the main queue.
class AIWritingClient {
 public:
  using Completion = std::function<void(AIWritingResult)>;

  // `environment` ("NAME=value" entries) replaces the application's own for the tool, for tests. The
  // process ignores SIGPIPE from then on, so that writing to a tool that went away is an error result.
  explicit AIWritingClient(std::filesystem::path executable,
                           std::optional<std::vector<std::string>> environment = std::nullopt);

  const std::filesystem::path& executable() const { return executable_; }

  // Starts one request of `command` and returns at once; `completion` runs exactly once, on the main
  // queue. The client sets "schema_version", "request_id" and "command" over same-named fields.
  std::shared_ptr<AIWritingTask> send(std::string_view command,
                                      AIRequestFields fields,
                                      double timeout,
                                      Completion completion);

  // The Korean text of a tool's failure code, and of a failed request.
  static std::string message(std::string_view code);
  static std::string message(AIWritingError error);
  // The warning line of a proposal's flags; empty when there is nothing to show.
  static std::string flagText(const std::vector<std::string>& flags);
  // The display name of a processing location.
  static std::string locationName(std::string_view location);
  // The line that tells where a provider processes the selected text.
  static std::string whereText(const std::optional<AIProviderInfo>& provider);

 private:
  std::filesystem::path executable_;
  std::optional<std::vector<std::string>> environment_;
  std::mutex lock_;
  std::uint64_t sequence_ = 0;
};

}  // namespace gareum::app
