// The phrase store on disk: the locked writer, the read-only follower, atomic saves.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "library.h"

namespace gareum_assist {

// `path` with the extension of its last component replaced by `extension` (added when it has
// none): "/a/personal-expressions.json" and "json.lock" give "/a/personal-expressions.json.lock".
std::string derived_path(std::string_view path, std::string_view extension);

// Takes an exclusive advisory lock on the open file, retrying for up to 500 ms while another
// process holds it.
bool lock(int fd);

class Store {
 public:
  enum class Mode { writer, read_only };

  // The writer creates missing folders, locks the store for the life of the process and reads
  // the file once; the read-only store takes no lock and loads the file if it exists.
  static std::optional<Store> open(const std::string& path, Mode mode);

  Store(Store&& other) noexcept;
  Store& operator=(Store&&) = delete;
  Store(const Store&) = delete;
  ~Store();

  // Read-only: re-reads the file when its size, modification time or identity changed. On
  // failure the previous state stays.
  bool reload();

  // Writer: replaces the file with `next` atomically; only then does `next` become the state.
  bool save(const State& next);

  const State& state() const { return state_; }
  Mode mode() const { return mode_; }

 private:
  struct Stamp {
    off_t size;
    std::time_t seconds;
    long nanoseconds;
    ino_t inode;
    dev_t device;
    bool operator==(const Stamp&) const = default;
  };

  Store(Mode mode, std::string path);

  Mode mode_;
  std::string path_;
  std::string temporary_path_;
  int lock_fd_ = -1;
  std::optional<Stamp> stamp_;
  State state_;
};

}  // namespace gareum_assist
