// The one settings window of the process, shown on a page or as the first-run guide, and the
// off-screen rendering of every page into PNG files.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings_window/settings_view.h"

namespace gareum::app {

class SettingsWindow {
 public:
  SettingsWindow() = delete;

  // What every showing and rendering is made with: a new model each time, and the pages' neighbours.
  struct Services {
    std::function<std::unique_ptr<SettingsModel>()> makeModel;
    PageNeighbours* pages = nullptr;
  };
  // Set by the composition root before the first show or render.
  static void configure(Services services);

  // A new model and new content each time; the window is made once and reused, centred, key and front.
  static void show(bool firstRun, SettingsTab tab);
  // The command line's opening: the page named exactly by `tab`, else the first page.
  static void open(std::optional<std::string_view> tab);
  // When the window is shown: on the next turn of the main queue, shows it again on its first page.
  static void reload();
  // The window, none before the first show.
  static ui::Node* window();
  // The content shown now (one of the two), for the host and tests.
  static SettingsView* view();
  static SetupView* setup();
  // Closes (hides) the window.
  static void close();
  // Forgets the window, its content and its model; for tests.
  static void reset();

  // What each written picture showed: glyphs no font had, and controls out of reach.
  struct Picture {
    std::string path;
    int unknownGlyphs = 0;
    std::vector<std::string> outsideControls;
  };
  // Every page twice, as it opens and with every advanced group open, into `folder` (made first), 880
  // points wide and `height` tall: "settings-<tab>.png" and "settings-<tab>-all.png". The paths written,
  // in page order; a picture that cannot be written is left out. Each picture runs the main queue for
  // half a second first, so this is called where the main queue is not running yet.
  static std::vector<std::string> render(const std::filesystem::path& folder,
                                         double height,
                                         std::vector<Picture>* pictures = nullptr);
};

// The command line's rendering, as an accessory application: every page into the folder, each written
// path on a line of `out`; 0 when both pictures of every page were written, else 1.
int renderSettingsPages(const std::filesystem::path& folder, double height, std::ostream& out);

}  // namespace gareum::app
