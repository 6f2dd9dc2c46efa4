// The entry of gareum-proofread: its command line, the choice of mode and the one-shot check.
#include "cli.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>

#include "checker.h"
#include "hunspell_lexicon.h"
#include "io.h"
#include "json_lines.h"
#include "platform.h"
#include "request.h"
#include "serve.h"
#include "unicode.h"
#include "worker.h"

namespace gareum_proofread {

// Runs the command-line tool from its arguments to its exit status. main turns the arguments into
// Options, answers help and version requests itself, then insists on a dictionary and hands over
// to the worker, the server or the one-shot check. The one-shot path reads standard input, builds
// a request, loads the lexicon, runs the checker and prints one JSON line on standard output.
// Every failure goes through fail, which puts a JSON line with the error code on standard error
// and gives status 2.
const char kHelpText[] =
    "Usage: gareum-proofread --dictionary DIR [--json | --serve] [--rules]\n"
    "Read UTF-8 text (or one JSON Request with --json) from stdin.\n"
    "--serve: bounded JSONL check/cancel/shutdown protocol, isolated native child.\n"
    "--timeout-ms 1..10000 (default 3000); --memory-mib 64..1024 (default 512).\n"
    "Resource policy is reported by the ready event; macOS RSS is sampled, not a hard cap.\n"
    "Exit 0: inspected; exit 2: invalid input/data. Unknown words need review.\n"
    "No network, input logging, or document mutation. Limits are reported.\n";

const char kVersionText[] = "gareum-proofread 0.20.27 (experimental)\n";

namespace {

constexpr std::size_t kInputBytes = 65536;

// An unsigned decimal that fits in 64 bits, optionally after one "+".
std::optional<std::uint64_t> number(const std::string& text) {
  // The index skips one leading plus sign, so "+5" gives 5, while "", "+", "-5" and "++5" are all
  // refused.
  std::size_t pos = !text.empty() && text[0] == '+' ? 1 : 0;
  if (pos == text.size())
    return std::nullopt;
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c < '0' || c > '9')
      return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the arithmetic can't wrap. With value 1844674407370955161 a
    // digit of 5 still fits, as (UINT64_MAX - 5) / 10 is the same number; a digit of 6 lowers the
    // quotient by one and is refused.
    if (value > (UINT64_MAX - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Reads the number that follows the option at index, with both bounds included. It leaves index on
// the consumed value, so the caller's loop steps on to the next option. A missing value, a
// malformed one and one out of range all look the same to the caller.
std::optional<std::uint64_t> bounded(const std::vector<std::string>& arguments,
                                     std::size_t& index,
                                     std::uint64_t low,
                                     std::uint64_t high) {
  if (index + 1 >= arguments.size())
    return std::nullopt;
  std::optional<std::uint64_t> value = number(arguments[++index]);
  if (!value || *value < low || *value > high)
    return std::nullopt;
  return value;
}

// Returns the exit status so that callers can write "return fail(...)". A code that can't be
// serialized is replaced by a fixed line, and the result of the write is ignored because the
// status is 2 either way.
int fail(const std::string& code) {
  json::Value object = {{"error", code}, {"schema_version", 1}};
  std::string line = json::dump(object).value_or("{\"error\":\"serialization_failed\",\"schema_version\":1}");
  line.push_back('\n');
  gareum::io::write_all(STDERR_FILENO, line);
  return 2;
}

// Splits off the whole seconds first and adds the rest as a fraction: 1.5 s becomes 1 and
// 500000000 ns, then 1500.0.
double milliseconds(std::chrono::steady_clock::duration elapsed) {
  auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
  return (static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

// JSON has no notation for infinity or NaN, so such a value is written as null.
json::Value timing(double value) {
  if (!std::isfinite(value))
    return nullptr;
  return value;
}

// Reads standard input to its end, but never more than one byte past the accepted size.
Result<std::string> read_input() {
  std::string input;
  char buffer[8192];
  while (input.size() <= kInputBytes) {
    // The extra byte tells a full input from an oversized one. After 65536 bytes want is 1: end of
    // input then accepts the text, while one more byte makes the size 65537 and ends the loop with
    // request_too_large.
    std::size_t want = std::min(sizeof buffer, kInputBytes + 1 - input.size());
    ssize_t got = ::read(STDIN_FILENO, buffer, want);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return Error{"stdin_read_failed"};
    if (got == 0)
      break;
    input.append(buffer, static_cast<std::size_t>(got));
  }
  if (input.size() > kInputBytes)
    return Error{"request_too_large"};
  return input;
}

// Checks the input before loading the dictionary, so a malformed request fails without that cost.
// The time and memory limits in the options play no part in this mode.
int once(const Options& options) {
  Result<std::string> input = read_input();
  if (!input)
    return fail(input.error().code);
  ProofreadingRequest request;
  if (options.json) {
    std::optional<ProofreadingRequest> decoded = read_request(input.value());
    if (!decoded)
      return fail("invalid_request_json");
    request = std::move(*decoded);
  } else {
    if (!gareum::unicode::valid_utf8(input.value()))
      return fail("invalid_utf8");
    // Plain text has no envelope of its own, so fixed values fill the other fields of the request.
    request = {"cli-1", "stdin", "1", std::move(input.value()), {}};
  }
  auto load_start = std::chrono::steady_clock::now();
  auto lexicon = native::HunspellLexicon::load_pinned(*options.dictionary);
  if (!lexicon)
    return fail(lexicon.error().code);
  auto load_time = std::chrono::steady_clock::now() - load_start;
  // Ownership of the lexicon passes to the checker here; the result it came from must not be used
  // afterwards.
  Checker checker(std::move(lexicon.value()), options.rules);
  auto check_start = std::chrono::steady_clock::now();
  Result<ProofreadingReport> report = checker.check(request);
  auto check_time = std::chrono::steady_clock::now() - check_start;
  if (!report)
    return fail(report.error().code);
  json::Value object = to_json(report.value());
  // The timings are added to the JSON object after conversion, since the report itself doesn't
  // carry them.
  object["timing_ms"] = {{"load", timing(milliseconds(load_time))},
                         {"check", timing(milliseconds(check_time))}};
  // The whole line is built before anything is written, so a serialization failure leaves standard
  // output empty.
  std::optional<std::string> line = json::dump(object);
  if (!line)
    return fail("serialization_failed");
  line->push_back('\n');
  if (!gareum::io::write_all(STDOUT_FILENO, *line))
    return fail("stdout_write_failed");
  return 0;
}

}  // namespace

// Stops at the first problem or at the first --help or --version, whichever comes first: "--json
// --json --help" is an error, but "--help --json --json" shows the help. A repeated --dictionary,
// --json or --rules is refused, whereas a repeated --timeout-ms or --memory-mib replaces the
// earlier value.
Result<Options> parse_arguments(const std::vector<std::string>& arguments) {
  Options options;
  bool json_seen = false;
  bool rules_seen = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (argument == "--dictionary") {
      if (options.dictionary)
        return Error{"invalid_arguments"};
      if (index + 1 >= arguments.size())
        return Error{"missing_dictionary_argument"};
      // The next argument is taken as it stands, even if it begins with dashes.
      options.dictionary = arguments[++index];
    } else if (argument == "--json") {
      if (json_seen)
        return Error{"invalid_arguments"};
      json_seen = options.json = true;
    } else if (argument == "--rules") {
      if (rules_seen)
        return Error{"invalid_arguments"};
      rules_seen = options.rules = true;
    } else if (argument == "--serve" || argument == "--worker") {
      // The mode can leave its default only once, which refuses both a repeated option and the
      // pair --serve --worker.
      if (options.mode != Mode::once)
        return Error{"invalid_arguments"};
      options.mode = argument == "--serve" ? Mode::serve : Mode::worker;
    } else if (argument == "--timeout-ms") {
      std::optional<std::uint64_t> value = bounded(arguments, index, 1, 10000);
      if (!value)
        return Error{"invalid_timeout"};
      options.timeout_ms = *value;
    } else if (argument == "--memory-mib") {
      std::optional<std::uint64_t> value = bounded(arguments, index, 64, 1024);
      if (!value)
        return Error{"invalid_memory_limit"};
      options.memory_mib = *value;
    } else if (argument == "--help") {
      options.help = true;
      return options;
    } else if (argument == "--version") {
      options.version = true;
      return options;
    } else {
      return Error{"invalid_arguments"};
    }
  }
  return options;
}

int main(int argc, char** argv) {
  platform::ignore_broken_pipe();
  // With argc 0 there is no program path to skip, and the range is then empty instead of starting
  // past its end.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  Result<Options> parsed = parse_arguments(arguments);
  if (!parsed)
    return fail(parsed.error().code);
  const Options& options = parsed.value();
  // Comes before the dictionary check so that help and version work without one.
  if (options.help || options.version) {
    if (!gareum::io::write_all(STDOUT_FILENO, options.help ? kHelpText : kVersionText))
      return fail("stdout_write_failed");
    return 0;
  }
  if (!options.dictionary)
    return fail("dictionary_required");
  // The two long-running modes report through this Status; the one-shot check returns its own exit
  // status directly.
  Status status;
  if (options.mode == Mode::worker)
    status = worker::native_worker(*options.dictionary, options.rules, options.timeout_ms);
  else if (options.mode == Mode::serve)
    status = worker::serve({*options.dictionary, options.rules, options.timeout_ms, options.memory_mib});
  else
    return once(options);
  return status ? 0 : fail(status.code());
}

}  // namespace gareum_proofread
