// Asset versions of the learned word list, and the learning block that carries their entries in the
// user dictionary "dictionary.txt".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace gareum_learn::asset {

// One learned word and the document sources that back it.
struct Entry {
  std::string kind;  // "keep" or "convert"
  std::string word;
  std::vector<std::string> sources;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// One promoted version, fields in the order they are written.
struct Asset {
  std::uint64_t version = 0;
  std::int64_t created = 0;
  std::uint64_t generation = 0;  // the deletion generation the entries reflect
  std::vector<Entry> entries;
  std::string verdict;
  std::optional<std::uint64_t> seal;
};

// assets/asset-<version>.json in the state folder.
std::filesystem::path asset_path(const std::filesystem::path& state_folder, std::uint64_t version);
// "state_corrupt" for bytes that are not one asset.
Result<Asset> parse_asset(std::string_view bytes);
std::string serialize(const Asset& asset);

inline constexpr std::string_view kBeginMarker = "# BEGIN GAREUM LEARNING v1";
inline constexpr std::string_view kEndMarker = "# END GAREUM LEARNING v1";
inline constexpr std::uint64_t kDictionaryLimit = 1'048'576;

// Byte offsets of the block: from its begin marker line through the end marker line's terminator.
struct Range {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

// Nothing when the text holds no block; "dictionary_format" for misplaced or repeated markers.
Result<std::optional<Range>> block_range(std::string_view text);
// The user's own part of the dictionary: the text without its learning block.
Result<std::string> without_block(std::string_view text);
// The whole new file text with a block of exactly these entries (none removes the block);
// "invalid_entry" or "dictionary_format".
Result<std::string> render(std::string_view existing, const std::vector<Entry>& entries);

// Rewrites the block of "dictionary.txt" in the app-data folder under ".dictionary.lock", taken once
// without waiting: true when the file was replaced, false when it already held that block.
Result<bool> write_block(const std::filesystem::path& app_data, const std::vector<Entry>& entries);

// The last step of write_block, under the lock: replaces the dictionary file with `text` when it
// still holds `before` (nothing: it did not exist), keeping its permission bits (0644 when new).
Status replace_dictionary(const std::filesystem::path& path,
                          const std::optional<std::string>& before,
                          std::string_view text);

}  // namespace gareum_learn::asset
