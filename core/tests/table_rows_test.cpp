// The rows of the tab-separated tables: which lines are rows, their fields, and where a problem stands.
#include "table_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gareum::rows {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(TableRows, RowsAreTheLinesButBlanksAndCommentsCutAtEveryTab) {
  Rows seen;
  auto problem =
      read("# a comment\r\na\tb\r\n\n\tc\t\nlast", [&](const std::vector<std::string_view>& fields) {
        seen.emplace_back(fields.begin(), fields.end());
        return std::optional<std::string>();
      });
  EXPECT_EQ(problem, std::nullopt);
  EXPECT_EQ(seen, (Rows{{"a", "b"}, {"", "c", ""}, {"last"}}));
}

TEST(TableRows, TheFirstProblemEndsTheReadingWithItsLineNumber) {
  int rows = 0;
  auto problem = read("ok\n# note\n\nbad\nbad\n", [&](const std::vector<std::string_view>& fields) {
    ++rows;
    return fields[0] == "bad" ? std::optional<std::string>("no good") : std::nullopt;
  });
  EXPECT_EQ(problem, "line 4: no good");
  EXPECT_EQ(rows, 2);
}

}  // namespace
}  // namespace gareum::rows
