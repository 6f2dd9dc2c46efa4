// Shared pieces of the learning tool's tests: a virtual clock and memory reading, a private state
// folder laid out as the command line prepares it, a lock held by another process, a write made
// to fail, and a home with notes and answered labels to learn from.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "eval.h"
#include "fsx.h"
#include "ops.h"
#include "paths.h"
#include "state.h"
#include "test_support.h"
#include "unique_fd.h"

namespace gareum_learn::testing {

// Virtual time: a sleep moves the clock on; `on_read` runs at every reading of the clock.
class FakeMeter final : public clock::Meter {
 public:
  std::int64_t now_ns = 1'000'000'000'000;
  std::optional<std::int64_t> rss = 1'048'576;
  std::int64_t slept_ns = 0;
  std::function<void(FakeMeter&)> on_read;
  std::function<void(FakeMeter&)> on_sleep;

  std::int64_t monotonic_ns() override {
    if (on_read)
      on_read(*this);
    return now_ns;
  }
  void sleep_ns(std::int64_t duration) override {
    now_ns += duration;
    slept_ns += duration;
    if (on_sleep)
      on_sleep(*this);
  }
  std::optional<std::int64_t> peak_rss_bytes() override { return rss; }
};

// A home with its application-data and state folders, and a temporary folder of its own.
struct Home {
  gareum::test::TempFolder root{"gareum-learn-test"};
  Paths paths;
  FakeMeter meter;

  Home() {
    paths.home = root / "home";
    paths.app_data = paths.home / "Library/Application Support/Gareum";
    paths.state = paths.app_data / "Learning";
    paths.temp = root / "tmp";
    std::filesystem::create_directories(paths.temp);
    for (const char* sub : {"", "observations", "assets", "eval", "reports"})
      EXPECT_TRUE(fsx::private_dir(paths.state / sub).ok());
  }

  ops::Learner learner(std::int64_t now = 1'700'000'000) { return ops::Learner(paths, now, meter); }
  std::filesystem::path operator/(std::string_view name) const { return root / name; }
};

// Another process holding the exclusive flock on a file until this object ends.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      char answer = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &answer, 1);
      char ignored;
      while (::read(release[0], &ignored, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_.reset(release[1]);
    char answer = 'n';
    held_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() {
    release_.reset();
    if (pid_ > 0)
      ::waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  gareum::UniqueFd release_;
  bool held_ = false;
};

// Makes every atomic write of `target` by this process fail, by putting a folder where its
// temporary file goes, until this object ends.
class WriteBlocker {
 public:
  explicit WriteBlocker(const std::filesystem::path& target)
      : blocker_(target.parent_path() /
                 ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".tmp")) {
    std::filesystem::create_directory(blocker_);
  }
  ~WriteBlocker() {
    std::error_code ignored;
    std::filesystem::remove(blocker_, ignored);
  }
  WriteBlocker(const WriteBlocker&) = delete;
  WriteBlocker& operator=(const WriteBlocker&) = delete;

 private:
  std::filesystem::path blocker_;
};

// A home whose notes teach the keep word "zkfrk", which the engine on its own types as Hangul: three
// older documents to train on, on three days, and a newer one to validate with.
struct LearningHome : Home {
  static constexpr std::int64_t kNow = 1'700'000'000;
  static constexpr std::int64_t kDay = 86'400;
  inline static const std::string kSource = "s-00000000000000aa";

  state::Store store{paths.state};
  eval::Area area{paths.state / "eval"};

  std::filesystem::path notes() const { return root / "notes"; }

  // Registers the notes folder and writes its documents.
  void write_notes() {
    const char* texts[] = {"zkfrk hello\n", "zkfrk zkfrk 안녕\n", "zkfrk 한글\n", "zkfrk hello 안녕\n"};
    for (int i = 0; i < 4; ++i) {
      std::filesystem::path file = notes() / ("n" + std::to_string(i) + ".md");
      gareum::test::write_file(file, texts[i]);
      timespec times[2] = {{kNow - (4 - i) * kDay, 0}, {kNow - (4 - i) * kDay, 0}};
      ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    }
    state::State state = store.state().value();
    state.sources = {{kSource, notes().string(), "dir", 0}};
    EXPECT_TRUE(store.save_state(state).ok());
  }

  // Answers that meet the minimums: "ko" for dkssud, "en" for hello and three times for zkfrk,
  // "keep" for gksrmf, over ten sessions and seven days.
  void write_labels(std::size_t count = 200) {
    eval::Labels labels;
    std::int64_t today = clock::local_day(kNow);
    for (std::size_t i = 0; i < count; ++i) {
      const char* keys = i < 50 ? "dkssud" : i < 100 ? "hello" : i < 103 ? "zkfrk" : "gksrmf";
      const char* expected = i < 50 ? "ko" : i < 103 ? "en" : "keep";
      labels.labels.push_back({"g-" + std::to_string(i + 1), keys, "c" + std::to_string(i), expected,
                               "s" + std::to_string(i % 10), today - static_cast<std::int64_t>(i % 7), kNow,
                               "none"});
    }
    EXPECT_TRUE(area.save_labels(labels).ok());
  }

  ops::Budget budget(std::uint64_t seconds = 300) { return {meter.now_ns, seconds, 536'870'912, &meter}; }

  Result<ops::Value> run(std::string_view cadence, std::int64_t now = kNow, std::uint64_t seconds = 300) {
    return learner(now).run(cadence, false, budget(seconds));
  }
};

}  // namespace gareum_learn::testing
