// The edit session's states, commits and invalidation, and the restore record's window.
#include "writing/edit_session.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace gareum::app {
namespace {

bool choosable(HunkState state) {
  return state == HunkState::pending || state == HunkState::accepted || state == HunkState::excluded;
}

// The choosable states without accepted: those acceptAll may still turn into accepted.
bool undecided(HunkState state) {
  return state == HunkState::pending || state == HunkState::excluded;
}

}  // namespace

EditSession::EditSession(std::u16string base,
                         std::u16string_view proposal,
                         std::vector<std::u16string> protectedTerms)
    : protectedTerms_(std::move(protectedTerms)), base_(std::move(base)) {
  // Reads the members because the parameters they came from have already been moved from.
  hunks_ = EditDiff::hunks(base_, proposal, protectedTerms_);
  for (EditHunk& hunk : hunks_)
    hunk.state = hunk.flags.empty() ? HunkState::accepted : HunkState::pending;
}

EditSession::EditSession(std::u16string base, std::vector<EditHunk> hunks)
    : base_(std::move(base)), hunks_(std::move(hunks)) {}

// compose takes only accepted hunks by default. Applied ones must stay out, as their text is
// already in the base.
std::u16string EditSession::candidate() const {
  return EditDiff::compose(base_, hunks_);
}

std::size_t EditSession::count(HunkState state) const {
  return static_cast<std::size_t>(
      std::count_if(hunks_.begin(), hunks_.end(), [&](const EditHunk& hunk) { return hunk.state == state; }));
}

bool EditSession::set(int id, HunkState state) {
  if (!choosable(state))
    return false;
  auto hunk =
      std::find_if(hunks_.begin(), hunks_.end(), [&](const EditHunk& entry) { return entry.id == id; });
  // Applied and invalid are final: neither this method nor acceptAll moves a hunk out of them.
  if (hunk == hunks_.end() || !choosable(hunk->state))
    return false;
  hunk->state = state;
  return true;
}

void EditSession::acceptAll(bool includingLocked) {
  for (EditHunk& hunk : hunks_)
    if (undecided(hunk.state) && (includingLocked || !hunk.locked))
      hunk.state = HunkState::accepted;
}

std::vector<EditHunk> EditSession::commitAccepted() {
  // Sorts indices rather than hunks, so hunks_ keeps its own order while the shift below is added
  // up from left to right.
  std::vector<std::size_t> order(hunks_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
    return hunks_[left].range.location < hunks_[right].range.location;
  });
  std::vector<EditHunk> applied;
  if (count(HunkState::accepted) == 0)
    return applied;

  // Must be built before the loop, which changes the states and ranges that compose reads.
  std::u16string newBase = candidate();
  std::set<std::size_t> boundaries = EditDiff::graphemeBoundaries(newBase);
  // The net growth from accepted hunks further left. If one replaces 3 units with 5, a later hunk
  // at 10 moves to 12.
  std::int64_t shift = 0;
  for (std::size_t index : order) {
    EditHunk& hunk = hunks_[index];
    std::int64_t moved = static_cast<std::int64_t>(hunk.range.location) + shift;
    switch (hunk.state) {
      case HunkState::accepted:
        // Uses the old range length, so it has to run before the range is overwritten. The hunk's
        // own growth affects only later hunks, as moved is already computed.
        shift +=
            static_cast<std::int64_t>(hunk.proposed.size()) - static_cast<std::int64_t>(hunk.range.length);
        hunk.range = {static_cast<std::size_t>(moved), hunk.proposed.size()};
        hunk.state = HunkState::applied;
        applied.push_back(hunk);
        break;
      case HunkState::applied:
      case HunkState::invalid:
        // The clamp keeps a negative position from wrapping to a huge offset in the unsigned cast.
        hunk.range.location = static_cast<std::size_t>(std::max<std::int64_t>(moved, 0));
        break;
      case HunkState::pending:
      case HunkState::excluded: {
        std::int64_t end = moved + static_cast<std::int64_t>(hunk.range.length);
        // The bounds are tested first because the casts and substr depend on them. Both ends must
        // also fall between characters of the new base, since neighbouring replacements can join
        // with the text beside them, and the text there must still equal the hunk's original.
        bool placed = moved >= 0 && end <= static_cast<std::int64_t>(newBase.size()) &&
                      boundaries.count(static_cast<std::size_t>(moved)) &&
                      boundaries.count(static_cast<std::size_t>(end)) &&
                      std::u16string_view(newBase).substr(static_cast<std::size_t>(moved),
                                                          hunk.range.length) == hunk.original;
        hunk.range.location = static_cast<std::size_t>(std::max<std::int64_t>(moved, 0));
        if (!placed)
          hunk.state = HunkState::invalid;
        break;
      }
    }
  }
  // Replaced last, so the base and the shifted ranges agree again when the method returns.
  base_ = std::move(newBase);
  return applied;
}

EditRestoreRecord::EditRestoreRecord(std::u16string original,
                                     std::size_t location,
                                     std::u16string expected,
                                     const std::vector<EditHunk>& applied,
                                     double created)
    : original(std::move(original)), location(location), expected(std::move(expected)), created(created) {
  // The parameter hides the member of the same name, hence this->.
  for (const EditHunk& hunk : applied)
    this->applied.emplace_back(hunk.original, hunk.proposed);
}

bool EditRestoreRecord::isValid(double at) const {
  double elapsed = at - created;
  // A clock set back to before created makes the record invalid too. With created at 1000, 1899 is
  // valid, while 1900 and 999 are not.
  return elapsed >= 0 && elapsed < lifetime;
}

// The pairs accumulate over writes, but expected is replaced, so range() takes the length of the
// latest text. What a restore puts back and where it begins stay as first recorded.
void EditRestoreRecord::record(const std::vector<EditHunk>& newlyApplied, std::u16string newExpected) {
  for (const EditHunk& hunk : newlyApplied)
    applied.emplace_back(hunk.original, hunk.proposed);
  expected = std::move(newExpected);
}

}  // namespace gareum::app
