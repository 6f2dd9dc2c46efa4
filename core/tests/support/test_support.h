// Small helpers shared by the test programs: temporary folders, whole-file reads and writes, gzip.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace gareum::test {

// A fresh folder under the system's temporary folder, removed with everything in it afterwards.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "gareum-test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // A child process that is still ending may write one last file while the folder goes, so the
  // removal is tried again for a few seconds.
  ~TempFolder() {
    for (int attempt = 0; attempt < 500; ++attempt) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
      if (!std::filesystem::exists(path_, ignored))
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A folder for a test whose death-test children run the test program again up to their statement: the
// test process makes it and hands it to each child through the environment variable `variable`, so that
// no child makes a folder it would never remove.
class InheritedFolder {
 public:
  InheritedFolder(const char* variable, std::string_view prefix) : variable_(variable) {
    if (const char* inherited = std::getenv(variable)) {
      path_ = inherited;
      return;
    }
    folder_.emplace(prefix);
    path_ = folder_->path();
    ::setenv(variable, path_.c_str(), 1);
  }
  ~InheritedFolder() {
    if (folder_)
      ::unsetenv(variable_);
  }
  InheritedFolder(const InheritedFolder&) = delete;
  InheritedFolder& operator=(const InheritedFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  const char* variable_;
  std::optional<TempFolder> folder_;
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates the missing folders on the way; `permissions`, when given, replace the file's mode.
inline void write_file(const std::filesystem::path& path,
                       std::string_view bytes,
                       std::optional<std::filesystem::perms> permissions = std::nullopt) {
  std::error_code ignored;
  if (path.has_parent_path())
    std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (permissions)
    std::filesystem::permissions(path, *permissions);
}

// The permission bits of a file (0600, 0700, …).
inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// The one-letter state of a process in /proc ("Z" for a zombie), or "" once it is gone (also when
// it ends while its file is read).
inline std::string process_state(pid_t pid) {
  std::string text(4096, '\0');
  int descriptor = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  ssize_t count = descriptor < 0 ? -1 : ::read(descriptor, text.data(), text.size());
  if (descriptor >= 0)
    ::close(descriptor);
  text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? "" : text.substr(close + 2, 1);
}

// One gzip member holding `text`, as the embedded tables are stored.
inline std::string gzip(std::string_view text) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A distinct word of ASCII letters for each n ("wa", "wb", …), storable as a learned word.
inline std::string word_for(int n) {
  std::string word = "w";
  do {
    word.push_back(static_cast<char>('a' + n % 26));
    n /= 26;
  } while (n > 0);
  return word;
}

}  // namespace gareum::test
