// Child processes: spawning with pipes or the null device, reading and writing with deadlines,
// signals to a process or its group, waiting, and reaping every child.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::platform {

// Ignores SIGPIPE in the whole process, so that writing to a child that went away fails with EPIPE
// instead of ending the program. The program calls it once at start; children start with every
// signal at its default.
void ignoreBrokenPipes();

// Opens the null device on each of the standard descriptors that the program was started without, so
// that the first file or watch it opens never takes descriptor 0, 1 or 2 and is read or written as one.
void openMissingStandardStreams();

// What a child's standard input, output or error is connected to.
enum class Stream { null, pipe, inherit };

struct SpawnOptions {
  std::filesystem::path executable;    // run as given, not looked up in PATH
  std::vector<std::string> arguments;  // after the program name, which is `executable`
  // "NAME=value" entries that make up the whole environment; nothing: the application's own.
  std::optional<std::vector<std::string>> environment;
  std::filesystem::path workingFolder;  // empty: the application's own
  Stream input = Stream::null;
  Stream output = Stream::null;
  Stream error = Stream::null;
  // The child leads a new process group of its own (its group id is its process id).
  bool newProcessGroup = false;
};

struct ExitStatus {
  int code = -1;   // the exit code, or -1 when a signal ended the child
  int signal = 0;  // the signal that ended the child, 0 when it exited
  bool operator==(const ExitStatus&) const = default;
};

enum class ReadOutcome {
  data,       // `bytes` holds what was read (read to end: all of it, the end reached)
  end,        // the child closed the stream and nothing was left (read some)
  timedOut,   // the deadline passed first; `bytes` holds what came before it
  overLimit,  // more than the limit arrived; `bytes` holds limit + 1 bytes and reading stopped
  failed,     // the stream is not a pipe or the read failed; `number` holds the error
};

struct ReadResult {
  ReadOutcome outcome = ReadOutcome::failed;
  std::string bytes;
  int number = 0;
};

// Deadlines are times on the uptime clock of the main queue in force, and every wait goes through
// that queue, so that a test clock drives them.
class ChildProcess {
 public:
  enum class Output { output, error };

  struct Spawned {
    std::shared_ptr<ChildProcess> child;  // nothing when the start failed
    int number = 0;                       // the error of a failed start
    // "start <executable>: <the system's description>", for a failed start.
    std::string description() const;
  };

  // Starts the child. No descriptor of the application but the three streams reaches it.
  static Spawned spawn(const SpawnOptions& options);

  // The child goes on running; a child never waited for is reaped in the background when it ends.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Writes every byte to the child's input. The error number on failure: EPIPE when the child no
  // longer reads, ETIMEDOUT at the deadline, EBADF when the input is not a pipe or was closed.
  std::optional<int> write(std::string_view bytes, std::optional<double> deadline = std::nullopt);
  // Closes the application's end of the input, so that the child reads end of file.
  void closeInput();

  // The reading end of an output pipe, non-blocking, for a readable watch on the main queue; -1 when
  // the stream is not a pipe or was closed. It stays owned by the child object.
  int descriptor(Output which) const;
  // Waits until the stream has data, ends or the deadline passes, then reads what it holds, at most
  // `most` bytes. A deadline already past reads only what is there.
  ReadResult readSome(Output which, std::size_t most, std::optional<double> deadline = std::nullopt);
  // Reads until the stream ends; stops when more than `limit` bytes arrived or at the deadline.
  ReadResult readToEnd(Output which, std::size_t limit, std::optional<double> deadline = std::nullopt);
  // Closes the application's end of an output pipe; a child that writes on gets SIGPIPE.
  void closeOutput(Output which);

  // Sends `signal` to the child itself; false once it has been reaped or when the system refuses.
  bool signal(int signal);
  bool terminate();  // SIGTERM
  bool kill();       // SIGKILL
  // Sends `signal` to the process group led by this child (its process id as group id).
  bool signalGroup(int signal) const { return signalProcessGroup(pid_, signal); }
  // Sends `signal` to the process group `group` (a positive group id); false when it has no process
  // or the system refuses.
  static bool signalProcessGroup(pid_t group, int signal);
  // Whether a process group `group` still has a process (zombies included).
  static bool processGroupExists(pid_t group);
  // The application's own process id and process group id.
  static pid_t ownProcessId();
  static pid_t ownProcessGroup();

  // Whether the child has not ended yet; reaps it when it has.
  bool running();
  // Whether the child has ended, without reaping it: an ended child that was not reaped keeps its
  // process id, and so its process group id, from being used again.
  bool ended();
  // Waits until the child has ended or the deadline passes, without reaping it; whether it ended.
  bool awaitEnd(std::optional<double> deadline);
  // Waits until the child ends and reaps it; nothing when the deadline passes first.
  std::optional<ExitStatus> wait(std::optional<double> deadline = std::nullopt);

 private:
  ChildProcess(pid_t pid, int processDescriptor, int input, int output, int error);
  bool reap(bool block);
  int& end(Output which) { return which == Output::output ? output_ : error_; }

  const pid_t pid_;
  int processDescriptor_;  // pidfd: readable once the child ended
  int input_;
  int output_;
  int error_;
  std::mutex mutex_;  // guards the reaping and the exit status
  std::optional<ExitStatus> status_;
};

}  // namespace gareum::platform
