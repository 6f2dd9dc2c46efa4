// The AI writing client: the request line, the tool's process and its group, the watchdog, reading and
// checking the reply line.
#include "writing/ai_writing_client.h"

#include <signal.h>

#include <nlohmann/json.hpp>

#include "platform/characters.h"
#include "platform/main_queue.h"
#include "platform/processes.h"
#include "unicode.h"

namespace gareum::app {
namespace {

using platform::ChildProcess;
using platform::ReadOutcome;
using json = nlohmann::json;

constexpr std::string_view kQueueLabel = "Gareum.ai-writing";
constexpr std::size_t kLongestRequestLine = 65536;  // line feed included, as the tool reads it
constexpr std::size_t kLongestReplyLine = 1048576;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kMostProposalScalars = 8192;
constexpr std::size_t kMostProviders = 16;
constexpr double kKillDelay = 1.0;
// How long a tool whose output is over gets to end by itself, so that it can remove its work folder.
constexpr double kExitGrace = 2.0;

json valueOf(const AIFieldValue& value) {
  return std::visit([](const auto& held) { return json(held); }, value);
}

// The request object as one line, or nothing when it cannot be written (a text that is not UTF-8).
std::optional<std::string> requestLine(std::string_view command,
                                       const AIRequestFields& fields,
                                       const std::string& id) {
  json request = json::object();
  for (const auto& [key, value] : fields)
    request[key] = valueOf(value);
  request["schema_version"] = 1;
  request["request_id"] = id;
  request["command"] = std::string(command);
  try {
    return request.dump() + "\n";
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

// The tool puts the selection's white space back around its proposal, beyond its own limit.
std::size_t edgeWhitespaceScalars(const AIRequestFields& fields) {
  auto text = fields.find("text");
  const std::string* held = text == fields.end() ? nullptr : std::get_if<std::string>(&text->second);
  if (held == nullptr)
    return 0;
  std::u32string scalars = unicode::to_utf32(*held);
  auto space = platform::characters::isWhitespace;
  std::size_t leading = 0;
  while (leading < scalars.size() && space(scalars[leading]))
    ++leading;
  if (leading == scalars.size())
    return leading;
  std::size_t trailing = 0;
  while (space(scalars[scalars.size() - 1 - trailing]))
    ++trailing;
  return leading + trailing;
}

// Exactly one line and nothing after it; the error of a read that fails.
std::variant<std::string, AIWritingError> readFrame(ChildProcess& child) {
  std::string buffer;
  while (true) {
    platform::ReadResult read = child.readSome(ChildProcess::Output::output, kReadChunk);
    if (read.outcome != ReadOutcome::data)
      return AIWritingError::connection;
    std::size_t searched = buffer.size();
    buffer += read.bytes;
    if (buffer.size() > kLongestReplyLine)
      return AIWritingError::invalidReply;
    std::size_t feed = buffer.find('\n', searched);
    if (feed == std::string::npos)
      continue;
    if (feed + 1 != buffer.size())
      return AIWritingError::invalidReply;
    buffer.pop_back();
    return buffer;
  }
}

std::size_t scalarCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count)
    unicode::next(text, at);
  return count;
}

struct Request {
  std::string command;
  AIRequestFields fields;
  std::string id;
  std::filesystem::path executable;
  std::optional<std::vector<std::string>> environment;
  std::shared_ptr<AIWritingTask> task;
  double timeout;
};

}  // namespace

// Runs one request on its queue and hands the result to the main queue.
class RequestRun {
 public:
  RequestRun(Request request, AIWritingClient::Completion completion)
      : request_(std::move(request)), completion_(std::move(completion)) {}

  void operator()() {
    AIWritingResult result = perform();
    platform::mainQueue().async([completion = std::move(completion_), result = std::move(result)]() mutable {
      completion(std::move(result));
    });
    if (child_)
      letGo();
  }

 private:
  AIWritingResult perform() {
    std::optional<std::string> line = requestLine(request_.command, request_.fields, request_.id);
    if (!line)
      return AIWritingError::connection;
    if (line->size() > kLongestRequestLine)
      return AIWritingError::invalidReply;

    platform::SpawnOptions options;
    options.executable = request_.executable;
    options.environment = request_.environment;
    options.input = platform::Stream::pipe;
    options.output = platform::Stream::pipe;
    options.error = platform::Stream::null;
    ChildProcess::Spawned spawned = ChildProcess::spawn(options);
    if (!spawned.child)
      return AIWritingError::connection;
    child_ = spawned.child;
    AIWritingTask& task = *request_.task;
    {
      std::lock_guard lock(task.lock_);
      task.process_ = child_;
      // Ended before the tool started: it is stopped at once and is given nothing to read.
      if (task.cancelled_ || task.timedOut_) {
        AIWritingTask::stop(child_);
        return task.cancelled_ ? AIWritingError::cancelled : AIWritingError::timeout;
      }
    }
    watchdog_ = platform::mainQueue().globalQueue().after(request_.timeout, [task = request_.task] {
      std::lock_guard lock(task->lock_);
      task->timedOut_ = true;
      if (task->process_)
        AIWritingTask::stop(task->process_);
    });

    if (child_->write(*line))
      return AIWritingError::connection;  // a tool that went away: EPIPE, never a signal
    child_->closeInput();

    std::variant<std::string, AIWritingError> frame = readFrame(*child_);
    if (auto* failed = std::get_if<AIWritingError>(&frame)) {
      std::lock_guard lock(task.lock_);
      return task.cancelled_ ? AIWritingError::cancelled : task.timedOut_ ? AIWritingError::timeout : *failed;
    }
    std::optional<AIReply> reply = decodeAIReply(std::get<std::string>(frame));
    if (!reply)
      return AIWritingError::connection;
    bool ownReply = reply->request_id == request_.id || (reply->request_id.empty() && !reply->ok);
    if (reply->schema_version != 1 || !ownReply || reply->providers.size() > kMostProviders ||
        scalarCount(reply->proposal) > kMostProposalScalars + edgeWhitespaceScalars(request_.fields))
      return AIWritingError::invalidReply;
    return std::move(*reply);
  }

  // After the last read: the watchdog goes, a later cancel finds nothing to stop, and a tool still
  // there is stopped. It first gets a moment to end by itself: one that has answered removes its work
  // folder on the way out, and one whose output ended is on its way out.
  void letGo() {
    watchdog_.cancel();
    {
      std::lock_guard lock(request_.task->lock_);
      request_.task->process_.reset();
    }
    // Never reaped here: only the last owner reaps, after every SIGKILL follow-up has run.
    if (!child_->awaitEnd(platform::uptime() + kExitGrace))
      AIWritingTask::stop(child_);
  }

  Request request_;
  AIWritingClient::Completion completion_;
  std::shared_ptr<ChildProcess> child_;
  platform::WorkItem watchdog_;
};

void AIWritingTask::cancel() {
  std::lock_guard lock(lock_);
  cancelled_ = true;
  if (process_)
    stop(process_);
}

AIWritingTask::StopTarget AIWritingTask::stopTarget(pid_t pid, pid_t ownProcess, pid_t ownGroup) {
  return pid < 1 || pid == ownProcess || pid == ownGroup ? StopTarget::process : StopTarget::group;
}

void AIWritingTask::stop(const std::shared_ptr<ChildProcess>& process) {
  const pid_t pid = process->pid();
  const pid_t ownGroup = ChildProcess::ownProcessGroup();
  if (stopTarget(pid, ChildProcess::ownProcessId(), ownGroup) == StopTarget::process ||
      !ChildProcess::signalProcessGroup(pid, SIGTERM)) {
    if (!process->ended())
      process->terminate();
    return;
  }
  // The closure holds the child unreaped until it has run.
  platform::mainQueue().globalQueue().after(kKillDelay, [process, pid, ownGroup] {
    if (pid != ownGroup && ChildProcess::processGroupExists(pid))
      ChildProcess::signalProcessGroup(pid, SIGKILL);
  });
}

AIWritingClient::AIWritingClient(std::filesystem::path executable,
                                 std::optional<std::vector<std::string>> environment)
    : executable_(std::move(executable)), environment_(std::move(environment)) {
  platform::ignoreBrokenPipes();
}

std::shared_ptr<AIWritingTask> AIWritingClient::send(std::string_view command,
                                                     AIRequestFields fields,
                                                     double timeout,
                                                     Completion completion) {
  auto task = std::make_shared<AIWritingTask>();
  std::string id;
  {
    std::lock_guard lock(lock_);
    id = std::to_string(++sequence_);
  }
  Request request{
      std::string(command), std::move(fields), std::move(id), executable_, environment_, task, timeout};
  std::shared_ptr<platform::Queue> queue = platform::mainQueue().makeSerialQueue(std::string(kQueueLabel));
  queue->async([run = std::make_shared<RequestRun>(std::move(request), std::move(completion))] { (*run)(); });
  return task;
}

}  // namespace gareum::app
