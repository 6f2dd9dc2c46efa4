// The engine's multi-device sync and settings bundle operations.
#include <limits>

#include "bundle.h"
#include "engine.h"
#include "exceptions.h"
#include "sync.h"
#include "unicode.h"

namespace gareum::engine {
namespace {

// The records carry 32-bit counts; a larger one reads as the largest, never as a wrapped small one.
std::uint32_t narrow(std::uint64_t count) {
  // The comparison is made in 64 bits, before the cast: 4294967296 becomes 4294967295, where a
  // bare cast would give 0.
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// The other fields keep their defaults, so a failed run carries its message and no counts, peers
// or lists.
SyncOutcome failed_sync(std::string error) {
  SyncOutcome outcome;
  outcome.error = std::move(error);
  return outcome;
}

}  // namespace

// Runs one sync in the calling thread: checks the folder, gathers local state, lets sync::run()
// exchange it, applies the bias again, then merges the lists and copies the report into an
// outcome.
SyncOutcome Engine::sync(std::string_view folder,
                         std::string_view device,
                         std::string_view label,
                         std::string_view platform,
                         const std::vector<std::string>& keep,
                         const std::vector<std::string>& convert,
                         std::string_view settings) {
  // Trimmed before the test, so a folder name of nothing but spaces counts as missing instead of
  // becoming a path.
  std::string_view cloud_folder = exceptions::trim_space(folder);
  if (cloud_folder.empty())
    return failed_sync("folder missing");
  const std::filesystem::path sync_folder =
      std::filesystem::path(std::string(cloud_folder)) / std::string(sync::kSubfolder);
  // The state file sits beside the adaptation file, outside the chosen cloud folder:
  // replace_filename() keeps the directory and swaps the last component.
  const std::filesystem::path state_path =
      std::filesystem::path(adaptive_path_).replace_filename(sync::kStateFile);
  // Read once, so the whole run works with a single timestamp.
  const std::uint64_t now = sync::now();

  std::string learning_error;
  {
    // Copies the message out and lets go of the lock, so store_mutex_ is not held during the file
    // work that follows.
    std::lock_guard lock(store_mutex_);
    learning_error = learning_error_;
  }

  // The run takes the adaptation lock itself, only around its work on the adaptation, so a key's
  // correction recording never waits for the cloud folder.
  sync::Local local{
      .preferences = *prefs_,
      .device = std::string(device),
      .label = std::string(label),
      .platform = std::string(platform),
      .keep = keep,
      .convert = convert,
      .settings = std::string(settings),
      .adaptation = &adaptation_,
      .adaptation_lock = &adaptation_mutex_,
      .learning_error = std::move(learning_error),
  };
  std::variant<sync::Report, std::string> result = sync::run(sync_folder, state_path, local, now);
  // Even a run that failed late may have absorbed other devices' counts.
  apply_bias();
  // The variant holds either a report or an error text. This return must come before the std::get
  // below, which would throw if the variant held the error.
  if (auto* error = std::get_if<std::string>(&result))
    return failed_sync(std::move(*error));
  sync::Report& report = std::get<sync::Report>(result);

  // Reached after a successful run. The merge starts from the caller's own lists, and its result
  // is what the outcome hands back as keep and convert.
  sync::Lists lists = sync::merged_lists(sync_folder, device, keep, convert);

  SyncOutcome outcome;
  outcome.exported = report.exported;
  outcome.imported_words = narrow(report.imported_words);
  outcome.removed_words = narrow(report.removed_words);
  outcome.imported_keep = narrow(report.imported_keep);
  outcome.imported_convert = narrow(report.imported_convert);
  outcome.imported_settings = narrow(report.imported_settings);
  outcome.skipped_files = narrow(report.skipped_files);
  outcome.peers.reserve(report.peers.size());
  // The report is a local about to be dropped, so its strings are moved out; the peers must not be
  // read from it after this loop.
  for (sync::Peer& peer : report.peers)
    outcome.peers.push_back(
        SyncPeer{std::move(peer.device), std::move(peer.label), std::move(peer.platform), peer.written});
  outcome.keep = std::move(lists.keep);
  outcome.convert = std::move(lists.convert);
  outcome.settings = std::move(report.settings);
  return outcome;
}

std::vector<SyncCandidate> Engine::sync_candidates(std::string_view home) const {
  std::vector<SyncCandidate> candidates;
  for (sync::Candidate& candidate : sync::candidate_folders(std::string(home), sync::environment)) {
    // A relative path would name a folder inside whatever the working directory happens to be.
    if (candidate.path.is_relative())
      continue;
    // A path may hold bytes that are not valid UTF-8, so it is repaired before it leaves as text.
    candidates.push_back(
        SyncCandidate{std::move(candidate.label), unicode::repair_utf8(candidate.path.string())});
  }
  return candidates;
}

std::string Engine::new_sync_device_id(std::string_view seed) const {
  return sync::new_device_id(seed);
}

std::string Engine::sync_subfolder() const {
  return std::string(sync::kSubfolder);
}

std::string Engine::export_bundle(std::string_view settings) const {
  // The exceptions belong to the session, so its lock is held for the whole export and keys wait
  // until the bundle is built.
  std::lock_guard lock(session_mutex_);
  return bundle::export_(*prefs_, *session_.composition().exceptions(), settings);
}

ImportResult Engine::import_bundle(std::string_view text) {
  // Held across the whole import, since the session's exceptions are passed in to be changed; no
  // key can run against half-imported lists.
  std::lock_guard lock(session_mutex_);
  std::variant<bundle::Imported, std::string> result =
      bundle::import(text, *prefs_, *session_.composition().exceptions());
  // A failure gives zero counts, empty settings and the message; a success leaves the error field
  // empty.
  if (auto* error = std::get_if<std::string>(&result))
    return ImportResult{0, 0, 0, "", std::move(*error)};
  bundle::Imported& imported = std::get<bundle::Imported>(result);
  return ImportResult{narrow(imported.words), narrow(imported.keep), narrow(imported.convert),
                      std::move(imported.settings), ""};
}

}  // namespace gareum::engine
