// Dictionary storage: usage counts, the shared dictionary lock, and the text of "dictionary.txt".
#include "clients/dictionary_storage.h"

#include <unicode/uchar.h>

#include <limits>
#include <memory>
#include <system_error>

#include <nlohmann/json.hpp>

#include "clients/dictionary_text.h"
#include "platform/characters.h"
#include "unicode.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Keeps the usage counts in memory and in a JSON file, runs work under the dictionary lock, and
// edits the text of the dictionary file. The constructor reads the counts, record changes them and
// marks them dirty, and saveUsage writes them only then. The text functions are static and touch
// no file: they take a whole text and return a new one, keeping the user's lines apart from the
// marked blocks. A caller that reads, edits and writes the dictionary does so inside
// withDictionaryLock.
constexpr std::string_view kUsageName = "dictionary-usage.json";
constexpr std::size_t kUsageLimit = 64u << 20;
constexpr std::size_t kMostWordCharacters = 64;

std::optional<platform::FileError> replaceWhole(const fs::path& path,
                                                std::string_view bytes,
                                                std::optional<mode_t> mode) {
  return platform::replaceFile(path, bytes, mode);
}

// An entry is stored as kind, tab and word on one line, so white space or a line break inside the
// word would break up the entry, and "#" is what the marker lines start with.
bool refusedInWord(char32_t c) {
  return c == U'#' || u_isUWhiteSpace(static_cast<UChar32>(c)) || (c >= 0x0A && c <= 0x0D) || c == 0x85 ||
         c == 0x2028 || c == 0x2029;
}

// The rest of a text and the blocks of one kind taken out of it, by exact marker lines.
struct Split {
  std::string rest;
  std::optional<std::string> blocks;
};

// Marker lines belong to the block they enclose. The lines a, begin, b, end, c give a, c as the
// rest and begin, b, end as the blocks. Without an end line, everything up to the end of the text
// counts as block.
Split splitBlocks(std::string_view text, std::string_view begin, std::string_view end) {
  std::vector<std::string> rest;
  std::vector<std::string> blocks;
  bool inside = false;
  for (const std::string& line : dictionary_text::lines(text)) {
    if (!inside && line == begin)
      inside = true;
    if (inside) {
      blocks.push_back(line);
      if (line == end)
        inside = false;
    } else {
      rest.push_back(line);
    }
  }
  Split split{dictionary_text::join(rest), std::nullopt};
  if (!blocks.empty())
    split.blocks = dictionary_text::join(blocks);
  return split;
}

}  // namespace

std::string DictionaryStorage::Error::description() const {
  if (!failure)
    return detail;
  switch (*failure) {
    case Failure::invalidBackup:
      return "가름 사전 백업 형식이 아닙니다. 파일은 바뀌지 않았습니다.";
    case Failure::rollbackFailed:
      return "파일 복구를 끝내지 못했습니다. 사전 백업 폴더의 이전 백업을 보존하세요.";
    case Failure::dictionaryBusy:
      return "다른 작업이 사전을 갱신하고 있습니다. 잠시 후 다시 시도하세요.";
    case Failure::dictionaryUnavailable:
      return "사전 쓰기 잠금을 열지 못했습니다. 파일은 바뀌지 않았습니다.";
  }
  return detail;
}

DictionaryStorage::DictionaryStorage(fs::path folder, Writer writer)
    : folder_(std::move(folder)), writer_(writer ? std::move(writer) : Writer(&replaceWhole)) {
  reloadUsage();
}

void DictionaryStorage::record(std::string_view key, platform::Date now) {
  auto found = usage_.find(key);
  if (found == usage_.end()) {
    usage_.emplace(std::string(key), Use{1, now});
  } else {
    // The count stays at its maximum instead of wrapping round to 0; the date still moves on.
    if (found->second.count < std::numeric_limits<std::uint64_t>::max())
      ++found->second.count;
    found->second.last = now;
  }
  dirty_ = true;
}

std::optional<DictionaryStorage::Error> DictionaryStorage::saveUsage() {
  if (!dirty_)
    return std::nullopt;
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error)
    return Error("create folder: " + error.message());
  if (auto failed = writer_(folder_ / kUsageName, encodeUsage(usage_), std::nullopt))
    return Error(failed->description());
  // Cleared only after the write succeeded, so a failed save leaves the counts to be written by
  // the next call.
  dirty_ = false;
  return std::nullopt;
}

void DictionaryStorage::reloadUsage() {
  platform::FileContents contents = platform::readFile(folder_ / kUsageName, kUsageLimit);
  std::optional<Usage> read;
  if (contents.status == platform::ReadStatus::ok)
    read = decodeUsage(contents.bytes);
  // All or nothing: when the file cannot be read or decoded, the old counts are replaced by an
  // empty map, not kept.
  usage_ = read ? std::move(*read) : Usage();
  dirty_ = false;
}

std::string DictionaryStorage::encodeUsage(const Usage& usage) {
  json object = json::object();
  for (const auto& [key, use] : usage)
    object[key] = {{"count", use.count}, {"last", dictionary_text::sinceReference(use.last)}};
  // Bytes that are not valid UTF-8 are written as the replacement character; the default handler
  // would throw.
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<DictionaryStorage::Usage> DictionaryStorage::decodeUsage(std::string_view text) {
  // The last argument turns exceptions off. A syntax error gives a discarded value, which is not
  // an object and so is refused below.
  json document = json::parse(text, nullptr, false);
  if (!document.is_object())
    return std::nullopt;
  Usage usage;
  for (const auto& [key, value] : document.items()) {
    if (!value.is_object())
      return std::nullopt;
    auto count = value.find("count");
    auto last = value.find("last");
    if (count == value.end() || last == value.end() || !last->is_number())
      return std::nullopt;
    // Only whole numbers from 0 up are accepted: 3 passes, -1 and 2.5 do not. One bad entry
    // refuses the whole text.
    if (!count->is_number_unsigned() && !(count->is_number_integer() && count->get<std::int64_t>() >= 0))
      return std::nullopt;
    usage[key] = Use{count->get<std::uint64_t>(), dictionary_text::fromReference(last->get<double>())};
  }
  return usage;
}

std::optional<DictionaryStorage::Error> DictionaryStorage::withDictionaryLock(
    const fs::path& folder,
    const std::function<std::optional<Error>()>& body) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    return Error("create folder: " + error.message());
  platform::FileLock lock = platform::FileLock::acquire(
      folder / lockName, platform::FileLock::Kind::exclusive, platform::FileLock::Wait::fail, 0600);
  switch (lock.outcome()) {
    case platform::FileLock::Outcome::busy:
      return Failure::dictionaryBusy;
    case platform::FileLock::Outcome::failed:
      return Failure::dictionaryUnavailable;
    case platform::FileLock::Outcome::locked:
      break;
  }
  return body();  // the lock goes with `lock`, after the body
}

std::vector<std::string> DictionaryStorage::manualLines(std::string_view text) {
  std::vector<std::string> manual;
  bool inside = false;
  for (std::string& line : dictionary_text::lines(text)) {
    // Matched by prefix, so learning and adaptive blocks are both skipped whatever follows in the
    // marker, unlike the exact comparison in splitBlocks.
    if (line.starts_with("# BEGIN GAREUM")) {
      inside = true;
    } else if (inside) {
      if (line.starts_with("# END GAREUM"))
        inside = false;
    } else {
      manual.push_back(std::move(line));
    }
  }
  return manual;
}

std::optional<std::string> DictionaryStorage::registering(std::string_view kind,
                                                          std::string_view word,
                                                          std::string_view text) {
  if (kind != "keep" && kind != "convert")
    return std::nullopt;
  // Validity is tested first, as the character count and the conversion below work on decoded
  // text.
  if (word.empty() || !unicode::valid_utf8(word) ||
      platform::characters::characterCount(word) > kMostWordCharacters)
    return std::nullopt;
  for (char32_t c : unicode::to_utf32(word))
    if (refusedInWord(c))
      return std::nullopt;

  const std::string line = std::string(kind) + "\t" + std::string(word);
  // An entry the user already has returns the text unchanged. One that stands only inside a
  // machine-written block does not count, so it is still added.
  for (const std::string& manual : manualLines(text))
    if (dictionary_text::trimmed(manual) == line)
      return std::string(text);

  std::vector<std::string> lines = dictionary_text::lines(text);
  for (auto at = lines.begin(); at != lines.end(); ++at) {
    if (at->starts_with("# BEGIN GAREUM")) {
      // The new line goes before the first block, because a line inside a block would not count as
      // the user's. Inserting invalidates the iterator, so the function returns at once.
      lines.insert(at, line);
      return dictionary_text::join(lines);
    }
  }
  // An empty last element stands for a final line feed. It is taken off and put back after the new
  // line, which avoids a blank line between the entries.
  if (lines.back().empty())
    lines.pop_back();
  lines.push_back(line);
  lines.emplace_back();
  return dictionary_text::join(lines);
}

std::string DictionaryStorage::keepingLiveLearningBlock(std::string_view restored,
                                                        std::optional<std::string_view> live) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kinds = {
      std::pair{learningBegin, learningEnd}, std::pair{adaptiveBegin, adaptiveEnd}};
  std::string result(restored);
  for (const auto& [begin, end] : kinds) {
    // Blocks in the restored text are dropped even when the live text has none to put in their
    // place, so old learned entries do not come back with a backup.
    result = splitBlocks(result, begin, end).rest;
    if (!live)
      continue;
    std::optional<std::string> blocks = splitBlocks(*live, begin, end).blocks;
    if (!blocks)
      continue;
    // The begin marker is recognised only as a whole line, so it must not be joined to a last line
    // that lacks its line feed.
    if (!result.empty() && result.back() != '\n')
      result += '\n';
    result += *blocks;
    result += '\n';
  }
  return result;
}

}  // namespace gareum::app
