// The exception lists "keep.txt" and "convert.txt": loaded into the engine with the user dictionary's
// words, reloaded when a file's modification date moves, and saved together with an undo.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "platform/logger.h"

namespace gareum::app {

// One per process (held by the composition root), used on the main thread.
class Lists {
 public:
  // `folder` is the application's data folder, the folder of the learning file.
  Lists(std::filesystem::path folder, platform::Logger log);

  const std::vector<std::string>& keep() const { return keep_; }
  const std::vector<std::string>& convert() const { return convert_; }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path keepURL() const { return folder_ / "keep.txt"; }
  std::filesystem::path convertURL() const { return folder_ / "convert.txt"; }

  // Reads both files (a missing or unreadable one is an empty list) and applies them.
  void load(EngineProtocol& engine);
  // Gives the engine the stored lists followed by the user dictionary's keep and convert words.
  void apply(EngineProtocol& engine);
  // Loads again when either file's modification date differs from the one last read or written.
  void reloadIfChanged(EngineProtocol& engine);
  // Writes both files as the engine normalises the lists; on failure logs, puts "keep.txt" back and
  // leaves files, lists and engine as they were. True when both were written.
  bool save(const std::vector<std::string>& keep,
            const std::vector<std::string>& convert,
            EngineProtocol& engine);

  // The keep and convert words of the last loaded user dictionary, which apply() adds.
  void setDictionaryWords(std::vector<std::string> keep, std::vector<std::string> convert);

  // A list file as written: its two comment lines, the entries, a final line feed. An entry that
  // begins with "#" is written in double quotes, so that it does not read as a comment.
  static std::string text(bool keepFile, const std::vector<std::string>& entries);

 private:
  std::vector<std::string> read(const std::filesystem::path& path, EngineProtocol& engine);
  bool unchanged(const std::filesystem::path& path) const;
  void stampNow(const std::filesystem::path& path);

  std::filesystem::path folder_;
  platform::Logger log_;
  std::vector<std::string> keep_;
  std::vector<std::string> convert_;
  std::vector<std::string> dictionaryKeep_;
  std::vector<std::string> dictionaryConvert_;
  std::map<std::filesystem::path, double> stamp_;
};

}  // namespace gareum::app
