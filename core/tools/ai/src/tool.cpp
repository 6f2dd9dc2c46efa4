// The tool's entry: command line, start-up of the service, and the request loop.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io.h"
#include "service.h"

namespace gareum_ai {
namespace {

// Runs the tool as a line protocol: each request line read from standard input gets one reply on
// standard output, apart from blank lines, which get none. main() prepares the process, run()
// handles the arguments and builds the service, and serve() loops over the input until it ends, a
// line breaks the framing or I/O fails. The result travels back as a bool that becomes the exit
// status.
constexpr std::string_view kVersionLine = "gareum-ai 0.20.27\n";

bool is_blank_line(std::string_view line) {
  return line.find_first_not_of(" \t\n\f\r") == std::string_view::npos;
}

enum class Read { data, end, failed };

// Appends to what is already buffered. A closed standard input (EBADF) counts as the end, not as a
// failure.
Read read_chunk(std::string& buffer) {
  char chunk[8192];
  for (;;) {
    ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got > 0) {
      buffer.append(chunk, static_cast<std::size_t>(got));
      return Read::data;
    }
    if (got == 0)
      return Read::end;
    if (errno == EINTR)
      continue;
    return errno == EBADF ? Read::end : Read::failed;
  }
}

// Serves every line of standard input; false when reading or writing failed.
bool serve(const Service& service) {
  std::string pending;
  // Bytes before this offset are known to hold no line feed, so a long line arriving in chunks is
  // not searched again from its start.
  std::size_t scanned = 0;
  for (;;) {
    std::size_t feed = pending.find('\n', scanned);
    if (feed == std::string::npos) {
      // Checked before each read, so the buffer never grows past the limit by more than one chunk.
      // An overlong line ends the loop after one error reply.
      if (pending.size() > MAX_REQUEST_LINE)
        return emit(Reply::error_for("", "invalid_request"));
      scanned = pending.size();
      Read got = read_chunk(pending);
      if (got == Read::failed)
        return false;
      // Input must end with a line feed; a remainder without one is answered with an error.
      if (got == Read::end)
        return pending.empty() || emit(Reply::error_for("", "invalid_request"));
      continue;
    }
    std::size_t length = feed + 1;
    if (length > MAX_REQUEST_LINE)
      return emit(Reply::error_for("", "invalid_request"));
    std::string_view line(pending.data(), length);
    if (!is_blank_line(line)) {
      std::optional<Request> request = decode_request(line);
      Reply reply = request ? service.handle(std::move(*request)) : Reply::error_for("", "invalid_request");
      if (!emit(reply))
        return false;
    }
    // `line` points into this buffer, so it is erased only after the request has been handled.
    pending.erase(0, length);
    scanned = 0;
  }
}

}  // namespace

bool emit(const Reply& reply) {
  return gareum::io::write_all(STDOUT_FILENO, encode_reply(reply));
}

bool run(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--version")
    return gareum::io::write_all(STDOUT_FILENO, kVersionLine);
  if (!args.empty())
    return emit(Reply::error_for("", "invalid_request"));

  detect::Environment env = detect::Environment::from_process();
  std::optional<WorkFolder> work = WorkFolder::create(WorkFolder::temporary_root());
  if (!work)
    return emit(Reply::error_for("", "workdir_unavailable"));
  Service service(std::move(env), std::move(*work));
  return serve(service);
}

int main(int argc, char** argv) {
  // Leaves the caller's process group, except at a terminal, where a background group would be
  // stopped on reading.
  if (!isatty(STDIN_FILENO))
    setpgid(0, 0);
  // Writing to a closed pipe then returns an error, which ends the loop and gives exit status 1,
  // where the signal would kill the process.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return run(args) ? 0 : 1;
}

}  // namespace gareum_ai
