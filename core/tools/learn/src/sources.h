// The privacy gates over document paths: which folders and files may ever be read as sources.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "paths.h"
#include "result.h"

namespace gareum_learn::sources {

inline constexpr std::uint64_t kDocumentLimit = 1'048'576;
inline constexpr std::size_t kMaxSources = 64;

// Nothing when the path may be a source or hold documents; else "source_too_broad" or
// "source_refused". Paths are compared component by component.
std::optional<Code> refusal(const std::filesystem::path& path, const Paths& paths);

// Nothing for a ".md" or ".txt" name (any letter case); else "transcript_refused" for JSON and
// JSON lines, "unsupported_type" for the rest.
std::optional<Code> extension_ok(const std::filesystem::path& path);

// The path with every link, "." and ".." resolved; nothing when it cannot be resolved.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path);

// A path as text, invalid UTF-8 replaced.
std::string text_of(const std::filesystem::path& path);

}  // namespace gareum_learn::sources
