// The user's defaults on Linux: one binary property list per domain at
// $HOME/Library/Preferences/<domain>.plist, changed under an advisory lock and replaced atomically.
//
// Reads are served from memory. A watcher thread follows the Preferences folder through inotify and
// marks the domain changed when its file is replaced, written or removed; the next read then loads
// the file again. Reads with no change in between make no system call, and another process's write
// is seen as soon as the watcher has taken its event. While someone observes outside changes, the
// watcher loads the file itself, so that they hear of another process's write without waiting for a
// read; the keys are those whose values differ from what this object held.
//
// A write that fails keeps its changes in memory, where reads see them, and is logged once for each
// cause; every later change, and the end of the object at exit, writes them again.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "io.h"
#include "platform/defaults.h"
#include "platform/files.h"
#include "platform/key_path.h"
#include "platform/logger.h"
#include "platform/process_info.h"
#include "platform/property_list_file.h"
#include "store_file.h"
#include "unique_fd.h"

namespace gareum::platform {

namespace {

namespace file = store::file;

// No preferences file comes near this; a larger one is not read.
constexpr std::size_t kReadLimit = std::size_t{64} << 20;

// Calls `each` with every event queued on the inotify descriptor `watch`, until none is left.
template <class Each>
void takeEvents(int watch, Each&& each) {
  alignas(inotify_event) char buffer[8192];
  ssize_t count;
  while ((count = ::read(watch, buffer, sizeof buffer)) > 0)
    for (ssize_t offset = 0; offset < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      each(*event);
    }
}

// A domain names a file in the Preferences folder, and nothing outside it.
bool namesFile(std::string_view domain) {
  return !domain.empty() && domain != "." && domain != ".." && domain.find('/') == std::string_view::npos &&
         domain.find('\0') == std::string_view::npos;
}

std::filesystem::path preferencesFolder() {
  return std::filesystem::path(processInfo().homeFolder()) / "Library" / "Preferences";
}

enum class Status { ok, missing, unusable };

struct Loaded {
  Status status = Status::missing;
  PropertyDictionary domain;
};

// A domain's file contents as its dictionary; none when they are not one.
std::optional<PropertyDictionary> parseDomain(std::string_view bytes) {
  std::optional<PropertyValue> value = parsePropertyList(bytes);
  auto* domain = value ? std::get_if<PropertyDictionary>(&value->storage()) : nullptr;
  if (!domain)
    return std::nullopt;
  return std::move(*domain);
}

Loaded load(const std::filesystem::path& path) {
  FileContents contents = readFile(path, kReadLimit);
  if (contents.status == ReadStatus::missing)
    return {};
  if (contents.status != ReadStatus::ok)
    return {Status::unusable, {}};
  std::optional<PropertyDictionary> domain = parseDomain(contents.bytes);
  if (!domain)
    return {Status::unusable, {}};
  return {Status::ok, std::move(*domain)};
}

// What a file was when it was last looked at; a replaced or rewritten file differs in one of these.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};

  bool operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
  // File times move in coarse steps, so a write within the last moments can leave them as they were:
  // such a file is read again every time.
  bool recent() const {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return changed.tv_sec + 2 >= now.tv_sec || modified.tv_sec + 2 >= now.tv_sec;
  }
};

// The keys whose values differ between two domains, leaving out those in `skipped`.
template <class Skipped>
std::vector<std::string> differingKeys(const PropertyDictionary& before,
                                       const PropertyDictionary& after,
                                       const Skipped& skipped) {
  std::vector<std::string> keys;
  auto note = [&](const std::string& key) {
    if (skipped.find(key) == skipped.end())
      keys.push_back(key);
  };
  auto old = before.begin(), now = after.begin();
  while (old != before.end() || now != after.end()) {
    if (now == after.end() || (old != before.end() && old->first < now->first)) {
      note((old++)->first);
    } else if (old == before.end() || now->first < old->first) {
      note((now++)->first);
    } else {
      if (old->second != now->second)
        note(old->first);
      ++old;
      ++now;
    }
  }
  return keys;
}

std::optional<Stamp> stampOf(const char* path) {
  struct stat status {};
  if (::lstat(path, &status) != 0)
    return std::nullopt;
  return Stamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

class FileDefaults final : public Defaults {
 public:
  FileDefaults(std::string domain, std::filesystem::path folder)
      : domain_(std::move(domain)),
        persistent_(namesFile(domain_)),
        folder_(std::move(folder)),
        file_(folder_ / (domain_ + ".plist")),
        lock_file_(folder_ / (domain_ + ".plist.lock")),
        inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (!persistent_)
      return;
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    // Watching before the first load: a write in between is not missed.
    if (inotify_.valid() && wake_.valid()) {
      watchFolder();
      watcher_ = std::thread([this] { watch(); });
    }
    stored_ = load(file_).domain;
  }

  ~FileDefaults() override {
    {
      std::lock_guard writing(write_mutex_);
      if (!pending_.empty())
        (void)write();
    }
    if (watcher_.joinable()) {
      std::uint64_t one = 1;
      io::write_all(wake_.get(), std::string_view(reinterpret_cast<const char*>(&one), sizeof one));
      watcher_.join();
    }
  }

  std::string domain() const override { return domain_; }

  std::optional<PropertyValue> object(std::string_view key) const override {
    refreshIfChanged();
    std::lock_guard lock(mutex_);
    return layered(arguments_, stored_, key);
  }

  void set(std::string_view key, PropertyValue value) override { change(key, std::move(value)); }

  void remove(std::string_view key) override { change(key, std::nullopt); }

  PropertyDictionary persistentDomain() const override {
    refreshIfChanged();
    std::lock_guard lock(mutex_);
    return stored_;
  }

  PropertyDictionary volatileArguments() const override {
    std::lock_guard lock(mutex_);
    return arguments_;
  }

  void setVolatileArguments(PropertyDictionary arguments) override {
    std::lock_guard lock(mutex_);
    arguments_ = std::move(arguments);
    renew();
  }

  void observeChanges(std::function<void()> observer) override {
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(observer));
  }

  void observeOutsideChanges(std::function<void(const std::vector<std::string>&)> observer) override {
    {
      std::lock_guard lock(mutex_);
      outside_observers_.push_back(std::move(observer));
    }
    outside_observed_.store(true, std::memory_order_release);
  }

  GAREUM_KEY_PATH std::uint64_t generation() const override {
    // Asked at every setting a key reads: the file is read again only after its watch saw a change.
    if (changed_.load(std::memory_order_acquire))
      refreshIfChanged();
    return generation_.load(std::memory_order_acquire);
  }

 private:
  // Stores `value` under `key`, or removes the key when there is none. A value the file cannot hold is
  // refused, and changes nothing.
  void change(std::string_view key, std::optional<PropertyValue> value) {
    std::vector<std::string> outside;
    {
      std::lock_guard writing(write_mutex_);
      if (value) {
        PropertyValue entry(PropertyDictionary{{std::string(key), *value}});
        if (std::optional<std::string> reason = unwritablePropertyList(entry, PropertyListFormat::binary)) {
          report("encode: " + *reason);
          return;
        }
      }
      pending_.insert_or_assign(std::string(key), std::move(value));
      outside = write();
    }
    notify();
    tellOutside(outside);
  }

  // Writes the changes not yet saved on top of the file as it is now, so that keys other processes
  // wrote meanwhile stay; they are kept for the next write when this one fails. Under write_mutex_.
  // Returns the keys other processes changed that this object had not seen yet.
  [[nodiscard]] std::vector<std::string> write() {
    PropertyDictionary domain;
    {
      std::lock_guard lock(mutex_);
      domain = stored_;
    }
    std::optional<std::string> failed;
    if (persistent_) {
      std::error_code made;
      std::filesystem::create_directories(folder_, made);
      watchFolder();
      FileLock lock = FileLock::acquire(lock_file_, FileLock::Kind::exclusive, FileLock::Wait::block);
      if (made)
        failed = FileError{"create folder", made.value()}.description();
      else if (!lock.locked())
        failed = lock.error() ? lock.error()->description() : std::string("lock file: busy");
      if (!failed) {
        Loaded loaded = load(file_);
        // The unreadable file is kept aside rather than lost under the new one.
        file::Kept kept = loaded.status == Status::unusable ? file::keep_aside(file_) : file::Kept{};
        if (!kept.error.empty()) {
          failed = kept.error;
        } else {
          domain = std::move(loaded.domain);
          applyPending(domain);
          std::optional<std::string> bytes =
              serializePropertyList(PropertyValue(domain), PropertyListFormat::binary);
          if (!bytes)
            failed = "encode: " +
                     unwritablePropertyList(PropertyValue(domain), PropertyListFormat::binary).value_or("");
          else if (std::optional<FileError> error = replaceFile(file_, *bytes, 0600))
            failed = error->description();
        }
      }
    }
    applyPending(domain);
    std::vector<std::string> outside;
    {
      std::lock_guard lock(mutex_);
      if (outside_observed_.load(std::memory_order_acquire))
        outside = differingKeys(stored_, domain, pending_);
      stored_ = std::move(domain);
      renew();
    }
    if (!failed)
      pending_.clear();
    report(failed);
    return outside;
  }

  void applyPending(PropertyDictionary& domain) const {
    for (const auto& [key, value] : pending_) {
      if (value)
        domain.insert_or_assign(key, *value);
      else if (auto found = domain.find(key); found != domain.end())
        domain.erase(found);
    }
  }

  // Logs a failure once for each cause in a row ("<step>: <error>", never a value); success ends the row.
  void report(std::optional<std::string> cause) {
    if (cause && cause != reported_)
      Logger("org.gareum.platform", "defaults").error("preferences not saved: " + *cause);
    reported_ = std::move(cause);
  }

  void notify() {
    std::vector<std::function<void()>> observers;
    {
      std::lock_guard lock(mutex_);
      observers = observers_;
    }
    for (const auto& observer : observers)
      observer();
  }

  // Loads the file again when the watcher saw it change, and tells what another process changed. The
  // write lock keeps a load from replacing what a write of this object has just stored.
  void refreshIfChanged() const {
    if (!changed_.load(std::memory_order_acquire))
      return;
    std::vector<std::string> outside;
    {
      std::lock_guard writing(write_mutex_);
      if (!changed_.exchange(false, std::memory_order_acq_rel))
        return;
      PropertyDictionary domain = load(file_).domain;
      applyPending(domain);
      std::lock_guard lock(mutex_);
      if (outside_observed_.load(std::memory_order_acquire))
        outside = differingKeys(stored_, domain, pending_);
      stored_ = std::move(domain);
      renew();
    }
    tellOutside(outside);
  }

  void tellOutside(const std::vector<std::string>& keys) const {
    if (keys.empty())
      return;
    std::vector<std::function<void(const std::vector<std::string>&)>> observers;
    {
      std::lock_guard lock(mutex_);
      observers = outside_observers_;
    }
    for (const auto& observer : observers)
      observer(keys);
  }

  // What the reads give has changed; called with mutex_ held, after the change.
  void renew() const { generation_.store(freshGeneration(), std::memory_order_release); }

  // Watches the Preferences folder once it exists (a write creates it); safe while the watcher waits.
  void watchFolder() {
    if (!inotify_.valid() || watching_.load())
      return;
    constexpr std::uint32_t events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(inotify_.get(), folder_.c_str(), events) >= 0)
      watching_.store(true);
  }

  void watch() {
    const std::string name = file_.filename().string();
    pollfd descriptors[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    for (;;) {
      if (::poll(descriptors, 2, -1) < 0) {
        if (errno == EINTR)
          continue;
        return;
      }
      if (descriptors[1].revents != 0 || (descriptors[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        return;
      takeEvents(inotify_.get(), [&](const inotify_event& event) {
        // Events without a name concern the folder itself, or lost events.
        if (event.len == 0 || name == event.name)
          changed_.store(true, std::memory_order_release);
        if ((event.mask & IN_IGNORED) != 0)
          watching_.store(false);
      });
      if (outside_observed_.load(std::memory_order_acquire))
        refreshIfChanged();
    }
  }

  const std::string domain_;
  const bool persistent_;  // false for a domain that cannot name a file: kept in memory only
  const std::filesystem::path folder_;
  const std::filesystem::path file_;
  const std::filesystem::path lock_file_;

  mutable std::mutex write_mutex_;  // one write or reload at a time, and what follows
  // Changes the file does not hold yet, a removal as none.
  std::map<std::string, std::optional<PropertyValue>, std::less<>> pending_;
  std::optional<std::string> reported_;  // the cause of the failure last logged
  mutable std::mutex mutex_;             // what follows
  mutable PropertyDictionary stored_;
  PropertyDictionary arguments_;
  std::vector<std::function<void()>> observers_;
  std::vector<std::function<void(const std::vector<std::string>&)>> outside_observers_;

  mutable std::atomic<bool> changed_{false};
  std::atomic<bool> outside_observed_{false};
  mutable std::atomic<std::uint64_t> generation_{freshGeneration()};
  std::atomic<bool> watching_{false};
  UniqueFd inotify_;
  UniqueFd wake_;
  std::thread watcher_;
};

// The folders of the domains served from memory, each followed through inotify without a thread of its
// own: every check takes the events queued since the last one without waiting. A file in a watched
// folder is read again only after an event names it; an event about the folder itself (or lost
// events) drops the folder's watch, and its files are read again. Under the caller's lock.
class DomainFolders {
 public:
  // Watches `folder` unless it is watched already; false when it cannot be watched.
  bool watch(std::string_view folder) {
    if (!inotify_.valid())
      inotify_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify_.valid())
      return false;
    take();
    for (const auto& [descriptor, watched] : folders_)
      if (watched.path == folder)
        return true;
    constexpr std::uint32_t events = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM |
                                     IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    const std::string path(folder);
    int descriptor = ::inotify_add_watch(inotify_.get(), path.c_str(), events);
    if (descriptor < 0)
      return false;
    folders_[descriptor].path = path;
    return true;
  }

  // Whether `name` in `folder` may have changed since it was read, or the folder is no longer watched;
  // false from then on until the next change.
  bool changed(std::string_view folder, std::string_view name) {
    take();
    for (auto& [descriptor, watched] : folders_)
      if (watched.path == folder) {
        auto found = watched.changed.find(name);
        if (found == watched.changed.end())
          return false;
        watched.changed.erase(found);
        return true;
      }
    return true;
  }

 private:
  struct Watched {
    std::string path;
    std::set<std::string, std::less<>> changed;
  };

  void take() {
    takeEvents(inotify_.get(), [&](const inotify_event& event) {
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        forgetAll();
        return;
      }
      auto found = folders_.find(event.wd);
      if (found == folders_.end())
        return;
      if (event.len == 0) {
        // The folder itself moved, went or changed: its files are read again under a new watch.
        ::inotify_rm_watch(inotify_.get(), event.wd);
        folders_.erase(found);
        return;
      }
      found->second.changed.insert(event.name);
    });
  }

  void forgetAll() {
    for (const auto& [descriptor, watched] : folders_)
      ::inotify_rm_watch(inotify_.get(), descriptor);
    folders_.clear();
  }

  UniqueFd inotify_;
  std::map<int, Watched> folders_;
};

}  // namespace

std::shared_ptr<Defaults> standardDefaults(std::string_view domain) {
  return std::make_shared<FileDefaults>(std::string(domain), preferencesFolder());
}

std::shared_ptr<const PropertyDictionary> sharedPersistentDomain(std::string_view domain) {
  if (!namesFile(domain))
    return nullptr;
  // Foreign domains are read on typing paths (the text-replacement switch at every committed word): a
  // file its folder's watch saw no change of since its last read is served from memory with no look
  // at the file; without a watch, a file unchanged since its last read is, and a file read again with
  // the same bytes (a recent one) is not parsed again.
  struct Read {
    Stamp stamp;
    std::string bytes;
    std::shared_ptr<const PropertyDictionary> domain;  // none: unusable
    bool watched = false;
  };
  static std::mutex mutex;
  static std::map<std::string, Read, std::less<>> read;
  static DomainFolders watch;
  // Built as one text, its folder and name parts of it: this runs for every committed word.
  constexpr std::string_view preferences = "/Library/Preferences/", extension = ".plist";
  std::string path = processInfo().homeFolder();
  const std::size_t folderEnd = path.size() + preferences.size() - 1;
  path.reserve(path.size() + preferences.size() + domain.size() + extension.size());
  path.append(preferences).append(domain).append(extension);
  const std::string_view folder = std::string_view(path).substr(0, folderEnd);
  const std::string_view name = std::string_view(path).substr(folderEnd + 1);
  std::lock_guard lock(mutex);
  auto found = read.find(path);
  if (found != read.end() && found->second.watched && !watch.changed(folder, name))
    return found->second.domain;
  // Watched before the file is read: a change after the read is not missed.
  const bool watched = watch.watch(folder);
  if (watched)
    watch.changed(folder, name);
  std::optional<Stamp> stamp = stampOf(path.c_str());
  if (!stamp) {
    // A missing file is remembered while the watch can tell when it comes.
    if (watched)
      read.insert_or_assign(std::move(path), Read{Stamp{}, std::string(), nullptr, true});
    else if (found != read.end())
      read.erase(found);
    return nullptr;
  }
  if (found != read.end() && found->second.stamp == *stamp && !stamp->recent()) {
    found->second.watched = watched;
    return found->second.domain;
  }
  FileContents contents = readFile(path, kReadLimit);
  if (contents.status != ReadStatus::ok) {
    if (found != read.end())
      read.erase(found);
    return nullptr;
  }
  if (found == read.end() || found->second.bytes != contents.bytes) {
    std::optional<PropertyDictionary> parsed = parseDomain(contents.bytes);
    std::shared_ptr<const PropertyDictionary> shared =
        parsed ? std::make_shared<const PropertyDictionary>(std::move(*parsed)) : nullptr;
    found = read.insert_or_assign(std::move(path), Read{*stamp, std::move(contents.bytes), std::move(shared)})
                .first;
  }
  found->second.stamp = *stamp;
  found->second.watched = watched;
  return found->second.domain;
}

std::optional<PropertyDictionary> persistentDomain(std::string_view domain) {
  std::shared_ptr<const PropertyDictionary> shared = sharedPersistentDomain(domain);
  if (!shared)
    return std::nullopt;
  return *shared;
}

}  // namespace gareum::platform
