// The personal-expressions tool client: requests served one at a time on the client's queue.
#include "clients/assist_client.h"

#include <array>
#include <utility>

#include "clients/tool_watchdog.h"

namespace gareum::app {
namespace {

using platform::ChildProcess;
using platform::ReadOutcome;

// Sends each request to a child tool process as one JSON line and hands the answer back on the
// main queue. A request gets its number in send, then serve runs it on the serial queue: it starts
// or reuses the process, writes the line, reads one line back, checks it and passes the result to
// deliver. The lifetime_ mutex guards closed_, process_ and sequence_, which callers and the queue
// share. Once close has set closed_, queued requests and pending deliveries end without calling
// their completion.
constexpr std::size_t kReadChunk = 64 * 1024;

struct CodeText {
  std::string_view code;
  std::string_view text;
};

constexpr std::array<CodeText, 6> kMessages{{
    {"invalid_text", "줄바꿈·제어문자 없이 2~256자로 등록해 주세요."},
    {"full", "512개까지 저장할 수 있습니다. 사용하지 않는 표현을 삭제해 주세요."},
    {"disabled", "추천 사용을 켜면 순위를 기억합니다."},
    {"stale_undo", "되돌릴 수 있는 최근 순위 이력이 없습니다."},
    {"not_found", "표현이 삭제되었습니다. 다시 불러와 주세요."},
    {"store_unavailable",
     "저장소를 열거나 저장하지 못했습니다. 다른 내 표현 창을 닫고 재시도해 주세요. 손상 파일은 덮어쓰지 "
     "않습니다."},
}};
constexpr std::string_view kConnectionMessage =
    "추천 서비스에 연결하지 못했습니다. 서비스가 포함된 빌드에서 다시 시도해 주세요.";

}  // namespace

std::shared_ptr<PersonalAssistClient> PersonalAssistClient::make(std::filesystem::path executable,
                                                                 std::filesystem::path store,
                                                                 bool readOnly) {
  return std::shared_ptr<PersonalAssistClient>(
      new PersonalAssistClient(std::move(executable), std::move(store), readOnly));
}

PersonalAssistClient::PersonalAssistClient(std::filesystem::path executable,
                                           std::filesystem::path store,
                                           bool readOnly)
    : executable_(std::move(executable)),
      store_(std::move(store)),
      readOnly_(readOnly),
      queue_(platform::mainQueue().makeSerialQueue("Gareum.personal-expressions")) {}

PersonalAssistClient::~PersonalAssistClient() {
  close();
}

void PersonalAssistClient::send(std::string command, json::Value fields, Completion completion) {
  Request request;
  {
    std::lock_guard lock(lifetime_);
    if (closed_)
      return;
    request.id = std::to_string(++sequence_);
  }
  request.command = std::move(command);
  request.fields = std::move(fields);
  request.completion = std::move(completion);
  // The block holds a strong reference, so the client is not destroyed while a request still waits
  // on the queue.
  queue_->async(
      [self = shared_from_this(), request = std::move(request)]() mutable { self->serve(request); });
}

void PersonalAssistClient::close() {
  std::shared_ptr<ChildProcess> process;
  {
    std::lock_guard lock(lifetime_);
    closed_ = true;
    // The pointer is copied out under the lock and the tool stopped after it, so that stopping
    // does not hold up code waiting for the mutex.
    process = process_;
  }
  if (process && process->running())
    stopTool(process);
}

std::shared_ptr<ChildProcess> PersonalAssistClient::processForRequest() {
  // Runs once per program: a write to a tool that has exited must come back as an error rather
  // than end the application with a signal.
  static std::once_flag brokenPipes;
  std::call_once(brokenPipes, platform::ignoreBrokenPipes);
  std::lock_guard lock(lifetime_);
  if (closed_)
    return nullptr;
  if (process_ && process_->running())
    return process_;
  platform::SpawnOptions options;
  options.executable = executable_;
  options.arguments = {"--store", store_.string()};
  if (readOnly_)
    options.arguments.push_back("--read-only");
  options.input = platform::Stream::pipe;
  options.output = platform::Stream::pipe;
  options.error = platform::Stream::null;
  // Spawning under the lock leaves close two cases: it set closed_ earlier and nothing starts, or
  // it finds the new process here and stops it.
  process_ = ChildProcess::spawn(options).child;
  return process_;
}

void PersonalAssistClient::dropProcess(const std::shared_ptr<ChildProcess>& process) {
  {
    std::lock_guard lock(lifetime_);
    if (process_ == process)
      process_.reset();
  }
  if (process->running())
    stopTool(process);
}

void PersonalAssistClient::serve(Request& request) {
  {
    std::lock_guard lock(lifetime_);
    if (closed_)
      return;
  }
  std::optional<AssistReply> reply;
  std::shared_ptr<ChildProcess> process = processForRequest();
  if (process) {
    ToolWatchdog watchdog(process, platform::uptime() + watchdogSeconds);
    json::Value object = request.fields.is_object() ? request.fields : json::Value::object();
    // These three are set after the caller's fields are copied, so they replace members of the
    // same name.
    object["schema_version"] = 1;
    object["request_id"] = request.id;
    object["command"] = request.command;
    std::string line;
    try {
      line = object.dump() + "\n";
    } catch (const json::Value::exception&) {
      line.clear();  // text that is not UTF-8 cannot be sent
    }
    // The limit counts the line feed: 16,384 bytes pass and 16,385 do not. A line that is not sent
    // ends as a connection error.
    if (!line.empty() && line.size() <= requestLimit && !process->write(line, watchdog.deadline())) {
      auto frame = readFrame([&] {
        platform::ReadResult read = watchdog.readSome(kReadChunk);
        // Every outcome other than data becomes an empty string, which readFrame takes as the end
        // of output.
        return read.outcome == ReadOutcome::data ? std::move(read.bytes) : std::string();
      });
      if (const std::string* bytes = std::get_if<std::string>(&frame)) {
        reply = AssistReply::decode(*bytes);
        if (reply && !acceptableReply(*reply, request.id))
          reply.reset();
      }
    }
    // Without an accepted reply the process is given up, since a late answer left in its pipe
    // would be read as the reply to the next request.
    if (!reply)
      dropProcess(process);
  }
  deliver(std::move(request.completion), reply ? AssistResult(std::move(*reply)) : AssistError::connection);
}

void PersonalAssistClient::deliver(Completion completion, AssistResult result) {
  {
    std::lock_guard lock(lifetime_);
    // Checked here and again on the main queue, because close can come between the two.
    if (closed_)
      return;
  }
  std::weak_ptr<PersonalAssistClient> weak = weak_from_this();
  platform::mainQueue().async([weak, completion = std::move(completion), result = std::move(result)] {
    std::shared_ptr<PersonalAssistClient> self = weak.lock();
    if (!self)
      return;
    {
      std::lock_guard lock(self->lifetime_);
      if (self->closed_)
        return;
    }
    // The lock is released by now, so a completion may call send or close, which take the same
    // non-recursive mutex.
    if (completion)
      completion(result);
  });
}

std::variant<std::string, AssistError> PersonalAssistClient::readFrame(const Reader& read) {
  std::string buffer;
  while (true) {
    std::string piece = read();
    if (piece.empty())
      return AssistError::connection;
    std::size_t searched = buffer.size();
    buffer += piece;
    if (buffer.size() > replyLimit)
      return AssistError::invalidReply;
    // Only the new bytes are searched. After "ab", the piece "c\n" is searched from 2 and the line
    // feed found at 3; 3 + 1 equals the size 4, so "abc" is returned. With "c\nd" the size is 5
    // and the reply is invalid.
    std::size_t end = buffer.find('\n', searched);
    if (end == std::string::npos)
      continue;
    if (end + 1 != buffer.size())
      return AssistError::invalidReply;
    buffer.pop_back();
    return buffer;
  }
}

std::string PersonalAssistClient::message(std::string_view code) {
  for (const CodeText& entry : kMessages) {
    if (entry.code == code)
      return std::string(entry.text);
  }
  return std::string(kConnectionMessage);
}

}  // namespace gareum::app
