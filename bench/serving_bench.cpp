// The serving program as a person types into it: Gareum started without options on a pseudo-terminal,
// with a returning user's settings and 300 system text replacements, keys 30 ms apart, each timed from
// the key byte written to the redrawn line read back, also at the end of a line of 2,000 characters and
// right after a paste of as many; beside it, a sentence to each by turns, the same round trip through a
// raw echo program, and the program's processor time per key over the echo's
// (processor_over_echo_p50_us, _p99_us); the cold start from exec to the first key on the screen, and
// the memory the program holds. The typing benchmarks run three times and report the median of each
// figure (GAREUM_SERVING_RUNS sets how often; with 1 each run's figures are reported as they are).
//
// GAREUM_SERVING_WRAPPER (e.g. "valgrind --tool=callgrind") runs the program under another one,
// GAREUM_SERVING_PROGRAM runs another build of it (a bundle's MacOS/Gareum), and GAREUM_SERVING_ROUNDS
// sets how often the sentences are typed at a human pace (default 2), GAREUM_SERVING_PACE_MS the time from
// one key to the next (default 30); GAREUM_SERVING_SLOW_KEYS=1 lists the keys over 1 ms on standard error
// with the text typed up to them, and GAREUM_SERVING_KEY_TIMES=<file> writes every key of the typing at
// a human pace with its time and the program's processor time, one key to a line.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/property_list.h"
#include "platform/property_list_file.h"
#include "typed_sentences.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace platform = gareum::platform;

// Every drawing of the line editor ends by moving up from the status line to the editing row.
constexpr std::string_view kDrawn = "\x1b[A\r";

double microseconds(Clock::duration span) {
  return std::chrono::duration<double, std::micro>(span).count();
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

int environmentCount(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// A person's pace, or another one to compare: how long a machine idle between keys keeps its caches.
std::chrono::milliseconds pace() {
  return std::chrono::milliseconds(environmentCount("GAREUM_SERVING_PACE_MS", 30));
}

// The sentences, and one that a text replacement rewrites ("omw," becomes "On my way!,").
std::vector<std::string> sentences() {
  std::vector<std::string> list = gareum::bench::typedSentences();
  list.push_back("omw, rmfjaus wjsghkgo ");  // omw, 그러면 전화해
  return list;
}

// A returning user's home: first-run setup done, and a list of 300 text replacements of the kind a Mac
// user keeps (greetings, addresses, signatures, Korean phrases under jamo shortcuts).
class Home {
 public:
  Home() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gareum-serving-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      return;
    path_ = pattern;
    std::filesystem::path preferences = path_ / "Library/Preferences";
    std::filesystem::create_directories(preferences);
    platform::PropertyDictionary own;
    own["setupDone"] = platform::PropertyValue(true);
    write(preferences / (std::string(GAREUM_BUNDLE_ID) + ".plist"), std::move(own));

    platform::PropertyArray items;
    auto add = [&](const std::string& shortcut, const std::string& with) {
      platform::PropertyDictionary item;
      item["on"] = platform::PropertyValue(std::int64_t{1});
      item["replace"] = platform::PropertyValue(shortcut);
      item["with"] = platform::PropertyValue(with);
      items.emplace_back(std::move(item));
    };
    add("omw", "On my way!");
    add("brb", "Be right back");
    add("ty", "Thank you");
    add("addr", "서울특별시 중구 세종대로 110");
    add("ㄱㅅ", "감사합니다");
    add("ㅈㅅ", "죄송합니다");
    add("ㅅㄱ", "수고하셨습니다");
    add("@@", "someone@example.com");
    add(";sig", "Best regards,\nKim Minsu");
    add(";date", "2024년 5월 1일");
    static const char* kWords[] = {"meet", "call", "mail", "note", "plan", "memo", "todo",  "home",
                                   "work", "team", "code", "docs", "list", "link", "phone", "later"};
    for (int n = 0; items.size() < 300; ++n) {
      std::string word = kWords[n % 16];
      add(";" + word + std::to_string(n), "Replacement text number " + std::to_string(n) + " for " + word);
    }
    platform::PropertyDictionary global;
    global["NSUserDictionaryReplacementItems"] = platform::PropertyValue(std::move(items));
    global["NSAutomaticTextReplacementEnabled"] = platform::PropertyValue(true);
    write(preferences / ".GlobalPreferences.plist", std::move(global));
  }
  ~Home() {
    std::error_code ignored;
    if (!path_.empty())
      std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  static void write(const std::filesystem::path& file, platform::PropertyDictionary domain) {
    std::ofstream(file, std::ios::binary)
        << platform::serializePropertyList(platform::PropertyValue(std::move(domain)),
                                           platform::PropertyListFormat::binary)
               .value();
  }

  std::filesystem::path path_;
};

// A program on a pseudo-terminal of 100 × 24 and what it drew.
class Terminal {
 public:
  // Runs `child` in the new process, its standard streams on the terminal.
  template <class Child>
  explicit Terminal(Child child) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 100;
    pid_ = ::forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      child();
      ::_exit(127);
    }
  }
  Terminal(Terminal&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)),
        fd_(std::exchange(other.fd_, -1)),
        screen_(std::move(other.screen_)),
        last_read_(other.last_read_) {}
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0)
      ::close(fd_);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  void send(std::string_view bytes) {
    [[maybe_unused]] ssize_t ignored = ::write(fd_, bytes.data(), bytes.size());
  }

  // Reads until `wanted` appears in what came after `from`; the time of the read that completed it.
  std::optional<Clock::time_point> readUntil(std::string_view wanted,
                                             std::size_t from,
                                             Clock::duration limit = std::chrono::seconds(60)) {
    const auto deadline = Clock::now() + limit;
    while (screen_.find(wanted, from) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || !readOnce(static_cast<int>(left)))
        return std::nullopt;
    }
    return last_read_;
  }

  // Reads whatever comes until `until`.
  void drain(Clock::time_point until) {
    while (true) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0 || !readOnce(static_cast<int>(left)))
        return;
    }
  }

  std::size_t size() const { return screen_.size(); }

  // Ends the program with Ctrl+C; true when it exited with status 0.
  bool quit() {
    send("\x03");
    drain(Clock::now() + std::chrono::milliseconds(200));
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // How long the program's main thread has run, in µs, as the scheduler counts it (the wake-up before
  // a key and the terminal's share are not in it); nothing where the kernel keeps no count.
  std::optional<double> processorTime() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/schedstat");
    unsigned long long ran = 0;
    if (!(stat >> ran))
      return std::nullopt;
    return static_cast<double>(ran) / 1000.0;
  }

  // A line of /proc/<pid>/status in megabytes, e.g. "VmRSS" or "VmHWM".
  double memory(const std::string& field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind(field + ":", 0) == 0)
        return std::atof(line.c_str() + field.size() + 1) / 1024.0;
    return 0;
  }

 private:
  bool readOnce(int timeout) {
    pollfd ready{fd_, POLLIN, 0};
    int count = ::poll(&ready, 1, timeout);
    if (count <= 0)
      return count == 0;
    char bytes[8192];
    ssize_t got = ::read(fd_, bytes, sizeof bytes);
    if (got <= 0)
      return false;
    last_read_ = Clock::now();
    screen_.append(bytes, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string screen_;
  Clock::time_point last_read_;
};

// Gareum itself with HOME at `home`, run under GAREUM_SERVING_WRAPPER when it is set.
Terminal serving(const std::filesystem::path& home) {
  return Terminal([home] {
    ::setenv("HOME", home.c_str(), 1);
    std::vector<std::string> words;
    if (const char* wrapper = std::getenv("GAREUM_SERVING_WRAPPER")) {
      std::istringstream split(wrapper);
      for (std::string word; split >> word;)
        words.push_back(word);
    }
    const char* program = std::getenv("GAREUM_SERVING_PROGRAM");
    words.push_back(program != nullptr ? program : GAREUM_PROGRAM);
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
  });
}

// A raw echo program: each byte read is written back with the end of a drawing after it.
Terminal echoing() {
  return Terminal([] {
    termios mode{};
    ::tcgetattr(STDIN_FILENO, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    [[maybe_unused]] ssize_t ready = ::write(STDOUT_FILENO, kDrawn.data(), kDrawn.size());
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) == 1 && byte != 0x03) {
      std::string out = "\r\x1b[K" + std::string(1, byte) + "\r\n\x1b[K" + std::string(kDrawn);
      [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, out.data(), out.size());
    }
    ::_exit(0);
  });
}

// The terminal's key for one typed character: Return for a line break.
std::string keyBytes(char typed) {
  return typed == '\n' ? std::string("\r") : std::string(1, typed);
}

// Whether the serving program started and drew its prompt.
bool showsItsPrompt(Terminal& terminal) {
  return terminal.started() && terminal.readUntil("가름>", 0) && terminal.readUntil(kDrawn, 0);
}

// Types `keys` one after the other, each as soon as the one before is drawn; false when one is not.
bool typeBackToBack(Terminal& terminal, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    std::size_t from = terminal.size();
    terminal.send(key);
    if (!terminal.readUntil(kDrawn, from, std::chrono::seconds(5)))
      return false;
  }
  return true;
}

// One person's typing at a human pace, one key every 30 ms (or GAREUM_SERVING_PACE_MS), into one
// terminal or by turns into several: each key is timed until its terminal's line is drawn again.
class Pace {
 public:
  // What one terminal was typed: each key's time and, when counted, the time its program's main thread
  // ran from that key to the next one it got: the key, the work it queued after its drawing, and
  // whatever ran in the pause.
  struct Typed {
    std::vector<double> times;
    std::vector<double> processor;
    std::optional<double> ran;  // the main thread's time before the key in progress
  };

  Pace() : between_(pace()), next_(Clock::now() + between_) {}

  // Types `key` into `terminal` when its time comes; false when the line was not drawn in 5 s.
  bool type(Terminal& terminal, const std::string& key, Typed& typed, bool countProcessor) {
    terminal.drain(next_);
    if (countProcessor)
      count(terminal, typed);
    std::size_t from = terminal.size();
    Clock::time_point start = Clock::now();
    terminal.send(key);
    std::optional<Clock::time_point> drawn = terminal.readUntil(kDrawn, from, std::chrono::seconds(5));
    if (!drawn)
      return false;
    typed.times.push_back(microseconds(*drawn - start));
    next_ = start + between_;
    return true;
  }

  // Ends a turn of `terminal` once it is idle again, until the next key: the last key's share is
  // counted, and the pause before its next turn is not.
  void endTurn(Terminal& terminal, Typed& typed, bool countProcessor) {
    terminal.drain(next_);
    if (countProcessor)
      count(terminal, typed);
    typed.ran.reset();
  }

 private:
  static void count(Terminal& terminal, Typed& typed) {
    std::optional<double> now = terminal.processorTime();
    if (now && typed.ran)
      typed.processor.push_back(*now - *typed.ran);
    typed.ran = now;
  }

  std::chrono::milliseconds between_;
  Clock::time_point next_;
};

// Types `keys` into `terminal` at a human pace, each timed until the line is drawn again; `processor`,
// when given, gets each key's share of the program's main thread (see Pace::Typed).
std::vector<double> typeAtPace(Terminal& terminal,
                               const std::vector<std::string>& keys,
                               bool& failed,
                               std::vector<double>* processor = nullptr) {
  Pace pace;
  Pace::Typed typed;
  for (const std::string& key : keys)
    if (!pace.type(terminal, key, typed, processor != nullptr)) {
      failed = true;
      return typed.times;
    }
  pace.endTurn(terminal, typed, processor != nullptr);
  if (processor != nullptr)
    *processor = std::move(typed.processor);
  return typed.times;
}

std::vector<std::string> keysOf(const std::vector<std::string>& texts, int rounds) {
  std::vector<std::string> keys;
  for (int round = 0; round < rounds; ++round)
    for (const std::string& text : texts)
      for (char typed : text)
        keys.push_back(keyBytes(typed));
  return keys;
}

// Each key over 1 ms: its number, the last keys up to it (Return as ⏎) and its time.
void listSlowKeys(const std::vector<std::string>& keys, const std::vector<double>& times) {
  for (std::size_t index = 0; index < times.size() && index < keys.size(); ++index) {
    if (times[index] <= 1000)
      continue;
    std::string before;
    for (std::size_t at = index >= 12 ? index - 12 : 0; at <= index; ++at)
      before += keys[at] == "\r" ? std::string("⏎") : keys[at];
    std::fprintf(stderr, "key %zu [%s] %.0f us\n", index, before.c_str(), times[index]);
  }
}

// Each key (Return as "⏎", Space as "␣"), its time and the program's processor time in µs, tab-separated.
void writeKeyTimes(const char* path,
                   const std::vector<std::string>& keys,
                   const std::vector<double>& times,
                   const std::vector<double>& processor) {
  std::ofstream out(path);
  for (std::size_t index = 0; index < times.size() && index < keys.size(); ++index) {
    const std::string& key = keys[index];
    out << (key == "\r"  ? "⏎"
            : key == " " ? "␣"
                         : key)
        << '\t' << times[index] << '\t' << (index < processor.size() ? processor[index] : 0.0) << '\n';
  }
  if (!out)
    std::fprintf(stderr, "could not write the key times to %s\n", path);
}

double overOneMillisecond(const std::vector<double>& times) {
  return static_cast<double>(std::count_if(times.begin(), times.end(), [](double t) { return t > 1000; }));
}

// How many keys, their p50, p99 and longest time, and how many took over 1 ms.
void keyCounters(benchmark::State& state, const std::vector<double>& times) {
  state.counters["keys"] = static_cast<double>(times.size());
  state.counters["key_p50_us"] = percentile(times, 0.50);
  state.counters["key_p99_us"] = percentile(times, 0.99);
  state.counters["key_max_us"] = percentile(times, 1.0);
  state.counters["keys_over_1ms"] = overOneMillisecond(times);
}

// The pseudo-terminal's own share of a key: a raw echo program typed into at the same pace.
void BM_EchoAtHumanPace(benchmark::State& state) {
  for (auto _ : state) {
    Terminal terminal = echoing();
    if (!terminal.started() || !terminal.readUntil(kDrawn, 0)) {
      state.SkipWithError("the echo program did not start");
      return;
    }
    bool failed = false;
    std::vector<double> times = typeAtPace(terminal, keysOf(sentences(), 1), failed);
    if (failed) {
      state.SkipWithError("the echo program did not answer");
      return;
    }
    terminal.send("\x03");
    keyCounters(state, times);
  }
}
BENCHMARK(BM_EchoAtHumanPace)->Iterations(1)->Unit(benchmark::kMillisecond);

// From exec to the prompt, and to the first key on the screen when it is typed at the prompt.
void BM_ColdStartToFirstKey(benchmark::State& state) {
  Home home;
  std::vector<double> prompt, first, key, resident;
  for (auto _ : state) {
    for (int run = 0; run < 5; ++run) {
      Clock::time_point exec = Clock::now();
      Terminal terminal = serving(home.path());
      std::optional<Clock::time_point> shown = terminal.readUntil("가름>", 0);
      if (shown)
        shown = terminal.readUntil(kDrawn, 0);
      if (!terminal.started() || !shown) {
        state.SkipWithError("the program did not show its prompt");
        return;
      }
      std::size_t from = terminal.size();
      Clock::time_point typed = Clock::now();
      terminal.send("d");
      std::optional<Clock::time_point> drawn = terminal.readUntil(kDrawn, from);
      if (!drawn) {
        state.SkipWithError("the first key was not drawn");
        return;
      }
      prompt.push_back(microseconds(*shown - exec) / 1000);
      first.push_back(microseconds(*drawn - exec) / 1000);
      key.push_back(microseconds(*drawn - typed));
      resident.push_back(terminal.memory("VmHWM"));
      if (!terminal.quit()) {
        state.SkipWithError("the program did not end cleanly");
        return;
      }
    }
  }
  state.counters["prompt_ms"] = percentile(prompt, 0.5);
  state.counters["first_key_on_screen_ms"] = percentile(first, 0.5);
  state.counters["first_key_on_screen_max_ms"] = percentile(first, 1.0);
  state.counters["first_key_us"] = percentile(key, 0.5);
  state.counters["peak_at_first_key_mb"] = percentile(resident, 1.0);
}
BENCHMARK(BM_ColdStartToFirstKey)->Iterations(1)->Unit(benchmark::kMillisecond);

// The controller's own share, as its latency meter logs it every 1,000 keys: p50, p99 and max in µs.
void controllerCounters(benchmark::State& state, const std::filesystem::path& home) {
  std::ifstream log(home / "Library/Logs/Gareum.log");
  std::string line, last;
  while (std::getline(log, line))
    if (line.find("key latency ms over") != std::string::npos)
      last = line;
  double p50 = 0, p99 = 0, most = 0;
  std::size_t at = last.find(": p50 ");
  if (at == std::string::npos ||
      std::sscanf(last.c_str() + at, ": p50 %lf p99 %lf max %lf", &p50, &p99, &most) != 3)
    return;
  state.counters["controller_p50_us"] = p50 * 1000;
  state.counters["controller_p99_us"] = p99 * 1000;
  state.counters["controller_max_us"] = most * 1000;
}

// The raw echo program's keys beside the program's: the terminal's own share at the same moments, as p50
// and p99 of each and the program's excess over the echo.
void echoCounters(benchmark::State& state, const Pace::Typed& echo, const std::vector<double>& own) {
  state.counters["echo_p50_us"] = percentile(echo.times, 0.50);
  state.counters["echo_p99_us"] = percentile(echo.times, 0.99);
  if (!echo.processor.empty()) {
    state.counters["echo_processor_p50_us"] = percentile(echo.processor, 0.50);
    state.counters["echo_processor_p99_us"] = percentile(echo.processor, 0.99);
  }
  state.counters["echo_keys_over_1ms"] = overOneMillisecond(echo.times);
  state.counters["over_echo_p50_us"] = percentile(own, 0.50) - percentile(echo.times, 0.50);
  state.counters["over_echo_p99_us"] = percentile(own, 0.99) - percentile(echo.times, 0.99);
}

// The program's own processor time per key, and how far its p50 and p99 lie over the echo program's,
// typed by turns.
void processorCounters(benchmark::State& state, const Pace::Typed& own, const Pace::Typed& echo) {
  if (own.processor.empty())
    return;
  state.counters["processor_p50_us"] = percentile(own.processor, 0.50);
  state.counters["processor_p99_us"] = percentile(own.processor, 0.99);
  if (echo.processor.empty())
    return;
  state.counters["processor_over_echo_p50_us"] =
      percentile(own.processor, 0.50) - percentile(echo.processor, 0.50);
  state.counters["processor_over_echo_p99_us"] =
      percentile(own.processor, 0.99) - percentile(echo.processor, 0.99);
}

// Types `texts` at a human pace, a sentence into `terminal` and the same sentence into `echo` by turns,
// each key's share of both programs' main threads counted; the keys typed into `terminal`, or an error.
std::optional<std::string> typeByTurns(Terminal& terminal,
                                       Terminal& echo,
                                       const std::vector<std::string>& texts,
                                       bool returnAsSpace,
                                       Pace::Typed& own,
                                       Pace::Typed& echoed,
                                       std::vector<std::string>& keys) {
  Pace pace;
  auto turn = [&](Terminal& into, Pace::Typed& typed, const std::vector<std::string>& sentence) {
    for (const std::string& key : sentence)
      if (!pace.type(into, key, typed, true))
        return false;
    pace.endTurn(into, typed, true);
    return true;
  };
  for (const std::string& text : texts) {
    std::vector<std::string> sentence = keysOf({text}, 1);
    if (returnAsSpace)
      std::replace(sentence.begin(), sentence.end(), std::string("\r"), std::string(" "));
    if (!turn(terminal, own, sentence))
      return "a key was not drawn";
    if (!turn(echo, echoed, sentence))
      return "the echo program did not answer";
    keys.insert(keys.end(), sentence.begin(), sentence.end());
  }
  return std::nullopt;
}

// How often each typing benchmark runs; the median of each figure is reported.
int runs() {
  return environmentCount("GAREUM_SERVING_RUNS", 3);
}

// Runs `bench` `runs()` times; with more than one run only their statistics are reported, the median
// of each figure among them.
void repeated(benchmark::internal::Benchmark* bench) {
  bench->Iterations(1)->Unit(benchmark::kMillisecond);
  if (runs() > 1)
    bench->Repetitions(runs())->ReportAggregatesOnly(true);
}

// The serving program at its prompt and the echo program beside it; false, with the error, when
// either did not start.
bool startBoth(benchmark::State& state, Terminal& terminal, std::optional<Terminal>& echo) {
  if (!showsItsPrompt(terminal)) {
    state.SkipWithError("the program did not show its prompt");
    return false;
  }
  echo.emplace(echoing());
  if (!echo->started() || !echo->readUntil(kDrawn, 0)) {
    state.SkipWithError("the echo program did not start");
    return false;
  }
  return true;
}

// Keys 30 ms apart through the serving program, from the key byte to the line drawn again, and the same
// keys through the raw echo program, a sentence to each by turns, so that both meet the machine as it
// is at that moment; with 1,000 keys or more (GAREUM_SERVING_ROUNDS=4) also the controller's own share
// from its log.
void BM_KeysAtHumanPace(benchmark::State& state) {
  Home home;
  for (auto _ : state) {
    Terminal terminal = serving(home.path());
    std::optional<Terminal> echo;
    if (!startBoth(state, terminal, echo))
      return;
    double atPrompt = terminal.memory("VmHWM");
    const int rounds = environmentCount("GAREUM_SERVING_ROUNDS", 2);
    std::vector<std::string> texts;
    for (int round = 0; round < rounds; ++round)
      for (const std::string& text : sentences())
        texts.push_back(text);
    std::vector<std::string> keys;
    Pace::Typed own, echoed;
    if (std::optional<std::string> error = typeByTurns(terminal, *echo, texts, false, own, echoed, keys)) {
      state.SkipWithError(error->c_str());
      return;
    }
    echo->send("\x03");
    std::vector<double>& times = own.times;
    if (std::getenv("GAREUM_SERVING_SLOW_KEYS") != nullptr)
      listSlowKeys(keys, times);
    if (const char* path = std::getenv("GAREUM_SERVING_KEY_TIMES"))
      writeKeyTimes(path, keys, times, own.processor);
    state.counters["first_key_us"] = times.front();
    times.erase(times.begin());
    keyCounters(state, times);
    // The first key meets a program that has only just started.
    if (!own.processor.empty())
      own.processor.erase(own.processor.begin());
    processorCounters(state, own, echoed);
    state.counters["peak_at_prompt_mb"] = atPrompt;
    if (!terminal.quit())
      state.SkipWithError("the program did not end cleanly");
    controllerCounters(state, home.path());
    echoCounters(state, echoed, times);
  }
}
BENCHMARK(BM_KeysAtHumanPace)->Apply(repeated);

// Types the sentences at a human pace by turns into `terminal`, whose line the benchmark filled, and
// into `echo`, every Return as a space so that the line only grows; reports their figures and quits.
void typeOntoTheLine(benchmark::State& state, Terminal& terminal, Terminal& echo) {
  std::vector<std::string> keys;
  Pace::Typed own, echoed;
  if (std::optional<std::string> error = typeByTurns(terminal, echo, sentences(), true, own, echoed, keys)) {
    state.SkipWithError(error->c_str());
    return;
  }
  echo.send("\x03");
  keyCounters(state, own.times);
  processorCounters(state, own, echoed);
  echoCounters(state, echoed, own.times);
  if (!terminal.quit())
    state.SkipWithError("the program did not end cleanly");
}

// 2,000 characters of English words.
std::string longLine() {
  const std::string_view filler = "the quick brown fox jumps over the lazy dog ";
  std::string line;
  while (line.size() < 2000)
    line += filler;
  line.resize(2000);
  return line;
}

// The same keys 30 ms apart at the end of a line of 2,000 characters, typed back to back first, each
// waited for.
void BM_KeysOnALongLine(benchmark::State& state) {
  Home home;
  for (auto _ : state) {
    Terminal terminal = serving(home.path());
    std::optional<Terminal> echo;
    if (!startBoth(state, terminal, echo))
      return;
    std::vector<std::string> line;
    for (char typed : longLine())
      line.emplace_back(1, typed);
    if (!typeBackToBack(terminal, line)) {
      state.SkipWithError("a key of the long line was not drawn");
      return;
    }
    typeOntoTheLine(state, terminal, *echo);
  }
}
BENCHMARK(BM_KeysOnALongLine)->Apply(repeated);

// The same keys right after a paste of 2,000 characters into the line (marked as a paste, as a terminal
// sends it), with no pause before them: whatever the program does after the paste falls on these keys,
// in their processor time.
void BM_KeysAfterAPaste(benchmark::State& state) {
  Home home;
  for (auto _ : state) {
    Terminal terminal = serving(home.path());
    std::optional<Terminal> echo;
    if (!startBoth(state, terminal, echo))
      return;
    std::size_t from = terminal.size();
    terminal.send("\x1b[200~" + longLine() + "\x1b[201~");
    if (!terminal.readUntil(kDrawn, from, std::chrono::seconds(5))) {
      state.SkipWithError("the paste was not drawn");
      return;
    }
    typeOntoTheLine(state, terminal, *echo);
  }
}
BENCHMARK(BM_KeysAfterAPaste)->Apply(repeated);

// The memory the program holds after 3,000 words, typed as fast as it draws them.
void BM_MemoryAfter3000Words(benchmark::State& state) {
  Home home;
  std::vector<std::string> texts = sentences();
  std::size_t words = 0;
  for (const std::string& text : texts)
    words += static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }));
  int rounds = static_cast<int>((3000 + words - 1) / words);
  for (auto _ : state) {
    Terminal terminal = serving(home.path());
    if (!showsItsPrompt(terminal)) {
      state.SkipWithError("the program did not show its prompt");
      return;
    }
    if (!typeBackToBack(terminal, keysOf(texts, rounds))) {
      state.SkipWithError("a key was not drawn");
      return;
    }
    state.counters["words"] = static_cast<double>(words * static_cast<std::size_t>(rounds));
    state.counters["resident_mb"] = terminal.memory("VmRSS");
    state.counters["peak_mb"] = terminal.memory("VmHWM");
    if (!terminal.quit())
      state.SkipWithError("the program did not end cleanly");
  }
}
BENCHMARK(BM_MemoryAfter3000Words)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
