// Writing whole byte strings to a descriptor.
#include "io.h"

#include <unistd.h>

#include <cerrno>

namespace gareum::io {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
      return false;
    if (written == 0) {
      errno = EIO;  // a descriptor that takes nothing would loop for ever
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace gareum::io
