// The rows of the tab-separated tables.
#include "table_rows.h"

namespace gareum::rows {

// Cuts the text into rows and fields without copying: the callback gets views into `text`, in a
// vector that is reused for the next row, so it must copy what it keeps.
std::optional<std::string> read(
    std::string_view text,
    const std::function<std::optional<std::string>(const std::vector<std::string_view>& fields)>& row) {
  std::vector<std::string_view> fields;
  std::size_t number = 0;
  // Without a further newline, `start` becomes size + 1, which ends the loop even after an empty
  // last line.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    // Counted before lines are skipped, so reported numbers match the text.
    ++number;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.empty() || line.front() == '#')
      continue;
    fields.clear();
    for (std::size_t from = 0;;) {
      std::size_t tab = line.find('\t', from);
      fields.push_back(
          line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
      if (tab == std::string_view::npos)
        break;
      from = tab + 1;
    }
    if (std::optional<std::string> problem = row(fields))
      return "line " + std::to_string(number) + ": " + *problem;
  }
  return std::nullopt;
}

}  // namespace gareum::rows
