// The rows of the engine's tab-separated tables, as every table reader walks them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::rows {

// Each line of `text` (ended by LF, a CR before the LF dropped) but the empty ones and "#" comments,
// cut at every tab. `row` gets the fields of each in turn; the first problem it answers ends the reading
// and is returned as "line <number>: <problem>", lines counted from 1.
std::optional<std::string> read(
    std::string_view text,
    const std::function<std::optional<std::string>(const std::vector<std::string_view>& fields)>& row);

}  // namespace gareum::rows
