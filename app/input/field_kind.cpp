// Field kinds and their classification from Accessibility attributes.
#include "input/field_kind.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "input/focused_field.h"

namespace gareum::app {

namespace {

// Sorts a focused field into a FieldKind by testing its attribute strings in a fixed order, and
// the first match wins. The secure, terminal and grid tests come before the text role test, so
// they hold for an element with another role too; what is left without a text role becomes
// unknown. The search tests run last, and a text field that meets none of them is standard.
constexpr std::array<std::string_view, FieldKind::count> kNames = {"unknown",  "standard", "search",
                                                                   "terminal", "grid",     "secure"};

// The address prefixes of the supported web spreadsheets, lowercase.
constexpr std::array<std::string_view, 2> kSpreadsheetPrefixes = {"excel.officeapps.",
                                                                  "docs.google.com/spreadsheets"};

// Changes only the bytes of A to Z, so the bytes of UTF-8 Korean text pass through as they are.
std::string lowercased(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return lower;
}

// The pieces of `text` between spaces, empty pieces dropped.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // For "a  b" the pieces are "a", an empty one that is dropped, and "b"; start then becomes 5,
  // past the size of 4, and the loop ends. The views point into `text`, which must outlive them.
  while (start <= text.size()) {
    std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start)
      pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool spreadsheetAddress(std::string_view entry) {
  std::string address = lowercased(entry);
  // The "/:x:/" mark may stand anywhere in the address, but the prefixes must open it, so the
  // entry has to come without its scheme.
  return contains(address, "/:x:/") ||
         std::any_of(kSpreadsheetPrefixes.begin(), kSpreadsheetPrefixes.end(),
                     [&](std::string_view prefix) { return address.starts_with(prefix); });
}

}  // namespace

// Indexes kNames by the enum's value, so both must keep the same order.
std::string_view FieldKind::name() const {
  return kNames[value_];
}

FieldKind FieldKind::classify(std::string_view role,
                              std::string_view subrole,
                              std::string_view identifier,
                              std::string_view description,
                              std::string_view container,
                              std::string_view classes,
                              std::string_view urls) {
  if (subrole == "AXSecureTextField" || role == "AXSecureTextField")
    return secure;
  auto classList = words(classes);
  if (std::find(classList.begin(), classList.end(), "xterm-helper-textarea") != classList.end())
    return terminal;
  std::string lowerDescription = lowercased(description);
  if (lowerDescription == "terminal input")
    return terminal;
  auto addresses = words(urls);
  if (std::any_of(addresses.begin(), addresses.end(), spreadsheetAddress))
    return grid;
  if (!FieldInspector::isTextRole(role))
    return unknown;
  if (subrole == "AXSearchField" || identifier == "WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD")
    return search;
  // Both words are required: "Email address" alone stays standard.
  if (role == "AXTextField" &&
      ((contains(lowerDescription, "address") && contains(lowerDescription, "search")) ||
       (contains(description, "주소") && contains(description, "검색"))))
    return search;
  for (std::string_view word : words(container)) {
    if (contains(lowercased(word), "omnibox"))
      return search;
  }
  return standard;
}

}  // namespace gareum::app
