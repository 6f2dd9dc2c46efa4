// The settings window: one window for the process with new content and a new model at every show, and
// the rendering of every page off screen.
#include "settings_window/settings_window.h"

#include <ostream>
#include <system_error>

#include "platform/application.h"
#include "platform/main_queue.h"
#include "settings/settings.h"
#include "ui/render.h"

namespace gareum::app {

namespace {

// Keeps one process-wide State behind static functions, so showing, reloading, closing and the
// accessors all act on the same window, model and content. show makes a fresh model through the
// configured services, empties the window and fills it with the guide or the settings pages.
// render stays apart from that window: it takes just the services from the shared state and builds
// its own model, and a window and view for each picture. configure has to run before either,
// because both call makeModel and dereference pages.
constexpr ui::Point kOffscreen{-30000, -30000};
constexpr double kSettleSeconds = 0.5;

// After a show exactly one of view and setup is set; both are empty after reset. The services
// outlive a reset, so show works again without another configure.
struct State {
  SettingsWindow::Services services;
  std::unique_ptr<ui::Node> window;
  std::unique_ptr<SettingsModel> model;
  std::unique_ptr<SettingsView> view;
  std::unique_ptr<SetupView> setup;
};

// Never destroyed: the window list of the view tree may go first at exit.
State& state() {
  static State* shared = new State;
  return *shared;
}

// Leaves the model in place: the caller replaces or frees it only after this returns. Before the
// first show there is no window to clear.
void dropContent(State& shared) {
  // The views go before the nodes they drew and the model they observe.
  shared.view.reset();
  shared.setup.reset();
  if (shared.window)
    shared.window->clear();
}

// Runs the main queue for a while, so that what the view queued runs before it is drawn.
void settle() {
  platform::MainQueue& queue = platform::mainQueue();
  // Scheduled before run, which blocks until something stops the queue.
  queue.after(kSettleSeconds, [&queue] { queue.stop(); });
  queue.run();
}

}  // namespace

void SettingsWindow::configure(Services services) {
  state().services = std::move(services);
}

void SettingsWindow::show(bool firstRun, SettingsTab tab) {
  State& shared = state();
  // Held in a local so that the old model survives until dropContent has removed the views that
  // refer to it.
  std::unique_ptr<SettingsModel> model = shared.services.makeModel();
  dropContent(shared);
  shared.model = std::move(model);
  // Reached at the first show and again after a reset. The title and size given here are
  // overwritten below; the flags and the autosave name stay with the window.
  if (!shared.window) {
    shared.window = ui::window("가름 설정", SettingsView::idealSize);
    ui::Window& frame = shared.window->window();
    frame.resizable = true;
    frame.miniaturizable = false;
    frame.autosaveName = "GareumSettings";
  }
  ui::Node& window = *shared.window;
  PageNeighbours& pages = *shared.services.pages;
  if (firstRun) {
    shared.setup = std::make_unique<SetupView>(*shared.model, pages, [] { close(); });
    window.add(shared.setup->takeContent());
    window.text = "가름 시작하기";
    // The guide is used up once it was seen and closed, by its last button or the window's.
    window.window().willClose = [] {
      // The handler stays on the reused window, so it looks up the setup at closing time. A later
      // settings show has dropped it, and closing then marks nothing.
      if (state().setup)
        Settings::setSetupDone(true);
    };
    window.window().contentSize = SetupView::size;
    // Clears the minimum that an earlier settings show may have left on the same window.
    window.window().minSize = {};
  } else {
    shared.view = std::make_unique<SettingsView>(*shared.model, pages, tab, false);
    window.add(shared.view->takeContent());
    window.text = "가름 설정";
    window.window().contentSize = SettingsView::idealSize;
    window.window().minSize = SettingsView::minimumSize;
  }
  // Centred after the content size is set, since the guide and the pages differ in size.
  ui::center(window);
  pages.workspace.activate();
  ui::show(window);
  if (shared.view)
    shared.view->appear();
}

void SettingsWindow::open(std::optional<std::string_view> tab) {
  // A missing or unknown name both end as nullopt and open the switch-key page.
  std::optional<SettingsTab> named = tab ? SettingsTab::fromRawValue(*tab) : std::nullopt;
  show(false, named.value_or(SettingsTab::switchKeys));
}

void SettingsWindow::reload() {
  ui::Node* shown = window();
  if (shown == nullptr || !shown->window().shown)
    return;
  // show destroys the current view and its nodes, so running it at once would pull them from under
  // a caller inside one of their handlers.
  platform::mainQueue().async([] { show(false, SettingsTab::switchKeys); });
}

ui::Node* SettingsWindow::window() {
  return state().window.get();
}

// The pointer is not owned by the caller and dangles after the next show or reset.
SettingsView* SettingsWindow::view() {
  return state().view.get();
}

SetupView* SettingsWindow::setup() {
  return state().setup.get();
}

void SettingsWindow::close() {
  if (ui::Node* shown = window())
    ui::close(*shown);
}

void SettingsWindow::reset() {
  State& shared = state();
  // With the setup gone first, the closing handler could no longer mark the guide as done while
  // the window is destroyed.
  dropContent(shared);
  shared.window.reset();
  shared.model.reset();
}

std::vector<std::string> SettingsWindow::render(const std::filesystem::path& folder,
                                                double height,
                                                std::vector<Picture>* pictures) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  State& shared = state();
  std::unique_ptr<SettingsModel> model = shared.services.makeModel();
  std::vector<std::string> written;
  for (const SettingsGroup& group : SettingsGroup::all()) {
    for (bool all : {false, true}) {
      auto view = std::make_unique<SettingsView>(*model, *shared.services.pages, group.tab, all);
      auto window = ui::window("", {SettingsView::idealSize.width, height});
      ui::Window& frame = window->window();
      frame.titled = false;
      frame.closable = false;
      frame.origin = kOffscreen;
      frame.alpha = 0;
      window->add(view->takeContent());
      ui::show(*window);
      view->appear();
      settle();
      const std::filesystem::path file =
          folder / ("settings-" + std::string(group.tab.rawValue()) + (all ? "-all" : "") + ".png");
      ui::Rendering picture = ui::renderToFile(*window, file.string());
      if (picture.ok) {
        written.push_back(file.string());
        if (pictures)
          pictures->push_back({file.string(), picture.unknownGlyphs, picture.outsideControls});
      }
      ui::orderOut(*window);
      // The view goes before the window holding its nodes, as in dropContent; the model, declared
      // outside the loops, outlives both.
      view.reset();
      window.reset();
    }
  }
  return written;
}

int renderSettingsPages(const std::filesystem::path& folder, double height, std::ostream& out) {
  platform::application().setActivationPolicy(platform::ActivationPolicy::accessory);
  std::vector<std::string> written = SettingsWindow::render(folder, height);
  for (const std::string& path : written)
    out << path << '\n';
  // Two pictures are due for each group: with 3 groups, 6 paths give 0 and 5 give 1. The paths
  // that were written are printed either way.
  return written.size() == 2 * SettingsGroup::all().size() ? 0 : 1;
}

}  // namespace gareum::app
