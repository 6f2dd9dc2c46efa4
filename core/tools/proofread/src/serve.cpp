// The serve mode: the JSON-lines protocol on the standard streams, every check run in a worker.
#include "serve.h"

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "channel.h"
#include "io.h"
#include "platform.h"
#include "request.h"
#include "worker.h"

namespace gareum_proofread::worker {
namespace {

using Clock = std::chrono::steady_clock;

// Answers client commands with JSON events while a child process running this same executable does
// the checking. One thread reads standard input and two more serve each worker. They reach the
// main loop only through channels, so Server's state needs no lock. The loop waits at most kPoll
// for a frame, then usually looks at the deadline, the memory sample and the reply of the check in
// flight. There is at most one such check. A worker is kept after a good reply and ended on
// cancellation, replacement or failure.
constexpr auto kPoll = std::chrono::milliseconds(5);
constexpr std::size_t kReplyBytes = 262144;
constexpr std::uint64_t kMebibyte = 1048576;

// One line of the worker's output, parsed, or the code of what went wrong instead.
struct Reply {
  // Meaningful only while code is empty.
  json::Value value;
  std::string code;
};

// One command frame of the client.
struct CommandFrame {
  enum class Kind { check, cancel, shutdown };
  Kind kind = Kind::shutdown;
  ProofreadingRequest request;  // check
  std::string request_id;       // cancel
};

// The variant named by "command", with exactly its keys and a "schema_version" of 1.
std::optional<CommandFrame> decode_command(std::string_view bytes) {
  std::optional<json::Value> value = json::parse_strict(bytes);
  if (!value || !value->is_object())
    return std::nullopt;
  auto command = value->find("command");
  if (command == value->end() || !command->is_string())
    return std::nullopt;
  CommandFrame out;
  std::vector<std::string_view> keys = {"command", "schema_version"};
  const std::string& name = command->get_ref<const std::string&>();
  if (name == "check") {
    out.kind = CommandFrame::Kind::check;
    keys.push_back("request");
  } else if (name == "cancel") {
    out.kind = CommandFrame::Kind::cancel;
    keys.push_back("request_id");
  } else if (name == "shutdown") {
    out.kind = CommandFrame::Kind::shutdown;
  } else {
    return std::nullopt;
  }
  // Equal counts together with the presence of every listed key mean that there is no extra key. A
  // check, for example, must have exactly three members.
  if (value->size() != keys.size())
    return std::nullopt;
  for (std::string_view key : keys)
    if (value->find(key) == value->end())
      return std::nullopt;
  // Indexing a non-const JSON object inserts a null for a missing key, so the presence test above
  // has to come first. The unsigned test also refuses 1.0 and "1".
  const json::Value& version = (*value)["schema_version"];
  if (!version.is_number_unsigned() || version.get<std::uint64_t>() != 1)
    return std::nullopt;  // other versions, even within the 32-bit range, are refused alike
  if (out.kind == CommandFrame::Kind::check) {
    std::optional<ProofreadingRequest> request = decode_request((*value)["request"]);
    if (!request)
      return std::nullopt;
    out.request = std::move(*request);
  } else if (out.kind == CommandFrame::Kind::cancel) {
    const json::Value& id = (*value)["request_id"];
    if (!id.is_string())
      return std::nullopt;
    out.request_id = id.get<std::string>();
  }
  return out;
}

// One running worker process with the threads that feed it and read it.
class Worker {
 public:
  static Result<std::unique_ptr<Worker>> start(const ServeSettings& settings) {
    std::optional<std::string> path = platform::executable_path();
    if (!path)
      return Error{"worker_path_failed"};
    std::vector<std::string> arguments = {"--dictionary",
                                          settings.dictionary,
                                          "--worker",
                                          "--memory-mib",
                                          std::to_string(settings.memory_mib),
                                          "--timeout-ms",
                                          std::to_string(settings.timeout_ms)};
    if (settings.rules)
      arguments.push_back("--rules");
    Result<platform::Child> child = platform::spawn(*path, arguments);
    if (!child)
      return child.error();
    auto [request_sender, request_receiver] = Channel<std::string>::make(1);
    auto [reply_sender, reply_receiver] = Channel<Reply>::make(1);
    // The Worker takes over the pid before anything else can fail. Each later return then runs its
    // destructor, which kills and reaps the child.
    std::unique_ptr<Worker> worker(
        new Worker(child.value().pid, std::move(request_sender), std::move(reply_receiver)));
    int input = child.value().input;
    int output = child.value().output;
    try {
      // Each thread owns its descriptor and closes it when it ends. They are detached because
      // destroying a joinable std::thread would terminate the program.
      std::thread(write_requests, std::move(request_receiver), input).detach();
      // The descriptor now belongs to the writer thread. Without this mark, a failure to start the
      // second thread would close it twice.
      input = -1;
      std::thread(read_replies, std::move(reply_sender), output).detach();
    } catch (const std::system_error&) {
      if (input >= 0)
        ::close(input);
      ::close(output);
      return Error{"worker_spawn_failed"};  // the worker is ended as it goes
    }
    return worker;
  }

  // Ends the process, waits for it, then lets its threads run out.
  ~Worker() { platform::kill_and_wait(pid_); }

  pid_t pid() const { return pid_; }
  bool hand_off(std::string line) { return requests_.try_send(std::move(line)); }
  Channel<Reply>::Got take_reply(Reply& reply) { return replies_.try_receive(reply); }

 private:
  Worker(pid_t pid, Channel<std::string>::Sender requests, Channel<Reply>::Receiver replies)
      : pid_(pid), requests_(std::move(requests)), replies_(std::move(replies)) {}

  // Runs until the channel closes or a write fails. A write to a dead worker fails here only while
  // SIGPIPE is ignored; under the default action the signal would end the server.
  static void write_requests(Channel<std::string>::Receiver requests, int input) {
    std::string line;
    while (requests.receive(line) == Channel<std::string>::Got::item)
      if (!gareum::io::write_all(input, line))
        break;
    ::close(input);
  }

  static void read_replies(Channel<Reply>::Sender replies, int output) {
    LineReader reader(output);
    while (true) {
      Frame line = read_line(reader, kReplyBytes);
      Reply reply;
      if (line.kind == Frame::Kind::end)
        reply.code = "worker_exited";
      else if (line.kind == Frame::Kind::error)
        reply.code = line.code;
      else {
        // With exceptions turned off, malformed JSON yields a discarded value, which becomes a
        // code instead of an exception leaving the thread.
        reply.value = json::Value::parse(line.bytes, nullptr, false);
        if (reply.value.is_discarded())
          reply.code = "invalid_worker_reply";
      }
      // Any code is final: it is sent once and then the thread stops, so the main loop learns of
      // the worker's end through the same channel as its replies.
      bool stop = !reply.code.empty();
      if (!replies.send(std::move(reply)) || stop)
        break;
    }
    ::close(output);
  }

  pid_t pid_;
  Channel<std::string>::Sender requests_;
  Channel<Reply>::Receiver replies_;
};

void read_frames(Channel<Frame>::Sender frames) {
  LineReader reader(STDIN_FILENO);
  while (true) {
    Frame next = frame(reader);
    // An end or error frame is still passed on before the thread stops, since the main loop acts
    // on it.
    bool last = next.kind != Frame::Kind::line;
    if (!frames.send(std::move(next)) || last)
      return;
  }
}

json::Value cancelled(const std::string& request_id, const char* reason) {
  return {{"schema_version", 1}, {"event", "cancelled"}, {"request_id", request_id}, {"reason", reason}};
}

// The main loop's state and its steps.
class Server {
 public:
  explicit Server(const ServeSettings& settings) : settings_(settings) {}

  // Sends the ready event before reading any command. After that, each way out goes through
  // finish, so no worker outlives the loop. End of input and shutdown drop a check in flight
  // without an event for it.
  Status run(Channel<Frame>::Receiver& frames) {
    json::Value ready = {{"schema_version", 1},
                         {"event", "ready"},
                         {"timeout_ms", settings_.timeout_ms},
                         {"memory_mib", settings_.memory_mib},
                         {"memory_policy", "sampled_rss_5ms_not_hard_cap"},
                         {"rules", settings_.rules}};
    if (!emit(ready))
      return Error{"stdout_write_failed"};
    while (true) {
      Frame item;
      // The timeout keeps supervision going while the client is silent.
      Channel<Frame>::Got got = frames.receive_until(Clock::now() + kPoll, item);
      if (got == Channel<Frame>::Got::closed ||
          (got == Channel<Frame>::Got::item && item.kind == Frame::Kind::end))
        return finish({});
      if (got == Channel<Frame>::Got::item) {
        if (item.kind == Frame::Kind::error) {
          // A frame that could not be read ends the session, but with a successful status once the
          // event is written. A readable line that is no valid command is only reported, and the
          // loop goes on.
          if (!write(failure(std::nullopt, item.code)))
            return finish(Error{"stdout_write_failed"});
          return finish({});
        }
        std::optional<CommandFrame> command = decode_command(item.bytes);
        if (!command) {
          if (!write(failure(std::nullopt, "invalid_command")))
            return finish(Error{"stdout_write_failed"});
        } else if (command->kind == CommandFrame::Kind::shutdown) {
          return finish({});
        } else if (command->kind == CommandFrame::Kind::cancel) {
          if (!cancel(command->request_id))
            return finish(Error{"stdout_write_failed"});
        } else {
          Step step = check(command->request);
          if (step.failed)
            return finish(step.status);
          if (!step.supervise)
            continue;
        }
      }
      if (!supervise())
        return finish(Error{"stdout_write_failed"});
    }
  }

 private:
  // Tells the loop what to do after a check command: stop with status when failed is set,
  // otherwise supervise now or go straight to the next frame.
  struct Step {
    bool failed = false;
    Status status;
    bool supervise = true;
  };

  struct InFlight {
    std::string request_id;
    Clock::time_point handed_off;
  };

  Status finish(Status status) {
    worker_.reset();
    return status;
  }

  bool write(const json::Value& event) { return static_cast<bool>(emit(event)); }

  void end_worker() {
    worker_.reset();
    peak_ = 0;
  }

  // An id that is not in flight is ignored without an event, as happens when the reply went out
  // just before the cancel arrived. A matching one costs the worker, because ending the process is
  // how a running check is stopped.
  bool cancel(const std::string& request_id) {
    if (!flight_ || flight_->request_id != request_id)
      return true;
    end_worker();
    std::string id = std::move(flight_->request_id);
    flight_.reset();
    return write(cancelled(id, "requested"));
  }

  // Validation comes first, so a refused request leaves the check in flight untouched. A valid one
  // replaces it: the old worker is ended and its request reported as superseded before the new one
  // is handed off.
  Step check(const ProofreadingRequest& request) {
    Status valid = validate(request);
    if (!valid)
      return written(write(failure(request.request_id, valid.code())), false);
    if (flight_) {
      end_worker();
      std::string old = std::move(flight_->request_id);
      flight_.reset();
      if (!write(cancelled(old, "superseded")))
        return written(false, false);
    }
    // A worker that died while idle would fail this check; start a fresh one instead.
    if (worker_ && platform::ended(worker_->pid()))
      end_worker();
    if (!worker_) {
      Result<std::unique_ptr<Worker>> started = Worker::start(settings_);
      if (!started)
        return written(write(failure(request.request_id, started.error().code)), false);
      worker_ = std::move(started.value());
      peak_ = 0;
    }
    std::optional<std::string> line = encode_request(request);
    if (!line)
      return {true, Error{"serialization_failed"}, false};
    // Does not wait for room in the channel; a refusal is reported for this request and the worker
    // is dropped, so the next check starts a new one.
    if (!worker_->hand_off(std::move(*line))) {
      end_worker();
      return written(write(failure(request.request_id, "worker_unavailable")), true);
    }
    // The time limit runs from the hand-off, so the start-up of a fresh worker counts against it.
    flight_ = InFlight{request.request_id, Clock::now()};
    return {};
  }

  static Step written(bool ok, bool supervise) {
    if (!ok)
      return {true, Error{"stdout_write_failed"}, false};
    return {false, {}, supervise};
  }

  // Ends the request in flight with an error event, then the worker.
  bool fail_in_flight(const std::string& code) {
    // The id is moved out before flight_ is cleared, because the event still needs it. Callers
    // must have a check in flight.
    std::string id = std::move(flight_->request_id);
    flight_.reset();
    bool ok = write(failure(id, code));
    end_worker();
    return ok;
  }

  bool supervise() {
    if (!flight_)
      return true;
    auto waited = Clock::now() - flight_->handed_off;
    if (waited.count() < 0)
      waited = Clock::duration::zero();
    // The deadline is tested before the reply is taken, so a reply first seen at or after the
    // limit is dropped and reported as a timeout.
    if (waited >= std::chrono::milliseconds(settings_.timeout_ms))
      return fail_in_flight("timeout");
    if (!worker_)
      return true;
    // A sample that cannot be taken is skipped and is no failure by itself.
    if (std::optional<std::uint64_t> resident = platform::resident_bytes(worker_->pid())) {
      peak_ = std::max(peak_, *resident);
      // Exactly the limit is still allowed: with 512 MiB the check fails from 536870913 bytes on.
      if (*resident > settings_.memory_mib * kMebibyte)
        return fail_in_flight("memory_limit");
    }
    Reply reply;
    if (worker_->take_reply(reply) != Channel<Reply>::Got::item)
      return true;
    if (!reply.code.empty())
      return fail_in_flight(reply.code);
    // The iterator is used only after the object test in the next condition, so a reply that is an
    // array or a number is refused without being searched. The id must match, or the answer could
    // be credited to the wrong request.
    auto id = reply.value.is_object() ? reply.value.find("request_id") : reply.value.end();
    if (!reply.value.is_object() || id == reply.value.end() || !id->is_string() ||
        id->get_ref<const std::string&>() != flight_->request_id)
      return fail_in_flight("invalid_worker_identity");
    // The peak covers the samples taken since this worker started, including those of its earlier
    // checks, and not this request alone.
    reply.value["worker_peak_sampled_rss_bytes"] = peak_;
    flight_.reset();
    return write(reply.value);
  }

  // Held by reference, so the settings must outlive the server.
  const ServeSettings& settings_;
  std::unique_ptr<Worker> worker_;
  std::optional<InFlight> flight_;
  std::uint64_t peak_ = 0;
};

}  // namespace

Status serve(const ServeSettings& settings) {
  auto [frame_sender, frame_receiver] = Channel<Frame>::make(2);
  try {
    // Detached because the thread may still be blocked reading standard input when the server
    // returns, and joining it would then hang.
    std::thread(read_frames, std::move(frame_sender)).detach();
  } catch (const std::system_error&) {
    return Error{"thread_start_failed"};
  }
  Server server(settings);
  return server.run(frame_receiver);
}

}  // namespace gareum_proofread::worker
