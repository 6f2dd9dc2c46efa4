// The folder watch on Linux: inotify events read on the main queue.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/files.h"
#include "unique_fd.h"

namespace gareum::platform {

FolderWatch::FolderWatch(int descriptor, Changed changed)
    : descriptor_(descriptor), changed_(std::move(changed)) {
  watch_ = mainQueue().watchReadable(descriptor_, [this] { readEvents(); });
}

FolderWatch::~FolderWatch() {
  watch_.cancel();
  ::close(descriptor_);
}

std::unique_ptr<FolderWatch> FolderWatch::start(const std::filesystem::path& folder,
                                                Changed changed,
                                                std::optional<FileError>* error) {
  auto fail = [&](std::string step, int number) {
    if (error != nullptr)
      *error = FileError{std::move(step), number};
    return nullptr;
  };
  UniqueFd events(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!events.valid())
    return fail("watch folder", errno);
  constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (::inotify_add_watch(events.get(), folder.c_str(), kMask) < 0)
    return fail("watch folder", errno);
  return std::unique_ptr<FolderWatch>(new FolderWatch(events.release(), std::move(changed)));
}

void FolderWatch::readEvents() {
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[16 * 1024];
  while (true) {
    ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;
    for (ssize_t offset = 0; offset < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      std::string name = event->len > 0 ? std::string(event->name) : std::string();
      if ((event->mask & IN_IGNORED) == 0 && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (names.empty())
    return;
  Changed changed = changed_;  // the callback may destroy this watch
  changed(names);
}

}  // namespace gareum::platform
