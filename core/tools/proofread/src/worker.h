// The isolated worker process and the line reader, event writer and error event it shares with
// the server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error.h"
#include "json_lines.h"
#include "request.h"

namespace gareum_proofread::worker {

constexpr std::size_t kFrameBytes = 65536;  // newline included

// A buffered reader over a file descriptor that it does not own.
class LineReader {
 public:
  explicit LineReader(int fd, std::size_t buffer_size = 8192) : fd_(fd), buffer_(buffer_size) {}
  int fd() const { return fd_; }

 private:
  friend struct Reading;
  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// What one read of a line gave: its bytes (newline included), the end of input, or a code.
struct Frame {
  enum class Kind { line, end, error };
  Kind kind = Kind::end;
  std::string bytes;
  std::string code;  // "frame_too_large", "incomplete_frame" or "pipe_read_failed"
};

// The next line of at most `limit` bytes, newline included. A longer line is "frame_too_large",
// input that ends inside a line "incomplete_frame", a failed read "pipe_read_failed"; an
// interrupted read is repeated and a descriptor that is not open reads as the end.
Frame read_line(LineReader& reader, std::size_t limit);
// A frame of standard input: a line of at most 65,536 bytes.
Frame frame(LineReader& reader);

// Writes the object compact on one line to standard output under its lock and flushes it;
// "stdout_write_failed" when that fails.
Status emit(const json::Value& object);

// The error event for a request (or, without an id, for a frame that was never read as one).
json::Value failure(const std::optional<std::string>& request_id, const std::string& code);

// Runs the worker until its input ends: loads the lexicon on the first request, then checks one
// request per frame and writes one event for each. Suggestions of one request stop after half of
// `timeout_ms`, so that a slow speller cannot make a valid check miss the server's time-out.
Status native_worker(const std::string& dictionary, bool rules, std::uint64_t timeout_ms);

// Test builds only: called with each decoded request before it is handled.
using RequestHook = void (*)(const ProofreadingRequest& request);
void set_request_hook(RequestHook hook);

}  // namespace gareum_proofread::worker
