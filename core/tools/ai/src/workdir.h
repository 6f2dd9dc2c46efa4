// The tool's private work folder: made fresh, owned by this run, removed without following links.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace gareum_ai {

class WorkFolder {
 public:
  // Makes "gareum-ai-<pid>-<counter>" in `parent` with mode 0700; a name already taken is
  // never reused, the counter moves on instead.
  static std::optional<WorkFolder> create(const std::filesystem::path& parent);
  // The parent for the work folder: TMPDIR when set, else /tmp, made absolute.
  static std::filesystem::path temporary_root();

  WorkFolder(WorkFolder&& other) noexcept;
  WorkFolder& operator=(WorkFolder&&) = delete;
  WorkFolder(const WorkFolder&) = delete;
  ~WorkFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit WorkFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Removes a file or a folder with everything in it; symbolic links are removed, never followed.
void remove_tree(const std::filesystem::path& path);

}  // namespace gareum_ai
