// The renderer: draws a window's or panel's tree with cairo and pango into a PNG.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/node.h"

namespace gareum::ui {

struct RenderOptions {
  double scale = 1;                           // pixels per point: 2 for a Retina picture
  Appearance appearance = Appearance::light;  // the system's; a window's own appearance wins
  std::optional<Size> size;                   // points; the window's content size when none
};

struct Rendering {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;  // pixels
  // Glyphs pango found no font for, over every piece of text drawn; 0 when every glyph showed.
  int unknownGlyphs = 0;
  // Symbols drawn as a placeholder square because the renderer has no drawing of them, by name.
  std::vector<std::string> placeholderSymbols;
  // Labels shown cut off: text that does not fit its frame (unless the label asks to be cut), or a
  // frame that runs past the window, or sideways past the scroll view or form that holds it. Each
  // as its identifier, else its text.
  std::vector<std::string> cutLabels;
  // Controls a user could not reach: buttons, menus, fields, check boxes and group headers that lie
  // past the window or sideways past the scroll view or form that holds them, or have no room. Each
  // as its identifier, else its title, else its accessibility label.
  std::vector<std::string> outsideControls;
  std::string png;
};

// Lays the window or panel out at the size and draws its content and its front sheet, in a plain
// light or dark appearance. Only the table rows in view are asked of their data sources. A secure
// field draws bullets.
Rendering render(Node& window, const RenderOptions& options = {});
// The same, written to the file (replacing it); not ok when the file cannot be written.
Rendering renderToFile(Node& window, const std::string& path, const RenderOptions& options = {});

}  // namespace gareum::ui
