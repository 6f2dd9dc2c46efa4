// The isolated worker process and the line reader, event writer and error event it shares with
// the server.
#include "worker.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "checker.h"
#include "hunspell_lexicon.h"
#include "io.h"
#include "platform.h"

namespace gareum_proofread::worker {

// Reads newline-framed requests from a descriptor, hands them to a checker and writes one JSON
// event line for each. Bytes pass from `fill` into the reader's buffer and from there into a
// frame, and whatever follows the newline stays buffered for the next call, so one reader must
// serve the whole stream. `native_worker` drives the loop and keeps a single checker across
// requests, while `emit` and `failure` form the output side. Writers share a lock on standard
// output; the request hook is a plain pointer without one.
struct Reading {
  // Refills an empty buffer; false at the end of input, with `code` set on a failure.
  static bool fill(LineReader& reader, std::string& code) {
    while (true) {
      ssize_t got = ::read(reader.fd_, reader.buffer_.data(), reader.buffer_.size());
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0 && errno != EBADF)
        code = "pipe_read_failed";
      if (got <= 0)
        return false;
      reader.begin_ = 0;
      reader.end_ = static_cast<std::size_t>(got);
      return true;
    }
  }

  // Collects a line across as many refills as it needs. After "frame_too_large" the rest of the
  // long line is still unread, so another call would start in the middle of it.
  static Frame line(LineReader& reader, std::size_t limit) {
    Frame result;
    std::string& bytes = result.bytes;
    while (bytes.size() <= limit) {
      if (reader.begin_ == reader.end_) {
        std::string code;
        if (!fill(reader, code)) {
          // An empty `code` means that input ended. That is a clean end only between lines; with
          // bytes already collected the frame is incomplete, and those bytes are dropped.
          if (!code.empty())
            return {Frame::Kind::error, {}, code};
          if (bytes.empty())
            return {Frame::Kind::end, {}, {}};
          return {Frame::Kind::error, {}, "incomplete_frame"};
        }
      }
      const char* start = reader.buffer_.data() + reader.begin_;
      std::size_t available = reader.end_ - reader.begin_;
      // Leaves room for one byte past the limit, which is how a long line is noticed. With a limit
      // of 65,536, 65,535 characters and a newline fit; one more character makes 65,537 bytes,
      // which fails the size test below even though the newline was found.
      std::size_t room = limit + 1 - bytes.size();
      std::size_t take = std::min(available, room);
      const void* newline = std::memchr(start, '\n', take);
      if (newline != nullptr)
        take = static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1;
      bytes.append(start, take);
      reader.begin_ += take;
      if (newline != nullptr && bytes.size() <= limit) {
        result.kind = Frame::Kind::line;
        return result;
      }
    }
    return {Frame::Kind::error, {}, "frame_too_large"};
  }
};

namespace {

std::mutex stdout_lock;
RequestHook request_hook = nullptr;

double milliseconds(std::chrono::steady_clock::duration elapsed) {
  if (elapsed.count() < 0)
    return 0.0;
  // Splits off the whole seconds before converting to floating point: 1.25 s becomes 1 and
  // 250,000,000 ns, giving 1250.0.
  auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
  return (static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

}  // namespace

Frame read_line(LineReader& reader, std::size_t limit) {
  return Reading::line(reader, limit);
}

Frame frame(LineReader& reader) {
  return read_line(reader, kFrameBytes);
}

Status emit(const json::Value& object) {
  std::optional<std::string> line = json::dump(object);
  if (!line)
    return Error{"stdout_write_failed"};
  line->push_back('\n');
  // Held over the whole write, so that events from different threads cannot mix within a line. The
  // text is built before the lock is taken.
  std::lock_guard<std::mutex> hold(stdout_lock);
  if (!gareum::io::write_all(STDOUT_FILENO, *line))
    return Error{"stdout_write_failed"};
  return {};
}

json::Value failure(const std::optional<std::string>& request_id, const std::string& code) {
  json::Value event = {{"schema_version", 1}, {"event", "error"}, {"code", code}};
  // The key is present either way, with null when no request could be named.
  if (request_id)
    event["request_id"] = *request_id;
  else
    event["request_id"] = nullptr;
  return event;
}

// Stores the pointer without a lock, so set it before the worker starts reading.
void set_request_hook(RequestHook hook) {
  request_hook = hook;
}

Status native_worker(const std::string& dictionary, bool rules, std::uint64_t timeout_ms) {
  // Comes before any input is read, because a core file would hold the request text in memory.
  if (!platform::disable_core_files())
    return Error{"resource_limit_failed"};
  LineReader reader(STDIN_FILENO);
  std::unique_ptr<Checker> checker;
  // With 3000 ms the budget is 1500 ms from the end of loading, capped at 2250 ms from the start
  // of the request. A 200 ms load gives a deadline at 1700 ms, a 1000 ms load gives 2250 rather
  // than 2500.
  auto budget = std::chrono::milliseconds(timeout_ms / 2);
  while (true) {
    Frame next = frame(reader);
    if (next.kind == Frame::Kind::end)
      return {};
    // A broken or undecodable frame ends the worker with its code and no event; only failures tied
    // to a decoded request are answered.
    if (next.kind == Frame::Kind::error)
      return Error{next.code};
    std::optional<ProofreadingRequest> request = read_request(next.bytes);
    if (!request)
      return Error{"invalid_request_json"};
    // Taken before the hook and the load, so both count in `elapsed_ms` and towards the
    // three-quarter cap.
    auto started = std::chrono::steady_clock::now();
    if (request_hook != nullptr)
      request_hook(*request);
    json::Value event;
    // A failed load leaves `checker` empty: this request gets the failure event, and the next one
    // tries the load again.
    if (!checker) {
      auto loaded = native::HunspellLexicon::load_pinned(dictionary);
      if (loaded)
        checker = std::make_unique<Checker>(std::move(loaded.value()), rules);
      else
        event = failure(request->request_id, loaded.error().code);
    }
    if (checker) {
      // The suggestion budget counts from a loaded dictionary, so the first check after the worker
      // starts does not lose its suggestions to the one-time load; the report still leaves a
      // quarter of the request's time for the rest of the check.
      auto deadline = std::min(std::chrono::steady_clock::now() + budget,
                               started + std::chrono::milliseconds(timeout_ms * 3 / 4));
      Result<ProofreadingReport> report = checker->check(*request, deadline);
      if (report) {
        event = {{"schema_version", 1},
                 {"event", "result"},
                 {"request_id", request->request_id},
                 {"report", to_json(report.value())}};
        event["elapsed_ms"] = milliseconds(std::chrono::steady_clock::now() - started);
      } else {
        event = failure(request->request_id, report.error().code);
      }
    }
    Status written = emit(event);
    if (!written)
      return written;
  }
}

}  // namespace gareum_proofread::worker
