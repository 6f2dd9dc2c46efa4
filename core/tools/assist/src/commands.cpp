// Adding, counting, undoing, deleting, listing and searching phrases.
#include "commands.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "text.h"

namespace gareum_assist {
namespace {

// Keeps a phrase library whose entries are found by an id derived from their normalized text, and
// ranks them by a use count that fades with age. Recording a copy creates the single undo record;
// a successful add, delete or undo, a clear, or switching the library off drops it. An undo
// therefore reverses just the latest copy.
constexpr std::size_t kQueryResults = 3;
constexpr std::uint64_t kHalfLifeDays = 30;
// Bounds the shift in score, since shifting by the width of the type or more is undefined.
constexpr std::uint64_t kMaxHalvings = 16;

// The pointer goes into the vector, so adding or erasing entries can invalidate it.
Entry* find(State& state, std::string_view id) {
  for (Entry& entry : state.library.entries) {
    if (entry.id == id)
      return &entry;
  }
  return nullptr;
}

}  // namespace

std::uint32_t score(const Entry& entry, std::uint64_t today) {
  // A last use later than today counts as age 0; the unsigned subtraction would otherwise wrap to
  // a huge age.
  std::uint64_t age = entry.last_copied_day > today ? 0 : today - entry.last_copied_day;
  // For example, 20 copies last used 65 days ago give 65 / 30 = 2 halvings and a score of 5.
  std::uint64_t halvings = std::min(age / kHalfLifeDays, kMaxHalvings);
  return entry.copies >> halvings;
}

std::optional<Failure> add(State& state, std::string_view text) {
  auto phrase = normalize(text);
  if (!phrase)
    return Failure::invalid_text;
  std::string id = phrase_id(*phrase);
  // A phrase already stored is a success, even when the library is full, and keeps its count.
  if (!find(state, id)) {
    if (state.library.entries.size() >= kMaxEntries)
      return Failure::full;
    state.library.entries.push_back(Entry{std::move(id), std::move(*phrase), 0, 0});
  }
  state.undo.reset();
  return std::nullopt;
}

std::optional<Failure> copied(State& state, std::string_view entry_id, std::uint64_t today) {
  if (!state.library.enabled)
    return Failure::disabled;
  Entry* entry = find(state, entry_id);
  if (!entry)
    return Failure::not_found;
  ++state.use_counter;
  // The snapshot must precede the changes below, because undo puts the whole entry back.
  state.undo = UndoRecord{state.session_id + "-" + std::to_string(state.use_counter), *entry};
  // Stores the faded count plus one: 8 copies from 60 days ago become 2 + 1 = 3. This must run
  // before the day is updated, or no fading would apply.
  entry->copies = std::min<std::uint32_t>(score(*entry, today) + 1, kMaxCopies);
  // A later day would make read_library refuse the saved file.
  entry->last_copied_day = std::min(today, kMaxDay);
  return std::nullopt;
}

std::optional<Failure> undo(State& state, std::string_view undo_id) {
  if (!state.undo || state.undo->undo_id != undo_id)
    return Failure::stale_undo;
  Entry* entry = find(state, state.undo->entry.id);
  if (!entry)
    return Failure::stale_undo;
  *entry = state.undo->entry;
  state.undo.reset();
  return std::nullopt;
}

std::optional<Failure> delete_(State& state, std::string_view entry_id) {
  auto& entries = state.library.entries;
  auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == entry_id; });
  if (found == entries.end())
    return Failure::not_found;
  entries.erase(found);
  state.undo.reset();
  return std::nullopt;
}

void clear(State& state) {
  state.library.entries.clear();
  state.undo.reset();
}

void set_enabled(State& state, bool enabled) {
  state.library.enabled = enabled;
  if (!enabled)
    state.undo.reset();
}

std::vector<Entry> list(const Library& library) {
  std::vector<Entry> items = library.entries;
  std::sort(items.begin(), items.end(), [](const Entry& a, const Entry& b) { return a.text < b.text; });
  return items;
}

std::vector<Entry> query(const Library& library, std::string_view text, std::uint64_t today) {
  if (!library.enabled)
    return {};
  auto phrase = normalize(text);
  if (!phrase)
    return {};
  std::string wanted = lower(*phrase);
  std::vector<Entry> found;
  for (const Entry& entry : library.entries) {
    std::string folded = lower(entry.text);
    // Strictly longer, so a phrase equal to the typed text is not offered.
    if (folded.size() > wanted.size() && folded.starts_with(wanted))
      found.push_back(entry);
  }
  auto rank = [today](const Entry& entry) {
    return std::make_tuple(score(entry, today), entry.last_copied_day);
  };
  std::sort(found.begin(), found.end(), [&](const Entry& a, const Entry& b) {
    auto left = rank(a), right = rank(b);
    if (left != right)
      return left > right;
    // Settles ties, as std::sort does not keep equal elements in order.
    return a.text < b.text;
  });
  if (found.size() > kQueryResults)
    found.resize(kQueryResults);
  return found;
}

}  // namespace gareum_assist
