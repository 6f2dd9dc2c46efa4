// Child processes on Linux: posix_spawn with close-on-exec pipes, pidfd waits and signals, and a
// reaper thread for children whose owner went away.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/main_queue.h"
#include "platform/processes.h"
#include "unique_fd.h"

// Starts children with posix_spawn, exchanges bytes with them over non-blocking pipes and follows
// their end through a pidfd. Reads and writes try the system call first and turn to the main queue
// only when it would block, so deadlines follow that queue's clock. Reaping happens under the
// object's mutex and stores the exit status; from then on the process id may belong to another
// process, so the stored status is checked before the child is touched again. A child still
// running when its object is destroyed passes to the Reaper, whose one thread waits for it.
extern char** environ;

namespace gareum::platform {
namespace {

int pidfdOpen(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSignal(int processDescriptor, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, processDescriptor, signal, nullptr, 0));
}

// The exit code and the signal number arrive in the same field, and si_code tells them apart: exit
// code 3 gives {3, 0}, SIGKILL gives {-1, 9}.
ExitStatus statusOf(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED)
    return {info.si_status, 0};
  return {-1, info.si_status};
}

// Reaps the child `pid` if it has ended; with `block`, waits for it to end.
std::optional<ExitStatus> reapChild(pid_t pid, bool block) {
  // Zeroed because waitid with WNOHANG also succeeds while the child still runs; si_pid left at 0
  // then shows that nothing was reaped.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | (block ? 0 : WNOHANG)) != 0) {
    if (errno != EINTR)
      return ExitStatus{};  // not our child any more: someone else reaped it
  }
  if (info.si_pid == 0)
    return std::nullopt;
  return statusOf(info);
}

// Reaps children whose owner let them go, as they end.
class Reaper {
 public:
  static Reaper& shared() {
    static Reaper* reaper = new Reaper();  // never destroyed: its thread runs to the end
    return *reaper;
  }

  // Takes over the pidfd, which the loop closes after reaping. The thread starts with the first
  // orphan; the write to the eventfd wakes a poll already under way, so that the new child is
  // included.
  void adopt(pid_t pid, int processDescriptor) {
    std::lock_guard lock(mutex_);
    orphans_.push_back({pid, processDescriptor});
    if (!started_) {
      started_ = true;
      std::thread([this] { loop(); }).detach();
    }
    std::uint64_t one = 1;
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

 private:
  struct Orphan {
    pid_t pid;
    int processDescriptor;
  };

  Reaper() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  void loop() {
    while (true) {
      std::vector<pollfd> entries{{wake_, POLLIN, 0}};
      // A copy, so that the poll can block without holding the mutex and adopt() can get in.
      std::vector<Orphan> orphans;
      {
        std::lock_guard lock(mutex_);
        orphans = orphans_;
      }
      for (const Orphan& orphan : orphans)
        entries.push_back({orphan.processDescriptor, POLLIN, 0});
      while (::poll(entries.data(), entries.size(), -1) < 0 && errno == EINTR) {
      }
      // Resets the wake count. The eventfd is non-blocking, so this does not hang when only a
      // child's end woke the poll.
      std::uint64_t count = 0;
      while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
      }
      for (std::size_t index = 0; index < orphans.size(); ++index) {
        // Entry 0 is the eventfd, so each orphan's entry sits one place further on.
        if (entries[index + 1].revents == 0)
          continue;
        const Orphan& orphan = orphans[index];
        if (!reapChild(orphan.pid, false))
          continue;
        ::close(orphan.processDescriptor);
        std::lock_guard lock(mutex_);
        std::erase_if(orphans_, [&](const Orphan& kept) { return kept.pid == orphan.pid; });
      }
    }
  }

  const int wake_;
  std::mutex mutex_;
  std::vector<Orphan> orphans_;
  bool started_ = false;
};

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

std::optional<Pipe> makePipe(int& number) {
  int ends[2];
  // Close-on-exec is set as the pipe is made, so an exec from another thread cannot catch the ends
  // without it.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    number = errno;
    return std::nullopt;
  }
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// F_SETFL replaces the status flags as a whole, so the current ones are read and kept.
void setNonBlocking(int descriptor) {
  int flags = ::fcntl(descriptor, F_GETFL);
  ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

// The spawn attributes and file actions, freed on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
};

}  // namespace

void ignoreBrokenPipes() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

void openMissingStandardStreams() {
  // Going upwards matters: with 0 and 2 missing, 0 is filled first, so that 2 is the lowest free
  // one when its turn comes.
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
      continue;
    // open() gives the lowest free descriptor: this one.
    int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (opened != descriptor && opened >= 0)
      ::close(opened);
  }
}

std::string ChildProcess::Spawned::description() const {
  return "start child process: " + std::error_code(number, std::generic_category()).message();
}

// Takes ownership of the descriptors; -1 stands for a stream without a pipe.
ChildProcess::ChildProcess(pid_t pid, int processDescriptor, int input, int output, int error)
    : pid_(pid), processDescriptor_(processDescriptor), input_(input), output_(output), error_(error) {}

// The pidfd is closed here only when the child has been reaped; otherwise it goes to the Reaper
// together with the process id.
ChildProcess::~ChildProcess() {
  for (int descriptor : {input_, output_, error_})
    if (descriptor >= 0)
      ::close(descriptor);
  std::lock_guard lock(mutex_);
  if (!status_ && !reap(false))
    Reaper::shared().adopt(pid_, processDescriptor_);
  else
    ::close(processDescriptor_);
}

ChildProcess::Spawned ChildProcess::spawn(const SpawnOptions& options) {
  int number = 0;
  // Owns both ends until the function returns, so a failure closes them all. After a successful
  // start it closes the child's ends here; an open writing end would keep the application from
  // ever reading end of file.
  std::optional<Pipe> pipes[3];
  const Stream streams[3] = {options.input, options.output, options.error};
  SpawnSetup setup;
  for (int target = 0; target < 3; ++target) {
    switch (streams[target]) {
      case Stream::pipe: {
        pipes[target] = makePipe(number);
        if (!pipes[target])
          return {nullptr, number};
        int childEnd = target == 0 ? pipes[target]->read.get() : pipes[target]->write.get();
        // dup2 clears close-on-exec on the copy only; the original closes at exec.
        ::posix_spawn_file_actions_adddup2(&setup.actions, childEnd, target);
        break;
      }
      case Stream::null:
        ::posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null",
                                           target == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
      // Without an action the child keeps the application's own descriptor.
      case Stream::inherit:
        break;
    }
  }
  // Descriptors that other code opened without close-on-exec never reach the child either.
  ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (!options.workingFolder.empty())
    ::posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingFolder.c_str());

  // Every signal at its default and none blocked: the application ignores SIGPIPE, its child must not.
  sigset_t all, none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(&setup.attributes, &all);
  ::posix_spawnattr_setsigmask(&setup.attributes, &none);
  // The attributes take effect only with their flags set.
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (options.newProcessGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    ::posix_spawnattr_setpgroup(&setup.attributes, 0);
  }
  ::posix_spawnattr_setflags(&setup.attributes, flags);

  // The pointer arrays refer to these local strings, which must stay unchanged until posix_spawn
  // returns.
  std::string program = options.executable.string();
  std::vector<char*> argv{program.data()};
  std::vector<std::string> arguments = options.arguments;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = options.environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp;
  for (std::string& entry : environment)
    envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  // The error comes back as the result, not in errno. An environment given but empty starts the
  // child with none, while one not given passes the application's own.
  number = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                         options.environment ? envp.data() : environ);
  if (number != 0)
    return {nullptr, number};

  // The child is ours and not yet waited for, so its process id cannot have been reused.
  int processDescriptor = pidfdOpen(pid);
  // The object cannot wait or signal without a pidfd, so the child is killed and reaped before the
  // failure is reported. The error is saved first, since the later calls may change errno.
  if (processDescriptor < 0) {
    number = errno;
    ::kill(pid, SIGKILL);
    reapChild(pid, true);
    return {nullptr, number};
  }
  // Releases the application's end from its owner so that it outlives this function. Only this end
  // becomes non-blocking; the child's end keeps blocking as programs expect.
  auto parentEnd = [&](int target) {
    if (!pipes[target])
      return -1;
    int descriptor = target == 0 ? pipes[target]->write.release() : pipes[target]->read.release();
    setNonBlocking(descriptor);
    return descriptor;
  };
  int input = parentEnd(0), output = parentEnd(1), error = parentEnd(2);
  return {std::shared_ptr<ChildProcess>(new ChildProcess(pid, processDescriptor, input, output, error)), 0};
}

std::optional<int> ChildProcess::write(std::string_view bytes, std::optional<double> deadline) {
  if (input_ < 0)
    return EBADF;
  // A pipe may take only part: if 65,536 of 100,000 bytes go in, the next round offers the
  // remaining 34,464. On an error or timeout, the part already written stays with the child.
  while (!bytes.empty()) {
    ssize_t written = ::write(input_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0 && errno != EAGAIN)
      return errno;
    if (!mainQueue().waitFor(input_, Readiness::writable, deadline))
      return ETIMEDOUT;
  }
  return std::nullopt;
}

void ChildProcess::closeInput() {
  if (input_ >= 0)
    ::close(input_);
  // Makes a second close do nothing and a later write() return EBADF.
  input_ = -1;
}

int ChildProcess::descriptor(Output which) const {
  return which == Output::output ? output_ : error_;
}

void ChildProcess::closeOutput(Output which) {
  int& descriptor = end(which);
  if (descriptor >= 0)
    ::close(descriptor);
  descriptor = -1;
}

ReadResult ChildProcess::readSome(Output which, std::size_t most, std::optional<double> deadline) {
  int descriptor = end(which);
  if (descriptor < 0)
    return {ReadOutcome::failed, {}, EBADF};
  // At least one byte, since a read into an empty buffer returns 0 and would look like the end of
  // the stream.
  std::string buffer(std::max<std::size_t>(most, 1), '\0');
  while (true) {
    ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
    if (count > 0) {
      buffer.resize(static_cast<std::size_t>(count));
      return {ReadOutcome::data, std::move(buffer), 0};
    }
    if (count == 0)
      return {ReadOutcome::end, {}, 0};
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN)
      return {ReadOutcome::failed, {}, errno};
    if (!mainQueue().waitFor(descriptor, Readiness::readable, deadline))
      return {ReadOutcome::timedOut, {}, 0};
  }
}

ReadResult ChildProcess::readToEnd(Output which, std::size_t limit, std::optional<double> deadline) {
  // Starts as data, so a stream that ends without a byte still gives data with empty bytes.
  ReadResult whole{ReadOutcome::data, {}, 0};
  while (true) {
    // Never more than one byte past the limit, so that an endless child costs limit + 1 bytes.
    std::size_t most = std::min<std::size_t>(64 * 1024, limit + 1 - whole.bytes.size());
    ReadResult piece = readSome(which, most, deadline);
    switch (piece.outcome) {
      case ReadOutcome::data:
        whole.bytes += piece.bytes;
        // With a limit of 10 and 10 bytes held, the next read asks for one more: a byte makes it
        // overLimit, the end returns the 10 as data.
        if (whole.bytes.size() > limit) {
          whole.outcome = ReadOutcome::overLimit;
          return whole;
        }
        continue;
      case ReadOutcome::end:
        return whole;
      // A timeout or failure keeps the bytes gathered so far.
      default:
        whole.outcome = piece.outcome;
        whole.number = piece.number;
        return whole;
    }
  }
}

// The caller holds the mutex and has found no stored status. A child that someone else reaped gets
// the default status, code -1 and signal 0, and counts as ended.
bool ChildProcess::reap(bool block) {
  std::optional<ExitStatus> status = reapChild(pid_, block);
  if (status)
    status_ = status;
  return status.has_value();
}

bool ChildProcess::signal(int signal) {
  std::lock_guard lock(mutex_);
  if (status_)
    return false;
  // Through the pidfd: a reused process id is never hit.
  return pidfdSignal(processDescriptor_, signal) == 0;
}

bool ChildProcess::terminate() {
  return signal(SIGTERM);
}

bool ChildProcess::kill() {
  return signal(SIGKILL);
}

bool ChildProcess::signalProcessGroup(pid_t group, int signal) {
  // Negating a negative group would address a single process, and 0 would mean the application's
  // own group.
  if (group <= 0)
    return false;
  return ::kill(-group, signal) == 0;
}

bool ChildProcess::processGroupExists(pid_t group) {
  if (group <= 0)
    return false;
  // Signal 0 only checks. EPERM means that the group has processes which may not be signalled.
  return ::kill(-group, 0) == 0 || errno == EPERM;
}

pid_t ChildProcess::ownProcessId() {
  return ::getpid();
}

pid_t ChildProcess::ownProcessGroup() {
  return ::getpgrp();
}

bool ChildProcess::running() {
  std::lock_guard lock(mutex_);
  // The stored status comes first, as the process id must not be waited for again after reaping.
  return !status_ && !reap(false);
}

bool ChildProcess::ended() {
  std::lock_guard lock(mutex_);
  if (status_)
    return true;
  // A timeout of 0 looks without waiting, and polling the pidfd leaves the child unreaped.
  pollfd entry{processDescriptor_, POLLIN, 0};
  while (::poll(&entry, 1, 0) < 0) {
    if (errno != EINTR)
      return false;
  }
  return (entry.revents & POLLIN) != 0;
}

bool ChildProcess::awaitEnd(std::optional<double> deadline) {
  // Looks before waiting, so an ended child is noticed even when the deadline has passed.
  return ended() || (mainQueue().waitFor(processDescriptor_, Readiness::readable, deadline) && ended());
}

std::optional<ExitStatus> ChildProcess::wait(std::optional<double> deadline) {
  while (true) {
    {
      // Held only for the check, so other threads can still signal the child during the wait
      // below.
      std::lock_guard lock(mutex_);
      if (status_ || reap(false))
        return status_;
    }
    // The pidfd turns readable when the child ends.
    if (!mainQueue().waitFor(processDescriptor_, Readiness::readable, deadline)) {
      // The child may have ended just as the deadline passed, so it is checked once more.
      std::lock_guard lock(mutex_);
      if (status_ || reap(false))
        return status_;
      return std::nullopt;
    }
  }
}

}  // namespace gareum::platform
