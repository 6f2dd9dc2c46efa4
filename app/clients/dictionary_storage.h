// The personal dictionary's files: usage counts of list words, the shared dictionary lock, the
// machine-written blocks of "dictionary.txt", and snapshots with backups, reset and restore.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/files.h"
#include "platform/property_list.h"

namespace gareum::app {

class DictionaryStorage {
 public:
  // The failures of the dictionary files that carry their own message.
  enum class Failure { invalidBackup, rollbackFailed, dictionaryBusy, dictionaryUnavailable };

  // A failure of an operation: one of the cases above, or a file or JSON error in its own words.
  struct Error {
    std::optional<Failure> failure;
    std::string detail;  // the underlying error's description when there is no case

    Error(Failure failure) : failure(failure) {}
    explicit Error(std::string detail) : detail(std::move(detail)) {}
    // The message shown to the user.
    std::string description() const;
    bool is(Failure other) const { return failure == other; }
  };

  template <class T>
  using Outcome = std::variant<T, Error>;

  struct Use {
    std::uint64_t count = 0;
    platform::Date last;
    bool operator==(const Use&) const = default;
  };
  using Usage = std::map<std::string, Use, std::less<>>;

  // The current files taken together; a name that is absent had no file.
  struct Snapshot {
    std::int64_t format = 1;
    platform::Date created;
    std::map<std::string, std::string, std::less<>> files;
    bool operator==(const Snapshot&) const = default;
  };

  // Replaces one whole file atomically; platform::replaceFile unless a test puts another in.
  using Writer = std::function<std::optional<platform::FileError>(const std::filesystem::path& path,
                                                                  std::string_view bytes,
                                                                  std::optional<mode_t> mode)>;

  static constexpr std::string_view learningBegin = "# BEGIN GAREUM LEARNING v1";
  static constexpr std::string_view learningEnd = "# END GAREUM LEARNING v1";
  static constexpr std::string_view adaptiveBegin = "# BEGIN GAREUM ADAPTIVE LEARNING v1";
  static constexpr std::string_view adaptiveEnd = "# END GAREUM ADAPTIVE LEARNING v1";
  // The files a snapshot covers, in the order they are read and written.
  static constexpr std::array<std::string_view, 5> names = {"words.json", "keep.txt", "convert.txt",
                                                            "dictionary.txt", "dictionary-usage.json"};
  static constexpr std::string_view lockName = ".dictionary.lock";

  // Reads the usage counts of `folder`.
  explicit DictionaryStorage(std::filesystem::path folder, Writer writer = {});

  const std::filesystem::path& folder() const { return folder_; }
  const Usage& usage() const { return usage_; }
  bool dirty() const { return dirty_; }

  // One more use of a list entry ("keep:<entry>" or "convert:<entry>"); in memory only.
  void record(std::string_view key, platform::Date now);
  // Writes the counts when they changed since they were read or written.
  std::optional<Error> saveUsage();
  // Reads the counts again; a missing or malformed file gives none. Unsaved uses are dropped.
  void reloadUsage();

  // The usage file's text, and its reading; none for anything but the exact shape.
  static std::string encodeUsage(const Usage& usage);
  static std::optional<Usage> decodeUsage(std::string_view text);

  // Runs `body` under the exclusive lock on ".dictionary.lock" in `folder`, never waiting for it:
  // a lock held elsewhere gives dictionaryBusy and one that cannot be opened dictionaryUnavailable,
  // without running the body. The body's own error passes through after the lock is released.
  static std::optional<Error> withDictionaryLock(const std::filesystem::path& folder,
                                                 const std::function<std::optional<Error>()>& body);

  // The user's own lines: every line outside the machine-written blocks, in order.
  static std::vector<std::string> manualLines(std::string_view text);
  // The text with "<kind>\t<word>" added among the user's lines; none when the kind or word is refused.
  static std::optional<std::string> registering(std::string_view kind,
                                                std::string_view word,
                                                std::string_view text);
  // The restored text without its machine-written blocks, followed by those of the live text.
  static std::string keepingLiveLearningBlock(std::string_view restored,
                                              std::optional<std::string_view> live);

  // "Dictionary Backups" in the folder.
  std::filesystem::path backups() const;
  // Saves the counts, then writes a snapshot of the five files as a new backup; its path.
  Outcome<std::filesystem::path> backup();
  // Under the dictionary lock: a backup, then the chosen files removed; the backup's path.
  Outcome<std::filesystem::path> reset(const std::set<std::string, std::less<>>& chosen);
  // Under the dictionary lock: a safety backup, then the backup at `file` written in place, keeping
  // the live machine-written blocks of "dictionary.txt"; the safety backup's path.
  Outcome<std::filesystem::path> restore(const std::filesystem::path& file);

  // A backup file's JSON text, and its reading (the decoder's error for anything else).
  static std::string encodeSnapshot(const Snapshot& snapshot);
  static Outcome<Snapshot> decodeSnapshot(std::string_view text);

 private:
  Outcome<Snapshot> capture() const;
  std::optional<Error> write(const Snapshot& snapshot);
  std::optional<Error> install(const Snapshot& snapshot);

  std::filesystem::path folder_;
  Writer writer_;
  Usage usage_;
  bool dirty_ = false;
};

}  // namespace gareum::app
