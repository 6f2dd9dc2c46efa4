// gareum-assist: keeps the phrase store and answers JSON request lines, one reply line each.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "io.h"
#include "protocol.h"
#include "respond.h"
#include "store.h"

namespace {

using namespace gareum_assist;

constexpr std::string_view kVersion = "gareum-assist 0.20.27\n";
constexpr int kExitOk = 0;
constexpr int kExitIo = 2;

// Writes the reply for a line that is not tied to any request.
int refuse(Failure failure) {
  return gareum::io::write_all(STDOUT_FILENO, write_reply(failure_reply("", failure))) ? kExitOk : kExitIo;
}

int serve(Store& store) {
  std::string buffer;
  std::size_t start = 0;  // first byte of the pending line in `buffer`
  char chunk[65536];
  for (;;) {
    std::size_t end = buffer.find('\n', start);
    if (end == std::string::npos) {
      if (buffer.size() - start >= kMaxLineBytes)
        return refuse(Failure::invalid_request);
      buffer.erase(0, start);
      start = 0;
      ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
      if (count < 0 && errno == EINTR)
        continue;
      if (count < 0 && errno != EBADF)
        return kExitIo;
      if (count <= 0)
        return buffer.empty() ? kExitOk : refuse(Failure::invalid_request);
      buffer.append(chunk, static_cast<std::size_t>(count));
      continue;
    }
    std::string_view line(buffer.data() + start, end + 1 - start);
    if (line.size() > kMaxLineBytes)
      return refuse(Failure::invalid_request);
    start = end + 1;
    auto request = parse_request(line);
    AssistReply reply =
        request ? respond(store, *request, today()) : failure_reply("", Failure::invalid_request);
    if (!gareum::io::write_all(STDOUT_FILENO, write_reply(reply)))
      return kExitIo;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed reply pipe shows as a failed write (status 2), not as a signal.
  signal(SIGPIPE, SIG_IGN);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return gareum::io::write_all(STDOUT_FILENO, kVersion) ? kExitOk : kExitIo;

  std::optional<Store::Mode> mode;
  if (argc == 3 && std::strcmp(argv[1], "--store") == 0)
    mode = Store::Mode::writer;
  if (argc == 4 && std::strcmp(argv[1], "--store") == 0 && std::strcmp(argv[3], "--read-only") == 0) {
    mode = Store::Mode::read_only;
  }
  if (!mode)
    return refuse(Failure::invalid_request);

  auto store = Store::open(argv[2], *mode);
  if (!store)
    return refuse(Failure::store_unavailable);
  return serve(*store);
}
