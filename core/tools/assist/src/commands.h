// The phrase commands of a writer: each changes a copy of the state that the caller then saves.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "failure.h"
#include "library.h"

namespace gareum_assist {

// The use count halved for every 30 days since the last use, at most 16 times.
std::uint32_t score(const Entry& entry, std::uint64_t today);

// Changing commands: on success `state` holds the state to save; on failure it is unspecified.
std::optional<Failure> add(State& state, std::string_view text);
// The new undo id is left in state.undo.
std::optional<Failure> copied(State& state, std::string_view entry_id, std::uint64_t today);
std::optional<Failure> undo(State& state, std::string_view undo_id);
std::optional<Failure> delete_(State& state, std::string_view entry_id);
void clear(State& state);
void set_enabled(State& state, bool enabled);

// Every entry in text order (ascending UTF-8 bytes).
std::vector<Entry> list(const Library& library);
// Up to three entries that begin with the text, ignoring case, most used first.
std::vector<Entry> query(const Library& library, std::string_view text, std::uint64_t today);

}  // namespace gareum_assist
