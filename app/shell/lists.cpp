// The exception list files.
#include "shell/lists.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files.h"
#include "unicode.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostListBytes = 64u << 20;
constexpr std::string_view kHeading = "# 가름 예외 목록 — 한 줄에 한 단어, #으로 시작하면 설명\n";
constexpr std::string_view kKeepHeading = "# 절대 바꾸지 않을 단어(영문 그대로)\n";
constexpr std::string_view kConvertHeading = "# 항상 한글로 바꿀 단어(한글 또는 영타로 적기)\n";

std::vector<std::string> joined(const std::vector<std::string>& first,
                                const std::vector<std::string>& second) {
  std::vector<std::string> all = first;
  all.insert(all.end(), second.begin(), second.end());
  return all;
}

}  // namespace

Lists::Lists(fs::path folder, platform::Logger log) : folder_(std::move(folder)), log_(std::move(log)) {}

std::string Lists::text(bool keepFile, const std::vector<std::string>& entries) {
  std::string text(kHeading);
  text += keepFile ? kKeepHeading : kConvertHeading;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0)
      text += '\n';
    // A line that begins with "#" reads as a comment; in quotes, which the engine trims, the entry
    // reads back as itself.
    if (entries[i].starts_with('#'))
      text += "\"" + entries[i] + "\"";
    else
      text += entries[i];
  }
  text += '\n';
  return text;
}

void Lists::stampNow(const fs::path& path) {
  if (std::optional<double> date = platform::modificationTime(path))
    stamp_[path] = *date;
  else
    stamp_.erase(path);
}

bool Lists::unchanged(const fs::path& path) const {
  std::optional<double> date = platform::modificationTime(path);
  auto found = stamp_.find(path);
  if (found == stamp_.end())
    return !date;
  return date && *date == found->second;
}

std::vector<std::string> Lists::read(const fs::path& path, EngineProtocol& engine) {
  stampNow(path);
  platform::FileContents contents = platform::readFile(path, kMostListBytes);
  if (contents.status != platform::ReadStatus::ok || !unicode::valid_utf8(contents.bytes))
    return {};
  return engine.parseList(contents.bytes);
}

void Lists::load(EngineProtocol& engine) {
  keep_ = read(keepURL(), engine);
  convert_ = read(convertURL(), engine);
  apply(engine);
}

void Lists::apply(EngineProtocol& engine) {
  engine.setExceptions(joined(keep_, dictionaryKeep_), joined(convert_, dictionaryConvert_));
}

void Lists::reloadIfChanged(EngineProtocol& engine) {
  if (!unchanged(keepURL()) || !unchanged(convertURL()))
    load(engine);
}

void Lists::setDictionaryWords(std::vector<std::string> keep, std::vector<std::string> convert) {
  dictionaryKeep_ = std::move(keep);
  dictionaryConvert_ = std::move(convert);
}

bool Lists::save(const std::vector<std::string>& keep,
                 const std::vector<std::string>& convert,
                 EngineProtocol& engine) {
  engine.setExceptions(keep, convert);
  std::vector<std::string> newKeep = engine.keepList();
  std::vector<std::string> newConvert = engine.convertList();
  apply(engine);  // until both files are written the engine matches the disk

  auto failed = [&](const std::string& description) {
    log_.error("exception lists not saved: " + description);
    return false;
  };
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error)
    return failed("create folder: " + error.message());

  platform::FileContents previous = platform::readFile(keepURL(), kMostListBytes);
  if (auto written = platform::replaceFile(keepURL(), text(true, newKeep)))
    return failed(written->description());
  if (auto written = platform::replaceFile(convertURL(), text(false, newConvert))) {
    std::optional<platform::FileError> undone;
    if (previous.status == platform::ReadStatus::ok) {
      undone = platform::replaceFile(keepURL(), previous.bytes);
    } else if (::unlink(keepURL().c_str()) != 0) {
      undone = platform::FileError{"remove keep.txt", errno};
    }
    return failed(undone ? undone->description() : written->description());
  }

  keep_ = std::move(newKeep);
  convert_ = std::move(newConvert);
  apply(engine);
  stampNow(keepURL());
  stampNow(convertURL());
  return true;
}

}  // namespace gareum::app
