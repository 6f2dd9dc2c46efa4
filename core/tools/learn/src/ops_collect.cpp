// The evidence collection: walking the sources, reading new and changed documents, and keeping
// their observation files.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "ops.h"
#include "sources.h"
#include "text.h"
#include "unicode.h"

namespace gareum_learn::ops {
namespace {

constexpr std::size_t kMaxFiles = 5000;
constexpr int kMaxDepth = 12;  // levels of subfolders below the source folder
constexpr std::uint32_t kCheckpoint = 50;

// A file the walk found, with the identity that tells an unchanged document.
struct Found {
  std::filesystem::path path;
  std::uint64_t size = 0;
  record::Int128 mtime_ns = 0;
  std::uint64_t inode = 0;
  std::int64_t time = 0;
};

Found found(const std::filesystem::path& path, const struct stat& info) {
#ifdef __APPLE__
  const timespec& modified = info.st_mtimespec;
#else
  const timespec& modified = info.st_mtim;
#endif
  return {path, static_cast<std::uint64_t>(info.st_size),
          static_cast<record::Int128>(modified.tv_sec) * 1'000'000'000 + modified.tv_nsec,
          static_cast<std::uint64_t>(info.st_ino), static_cast<std::int64_t>(modified.tv_sec)};
}

// The entries of a folder in path order; none when it cannot be listed.
std::vector<std::filesystem::path> entries(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr)
    return out;
  while (dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      out.push_back(folder / name);
  }
  ::closedir(listing);
  std::sort(out.begin(), out.end());
  return out;
}

// The admissible files below a folder source, depth first, at most kMaxFiles of them.
std::vector<Found> walk(const std::filesystem::path& root, const Paths& paths, CollectStats& stats) {
  std::vector<Found> files;
  std::vector<std::pair<std::filesystem::path, int>> folders = {{root, 0}};
  while (!folders.empty()) {
    auto [folder, depth] = std::move(folders.back());
    folders.pop_back();
    for (const std::filesystem::path& entry : entries(folder)) {
      struct stat info {};
      if (::lstat(entry.c_str(), &info) != 0)
        continue;
      if (S_ISLNK(info.st_mode)) {
        ++stats.links;
        continue;
      }
      if (gareum::unicode::repair_utf8(entry.filename().native()).starts_with('.'))
        continue;
      if (S_ISREG(info.st_mode)) {
        if (auto refused = sources::extension_ok(entry)) {
          ++(*refused == codes::transcript_refused ? stats.transcript_files : stats.unsupported);
        } else if (static_cast<std::uint64_t>(info.st_size) > sources::kDocumentLimit) {
          ++stats.too_large;
        } else if (files.size() >= kMaxFiles) {
          stats.truncated = true;
        } else {
          files.push_back(found(entry, info));
        }
      } else if (S_ISDIR(info.st_mode)) {
        if (sources::refusal(entry, paths))
          ++stats.refused_folders;
        else if (depth < kMaxDepth)
          folders.emplace_back(entry, depth + 1);
      }
    }
  }
  return files;
}

// The files of one source; a source that is gone, a link or refused has none.
std::vector<Found> source_files(const state::Source& source, const Paths& paths, CollectStats& stats) {
  const std::filesystem::path path(source.path);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0)
    return {};
  if (S_ISLNK(info.st_mode)) {
    ++stats.links;
    return {};
  }
  if (sources::refusal(path, paths))
    return {};
  if (source.kind != "file")
    return walk(path, paths, stats);
  if (!S_ISREG(info.st_mode) || sources::extension_ok(path))
    return {};
  return {found(path, info)};
}

// A new record of a document, read and judged.
state::Doc observe(const Found& file, std::string id, std::int64_t now, CollectStats& stats) {
  state::Doc doc;
  doc.id = std::move(id);
  doc.size = file.size;
  doc.mtime_ns = file.mtime_ns;
  doc.inode = file.inode;
  doc.time = file.time;
  doc.observed_at = now;
  auto bytes = fsx::read(file.path, sources::kDocumentLimit);
  if (!bytes || !*bytes) {
    doc.skipped = "unreadable";
    ++stats.unreadable;
    return doc;
  }
  const std::string& text = **bytes;
  doc.content = fsx::sha(text);
  if (!gareum::unicode::valid_utf8(text)) {
    doc.skipped = "not_utf8";
    ++stats.unreadable;
  } else if (text::is_transcript(text)) {
    doc.skipped = "transcript";
    ++stats.transcript_documents;
  } else if (text::is_ai_origin(text)) {
    doc.skipped = "ai_origin";
    ++stats.ai_origin;
  } else {
    doc.words = text::words(text);
  }
  return doc;
}

Status save(const state::Store& store,
            const std::string& source,
            const std::map<std::string, state::Doc>& docs) {
  std::vector<state::Doc> ordered;
  ordered.reserve(docs.size());
  for (const auto& [id, doc] : docs)
    ordered.push_back(doc);
  return store.save_observations(source, ordered);
}

}  // namespace

Result<CollectStats> Learner::collect(const std::vector<state::Source>& sources, const Budget& budget) {
  CollectStats stats;
  for (const state::Source& source : sources) {
    std::vector<Found> files = source_files(source, paths_, stats);
    auto earlier = store_.observations(source.id);
    if (!earlier)
      return earlier.code();
    std::map<std::string, state::Doc> docs;
    for (state::Doc& doc : *earlier)
      docs[doc.id] = std::move(doc);
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.path < b.path; });

    std::set<std::string> seen;
    std::uint32_t read_here = 0;
    for (const Found& file : files) {
      std::string id = "d-" + fsx::sha(source.id + "\t" + sources::text_of(file.path)).substr(0, 20);
      ++stats.seen;
      seen.insert(id);
      auto earlier_doc = docs.find(id);
      if (earlier_doc != docs.end() && earlier_doc->second.size == file.size &&
          earlier_doc->second.mtime_ns == file.mtime_ns && earlier_doc->second.inode == file.inode) {
        ++stats.unchanged;
        continue;
      }
      docs[id] = observe(file, id, now_, stats);
      ++stats.read;
      ++read_here;
      if (std::optional<Code> stop = budget.exceeded()) {
        if (Status saved = save(store_, source.id, docs); !saved)
          return saved.code();
        stats.stop = stop;
        return stats;
      }
      if (read_here % kCheckpoint == 0) {
        if (Status saved = save(store_, source.id, docs); !saved)
          return saved.code();
      }
    }

    std::uint32_t removed_here = 0;
    for (auto doc = docs.begin(); doc != docs.end();) {
      if (seen.contains(doc->first)) {
        ++doc;
      } else {
        doc = docs.erase(doc);
        ++removed_here;
      }
    }
    stats.removed += removed_here;
    if (read_here > 0 || removed_here > 0) {
      if (Status saved = save(store_, source.id, docs); !saved)
        return saved.code();
    }
  }
  return stats;
}

}  // namespace gareum_learn::ops
