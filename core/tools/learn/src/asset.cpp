// Asset files, and rendering and writing the learning block of the user dictionary.
#include "asset.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "fsx.h"
#include "record.h"
#include "unicode.h"
#include "unique_fd.h"

namespace gareum_learn::asset {

using record::Node;
using record::read;

namespace {

// parse_asset picks its values by position in this list, so f[3] there is "entries"; reorder the
// names only together with those indexes.
constexpr std::array<std::string_view, 6> kAssetFields = {"version", "created", "generation",
                                                          "entries", "verdict", "seal"};
constexpr std::array<std::string_view, 3> kEntryFields = {"kind", "word", "sources"};

}  // namespace

// Outside the anonymous namespace so that the generic list reader finds it.
bool read(const Node& node, Entry& out) {
  auto found = record::fields(node, kEntryFields);
  // A null slot is refused first because the next statement dereferences all three pointers.
  if (!found || std::find(found->begin(), found->end(), nullptr) != found->end())
    return false;
  return read(*(*found)[0], out.kind) && read(*(*found)[1], out.word) && read(*(*found)[2], out.sources);
}

namespace {

// A read of "dictionary.txt" with the private reader's codes turned into the dictionary's.
Result<std::optional<std::string>> read_dictionary(const std::filesystem::path& path) {
  auto bytes = fsx::read(path, kDictionaryLimit);
  if (bytes)
    return bytes;
  // Two codes have a dictionary counterpart; any other failure is reported as
  // dictionary_unavailable.
  if (bytes.code() == codes::state_corrupt)
    return codes::dictionary_format;
  return bytes.code() == codes::state_unsafe ? codes::dictionary_unsafe : codes::dictionary_unavailable;
}

// An entry becomes one "kind TAB word" line, so a word holding a tab or a line break would change
// the layout of the block.
bool writable(const std::pair<std::string_view, std::string_view>& entry) {
  const auto& [kind, word] = entry;
  return (kind == "keep" || kind == "convert") && !word.empty() &&
         word.find_first_of("\t\n\r#") == std::string_view::npos;
}

// The held ".dictionary.lock", or why it could not be taken.
Result<gareum::UniqueFd> dictionary_lock(const std::filesystem::path& app_data) {
  std::filesystem::path path = app_data / ".dictionary.lock";
  // O_NOFOLLOW makes a symbolic link at this name fail with ELOOP, and a directory fails with
  // EISDIR. Other special files can open, without waiting thanks to O_NONBLOCK, and are turned
  // away by the S_ISREG check.
  gareum::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd.valid())
    return errno == ELOOP || errno == EISDIR ? codes::dictionary_unsafe : codes::dictionary_unavailable;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return codes::dictionary_unavailable;
  if (!S_ISREG(info.st_mode))
    return codes::dictionary_unsafe;
  // Only an interrupted call is retried. A lock held elsewhere gives dictionary_busy at once
  // instead of waiting. The lock belongs to the open file, so it lasts as long as the returned
  // descriptor.
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
      return fd;
    if (errno != EINTR)
      return errno == EWOULDBLOCK ? codes::dictionary_busy : codes::dictionary_unavailable;
  }
}

}  // namespace

// Version 7 gives "assets/asset-7.json" under the state folder.
std::filesystem::path asset_path(const std::filesystem::path& state_folder, std::uint64_t version) {
  return state_folder / "assets" / ("asset-" + std::to_string(version) + ".json");
}

Result<Asset> parse_asset(std::string_view bytes) {
  std::optional<Node> node = record::parse(bytes);
  if (!node)
    return codes::state_corrupt;
  auto found = record::fields(*node, kAssetFields);
  if (!found)
    return codes::state_corrupt;
  const std::vector<const Node*>& f = *found;
  Asset asset;
  if (!(read(f[0], asset.version) && read(f[1], asset.created) && read(f[2], asset.generation) &&
        read(f[3], asset.entries) && read(f[4], asset.verdict) && read(f[5], asset.seal)))
    return codes::state_corrupt;
  return asset;
}

// Writes the members in the order of kAssetFields. The true passed with "version" and "kind" marks
// the first member of an object.
std::string serialize(const Asset& asset) {
  std::string out = "{";
  record::append_integer_member(out, "version", asset.version, true);
  record::append_integer_member(out, "created", asset.created);
  record::append_integer_member(out, "generation", asset.generation);
  record::append_key(out, "entries");
  out.push_back('[');
  for (std::size_t i = 0; i < asset.entries.size(); ++i) {
    const Entry& entry = asset.entries[i];
    out += i > 0 ? ",{" : "{";
    record::append_text_member(out, "kind", entry.kind, true);
    record::append_text_member(out, "word", entry.word);
    record::append_key(out, "sources");
    record::append_strings(out, entry.sources);
    out.push_back('}');
  }
  out.push_back(']');
  record::append_text_member(out, "verdict", asset.verdict);
  record::append_key(out, "seal");
  record::append_optional(out, asset.seal);
  out.push_back('}');
  return out;
}

// Finds the block as a half-open byte range, from the start of the begin marker's line to just
// past the end marker's line feed. With the begin line at offset 4 and a 10-byte end marker at
// offset 60, the range is 4 to 71, or 4 to 70 if the text stops without a line feed. No markers
// gives an empty optional; unpaired, nested or repeated markers give dictionary_format.
Result<std::optional<Range>> block_range(std::string_view text) {
  std::optional<std::size_t> open;
  std::optional<Range> found;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t feed = text.find('\n', pos);
    std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    std::string_view line = text.substr(pos, end - pos);
    // Markers match with CRLF endings too; `end` still counts the stripped bytes, so they belong
    // to the range.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
      line.remove_suffix(1);
    if (line == kBeginMarker) {
      if (open || found)
        return codes::dictionary_format;
      open = pos;
    } else if (line == kEndMarker) {
      if (!open)
        return codes::dictionary_format;
      found = Range{*open, end};
      // Clearing `open` makes a second end marker fail and lets the check after the loop pass.
      open.reset();
    }
    pos = end;
  }
  if (open)
    return codes::dictionary_format;
  return found;
}

Result<std::string> without_block(std::string_view text) {
  auto range = block_range(text);
  if (!range)
    return range.code();
  if (!*range)
    return std::string(text);
  return std::string(text.substr(0, (*range)->start)).append(text.substr((*range)->end));
}

// Builds the whole new dictionary text without touching the file. The pairs are views into
// `entries`, sorted by kind and then word: keep b, convert a, keep b becomes convert a, keep b. A
// word listed under both kinds keeps both lines.
Result<std::string> render(std::string_view existing, const std::vector<Entry>& entries) {
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  pairs.reserve(entries.size());
  for (const Entry& entry : entries)
    pairs.emplace_back(entry.kind, entry.word);
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

  std::string block;
  if (!pairs.empty()) {
    block.append(kBeginMarker).push_back('\n');
    for (const auto& pair : pairs) {
      // One unwritable entry refuses the whole rendering, not just its line.
      if (!writable(pair))
        return codes::invalid_entry;
      block.append(pair.first).append("\t").append(pair.second).push_back('\n');
    }
    block.append(kEndMarker).push_back('\n');
  }

  auto range = block_range(existing);
  if (!range)
    return range.code();
  // The block is replaced where it stands and the text around it is kept byte for byte; with no
  // entries the old block is simply dropped.
  if (*range) {
    return std::string(existing.substr(0, (*range)->start))
        .append(block)
        .append(existing.substr((*range)->end));
  }
  if (block.empty())
    return std::string(existing);
  // Without a final line feed the begin marker would join the last line, and block_range would no
  // longer recognise it.
  if (!existing.empty() && existing.back() != '\n')
    return codes::dictionary_format;
  return std::string(existing).append(block);
}

// Returns true when the file was replaced and false when it already held the wanted text. The lock
// is taken before the first read, so callers using it cannot interleave between reading and
// replacing.
Result<bool> write_block(const std::filesystem::path& app_data, const std::vector<Entry>& entries) {
  auto lock = dictionary_lock(app_data);  // released when this call returns
  if (!lock)
    return lock.code();
  std::filesystem::path path = app_data / "dictionary.txt";
  auto before = read_dictionary(path);
  if (!before)
    return before.code();
  // `existing` points into `before`, which must stay alive and unchanged until the replacement.
  std::string_view existing = *before ? std::string_view(**before) : std::string_view();
  if (!gareum::unicode::valid_utf8(existing))
    return codes::dictionary_format;
  auto rendered = render(existing, entries);
  if (!rendered)
    return rendered.code();
  // With no dictionary and no entries both texts are empty, so no file is created.
  if (*rendered == existing)
    return false;
  // A file its next reader would refuse is never written.
  if (rendered->size() > kDictionaryLimit)
    return codes::dictionary_format;

  if (Status replaced = replace_dictionary(path, *before, *rendered); !replaced)
    return replaced.code();
  return true;
}

// Takes no lock itself; write_block calls it with the lock held. `before` must be the content that
// `text` was derived from.
Status replace_dictionary(const std::filesystem::path& path,
                          const std::optional<std::string>& before,
                          std::string_view text) {
  struct stat info {};
  // Keeps the permission bits of the present file, so 0640 stays 0640; 0644 applies when lstat
  // fails.
  mode_t mode = ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0644;
  auto again = read_dictionary(path);
  if (!again)
    return again.code();
  // Catches a change made since the first read by a program that does not take the lock. The
  // optionals are compared, so an absent value and an empty text count as different.
  if (*again != before)
    return codes::dictionary_changed;
  // The mode is set on the new file while it is still open; nothing touches the path afterwards.
  if (Status written = fsx::write_atomic(path, text, mode); !written)
    return written.code() == codes::state_unsafe ? codes::dictionary_unsafe : codes::dictionary_unavailable;
  return {};
}

}  // namespace gareum_learn::asset
