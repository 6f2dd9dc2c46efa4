// The evidence collection: walking the sources, reading new and changed documents, and keeping
// their observation files.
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
  auto listed = fsx::list(folder);
  return listed ? std::move(*listed) : std::vector<std::filesystem::path>();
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

// The records of one source during its collection, with what changed since they were last saved.
class SourceRecords {
 public:
  SourceRecords(const state::Store& store, std::string source, std::vector<state::Doc>& kept)
      : store_(store), source_(std::move(source)), kept_(kept) {
    for (state::Doc& doc : kept_)
      docs_[doc.id] = std::move(doc);
    kept_.clear();
  }
  // The records go back in order of id, whatever happened.
  ~SourceRecords() {
    kept_.clear();
    kept_.reserve(docs_.size());
    for (auto& [id, doc] : docs_)
      kept_.push_back(std::move(doc));
  }
  SourceRecords(const SourceRecords&) = delete;
  SourceRecords& operator=(const SourceRecords&) = delete;

  std::map<std::string, state::Doc>& docs() { return docs_; }

  // Stores the record unless it would take the source's records past `bound` bytes; a record
  // that takes more room than the one it replaces counts against the bound too.
  bool put(const std::string& id, state::Doc doc, std::uint64_t bound) {
    if (!bytes_) {
      bytes_ = 1;  // the brackets, less the first record's comma
      for (const auto& [kept_id, kept] : docs_)
        *bytes_ += state::serialized_size(kept);
    }
    auto earlier = docs_.find(id);
    std::uint64_t freed = earlier == docs_.end() ? 0 : state::serialized_size(earlier->second);
    std::uint64_t taken = state::serialized_size(doc);
    if (taken > freed && *bytes_ + taken - freed > bound)
      return false;
    *bytes_ = *bytes_ + taken - freed;
    docs_[id] = std::move(doc);
    changed_.insert(id);
    return true;
  }

  // The changed records in a file of their own: the cost follows the change, not the source.
  Status checkpoint() {
    std::vector<state::Doc> changed;
    changed.reserve(changed_.size());
    for (const std::string& id : changed_)
      changed.push_back(docs_.at(id));
    if (Status saved = store_.add_observations(source_, changed); !saved)
      return saved;
    changed_.clear();
    return {};
  }

  // Every record in one file, the added ones folded in.
  Status save_whole() {
    std::vector<state::Doc> ordered;
    ordered.reserve(docs_.size());
    for (const auto& [id, doc] : docs_)
      ordered.push_back(doc);
    if (Status saved = store_.save_observations(source_, ordered); !saved)
      return saved;
    changed_.clear();
    return {};
  }

 private:
  const state::Store& store_;
  std::string source_;
  std::vector<state::Doc>& kept_;
  std::map<std::string, state::Doc> docs_;
  std::set<std::string> changed_;
  std::optional<std::uint64_t> bytes_;  // of all records in one file; counted at the first put
};

// Folding the added files into the source's file rewrites all of it: done when they have grown to
// half its size (so the rewrites cost about as much as what they fold in), are many, or records
// go, and only while the time budget leaves room for writing that many bytes on a busy disk.
constexpr std::size_t kMaxAddedFiles = 200;
constexpr std::int64_t kWholeSaveBase = 500'000'000;  // ns
constexpr std::int64_t kWholeSaveBytesPerSecond = 16'000'000;

std::int64_t whole_save_time(const state::Store::Sizes& sizes) {
  std::uint64_t bytes = sizes.file + sizes.added;
  return kWholeSaveBase + static_cast<std::int64_t>(bytes * 1'000'000'000 / kWholeSaveBytesPerSecond);
}

}  // namespace

Result<CollectStats> Learner::collect(const std::vector<state::Source>& sources, const Budget& budget) {
  CollectStats stats;
  for (const state::Source& source : sources) {
    std::vector<Found> files = source_files(source, paths_, stats);
    auto earlier = observed(source.id);
    if (!earlier)
      return earlier.code();
    SourceRecords records(store_, source.id, **earlier);
    std::map<std::string, state::Doc>& docs = records.docs();
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.path < b.path; });

    std::set<std::string> seen;
    std::uint32_t read_here = 0;
    bool full = false;  // the records reached their bound: nothing more is read in this source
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
      if (full)
        continue;
      // A record that does not fit is not taken, as if its file were beyond the source's last.
      bool taken = records.put(id, observe(file, id, now_, stats), observation_bound_);
      if (taken) {
        ++stats.read;
        ++read_here;
      } else {
        full = true;
        stats.truncated = true;
      }
      if (std::optional<Code> stop = budget.exceeded()) {
        if (Status saved = records.checkpoint(); !saved)
          return saved.code();
        stats.stop = stop;
        return stats;
      }
      if (taken && read_here % kCheckpoint == 0) {
        if (Status saved = records.checkpoint(); !saved)
          return saved.code();
      }
    }

    std::uint32_t gone = 0;
    for (const auto& [id, doc] : docs)
      gone += seen.contains(id) ? 0 : 1;
    auto sizes = store_.observation_sizes(source.id);
    if (!sizes)
      return sizes.code();
    if (read_here == 0 && gone == 0 && sizes->added_files == 0)
      continue;
    bool whole = (gone > 0 || 2 * sizes->added >= sizes->file || sizes->added_files >= kMaxAddedFiles) &&
                 budget.room(whole_save_time(*sizes));
    if (!whole) {
      // Records of files that went stay until the source's file is next written whole.
      if (Status saved = records.checkpoint(); !saved)
        return saved.code();
      continue;
    }
    std::erase_if(docs, [&](const auto& entry) { return !seen.contains(entry.first); });
    stats.removed += gone;
    if (Status saved = records.save_whole(); !saved)
      return saved.code();
  }
  return stats;
}

}  // namespace gareum_learn::ops
