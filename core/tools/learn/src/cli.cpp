// The command line of gareum-learn: grammar, option conversions, folders, clock, dispatch, replies.
#include "cli.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>

#include "clock.h"
#include "fsx.h"
#include "io.h"
#include "ops.h"
#include "unicode.h"

namespace gareum_learn::cli {
namespace {

using ops::Value;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitInvalid = 2;

// When the process began, on the monotonic clock: a run's time budget counts from here, so that
// what the process takes before its run is within it too.
std::int64_t process_start = 0;

constexpr std::array<std::string_view, 14> kValueOptions = {
    "--state", "--app-data", "--path", "--id",      "--cadence",  "--budget-seconds", "--budget-rss-mib",
    "--keys",  "--session",  "--day",  "--context", "--expected", "--case",           "--version"};
constexpr std::array<std::string_view, 2> kFlags = {"--all", "--if-due"};
constexpr std::array<std::string_view, 4> kPrivateSubfolders = {"observations", "assets", "eval", "reports"};

constexpr std::uint64_t kMebibyte = 1'048'576;
constexpr std::uint64_t kMemoryCapMib = 512;

std::optional<std::string> optional_option(const Args& args, std::string_view name) {
  const std::string* value = args.option(name);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

// A handler of one required "--id".
template <Result<Value> (ops::Learner::*handler)(std::string_view)>
Result<Value> with_id(ops::Learner& learner, const Args& args) {
  const std::string* id = args.option("--id");
  if (id == nullptr)
    return codes::invalid_request;
  return (learner.*handler)(*id);
}

ops::LabelRequest label_request(const Args& args) {
  return {optional_option(args, "--expected"), optional_option(args, "--case"),
          optional_option(args, "--keys"),     optional_option(args, "--session"),
          optional_option(args, "--day"),      optional_option(args, "--context").value_or("")};
}

// One command: its words, and the conversion of its options ahead of the handler.
struct Command {
  std::array<std::string_view, 2> words;
  std::size_t count;
  Result<Value> (*handle)(ops::Learner& learner, const Args& args);
};

constexpr Command kCommands[] = {
    {{"source", "add"},
     2,
     [](ops::Learner& learner, const Args& args) -> Result<Value> {
       const std::string* path = args.option("--path");
       if (path == nullptr)
         return codes::invalid_request;
       return learner.source_add(*path);
     }},
    {{"source", "list"}, 2, [](ops::Learner& learner, const Args&) { return learner.source_list(); }},
    {{"source", "forget"}, 2, with_id<&ops::Learner::source_forget>},
    {{"candidates", "list"}, 2, [](ops::Learner& learner, const Args&) { return learner.candidates_list(); }},
    {{"candidates", "register"}, 2, with_id<&ops::Learner::candidates_register>},
    {{"candidates", "unregister"}, 2, with_id<&ops::Learner::candidates_unregister>},
    {{"candidates", "reject"}, 2, with_id<&ops::Learner::candidates_reject>},
    {{"labels", "add"},
     2,
     [](ops::Learner& learner, const Args& args) -> Result<Value> {
       if (args.option("--expected") == nullptr)
         return codes::invalid_request;
       return learner.labels_add(label_request(args));
     }},
    {{"labels", "queue"},
     2,
     [](ops::Learner& learner, const Args& args) -> Result<Value> {
       if (!args.option("--keys") || !args.option("--session") || !args.option("--day"))
         return codes::invalid_request;
       return learner.labels_queue(label_request(args));
     }},
    {{"labels", "forget"},
     2,
     [](ops::Learner& learner, const Args& args) {
       return learner.labels_forget(optional_option(args, "--id"), args.flag("--all"));
     }},
    {{"labels", "pending"}, 2, [](ops::Learner& learner, const Args&) { return learner.labels_pending(); }},
    {{"labels", "recheck"},
     2,
     [](ops::Learner& learner, const Args& args) {
       return learner.labels_recheck(optional_option(args, "--id"), optional_option(args, "--expected"));
     }},
    {{"run"},
     1,
     [](ops::Learner& learner, const Args& args) -> Result<Value> {
       std::optional<RunRequest> request = run_request(args);
       if (!request)
         return codes::invalid_request;
       std::int64_t start = process_start != 0 ? process_start : learner.meter().monotonic_ns();
       ops::Budget budget{start, request->seconds, request->bytes, &learner.meter(), &fsx::slowest_write_ns};
       return learner.run(request->cadence, request->if_due, budget);
     }},
    {{"pause"}, 1, [](ops::Learner& learner, const Args&) { return learner.set_paused(true); }},
    {{"resume"}, 1, [](ops::Learner& learner, const Args&) { return learner.set_paused(false); }},
    {{"status"}, 1, [](ops::Learner& learner, const Args&) { return learner.status(); }},
    {{"restore"},
     1,
     [](ops::Learner& learner, const Args& args) -> Result<Value> {
       std::optional<std::uint64_t> version;
       if (const std::string* given = args.option("--version")) {
         version = version_number(*given);
         if (!version)
           return codes::invalid_request;
       }
       return learner.restore(version);
     }},
};

const Command* find_command(const std::vector<std::string>& words) {
  for (const Command& command : kCommands) {
    if (command.count == words.size() && std::equal(words.begin(), words.end(), command.words.begin()))
      return &command;
  }
  return nullptr;
}

int reply(const Value& value, int status) {
  gareum::io::write_all(STDOUT_FILENO, print(value));
  return status;
}

int refuse(Code code, int status = kExitFailed) {
  return reply(fail(code), status);
}

bool is_absolute(const std::filesystem::path& path) {
  return path.native().starts_with('/');
}

// TMPDIR as it is, else the per-user temporary folder the system reports, else /tmp.
std::filesystem::path temporary_folder() {
  if (const char* tmpdir = ::getenv("TMPDIR"))
    return tmpdir;
#ifdef _CS_DARWIN_USER_TEMP_DIR
  char folder[1024];
  std::size_t length = ::confstr(_CS_DARWIN_USER_TEMP_DIR, folder, sizeof folder);
  if (length > 0 && length <= sizeof folder)
    return folder;
#endif
  return "/tmp";
}

// GAREUM_LEARN_TEST_NOW when it is a usable number, else the real clock in whole seconds.
std::int64_t invocation_now() {
  if (const char* given = ::getenv("GAREUM_LEARN_TEST_NOW")) {
    if (auto value = signed_decimal(given))
      return *value;
  }
  std::time_t real = std::time(nullptr);
  return real > 0 ? static_cast<std::int64_t>(real) : 0;
}

}  // namespace

bool Args::flag(std::string_view name) const {
  return std::find(flags.begin(), flags.end(), name) != flags.end();
}

const std::string* Args::option(std::string_view name) const {
  auto found = options.find(std::string(name));
  return found == options.end() ? nullptr : &found->second;
}

std::optional<Args> parse(const std::vector<std::string>& arguments) {
  Args args;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!gareum::unicode::valid_utf8(argument))
      return std::nullopt;
    if (std::find(kValueOptions.begin(), kValueOptions.end(), argument) != kValueOptions.end()) {
      if (i + 1 == arguments.size() || !gareum::unicode::valid_utf8(arguments[i + 1]))
        return std::nullopt;
      args.options[argument] = arguments[++i];
    } else if (std::find(kFlags.begin(), kFlags.end(), argument) != kFlags.end()) {
      args.flags.push_back(argument);
    } else if (argument.starts_with("--")) {
      return std::nullopt;
    } else {
      args.words.push_back(argument);
    }
  }
  return args;
}

std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
  if (text.starts_with('+'))
    text.remove_prefix(1);
  if (text.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::uint64_t> version_number(std::string_view text) {
  while (text.starts_with('v'))
    text.remove_prefix(1);
  return unsigned_decimal(text);
}

std::optional<std::int64_t> signed_decimal(std::string_view text) {
  bool negative = text.starts_with('-');
  if (negative || text.starts_with('+'))
    text.remove_prefix(1);
  if (text.starts_with('+'))
    return std::nullopt;
  std::optional<std::uint64_t> magnitude = unsigned_decimal(text);
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  if (!magnitude || *magnitude > kMax + (negative ? 1 : 0))
    return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - *magnitude) : static_cast<std::int64_t>(*magnitude);
}

std::optional<RunRequest> run_request(const Args& args) {
  RunRequest request;
  const std::string* cadence = args.option("--cadence");
  request.cadence = cadence ? *cadence : "daily";
  std::uint64_t cap = 0;
  if (request.cadence == "daily")
    cap = 120;
  else if (request.cadence == "weekly")
    cap = 300;
  else
    return std::nullopt;
  request.if_due = args.flag("--if-due");

  request.seconds = cap;
  if (const std::string* seconds = args.option("--budget-seconds")) {
    auto value = unsigned_decimal(*seconds);
    if (!value)
      return std::nullopt;
    request.seconds = std::min(*value, cap);
  }
  request.bytes = kMemoryCapMib * kMebibyte;
  if (const std::string* mebibytes = args.option("--budget-rss-mib")) {
    auto value = unsigned_decimal(*mebibytes);
    if (!value)
      return std::nullopt;
    request.bytes = *value == 0 ? kMebibyte : std::min(*value, kMemoryCapMib) * kMebibyte;
  }
  return request;
}

nlohmann::json fail(Code code) {
  return {{"error", code.text}, {"ok", false}, {"schema_version", 1}};
}

std::string print(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

int main(int argc, char** argv) {
  process_start = clock::system_meter().monotonic_ns();
  ::umask(077);
  ::signal(SIGPIPE, SIG_IGN);  // a closed reply pipe fails the write instead of ending the process
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--version") {
    gareum::io::write_all(STDOUT_FILENO, kVersionLine);
    return kExitOk;
  }
  std::optional<Args> args = parse(arguments);
  if (!args)
    return refuse(codes::invalid_request, kExitInvalid);

  const char* home = ::getenv("HOME");
  if (home == nullptr || home[0] != '/')
    return refuse(codes::invalid_request);
  Paths paths;
  paths.home = home;
  const std::string* app_data = args->option("--app-data");
  paths.app_data =
      app_data ? std::filesystem::path(*app_data) : paths.home / "Library/Application Support/Gareum";
  const std::string* state = args->option("--state");
  paths.state = state ? std::filesystem::path(*state) : paths.app_data / "Learning";
  if (!is_absolute(paths.app_data) || !is_absolute(paths.state))
    return refuse(codes::invalid_request);
  paths.temp = temporary_folder();

  if (Status prepared = fsx::private_dir(paths.state); !prepared)
    return refuse(prepared.code());
  for (std::string_view subfolder : kPrivateSubfolders) {
    if (Status prepared = fsx::private_dir(paths.state / subfolder); !prepared)
      return refuse(prepared.code());
  }

  ops::Learner learner(std::move(paths), invocation_now(), clock::system_meter());
  const Command* command = find_command(args->words);
  if (command == nullptr)
    return refuse(codes::invalid_request);
  // The learner, and with it any run lock, lives until the reply is written.
  Result<Value> result = command->handle(learner, *args);
  int status = result ? reply(*result, kExitOk) : refuse(result.code());
  // Every file is written and the reply is out. The records a run keeps (millions of small
  // allocations for a large source) go with the process rather than one by one.
  std::_Exit(status);
}

}  // namespace gareum_learn::cli
