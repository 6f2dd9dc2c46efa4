// The replay tool's run: reading lines from standard input, buffered output and the one failure line.
#include "tool.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "detector.h"
#include "input.h"
#include "io.h"
#include "prefs.h"
#include "replay.h"
#include "store.h"
#include "user_dictionary.h"

namespace gareum::prompt_replay {
namespace {

constexpr std::size_t kOutputBuffer = 8192;

// Why a run stopped; kept inside the program, never printed.
enum class Failure {
  missing_config,
  read_error,
  invalid_config,
  invalid_dictionary,
  unreadable_preferences,
  invalid_prompt,
  write_error,
  internal,
};

// Lines of standard input split at line feeds, a carriage return before the line feed dropped.
class LineReader {
 public:
  enum class Status { line, end, error };

  Status next(std::string& line) {
    for (;;) {
      std::size_t end = pending_.find('\n', scanned_);
      if (end != std::string::npos) {
        line.assign(pending_, 0, end);
        pending_.erase(0, end + 1);
        scanned_ = 0;
        if (line.ends_with('\r'))
          line.pop_back();
        return Status::line;
      }
      scanned_ = pending_.size();
      if (ended_) {
        if (pending_.empty())
          return Status::end;
        line = std::move(pending_);  // a last line without its line feed
        pending_.clear();
        scanned_ = 0;
        return Status::line;
      }
      char chunk[65536];
      ssize_t got = ::read(0, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0)
        return Status::error;
      if (got == 0)
        ended_ = true;
      else
        pending_.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  std::string pending_;
  std::size_t scanned_ = 0;  // bytes of pending_ known to hold no line feed
  bool ended_ = false;
};

// Standard output behind a buffer that is passed on only when full and at the end.
class Output {
 public:
  bool write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kOutputBuffer && !flush())
      return false;
    if (bytes.size() >= kOutputBuffer)
      return gareum::io::write_all(1, bytes);
    buffer_.append(bytes);
    return true;
  }

  bool flush() {
    bool written = gareum::io::write_all(1, buffer_);
    buffer_.clear();
    return written;
  }

 private:
  std::string buffer_;
};

std::optional<Failure> run(Output& output) {
  LineReader input;
  std::string line;
  switch (input.next(line)) {
    case LineReader::Status::end:
      return Failure::missing_config;
    case LineReader::Status::error:
      return Failure::read_error;
    case LineReader::Status::line:
      break;
  }
  std::optional<Config> config = read_config(line);
  if (!config)
    return Failure::invalid_config;

  user_dictionary::UserDictionary dictionary = user_dictionary::parse(config->dictionary);
  if (dictionary.rejected != 0)
    return Failure::invalid_dictionary;

  auto preferences = std::make_shared<prefs::WordPreferences>();
  if (config->preferences_file) {
    // An empty path would put a lock file in the working folder.
    if (config->preferences_file->empty())
      return Failure::unreadable_preferences;
    store::Store snapshot = store::Store::open(*config->preferences_file, *preferences);
    if (!snapshot.error().empty())
      return Failure::unreadable_preferences;
  }
  auto detector =
      std::make_shared<detector::Detector>(detector::Detector::with_preferences(kHome, preferences));

  for (;;) {
    switch (input.next(line)) {
      case LineReader::Status::end:
        if (!output.flush())
          return Failure::write_error;
        return std::nullopt;
      case LineReader::Status::error:
        return Failure::read_error;
      case LineReader::Status::line:
        break;
    }
    std::optional<Prompt> prompt = read_prompt(line);
    if (!prompt)
      return Failure::invalid_prompt;
    Document document =
        replay_with_trace(*prompt, detector, dictionary.keep, dictionary.convert, config->trace_prefixes);
    if (!output.write(to_json(document) + "\n"))
      return Failure::write_error;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    gareum::io::write_all(1, kVersionLine);
    return 0;
  }
  // A closed standard output must fail a write, not end the process unreported.
  ::signal(SIGPIPE, SIG_IGN);
  Output output;
  std::optional<Failure> failure;
  try {
    failure = run(output);
  } catch (...) {
    // A corrupt embedded table or exhausted memory ends the run like any other failure.
    failure = Failure::internal;
  }
  if (failure) {
    output.flush();
    gareum::io::write_all(2, kFailureLine);
    return 1;
  }
  return 0;
}

}  // namespace gareum::prompt_replay
