// Tables: the data source asked for rows on demand, selection, double click and column widths.
#include "ui/table.h"

#include <algorithm>
#include <utility>

#include "ui/node.h"

namespace gareum::ui {

std::unique_ptr<Node> table(std::vector<Column> columns) {
  auto node = make(Kind::table);
  node->table().columns = std::move(columns);
  return node;
}

int rowCount(const Node& table) {
  const auto& count = table.table().rowCount;
  return count ? std::max(0, count()) : 0;
}

std::optional<Cell> cellAt(const Node& table, int row, std::string_view column) {
  const Table& state = table.table();
  bool known = std::any_of(state.columns.begin(), state.columns.end(),
                           [column](const Column& each) { return each.identifier == column; });
  if (!known || !state.cell || row < 0)
    return std::nullopt;
  return state.cell(std::string(column), row);
}

int selectedRow(const Node& table) {
  const auto& selected = table.table().selected;
  return selected.empty() ? -1 : selected.front();
}

bool selectRows(Node& table, std::vector<int> rows) {
  if (table.kind != Kind::table || !usable(table))
    return false;
  Table& state = table.table();
  int count = rowCount(table);
  rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int row) { return row < 0 || row >= count; }),
             rows.end());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (!state.allowsMultipleSelection && rows.size() > 1)
    rows.resize(1);
  if (rows.empty() && !state.allowsEmptySelection && count > 0)
    return false;
  if (rows == state.selected)
    return true;
  state.selected = std::move(rows);
  if (state.selectionChanged) {
    auto changed = state.selectionChanged;
    changed();
  }
  return true;
}

bool doubleClick(Node& table, int row) {
  if (table.kind != Kind::table || row < 0 || row >= rowCount(table) || !selectRows(table, {row}))
    return false;
  if (table.action) {
    auto action = table.action;
    action();
  }
  return true;
}

void reloadData(Node& table) {
  auto& selected = table.table().selected;
  int count = rowCount(table);
  selected.erase(std::remove_if(selected.begin(), selected.end(), [count](int row) { return row >= count; }),
                 selected.end());
}

void scrollRowToVisible(Node& table, int row) {
  if (row >= 0 && row < rowCount(table))
    table.table().scrolledTo = row;
}

std::vector<double> columnWidths(const Table& table, double width) {
  std::vector<double> widths;
  double total = 0;
  for (const auto& column : table.columns) {
    widths.push_back(column.width);
    total += column.width;
  }
  if (table.uniformResizing && !widths.empty() && width > total) {
    double extra = (width - total) / static_cast<double>(widths.size());
    for (auto& each : widths)
      each += extra;
  }
  return widths;
}

}  // namespace gareum::ui
