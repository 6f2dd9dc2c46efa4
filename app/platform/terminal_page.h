// A page of the terminal host's overlays (a window, a menu) fitted to the terminal: its lines cut to
// the width, and the part of them that holds the focus (the text in reverse video), or a notice, kept
// in view.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gareum::platform {

// The text with every control character but the line feed shown as '?' (a tab as four spaces), so
// that what it holds can neither move the cursor nor restyle the terminal.
std::string terminalSafe(std::string_view text);

// The columns a line of text with SGR styles takes on the terminal, the styles left out.
int styledColumns(std::string_view line);

// A line with SGR styles cut at characters into lines of at most `columns`; a style that runs across
// a cut is ended before it and begun again after it, and each line after the first starts with
// `indent` spaces.
std::vector<std::string> wrapStyled(std::string_view line, int columns, int indent = 0);

// Lines of a page, [from, to).
struct PageLines {
  int from = 0;
  int to = 0;
};

// A screen of at most `rows` lines of fewer than `columns` columns each: the title on top, the keys at
// the bottom, both cut to the width, and between them the page's lines, cut likewise, from the line
// `first`. `first` moves only as far as it must to show the lines in reverse video (all of them when
// they fit, else the first of them), or instead the page lines `shown` when given, with those in
// reverse video as well where both fit; it is kept from one drawing to the next. The keys give way to
// the page when too few rows are left.
std::string pageScreen(std::string_view title,
                       const std::vector<std::string>& page,
                       std::string_view keys,
                       int columns,
                       int rows,
                       int& first,
                       int indent = 0,
                       std::optional<PageLines> shown = std::nullopt);

}  // namespace gareum::platform
