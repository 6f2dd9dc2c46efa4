// Tables: columns, a data source asked for rows only when they are shown, selection and double click.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/style.h"

namespace gareum::ui {

struct Node;

struct Column {
  std::string identifier;
  std::string title;
  double width = 100;
};

// What the data source gives for one cell; a row outside the data gives none.
struct Cell {
  std::string text;
  std::string toolTip;
  Truncation truncation = Truncation::tail;
  std::string symbol;  // a symbol image in front of the text
};

struct Table {
  std::vector<Column> columns;
  bool headerVisible = true;
  double rowHeight = 24;
  bool alternatingRows = false;
  bool uniformResizing = false;  // spare width goes to every column alike
  bool allowsMultipleSelection = false;
  bool allowsEmptySelection = true;

  std::function<int()> rowCount;
  std::function<std::optional<Cell>(const std::string& column, int row)> cell;

  std::vector<int> selected;  // ascending
  int scrolledTo = -1;        // the row last scrolled into view
  std::function<void()> selectionChanged;
  // The node's action is the double-click action.
};

std::unique_ptr<Node> table(std::vector<Column> columns);

// The number of rows the data source reports now (0 without one).
int rowCount(const Node& table);
// One cell, asked of the data source now; none for an unknown column or a row it does not give.
std::optional<Cell> cellAt(const Node& table, int row, std::string_view column);
// The first selected row, or -1.
int selectedRow(const Node& table);

// Selects the rows (rows outside the table are dropped; one row only without multiple selection)
// and calls selectionChanged when the selection changed. False when the table is out of reach or
// disabled.
bool selectRows(Node& table, std::vector<int> rows);
// Selects the row as a click does, then runs the double-click action.
bool doubleClick(Node& table, int row);
// After the data changed: selected rows past the end are dropped.
void reloadData(Node& table);
void scrollRowToVisible(Node& table, int row);

// The widths the columns are drawn with in a table `width` points wide.
std::vector<double> columnWidths(const Table& table, double width);

}  // namespace gareum::ui
