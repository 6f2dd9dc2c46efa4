// The review state of one proposal, and the record that lets the panel put a written edit back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "writing/edit_diff.h"

namespace gareum::app {

// The base text and its hunks. Hunk ranges refer to `base` and never overlap.
class EditSession {
 public:
  // Hunks without a flag start accepted; every other one starts pending.
  EditSession(std::u16string base,
              std::u16string_view proposal,
              std::vector<std::u16string> protectedTerms = {});
  // The hunks as given, states included.
  EditSession(std::u16string base, std::vector<EditHunk> hunks);

  const std::vector<std::u16string>& protectedTerms() const { return protectedTerms_; }
  const std::u16string& base() const { return base_; }
  const std::vector<EditHunk>& hunks() const { return hunks_; }

  // What committing now would produce: the base with the accepted hunks in it.
  std::u16string candidate() const;
  std::size_t count(HunkState state) const;
  // Gives hunk `id` a state users can choose; false for applied or invalid (as state or as the hunk's
  // state) and for an unknown id.
  bool set(int id, HunkState state);
  // Accepts every pending or excluded hunk, a locked one only with `includingLocked`.
  void acceptAll(bool includingLocked = false);
  // Writes the accepted hunks into the base and returns them, applied, in location order with their
  // ranges in the new base. Undecided hunks move with the text, or become invalid where their text is
  // no longer found.
  std::vector<EditHunk> commitAccepted();

 private:
  std::vector<std::u16string> protectedTerms_;
  std::u16string base_;
  std::vector<EditHunk> hunks_;
};

// A write into the user's document that can be put back for a while.
struct EditRestoreRecord {
  // How long a record lasts, in seconds.
  static constexpr double lifetime = 900.0;

  std::u16string original;   // what a restore puts back
  std::size_t location = 0;  // UTF-16 offset where the written text begins
  std::u16string expected;   // what the document should hold there now
  std::vector<std::pair<std::u16string, std::u16string>> applied;  // (old, new) of every hunk written
  double created = 0;                                              // seconds since 1970

  EditRestoreRecord(std::u16string original,
                    std::size_t location,
                    std::u16string expected,
                    const std::vector<EditHunk>& applied,
                    double created);

  TextRange range() const { return {location, expected.size()}; }
  // True from `created` until just before `lifetime` has passed.
  bool isValid(double at) const;
  // A further write under this record; the restore window still counts from the first.
  void record(const std::vector<EditHunk>& newlyApplied, std::u16string newExpected);
};

}  // namespace gareum::app
