// Creation and removal of the private work folder.
#include "workdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace gareum_ai {
namespace {

namespace fs = std::filesystem;

// Makes a fresh directory under a parent folder and deletes it with its contents when the owning
// object dies. Creation tries numbered names until mkdir accepts one, then fixes the mode through
// a descriptor. The object keeps only the path, and an empty path means it owns nothing. Removal
// walks down through directory descriptors, so a link is unlinked rather than entered.
constexpr int kMaxNameAttempts = 100;

void remove_at(int parent, const char* name) {
  struct stat status;
  if (fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
    return;
  if (!S_ISDIR(status.st_mode)) {
    unlinkat(parent, name, 0);
    return;
  }
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    if (DIR* dir = fdopendir(fd)) {
      // The names are gathered before anything is deleted, because removing entries while readdir
      // is still walking the same directory can make it skip some.
      std::vector<std::string> names;
      while (dirent* entry = readdir(dir)) {
        std::string_view entry_name = entry->d_name;
        if (entry_name != "." && entry_name != "..")
          names.emplace_back(entry_name);
      }
      for (const std::string& entry_name : names)
        remove_at(dirfd(dir), entry_name.c_str());
      // A successful fdopendir takes over fd, so closedir releases it; only the failed branch
      // closes fd itself.
      closedir(dir);
    } else {
      close(fd);
    }
  }
  unlinkat(parent, name, AT_REMOVEDIR);
}

// Opens the folder just made without following a link, checks it is ours, and makes it 0700.
bool make_private(const fs::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat status;
  bool ours = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid();
  int changed = -1;
  if (ours) {
    do {
      // The mode given to mkdir is reduced by the umask, so the exact 0700 has to be set again
      // here.
      changed = fchmod(fd, 0700);
    } while (changed != 0 && errno == EINTR);
  }
  close(fd);
  return ours && changed == 0;
}

}  // namespace

fs::path WorkFolder::temporary_root() {
  const char* tmpdir = std::getenv("TMPDIR");
  fs::path root = tmpdir != nullptr && *tmpdir != '\0' ? fs::path(tmpdir) : fs::path("/tmp");
  std::error_code error;
  fs::path absolute = fs::absolute(root, error);
  return error ? root : absolute;
}

std::optional<WorkFolder> WorkFolder::create(const fs::path& parent) {
  std::error_code error;
  // A failure here is not checked: mkdir then fails with something other than EEXIST and create
  // returns nullopt.
  fs::create_directories(parent, error);
  std::string prefix = "gareum-ai-" + std::to_string(getpid()) + "-";
  for (int counter = 0; counter < kMaxNameAttempts; ++counter) {
    fs::path path = parent / (prefix + std::to_string(counter));
    if (mkdir(path.c_str(), 0700) != 0) {
      if (errno == EEXIST)
        continue;
      return std::nullopt;
    }
    if (!make_private(path))
      return std::nullopt;
    return WorkFolder(path);
  }
  return std::nullopt;
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)) {
  // A moved-from path need not be empty, and without this both destructors could remove the same
  // folder.
  other.path_.clear();
}

WorkFolder::~WorkFolder() {
  if (!path_.empty())
    remove_tree(path_);
}

void remove_tree(const fs::path& path) {
  fs::path parent = path.parent_path();
  int fd = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  remove_at(fd, path.filename().c_str());
  close(fd);
}

}  // namespace gareum_ai
