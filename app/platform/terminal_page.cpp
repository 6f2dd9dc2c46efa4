// A page of the terminal host's overlays fitted to the terminal: lines cut at characters with their
// styles carried across, and the part in view chosen around the text in reverse video or the lines
// asked for.
#include "platform/terminal_page.h"

#include <algorithm>

#include "platform/terminal_host_line.h"

namespace gareum::platform {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

// The length of the escape sequence at `at` (a CSI ends with its final byte).
std::size_t escapeLength(std::string_view line, std::size_t at) {
  std::size_t end = at + 1;
  if (end < line.size() && line[end] == '[') {
    ++end;
    while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E))
      ++end;
  }
  return std::min(end + 1, line.size()) - at;
}

std::size_t scalarLength(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

char32_t scalarAt(std::string_view line, std::size_t at, std::size_t length) {
  auto byte = [&](std::size_t index) { return static_cast<unsigned char>(line[at + index]); };
  if (length == 1)
    return byte(0);
  char32_t scalar = byte(0) & (0x7F >> length);
  for (std::size_t index = 1; index < length; ++index)
    scalar = (scalar << 6) | (byte(index) & 0x3F);
  return scalar;
}

struct Cut {
  std::string text;
  bool reversed = false;  // some of its text is in reverse video
};

// One piece of a line: an escape sequence, or a character with its columns and the styles it is
// drawn in.
struct Piece {
  std::string_view bytes;
  int width = 0;
  bool escape = false;
  std::string active;  // the styles set before it since the last reset
  bool reversed = false;
};

std::vector<Piece> pieces(std::string_view line) {
  std::vector<Piece> found;
  std::string active;
  bool reversed = false;
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == '\x1b') {
      const std::size_t length = escapeLength(line, at);
      std::string_view sequence = line.substr(at, length);
      found.push_back({sequence, 0, true, active, reversed});
      if (sequence == kReset || sequence == "\x1b[m") {
        active.clear();
        reversed = false;
      } else if (sequence.ends_with('m')) {
        active += sequence;
        reversed = reversed || sequence == "\x1b[7m";
      }
      at += length;
      continue;
    }
    const std::size_t length = std::min(scalarLength(static_cast<unsigned char>(line[at])), line.size() - at);
    found.push_back(
        {line.substr(at, length), scalarColumns(scalarAt(line, at, length)), false, active, reversed});
    at += length;
  }
  return found;
}

// The line cut into lines of at most `columns`, at the last space that lets a line fit, else at a
// character; noting which of them show text in reverse video.
std::vector<Cut> cut(std::string_view line, int columns, int indent) {
  columns = std::max(columns, 1);
  indent = std::clamp(indent, 0, columns / 2);
  const std::vector<Piece> all = pieces(line);
  std::vector<Cut> lines;
  std::size_t from = 0;
  while (from < all.size() || lines.empty()) {
    const bool continued = !lines.empty();
    // A line after a cut starts at its first character that is no space; styles alone end the line
    // before.
    if (continued) {
      while (from < all.size() && !all[from].escape && all[from].bytes == " ")
        ++from;
      if (std::all_of(all.begin() + static_cast<std::ptrdiff_t>(from), all.end(),
                      [](const Piece& piece) { return piece.escape; })) {
        for (; from < all.size(); ++from)
          lines.back().text += all[from].bytes;
        break;
      }
    }
    int used = continued ? indent : 0;
    std::size_t to = from, lastSpace = all.size();
    bool characters = false, word = false;
    while (to < all.size()) {
      const Piece& piece = all[to];
      if (!piece.escape) {
        if (used + piece.width > columns && characters) {
          if (piece.bytes != " " && lastSpace != all.size())
            to = lastSpace;
          break;
        }
        if (piece.bytes == " ") {
          if (word)
            lastSpace = to;
        } else {
          word = true;
        }
        used += piece.width;
        characters = true;
      }
      ++to;
    }
    Cut made;
    if (continued && from < all.size())
      made.text = all[from].active + std::string(static_cast<std::size_t>(indent), ' ');
    for (std::size_t at = from; at < to; ++at) {
      made.text += all[at].bytes;
      made.reversed = made.reversed || (!all[at].escape && all[at].reversed);
    }
    if (to < all.size() && !all[to].active.empty())
      made.text += kReset;
    lines.push_back(std::move(made));
    if (to == from)
      break;
    from = to;
  }
  return lines;
}

}  // namespace

std::string terminalSafe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\t') {
      safe += "    ";
    } else if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
      safe += '?';
    } else if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      safe += '?';  // a C1 control
      ++at;
    } else {
      safe += text[at];
    }
  }
  return safe;
}

int styledColumns(std::string_view line) {
  int columns = 0;
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] == '\x1b') {
      at += escapeLength(line, at);
      continue;
    }
    const std::size_t length = std::min(scalarLength(static_cast<unsigned char>(line[at])), line.size() - at);
    columns += scalarColumns(scalarAt(line, at, length));
    at += length;
  }
  return columns;
}

std::vector<std::string> wrapStyled(std::string_view line, int columns, int indent) {
  std::vector<std::string> lines;
  for (Cut& each : cut(line, columns, indent))
    lines.push_back(std::move(each.text));
  return lines;
}

std::string pageScreen(std::string_view title,
                       const std::vector<std::string>& page,
                       std::string_view keys,
                       int columns,
                       int rows,
                       int& first,
                       int indent,
                       std::optional<PageLines> shown) {
  // A full last column would leave the cursor waiting to wrap before the next line's "\r\n"; the keys
  // come last, so they may use it.
  const int width = std::max(columns - 1, 10);
  std::vector<std::string> head = wrapStyled(title, width);
  std::vector<std::string> foot;
  if (!keys.empty())
    foot = styledColumns(keys) <= std::max(columns, 10) ? std::vector<std::string>{std::string(keys)}
                                                        : wrapStyled(keys, width);
  std::vector<Cut> body;
  std::vector<int> starts;  // where each page line begins among the cut lines
  for (const std::string& line : page) {
    starts.push_back(static_cast<int>(body.size()));
    for (Cut& each : cut(line, width, indent))
      body.push_back(std::move(each));
  }
  starts.push_back(static_cast<int>(body.size()));

  rows = std::max(rows, 1);
  if (static_cast<int>(head.size() + foot.size()) >= rows)
    foot.clear();
  if (static_cast<int>(head.size()) >= rows)
    head.resize(1);
  const int room = std::max(rows - static_cast<int>(head.size() + foot.size()), 1);
  const auto count = static_cast<int>(body.size());
  // The view moves only as far as it must to show the lines from `top` to `bottom`, or the first of
  // them when they do not fit.
  auto bring = [&](int top, int bottom) {
    if (bottom - top + 1 > room || top < first)
      first = top;
    else if (bottom >= first + room)
      first = bottom - room + 1;
  };
  auto reversed = [](const Cut& line) { return line.reversed; };
  const bool focus = std::any_of(body.begin(), body.end(), reversed);
  const auto focusFirst = static_cast<int>(std::find_if(body.begin(), body.end(), reversed) - body.begin());
  const auto focusLast =
      static_cast<int>(std::find_if(body.rbegin(), body.rend(), reversed).base() - body.begin()) - 1;
  if (shown && shown->from >= 0 && shown->from < shown->to && shown->to <= static_cast<int>(page.size())) {
    const int top = starts[static_cast<std::size_t>(shown->from)];
    const int bottom = starts[static_cast<std::size_t>(shown->to)] - 1;
    if (focus && std::max(bottom, focusLast) - std::min(top, focusFirst) < room)
      bring(std::min(top, focusFirst), std::max(bottom, focusLast));
    else
      bring(top, bottom);
  } else if (focus) {
    bring(focusFirst, focusLast);
  }
  first = std::clamp(first, 0, std::max(0, count - room));

  std::string out;
  for (const std::string& line : head)
    out += line + "\n";
  for (int line = first; line < std::min(count, first + room); ++line)
    out += body[static_cast<std::size_t>(line)].text + "\n";
  for (std::size_t line = 0; line < foot.size(); ++line)
    out += foot[line] + (line + 1 < foot.size() ? "\n" : "");
  if (foot.empty() && !out.empty())
    out.pop_back();
  return out;
}

}  // namespace gareum::platform
