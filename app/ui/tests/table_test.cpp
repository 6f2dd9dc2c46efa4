// Tests of tables: rows asked for on demand, selection rules, double click and column widths.
#include "ui/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/node.h"

namespace gareum::ui {
namespace {

struct Rows {
  std::vector<std::string> words;
  std::vector<std::pair<std::string, int>> asked;

  void attach(Node& table) {
    table.table().rowCount = [this] { return static_cast<int>(words.size()); };
    table.table().cell = [this](const std::string& column, int row) -> std::optional<Cell> {
      asked.emplace_back(column, row);
      if (row >= static_cast<int>(words.size()))
        return std::nullopt;
      return Cell{column == "word" ? words[row] : std::to_string(row), "", Truncation::middle, ""};
    };
  }
};

TEST(Table, AsksTheDataSourceOnlyForTheCellWanted) {
  auto list = table({{"word", "단어", 160}, {"kind", "처리", 100}});
  Rows rows{{"가름", "한영"}, {}};
  rows.attach(*list);

  EXPECT_EQ(rowCount(*list), 2);
  EXPECT_TRUE(rows.asked.empty());
  EXPECT_EQ(cellAt(*list, 1, "word")->text, "한영");
  EXPECT_FALSE(cellAt(*list, 0, "dev"));   // no such column: not asked
  EXPECT_FALSE(cellAt(*list, 5, "word"));  // past the end: the data source says none
  EXPECT_EQ(rows.asked, (std::vector<std::pair<std::string, int>>{{"word", 1}, {"word", 5}}));

  auto empty = table({{"word", "단어", 160}});
  EXPECT_EQ(rowCount(*empty), 0);
  EXPECT_FALSE(cellAt(*empty, 0, "word"));
}

TEST(Table, SelectionStaysInsideTheRowsAndTellsOnlyOfChanges) {
  auto list = table({{"expression", "내 표현", 680}});
  Rows rows{{"a", "b", "c"}, {}};
  rows.attach(*list);
  int changes = 0;
  list->table().selectionChanged = [&changes] { ++changes; };

  EXPECT_TRUE(selectRows(*list, {2, 0}));
  EXPECT_EQ(list->table().selected, (std::vector<int>{0}));  // one row without multiple selection
  EXPECT_TRUE(selectRows(*list, {0}));                       // the same: no notice
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(selectRows(*list, {7}));  // outside: nothing selected
  EXPECT_EQ(selectedRow(*list), -1);
  EXPECT_EQ(changes, 2);

  list->table().allowsMultipleSelection = true;
  EXPECT_TRUE(selectRows(*list, {2, 1, 2, -1}));
  EXPECT_EQ(list->table().selected, (std::vector<int>{1, 2}));
  rows.words.resize(2);
  reloadData(*list);
  EXPECT_EQ(list->table().selected, (std::vector<int>{1}));

  list->table().allowsEmptySelection = false;
  EXPECT_FALSE(selectRows(*list, {}));
  list->enabled = false;
  EXPECT_FALSE(selectRows(*list, {0}));
  EXPECT_EQ(changes, 3);
}

TEST(Table, DoubleClickSelectsTheRowThenRunsTheAction) {
  auto list = table({{"expression", "내 표현", 680}});
  Rows rows{{"감사합니다", "안녕하세요"}, {}};
  rows.attach(*list);
  std::vector<int> used;
  Node* node = list.get();
  list->action = [&used, node] { used.push_back(selectedRow(*node)); };

  EXPECT_TRUE(doubleClick(*list, 1));
  EXPECT_FALSE(doubleClick(*list, 2));
  EXPECT_EQ(used, (std::vector<int>{1}));

  scrollRowToVisible(*list, 1);
  EXPECT_EQ(list->table().scrolledTo, 1);
  scrollRowToVisible(*list, 9);
  EXPECT_EQ(list->table().scrolledTo, 1);
}

TEST(Table, UniformResizingSharesTheSpareWidthAlike) {
  Table sources;
  sources.columns = {{"path", "폴더·파일", 640}, {"documents", "읽은 문서", 90}};
  EXPECT_EQ(columnWidths(sources, 830), (std::vector<double>{640, 90}));
  sources.uniformResizing = true;
  EXPECT_EQ(columnWidths(sources, 830), (std::vector<double>{690, 140}));
  EXPECT_EQ(columnWidths(sources, 500), (std::vector<double>{640, 90}));  // never narrower than given
}

}  // namespace
}  // namespace gareum::ui
