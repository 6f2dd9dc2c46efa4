// The correction-source sheet: whether a correction is on, where its rules come from and, for the
// spelling table, the table the engine applies now, searchable in pages of 100 lines.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings_window/settings_neighbours.h"
#include "ui/node.h"

namespace gareum::app {

class CorrectionSource {
 public:
  enum Case : std::uint8_t { spelling, spacing, lookback };

  constexpr CorrectionSource(Case value) : value_(value) {}
  constexpr operator Case() const { return value_; }

  // Exactly one of the three titles; none for any other text.
  static std::optional<CorrectionSource> fromRawValue(std::string_view raw);
  // The sheet's title, also its identity.
  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }

 private:
  Case value_;
};

// One opening of the sheet. Its search, table and page live until it is dismissed.
class CorrectionSourceView {
 public:
  static constexpr std::size_t pageSize = 100;

  // The page shown of the lines that pass the filter.
  struct Page {
    std::size_t matches = 0;
    std::size_t shown = 0;  // counted from 0
    std::size_t last = 0;
    std::vector<std::string> lines;
  };

  CorrectionSourceView(CorrectionSource source,
                       ShellServices& shell,
                       UserDictionaryService& dictionary,
                       std::function<void()> dismiss);

  // Loads the spelling table from the engine; the other sheets load nothing.
  void shown();
  std::unique_ptr<ui::Node> body();

  CorrectionSource source() const { return source_; }
  const std::string& filter() const { return filter_; }
  // Every change of the search returns to the first page.
  void setFilter(std::string filter);
  void setPage(std::size_t page) { page_ = page; }
  Page page() const;

  // Asks the owner to draw the sheet again.
  std::function<void()> redraw;

 private:
  CorrectionSource source_;
  ShellServices& shell_;
  UserDictionaryService& dictionary_;
  std::function<void()> dismiss_;
  std::string filter_;
  std::vector<std::string> table_;
  std::size_t page_ = 0;
};

}  // namespace gareum::app
