// The text dump of a view tree.
#include "ui/dump.h"

#include <cmath>
#include <cstdio>

namespace gareum::ui {

namespace {

// Walks a tree depth first and appends to one shared string. dump starts dumpNode at depth 0;
// dumpNode opens a line with the kind, lets kindState and styles add words through a Line that
// refers to the same string, ends the line, and then goes on to table rows, children and sheets.
// Many values are left out when they equal their default, so a line shows what is particular to a
// node. Because the string is shared, a node's words must all be in place before its newline.
class Line {
 public:
  // Keeps a reference, not a copy, so the string must outlive the Line.
  explicit Line(std::string& out) : out_(out) {}
  // The space goes in front, so the kind name must already stand on the line and nothing needs
  // trimming at its end.
  void word(std::string_view text) {
    out_ += ' ';
    out_ += text;
  }
  void flag(bool on, std::string_view name) {
    if (on)
      word(name);
  }
  // The value is written as given; text() is the variant that quotes.
  void pair(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += '=';
    out_ += value;
  }
  // An unset text and an empty one look the same in a dump: neither is written.
  void text(std::string_view name, std::string_view value) {
    if (!value.empty())
      pair(name, quote(value));
  }
  // Tests for presence, not for zero: a width set to 0 prints as width=0, an unset one not at all.
  void size(std::string_view name, const std::optional<double>& value) {
    if (value)
      pair(name, formatNumber(*value));
  }

 private:
  std::string& out_;
};

std::string_view weightName(Weight weight) {
  // Indexed by the enumerator's number, so the entries must stand in the order in which Weight
  // declares them.
  static constexpr std::string_view names[] = {"ultraLight", "thin", "light", "regular", "medium",
                                               "semibold",   "bold", "heavy", "black"};
  return names[static_cast<int>(weight)];
}

std::string_view colourName(Colour colour) {
  // As in weightName, the order must match the declaration, here that of Colour.
  static constexpr std::string_view names[] = {
      "label", "secondary", "tertiary",     "quaternary", "placeholder", "link",   "accent", "orange", "red",
      "green", "selection", "selectedText", "separator",  "control",     "window", "bar",    "popover"};
  return names[static_cast<int>(colour)];
}

std::string dimensions(Size size) {
  return formatNumber(size.width) + "x" + formatNumber(size.height);
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator goes before each item but the first, so an empty list gives an empty string.
    if (i > 0)
      out += separator;
    out += items[i];
  }
  return out;
}

std::string list(const std::vector<std::string>& items) {
  return "[" + join(items, ", ") + "]";
}

// The first half serves nodes of any kind; the rest is behind a return, so that labelStyle() is
// asked of labels alone.
void styles(Line& line, const Node& node) {
  const Font& font = node.font;
  // One difference from 13-point regular system is enough to print the font, and the size then
  // comes first even when it is the default: 13-point semibold gives font=13,semibold.
  if (font.size != 13 || font.weight != Weight::regular || font.design != Design::system) {
    std::string value = formatNumber(font.size);
    if (font.weight != Weight::regular)
      value += "," + std::string(weightName(font.weight));
    if (font.design != Design::system)
      value += font.design == Design::monospaced ? ",monospaced" : ",monospacedDigits";
    line.pair("font", value);
  }
  if (node.colour != Colour::label)
    line.pair("colour", colourName(node.colour));
  if (node.background)
    line.pair("background", colourName(*node.background));
  if (node.cornerRadius != 0)
    line.pair("radius", formatNumber(node.cornerRadius));
  if (node.kind != Kind::label)
    return;
  const LabelStyle& style = node.labelStyle();
  line.flag(style.wraps, "wraps");
  if (style.maxLines > 0)
    line.pair("lines", std::to_string(style.maxLines));
  static constexpr std::string_view truncations[] = {"none", "head", "middle", "tail"};
  if (style.truncation != Truncation::none)
    line.pair("truncates", truncations[static_cast<int>(style.truncation)]);
  if (style.alignment != TextAlign::leading)
    line.pair("align", style.alignment == TextAlign::center ? "center" : "trailing");
  line.flag(style.centredVertically, "middle");
  line.flag(style.selectable, "selectable");
  line.flag(style.live, "live");
  if (style.preferredMaxWidth > 0)
    line.pair("maxWidth", formatNumber(style.preferredMaxWidth));
  // Counts the spans without their ranges or colours, so restyling a run leaves the dump
  // unchanged.
  if (!style.spans.empty())
    line.pair("spans", std::to_string(style.spans.size()));
}

void windowState(Line& line, const Window& window) {
  line.pair("content", dimensions(window.contentSize));
  if (window.minSize.width > 0 || window.minSize.height > 0)
    line.pair("min", dimensions(window.minSize));
  std::vector<std::string> style;
  // The first entry spells out std::pair and the others take its type. The order here is the order
  // in the dump: a window that is just titled and closable gives style=titled,closable.
  for (auto [on, name] : {std::pair{window.titled, "titled"},
                          {window.closable, "closable"},
                          {window.resizable, "resizable"},
                          {window.miniaturizable, "miniaturizable"},
                          {window.nonActivating, "nonactivating"}})
    if (on)
      style.push_back(name);
  line.pair("style", style.empty() ? "borderless" : join(style, ","));
  if (window.level != 0)
    line.pair("level", std::to_string(window.level));
  line.flag(window.becomesKeyOnlyIfNeeded, "keyOnlyIfNeeded");
  line.flag(window.hidesOnDeactivate, "hidesOnDeactivate");
  line.flag(window.ignoresMouse, "ignoresMouse");
  // The flag names the unusual state, so an opaque window prints nothing here.
  line.flag(!window.opaque, "transparent");
  if (window.alpha != 1)
    line.pair("alpha", formatNumber(window.alpha));
  if (window.appearance != Appearance::system)
    line.pair("appearance", window.appearance == Appearance::light ? "light" : "dark");
  line.text("autosave", window.autosaveName);
  line.flag(window.shown, "shown");
  line.flag(window.key, "key");
  line.flag(window.centred, "centred");
}

void choiceState(Line& line, const Choice& choice) {
  std::vector<std::string> items;
  // The mark stands outside the quotes, as in "Copy"(disabled), which keeps it apart from a title
  // that holds the same word.
  for (const auto& item : choice.items)
    items.push_back(quote(item.title) + (item.enabled ? "" : "(disabled)"));
  line.pair("items", list(items));
  line.pair("selected", choice.selected < 0 ? "none" : std::to_string(choice.selected));
  line.flag(choice.pullsDown, "pullsDown");
}

void tableState(Line& line, const Node& node) {
  const Table& table = node.table();
  std::vector<std::string> columns;
  for (const auto& column : table.columns)
    columns.push_back(column.identifier + " " + quote(column.title) + " " + formatNumber(column.width));
  line.pair("columns", list(columns));
  // The whole row count, however few rows are listed under the node.
  line.pair("rows", std::to_string(rowCount(node)));
  if (!table.selected.empty()) {
    std::vector<std::string> rows;
    for (int row : table.selected)
      rows.push_back(std::to_string(row));
    line.pair("selected", list(rows));
  }
  line.flag(!table.headerVisible, "headerHidden");
  if (table.rowHeight != 24)
    line.pair("rowHeight", formatNumber(table.rowHeight));
  line.flag(table.alternatingRows, "alternating");
  line.flag(table.uniformResizing, "uniform");
  line.flag(table.allowsMultipleSelection, "multiple");
}

void filePanelState(Line& line, const FilePanel& panel) {
  line.flag(panel.chooseFiles, "files");
  line.flag(panel.chooseDirectories, "folders");
  line.flag(panel.multiple, "multiple");
  line.flag(panel.createDirectories, "createFolders");
  if (!panel.allowedTypes.empty())
    line.pair("types", list(panel.allowedTypes));
  line.text("message", panel.message);
  line.text("prompt", panel.prompt);
  line.text("directory", panel.directory);
  line.text("name", panel.name);
}

void kindState(Line& line, const Node& node) {
  switch (node.kind) {
    case Kind::window:
    case Kind::panel:
      windowState(line, node.window());
      break;
    case Kind::stack: {
      const Stack& stack = node.stack();
      static constexpr std::string_view alignments[] = {"leading", "center", "trailing", "fill"};
      line.word(stack.axis == Axis::vertical ? "vertical" : "horizontal");
      line.pair("spacing", formatNumber(stack.spacing));
      line.pair("align", alignments[static_cast<int>(stack.alignment)]);
      const Insets& insets = stack.insets;
      // As soon as one inset differs from zero all four are written, in the order top, left,
      // bottom, right.
      if (insets.top != 0 || insets.left != 0 || insets.bottom != 0 || insets.right != 0)
        line.pair("insets", formatNumber(insets.top) + "," + formatNumber(insets.left) + "," +
                                formatNumber(insets.bottom) + "," + formatNumber(insets.right));
      line.flag(stack.distribution == Distribution::fillEqually, "fillEqually");
      line.flag(stack.distribution == Distribution::fillProportionally, "fillProportionally");
      break;
    }
    case Kind::button: {
      const Button& button = node.button();
      static constexpr std::string_view bezels[] = {"rounded", "inline", "borderless", "link"};
      if (button.bezel != Bezel::rounded)
        line.pair("bezel", bezels[static_cast<int>(button.bezel)]);
      line.flag(button.size == ControlSize::small, "small");
      // Return and Escape are the keys that show; a button with another key equivalent prints no
      // key.
      if (button.keyEquivalent == Key::return_ || button.keyEquivalent == Key::escape)
        line.pair("key", button.keyEquivalent == Key::return_ ? "return" : "escape");
      line.text("url", button.url);
      if (!button.symbol.empty())
        line.pair("symbol", button.symbol);
      break;
    }
    case Kind::checkBox:
      line.word(node.check().on ? "on" : "off");
      line.flag(node.check().switchStyle, "switch");
      break;
    case Kind::radioGroup:
    case Kind::popUp:
    case Kind::segmented:
      choiceState(line, node.choice());
      break;
    case Kind::textField:
    case Kind::searchField:
    case Kind::secureField:
    case Kind::textView:
      line.text("placeholder", node.field().placeholder);
      line.flag(!node.field().editable, "readonly");
      line.flag(!node.field().bordered, "borderless");
      break;
    case Kind::table:
      tableState(line, node);
      break;
    case Kind::scrollView:
      line.flag(node.scroll().bordered, "bordered");
      if (node.scroll().offset != 0)
        line.pair("offset", formatNumber(node.scroll().offset));
      break;
    case Kind::image: {
      const Image& image = node.image();
      if (!image.symbol.empty())
        line.pair("symbol", image.symbol);
      line.text("file", image.file);
      // The byte count stands in for the picture and keeps binary data out of the text, so two
      // images of equal size look alike.
      if (!image.png.empty())
        line.pair("png", std::to_string(image.png.size()) + "B");
      if (image.scaling != Scaling::proportionally)
        line.pair("scaling", image.scaling == Scaling::fill ? "fill" : "none");
      break;
    }
    case Kind::progress: {
      const Progress& progress = node.progress();
      line.word(progress.spinning ? "spinning" : "bar");
      if (progress.indeterminate)
        line.word("indeterminate");
      else
        line.pair("value", formatNumber(progress.value) + "/" + formatNumber(progress.maximum));
      line.flag(progress.animating, "animating");
      break;
    }
    case Kind::tabView: {
      int selected = node.tabs().selected;
      // The range test must come before children is indexed. A tab in range is named by its
      // identifier; an index outside it, such as -1, is printed as a number.
      bool inside = selected >= 0 && selected < static_cast<int>(node.children.size());
      line.pair("selected", inside ? node.children[selected]->identifier : std::to_string(selected));
      break;
    }
    case Kind::disclosure:
      line.word(node.disclosure().expanded ? "expanded" : "collapsed");
      line.text("detail", node.disclosure().detail);
      break;
    case Kind::alert: {
      const Alert& alert = node.alert();
      line.text("informative", alert.informativeText);
      std::vector<std::string> buttons;
      for (const auto& title : alert.buttons)
        buttons.push_back(quote(title));
      line.pair("buttons", list(buttons));
      break;
    }
    case Kind::openPanel:
    case Kind::savePanel:
      filePanelState(line, node.filePanel());
      break;
    // Labels are among the kinds that add nothing here; their settings come from styles().
    default:
      break;
  }
}

std::string shownText(const Node& node) {
  // Bullets replace the value before anything is quoted, so the secret itself does not reach the
  // output.
  if (node.kind == Kind::secureField)
    return bullets(node.text);
  if (node.kind == Kind::alert)
    return node.alert().message;
  return node.text;
}

void rows(std::string& out, const Node& node, int depth, const DumpOptions& options) {
  const Table& table = node.table();
  int count = rowCount(node);
  // A negative limit counts as 0, and cells are fetched just for the rows shown. With 250 rows and
  // a limit of 100, rows 0 to 99 are written and the closing line says 150 more.
  int shown = std::min(count, std::max(0, options.rows));
  std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  for (int row = 0; row < shown; ++row) {
    out += indent + "row " + std::to_string(row) + ":";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      out += i == 0 ? " " : " | ";
      std::optional<Cell> cell = cellAt(node, row, table.columns[i].identifier);
      // A missing cell is a bare dash, which can't be mistaken for an empty cell, written as a
      // pair of quotes.
      if (!cell) {
        out += "-";
        continue;
      }
      out += quote(cell->text);
      if (!cell->toolTip.empty() && cell->toolTip != cell->text)
        out += " tip=" + quote(cell->toolTip);
    }
    out += '\n';
  }
  if (shown < count)
    out += indent + "… " + std::to_string(count - shown) + " more rows\n";
}

void dumpNode(std::string& out, const Node& node, int depth, const DumpOptions& options) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += kindName(node.kind);
  Line line(out);
  if (!node.identifier.empty())
    line.word("#" + node.identifier);
  if (std::string text = shownText(node); !text.empty())
    line.word(quote(text));
  line.text("label", node.label);
  line.text("tip", node.toolTip);
  kindState(line, node);
  line.flag(!node.enabled, "disabled");
  line.flag(node.hidden, "hidden");
  line.size("width", node.width);
  line.size("height", node.height);
  line.size("minWidth", node.minWidth);
  line.size("minHeight", node.minHeight);
  line.size("maxWidth", node.maxWidth);
  line.flag(node.fill, "fill");
  // A spacer grows by its kind, so the flag would say nothing new on it.
  line.flag(node.grows && node.kind != Kind::spacer, "grows");
  line.size("after", node.spacingAfter);
  if (options.styles)
    styles(line, node);
  // A hidden node is still written, and so are its children, but its own frame is left out.
  if (options.frames && !node.hidden) {
    const Rect& frame = node.frame;
    line.word("@" + formatNumber(frame.x) + "," + formatNumber(frame.y) + " " +
              dimensions({frame.width, frame.height}));
  }
  // Ends the node's line. The rows, children and sheets below write lines of their own, so line
  // must not be used after this.
  out += '\n';
  if (node.kind == Kind::table)
    rows(out, node, depth + 1, options);
  for (const auto& child : node.children)
    dumpNode(out, *child, depth + 1, options);
  if (node.kind == Kind::window || node.kind == Kind::panel)
    for (const auto& sheet : node.window().sheets)
      dumpNode(out, *sheet, depth + 1, options);
}

}  // namespace

// Rounds to hundredths, then prints and trims: 12.5 is printed as 12.50 and cut to 12.5, while
// 2.999 rounds to 3 and prints without a point.
std::string formatNumber(double value) {
  double rounded = std::round(value * 100) / 100;
  if (rounded == 0)
    rounded = 0;  // no "-0"
  char buffer[64];
  if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15)
    std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
  else
    std::snprintf(buffer, sizeof buffer, "%.2f", rounded);
  std::string text = buffer;
  // Zeros are stripped only behind a point; without this test 100 would shrink to 1.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0')
      text.pop_back();
    if (text.back() == '.')
      text.pop_back();
  }
  return text;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  // Goes byte by byte, and bytes of 128 and up are copied as they are, so UTF-8 text stays
  // readable.
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast matters where char is signed: there the bytes of a UTF-8 sequence are negative
        // and would count as control characters. A carriage return comes out as \x0d.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// The last line ends in a newline too, so a text to compare with needs one at its end.
std::string dump(const Node& root, const DumpOptions& options) {
  std::string out;
  dumpNode(out, root, 0, options);
  return out;
}

}  // namespace gareum::ui
