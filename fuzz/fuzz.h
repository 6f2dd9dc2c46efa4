// What the fuzz targets share: the input as text, a check that stops the run when it fails, and a
// scratch home folder for the readers of files in place.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace gareum::fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A property every accepted input must have; libFuzzer keeps the input that broke it.
inline void require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

// A fresh folder under the temporary folder, made HOME for the run and removed when the run ends.
inline const std::filesystem::path& scratchHome() {
  static const std::filesystem::path home = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "gareum-fuzz-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder is made");
    ::setenv("HOME", pattern.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratchHome(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return home;
}

// Puts `bytes` at `path` in a new file with `mode`, making the folders on the way. (A file cut short
// and written again would make the file system flush it at every run.)
inline void plant(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  ::unlink(path.c_str());
  int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  require(file >= 0, "a planted file opens");
  require(::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "a planted file is written");
  ::fchmod(file, mode);
  ::close(file);
}

}  // namespace gareum::fuzz
