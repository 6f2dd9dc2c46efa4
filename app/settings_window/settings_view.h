// The settings window's content: the sidebar with its search, the selected page under its heading and
// the status line; the pages themselves; and the three-step first-run setup.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifications.h"
#include "settings_window/key_recorder.h"
#include "settings_window/settings_blocks.h"
#include "settings_window/settings_page_neighbours.h"
#include "settings_window/settings_pages.h"

namespace gareum::app {

// One page's sections in one form, with the recording state of its key recorder rows.
class SettingsPage : public SettingsSection {
 public:
  using Parts = std::vector<std::unique_ptr<SettingsSection>>;

  // The page of a tab.
  static std::unique_ptr<SettingsPage> forTab(SettingsModel& model, PageNeighbours& pages, SettingsTab tab);
  // The content of a first-run step: the switch keys, the input page, then the readiness check.
  static std::unique_ptr<SettingsPage> forSetupStep(SettingsModel& model, PageNeighbours& pages, int step);

  SettingsPage(SettingsModel& model, const std::function<Parts(KeyRecording&)>& build);
  std::unique_ptr<ui::Node> body(ViewContext& context) override;
  void drawn(ui::Node& content) override;
  KeyRecording& recording() { return recording_; }

 private:
  KeyRecording recording_;
  Parts parts_;
};

// Holds the content node of a view and one page host in it, replaced whenever the page changes.
class PageSlot {
 public:
  PageSlot(SettingsModel& model, ui::Node& holder, double width);
  ~PageSlot();
  // Drops the page shown, then shows this one.
  void show(std::unique_ptr<SettingsPage> page, bool searching);
  SectionHost* host() { return host_.get(); }
  SettingsPage* page() { return page_; }

 private:
  SettingsModel& model_;
  ui::Node& holder_;
  double width_;
  std::unique_ptr<SectionHost> host_;
  SettingsPage* page_ = nullptr;
};

// Runs `became` each time the application becomes active, for as long as it lives.
class ActivationWatch {
 public:
  explicit ActivationWatch(std::function<void()> became);
  ~ActivationWatch();
  ActivationWatch(const ActivationWatch&) = delete;
  ActivationWatch& operator=(const ActivationWatch&) = delete;

 private:
  platform::NotificationCenter::Token token_;
};

class SettingsView {
 public:
  static constexpr double sidebarWidth = 196;
  static constexpr ui::Size idealSize{880, 760};
  static constexpr ui::Size minimumSize{800, 560};

  // The view starts with no selection and an empty search.
  SettingsView(SettingsModel& model, PageNeighbours& pages, SettingsTab tab, bool advancedOpen);
  ~SettingsView();
  SettingsView(const SettingsView&) = delete;
  SettingsView& operator=(const SettingsView&) = delete;

  ui::Node& content() { return *root_; }
  std::unique_ptr<ui::Node> takeContent() { return std::move(owned_); }

  // First shown: the opening page is selected when nothing is.
  void appear();
  // The application became active: the model reads the system state again.
  void applicationDidBecomeActive();

  const std::string& query() const { return query_; }
  // As an edit of the search field does: the sidebar filters, and the selection moves to the first
  // matching page when the page shown does not match.
  void setQuery(std::string query);
  std::optional<SettingsTab> selection() const { return selection_; }
  // As a click in the sidebar does; none clears the selection.
  void select(std::optional<SettingsTab> tab);
  // The selection, else the opening page.
  SettingsTab current() const { return selection_.value_or(tab_); }
  // The entries that match the search, in page order.
  std::vector<SettingsGroup> shown() const;
  // While searching (or showing every advanced group) every advanced group is drawn open.
  bool searching() const { return advancedOpen_ || !query_.empty(); }
  SettingsPage* page() { return slot_->page(); }

 private:
  void build();
  void rebuildSidebar();
  void updateChrome();
  void showPage();
  void scheduleChrome();

  SettingsModel& model_;
  PageNeighbours& pages_;
  SettingsTab tab_;
  bool advancedOpen_;
  std::optional<SettingsTab> selection_;
  std::string query_;
  SettingsTab pageShown_;

  std::unique_ptr<ui::Node> owned_;
  ui::Node* root_ = nullptr;
  ui::Node* list_ = nullptr;
  ui::Node* heading_ = nullptr;
  ui::Node* statusLine_ = nullptr;
  ui::Node* statusText_ = nullptr;
  std::unique_ptr<PageSlot> slot_;
  bool chromeScheduled_ = false;
  ChangeSignal::Token token_;
  std::shared_ptr<SettingsView*> self_;
  ActivationWatch activation_{[this] { applicationDidBecomeActive(); }};
};

// The first-run guide: the switch keys, then the layout and candidates, then what to check.
class SetupView {
 public:
  static constexpr ui::Size size{620, 640};

  SetupView(SettingsModel& model, PageNeighbours& pages, std::function<void()> finish);
  ~SetupView();
  SetupView(const SetupView&) = delete;
  SetupView& operator=(const SetupView&) = delete;

  ui::Node& content() { return *root_; }
  std::unique_ptr<ui::Node> takeContent() { return std::move(owned_); }

  int step() const { return step_; }
  // "가름 시작하기 1/3 — 입력 방식과 전환 키를 고르세요".
  std::string heading() const;
  // "이전": one step back. The forward button: the next step and a refresh, or on the last step
  // `finish`.
  void back();
  void forward();
  void applicationDidBecomeActive();

 private:
  void build();
  void scheduleBuild();

  SettingsModel& model_;
  PageNeighbours& pages_;
  std::function<void()> finish_;
  int step_ = 0;
  std::unique_ptr<ui::Node> owned_;
  ui::Node* root_ = nullptr;
  ui::Node* heading_ = nullptr;
  ui::Node* navigation_ = nullptr;
  std::unique_ptr<PageSlot> slot_;
  std::shared_ptr<SetupView*> self_;
  ActivationWatch activation_{[this] { applicationDidBecomeActive(); }};
};

}  // namespace gareum::app
