// Kills a saving child process at random moments, again and again, to test what its files hold after.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace gareum::test {

// Reports, from the saving child, that save `n` is complete.
using Acknowledge = std::function<void(int n)>;

// Runs `save(first, acknowledge)` in a child process `rounds` times and kills each child with SIGKILL
// after a random wait of up to `longest`. Each child starts at the number after the last one
// acknowledged. After every kill `check` gets all numbers acknowledged so far.
inline void kill_while_saving(int rounds,
                              std::chrono::microseconds longest,
                              const std::function<void(int first, const Acknowledge& acknowledge)>& save,
                              const std::function<void(const std::vector<int>& acknowledged)>& check) {
  std::mt19937 random(20240517);  // fixed, so that a failure shows the same waits again
  std::uniform_int_distribution<long> wait(0, longest.count());
  std::vector<int> acknowledged;
  for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    const int first = acknowledged.empty() ? 0 : acknowledged.back() + 1;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_ends[0]);
      save(first, [&](int n) {
        if (::write(pipe_ends[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n))
          ::_exit(3);
      });
      ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int n = 0;
    while (true) {
      ssize_t got = ::read(pipe_ends[0], &n, sizeof n);
      if (got < 0 && errno == EINTR)
        continue;
      if (got != static_cast<ssize_t>(sizeof n))
        break;
      acknowledged.push_back(n);
    }
    ::close(pipe_ends[0]);
    // A child that ended by itself failed a save (or ran out of work before the kill).
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "a save failed in round " << round << " with status " << status;
    check(acknowledged);
  }
}

}  // namespace gareum::test
