// Field kinds: the classification rules in their order, and the case names.
#include <gtest/gtest.h>

#include <unordered_set>

#include "input/field_kind.h"

namespace gareum::app {
namespace {

// Each row of attribute strings goes through FieldKind::classify, and the result is compared with
// the kind written at the end of the row. The rows follow the rules in the order they are applied,
// and some satisfy two rules at once so that the winner shows. A second, smaller test holds what
// the kinds need as values: distinct hashing, names and defaulted arguments. Fields are filled by
// position, so their order must stay that of classify's parameters.
struct Case {
  const char* role;
  const char* subrole;
  const char* identifier;
  const char* description;
  const char* container;
  const char* classes;
  const char* urls;
  FieldKind expected;
};

// A secure subrole beats the terminal description in the third row. A spreadsheet address gives
// grid even for AXGroup, but AXButton with a search subrole stays unknown, because the role is
// checked before the search rules.
TEST(FieldKind, ClassifiesByTheFirstRuleThatApplies) {
  // Classes and addresses match as whole entries of a space-separated list:
  // "xterm-helper-textarea-x" is no terminal, and a spreadsheet host that appears only inside
  // another site's path is no grid.
  const Case cases[] = {
      // Password fields, by subrole or role, before anything else.
      {"AXTextField", "AXSecureTextField", "", "", "", "", "", FieldKind::secure},
      {"AXSecureTextField", "", "", "", "", "", "", FieldKind::secure},
      {"AXTextField", "AXSecureTextField", "", "terminal input", "", "", "", FieldKind::secure},
      // Terminals: the web terminal's class, or the description in any case.
      {"AXTextArea", "", "", "", "", "a xterm-helper-textarea b", "", FieldKind::terminal},
      {"AXTextArea", "", "", "", "", "xterm-helper-textarea-x", "", FieldKind::standard},
      {"AXTextArea", "", "", "Terminal Input", "", "", "", FieldKind::terminal},
      {"AXTextArea", "", "", "terminal input here", "", "", "", FieldKind::standard},
      // Web spreadsheets, even outside text roles.
      {"AXGroup", "", "", "", "", "", "contoso.sharepoint.com/:x:/r/book", FieldKind::grid},
      {"AXTextArea", "", "", "", "", "", "example.com/a DOCS.google.com/Spreadsheets/d/1", FieldKind::grid},
      {"AXTextArea", "", "", "", "", "", "excel.officeapps.live.com/x", FieldKind::grid},
      {"AXTextArea", "", "", "", "", "", "example.com/docs.google.com/spreadsheets", FieldKind::standard},
      // Outside the text roles nothing else counts.
      {"AXButton", "AXSearchField", "", "", "", "", "", FieldKind::unknown},
      {"", "", "", "", "", "", "", FieldKind::unknown},
      {"axtextfield", "", "", "", "", "", "", FieldKind::unknown},
      // Search and address fields.
      {"AXTextField", "AXSearchField", "", "", "", "", "", FieldKind::search},
      {"AXTextArea", "", "WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD", "", "", "", "", FieldKind::search},
      {"AXTextField", "", "", "Search with Google or enter ADDRESS", "", "", "", FieldKind::search},
      {"AXTextArea", "", "", "Search with Google or enter ADDRESS", "", "", "", FieldKind::standard},
      {"AXTextField", "", "", "주소 및 검색창", "", "", "", FieldKind::search},
      {"AXTextField", "", "", "address only", "", "", "", FieldKind::standard},
      {"AXComboBox", "", "", "", "main  OmniboxView", "", "", FieldKind::search},
      {"AXComboBox", "", "", "", "main omni-box", "", "", FieldKind::standard},
      {"AXTextField", "", "", "", "", "", "", FieldKind::standard},
      {"AXComboBox", "", "", "", "", "", "", FieldKind::standard},
  };
  for (const Case& c : cases) {
    // A failing row is reported and the loop goes on, so one run shows all the rows that differ.
    EXPECT_EQ(
        FieldKind::classify(c.role, c.subrole, c.identifier, c.description, c.container, c.classes, c.urls),
        c.expected)
        << c.role << " / " << c.subrole << " / " << c.description << " / " << c.urls;
  }
}

TEST(FieldKind, NamesAndHashesEachCase) {
  // Kinds that compared equal would collapse in the set and leave it smaller than the count.
  std::unordered_set<FieldKind> kinds{FieldKind::unknown,  FieldKind::standard, FieldKind::search,
                                      FieldKind::terminal, FieldKind::grid,     FieldKind::secure};
  EXPECT_EQ(kinds.size(), FieldKind::count);
  EXPECT_EQ(FieldKind(FieldKind::unknown).name(), "unknown");
  EXPECT_EQ(FieldKind(FieldKind::secure).name(), "secure");
  // Only role and subrole are passed here; the other five strings fall back to their defaults and
  // trigger no rule.
  EXPECT_EQ(FieldKind::classify("AXTextField", ""), FieldKind::standard);
}

}  // namespace
}  // namespace gareum::app
