// The user's exception lists: parsing, normalising, key forms and lookups.
#include "exceptions.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <mutex>

#include "hangul.h"
#include "unicode.h"

namespace gareum::exceptions {
namespace {

// Keeps the user's two exception lists and answers whether a typed word must be kept or converted.
// Text is parsed into lines, the entries are normalised, and their key forms are stored in sets
// that the lookups search. One mutex guards the lists, their sets and the version: readers share
// it, and a new pair of lists replaces the old one under an exclusive lock.
bool is_space(char32_t c) {
  return (c >= 9 && c <= 13) || c == ' ' || u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_compatibility_jamo(char32_t c) {
  return c >= 0x3131 && c <= 0x318E;
}

// Trimmed, stripped of edge punctuation, and kept only when whole, spaceless and new to its list.
std::vector<std::string> normalise(const std::vector<std::string>& entries) {
  std::vector<std::string> kept;
  TextSet seen;
  for (const std::string& entry : entries) {
    // Spaces go first, then edge punctuation; an entry that still holds a space, such as "foo
    // bar", is dropped whole. Of duplicates the first one stays, so the user's order is kept.
    std::string_view text = trim_edges(trim_space(entry));
    if (text.empty() || has_space(text) || seen.contains(text))
      continue;
    seen.emplace(text);
    kept.emplace_back(text);
  }
  return kept;
}

}  // namespace

std::string_view trim_space(std::string_view text) {
  // These starting values cross over, so text that is empty or all spaces ends with start not
  // below end and yields an empty view. The result points into the argument and must not outlive
  // it.
  std::size_t start = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t at = pos;
    if (!is_space(unicode::next(text, pos))) {
      start = std::min(start, at);
      // The position after the character, so a last character of several bytes is kept whole.
      end = pos;
    }
  }
  return start < end ? text.substr(start, end - start) : std::string_view();
}

bool has_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (is_space(unicode::next(text, pos)))
      return true;
  return false;
}

bool has_hangul(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = unicode::next(text, pos);
    if (hangul::is_syllable(c) || is_compatibility_jamo(c))
      return true;
  }
  return false;
}

std::vector<std::string> parse_list(std::string_view text) {
  std::vector<std::string> entries;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    // Trimming also removes the carriage return of a Windows line ending.
    std::string_view line = trim_space(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Tested after trimming, so an indented "#" line is skipped too.
    if (line.empty() || line.front() == '#')
      continue;
    entries.emplace_back(line);
  }
  return entries;
}

std::string keys_of(std::string_view entry) {
  return has_hangul(entry) ? hangul::to_keys(entry) : std::string(entry);
}

void Exceptions::set(const std::vector<std::string>& keep, const std::vector<std::string>& convert) {
  // Key forms are computed here once, never per keystroke.
  Lists next;
  next.keep = normalise(keep);
  next.convert = normalise(convert);
  for (const std::string& entry : next.keep)
    next.keep_keys.insert(unicode::lower_str(keys_of(entry)));
  // Unlike the keep keys, these hold their case, because Shift selects another letter on a Korean
  // keyboard: "r" is ㄱ and "R" is ㄲ.
  for (const std::string& entry : next.convert)
    next.convert_keys.insert(keys_of(entry));

  std::unique_lock lock(mutex_);
  // Read under the exclusive lock, so two calls at once cannot produce the same version.
  next.version = lists_.version + 1;
  lists_ = std::move(next);
}

std::vector<std::string> Exceptions::keep() const {
  std::shared_lock lock(mutex_);
  return lists_.keep;
}

std::vector<std::string> Exceptions::convert() const {
  std::shared_lock lock(mutex_);
  return lists_.convert;
}

std::uint32_t Exceptions::version() const {
  std::shared_lock lock(mutex_);
  return lists_.version;
}

Verdict Exceptions::lookup(std::string_view raw, std::string_view keys) const {
  std::shared_lock lock(mutex_);
  if (lists_.keep_keys.empty() && lists_.convert_keys.empty())
    return Verdict::none;
  // Convert is tested first and wins when a word matches both lists. It compares the keys, while
  // keep compares the typed text in lower case.
  if (lists_.convert_keys.contains(trim_edges(keys)))
    return Verdict::convert;
  if (!lists_.keep_keys.empty() && lists_.keep_keys.contains(unicode::lower_str(trim_edges(raw))))
    return Verdict::keep;
  return Verdict::none;
}

std::optional<std::size_t> Exceptions::keep_head(std::string_view text) const {
  std::shared_lock lock(mutex_);
  // A head takes at least two characters and must leave at least one after it.
  if (lists_.keep_keys.empty() || text.size() < 3)
    return std::nullopt;
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return std::nullopt;
  const std::string lower = unicode::ascii_lower(text);
  // The longest head wins, and the whole text never counts as its own head: with "gi" and "git"
  // kept, "gitdp" fails at 4 and returns 3.
  for (std::size_t length = lower.size() - 1; length >= 2; --length)
    if (lists_.keep_keys.contains(std::string_view(lower).substr(0, length)))
      return length;
  return std::nullopt;
}

}  // namespace gareum::exceptions
