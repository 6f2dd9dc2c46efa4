// The settings window's content view, its pages and the first-run setup.
#include "settings_window/settings_view.h"

#include "framework/olgae.h"
#include "platform/main_queue.h"
#include "settings_window/settings_sections.h"
#include "ui/layout.h"

namespace gareum::app {

namespace {

// 683 at the ideal size: 880 less the sidebar's 196 and 1 more, with a separator standing between
// the two columns. It is fixed at compile time and handed to the page slot, so it does not follow
// the window's real width.
constexpr double kPageWidth = SettingsView::idealSize.width - SettingsView::sidebarWidth - 1;

// Indexed by the setup step, 0 to 2. The number of steps is also written out in
// SetupView::heading(), SetupView::forward() and SettingsPage::forSetupStep(), which have to
// change together with this list.
constexpr std::string_view kStepTitles[] = {"입력 방식과 전환 키를 고르세요", "자판과 후보창을 고르세요",
                                            "확인할 것"};

// The last step's check: what to fix in macOS, the update switch when offered, and where to change
// things later; then the menu-bar icons.
class ReadySection : public SettingsSection {
 public:
  // Keeps references only, so the model and the neighbours must outlive the section.
  ReadySection(SettingsModel& model, PageNeighbours& pages) : model_(model), pages_(pages) {}

  // Reads the system check once, while drawing; a later change shows only when the section is
  // drawn again. Either conflict alone is enough for the warning, and the all-clear row needs both
  // to be absent.
  std::unique_ptr<ui::Node> body(ViewContext& context) override {
    auto form = ui::form();
    auto ready = ui::section("준비");
    const InputSide::SystemCheck& check = model_.system.get();
    if (check.shiftSpaceTaken || check.capsLockSwitchesABC) {
      ready->add(Warning{"1단계의 주황색 안내를 처리해야 그 전환 키가 동작합니다.", std::nullopt, {}}.body());
    } else {
      auto clear = row(8, ui::symbolImage("checkmark.circle", ui::Size{16, 16}),
                       ui::label("전환 키와 겹치는 macOS 설정이 없습니다."));
      clear->identifier = "systemClear";
      ready->add(std::move(clear));
    }
    // The row for the update check exists only where the neighbours report public releases;
    // elsewhere the form simply has one row fewer.
    if (pages_.app.publicReleases())
      ready->add(plainToggle("하루 한 번 새 판 확인 (끄면 네트워크를 쓰지 않음)", "updateCheck",
                             model_.updateCheck.binding()));
    ready->add(secondaryLabel("언제든 입력 메뉴 > 설정…에서 바꿀 수 있습니다."));
    form->add(std::move(ready));
    // The icons section lives only for this statement; what stays in the form is the node it
    // returned.
    form->add(IconsSection{model_}.body(context));
    return form;
  }

 private:
  SettingsModel& model_;
  PageNeighbours& pages_;
};

// The switch-key page's recorder rows, sharing the page's recording.
SwitchKeysSection::KeyRecorder recorders(KeyRecording& recording) {
  // Captures the recording by reference, so the recording must outlive every section given this
  // function. SettingsPage ensures that by declaring recording_ before parts_.
  return [&recording](Command command, std::string title, SettingsModel& owner) {
    return KeyRecorder{command, std::move(title), owner}.body(recording);
  };
}

// Takes only the size from the text style; the style's own weight is replaced by bold.
std::unique_ptr<ui::Node> boldLabel(std::string text, ui::TextStyle style) {
  return ui::label(std::move(text), ui::Font{ui::styleFont(style).size, ui::Weight::bold});
}

}  // namespace

// The token is what ties the observer to this object, which is why the class cannot be copied: two
// owners would remove the same observer twice.
ActivationWatch::ActivationWatch(std::function<void()> became)
    : token_(platform::defaultNotificationCenter().addObserver(
          std::string(platform::notice::applicationDidBecomeActive),
          [became = std::move(became)](const std::string&, const platform::PropertyDictionary&) {
            became();
          })) {}

ActivationWatch::~ActivationWatch() {
  // After this `became` is no longer called. Both views hold their watch as the last member, so it
  // is destroyed first among the members, before the state its callback reaches through `this`.
  platform::defaultNotificationCenter().removeObserver(token_);
}

// The order of the members matters: recording_ is constructed before `build` runs and hands it to
// the sections, and it is destroyed after them.
SettingsPage::SettingsPage(SettingsModel& model, const std::function<Parts(KeyRecording&)>& build)
    : recording_(model), parts_(build(recording_)) {}

std::unique_ptr<SettingsPage> SettingsPage::forTab(SettingsModel& model,
                                                   PageNeighbours& pages,
                                                   SettingsTab tab) {
  // The function runs once, inside the page's constructor, so capturing the arguments by reference
  // is enough for it. The sections it makes keep what they need themselves.
  return std::make_unique<SettingsPage>(model, [&model, &pages, tab](KeyRecording& recording) {
    Parts parts;
    // There is no default case: a tab added to the enumeration without a case here would give a
    // page with no sections, which body() draws as an empty form.
    switch (tab) {
      case SettingsTab::switchKeys:
        parts.push_back(std::make_unique<SwitchKeysSection>(model, false, recorders(recording)));
        break;
      case SettingsTab::input:
        parts.push_back(std::make_unique<InputSection>(model));
        break;
      case SettingsTab::correction:
        parts.push_back(std::make_unique<CorrectionSection>(model, pages));
        break;
      case SettingsTab::keys:
        parts.push_back(std::make_unique<KeysSection>(model, recording));
        break;
      case SettingsTab::apps:
        parts.push_back(std::make_unique<AppsSection>(model, pages));
        break;
      // The one tab built from two sections; body() merges them into a single form in this order.
      case SettingsTab::dictionary:
        parts.push_back(std::make_unique<PersonalExpressionsSection>(model, pages));
        parts.push_back(std::make_unique<DictionarySection>(model, pages));
        break;
      case SettingsTab::sync:
        parts.push_back(std::make_unique<SyncSection>(model));
        break;
      case SettingsTab::ai:
        parts.push_back(std::make_unique<AISection>(model));
        break;
      case SettingsTab::tools:
        parts.push_back(std::make_unique<ToolsSection>(model));
        break;
      case SettingsTab::display:
        parts.push_back(std::make_unique<DisplaySection>(model, pages));
        break;
      case SettingsTab::about:
        parts.push_back(std::make_unique<AboutSection>(model, pages));
        break;
    }
    return parts;
  });
}

std::unique_ptr<SettingsPage> SettingsPage::forSetupStep(SettingsModel& model,
                                                         PageNeighbours& pages,
                                                         int step) {
  // Any step other than 0 and 1 gets the readiness check, matching heading(), which falls back to
  // the last title.
  return std::make_unique<SettingsPage>(model, [&model, &pages, step](KeyRecording& recording) {
    Parts parts;
    if (step == 0)
      parts.push_back(std::make_unique<SwitchKeysSection>(model, true, recorders(recording)));
    else if (step == 1)
      parts.push_back(std::make_unique<InputSection>(model));
    else
      parts.push_back(std::make_unique<ReadySection>(model, pages));
    return parts;
  });
}

std::unique_ptr<ui::Node> SettingsPage::body(ViewContext& context) {
  // A lone section's node is used as it is, so anything set on that outer node survives. With
  // several sections the outer nodes are dropped and only their children are kept.
  if (parts_.size() == 1)
    return parts_.front()->body(context);
  // Several sections share one form.
  auto form = ui::form();
  for (const std::unique_ptr<SettingsSection>& part : parts_) {
    std::unique_ptr<ui::Node> drawing = part->body(context);
    // remove() gives up ownership of the child and add() takes it, so the list shrinks from the
    // front until it is empty. Children a, b of one section and c of the next end up as a, b, c.
    while (!drawing->children.empty())
      form->add(drawing->remove(drawing->children.front().get()));
  }
  return form;
}

// Each section gets the whole page's content, not just its own rows, and the recording comes after
// all of them.
void SettingsPage::drawn(ui::Node& content) {
  for (const std::unique_ptr<SettingsSection>& part : parts_)
    part->drawn(content);
  recording_.drawn(content);
}

// The holder belongs to the view's node tree and must outlive the slot, which clears and refills
// it.
PageSlot::PageSlot(SettingsModel& model, ui::Node& holder, double width)
    : model_(model), holder_(holder), width_(width) {}

PageSlot::~PageSlot() {
  // The page goes before the nodes it drew.
  host_.reset();
}

void PageSlot::show(std::unique_ptr<SettingsPage> page, bool searching) {
  // The old host, and the page it owns, goes before the nodes it drew are cleared, the same order
  // as in the destructor.
  host_.reset();
  holder_.clear();
  // Noted before the move below hands the page to the host. The pointer only observes: it is good
  // until the next show() or the slot's end.
  page_ = page.get();
  host_ = std::make_unique<SectionHost>(model_, std::move(page), width_);
  std::unique_ptr<ui::Node> content = host_->takeContent();
  content->grows = true;
  content->fill = true;
  holder_.add(std::move(content));
  host_->setSearching(searching);
}

// pageShown_ starts as the opening tab because build() draws that page at once; appear() then
// selects the same tab without drawing it a second time. self_ is set before build() runs, since
// the sidebar's buttons take weak references from it.
SettingsView::SettingsView(SettingsModel& model, PageNeighbours& pages, SettingsTab tab, bool advancedOpen)
    : model_(model),
      pages_(pages),
      tab_(tab),
      advancedOpen_(advancedOpen),
      pageShown_(tab),
      self_(std::make_shared<SettingsView*>(this)) {
  build();
  token_ = model_.objectWillChange.subscribe([this] { scheduleChrome(); });
}

SettingsView::~SettingsView() {
  // Done here so that the page goes while all other members still stand. Left to member order,
  // activation_, self_ and token_ would be destroyed before it.
  slot_.reset();
}

void SettingsView::build() {
  owned_ = ui::stack(ui::Axis::horizontal, 0, ui::Alignment::fill);
  // takeContent() gives owned_ away, after which root_ and the other node pointers are the view's
  // only way into the tree. Whoever takes it must keep it alive as long as the view is used.
  root_ = owned_.get();
  root_->identifier = "settings";
  root_->minWidth = minimumSize.width;
  root_->minHeight = minimumSize.height;

  auto sidebar = ui::stack(ui::Axis::vertical, 6, ui::Alignment::fill, ui::Insets{10, 10, 0, 10});
  sidebar->identifier = "sidebar";
  sidebar->width = sidebarWidth;
  sidebar->background = ui::Colour::bar;
  auto search = ui::searchField(std::string(Olgae::Text::settingsSearch));
  search->identifier = "search";
  // Taken before the move below; the handler sits on this same node. setQuery() rebuilds only the
  // page list, never the search field, so the node being typed in stays in place.
  ui::Node* field = search.get();
  search->field().changed = [this, field] { setQuery(field->text); };
  sidebar->add(std::move(search));
  auto list = ui::stack(ui::Axis::vertical, 0, ui::Alignment::fill);
  list->identifier = "pages";
  list->grows = true;
  list_ = sidebar->add(std::move(list));
  root_->add(std::move(sidebar));
  root_->add(ui::separator());

  auto column = ui::stack(ui::Axis::vertical, 0, ui::Alignment::fill);
  column->identifier = "page";
  column->grows = true;
  auto heading = ui::stack(ui::Axis::vertical, 0, ui::Alignment::leading, ui::Insets{16, 20, 2, 20});
  heading_ = heading->add(boldLabel("", ui::TextStyle::title2));
  heading_->identifier = "heading";
  column->add(std::move(heading));
  auto holder = ui::stack(ui::Axis::vertical, 0, ui::Alignment::fill);
  holder->grows = true;
  ui::Node* slotNode = column->add(std::move(holder));
  auto status = ui::stack(ui::Axis::vertical, 0, ui::Alignment::fill, ui::Insets{6, 0, 6, 0});
  status->identifier = "status";
  status->background = ui::Colour::bar;
  auto statusText = ui::label("", ui::styleFont(ui::TextStyle::callout), ui::Colour::secondary);
  statusText->labelStyle().alignment = ui::TextAlign::center;
  statusText_ = status->add(std::move(statusText));
  statusLine_ = column->add(std::move(status));
  root_->add(std::move(column));

  slot_ = std::make_unique<PageSlot>(model_, *slotNode, kPageWidth);
  // Nothing is selected yet, so no sidebar entry is highlighted, while current() falls back to the
  // opening tab for the heading and the page.
  rebuildSidebar();
  updateChrome();
  slot_->show(SettingsPage::forTab(model_, pages_, current()), searching());
}

std::vector<SettingsGroup> SettingsView::shown() const {
  std::vector<SettingsGroup> matching;
  for (const SettingsGroup& group : SettingsGroup::all())
    if (group.matches(query_))
      matching.push_back(group);
  return matching;
}

void SettingsView::rebuildSidebar() {
  list_->clear();
  const std::vector<SettingsGroup> groups = shown();
  // Only the list changes when nothing matches; the page on the right stays as it was.
  if (groups.empty()) {
    auto none = ui::wrappingLabel("‘" + query_ + "’에 맞는 설정이 없습니다.",
                                  ui::styleFont(ui::TextStyle::callout), ui::Colour::secondary);
    none->identifier = "noMatch";
    list_->add(std::move(none));
    return;
  }
  for (const SettingsGroup& group : groups) {
    // Compared with the selection itself, not current(): an empty selection highlights no entry,
    // even though the opening page is shown.
    const bool chosen = selection_ == group.tab;
    // The click rebuilds the list the button is in: the selection moves on the next turn.
    auto entry = ui::button(group.title, [weak = std::weak_ptr<SettingsView*>(self_), tab = group.tab] {
      platform::mainQueue().async([weak, tab] {
        // The view may be gone by the time this runs. self_ dies with it, so the lock then fails
        // and the click is dropped.
        if (std::shared_ptr<SettingsView*> self = weak.lock())
          (*self)->select(tab);
      });
    });
    entry->identifier = "tab-" + std::string(group.tab.rawValue());
    entry->button().bezel = ui::Bezel::borderless;
    entry->button().symbol = group.icon;
    entry->fill = true;
    entry->height = 28;
    if (chosen) {
      entry->background = ui::Colour::selection;
      entry->cornerRadius = 5;
    }
    list_->add(std::move(entry));
  }
}

void SettingsView::updateChrome() {
  // Cleared first, so a change announced from here on queues a new update.
  chromeScheduled_ = false;
  heading_->text = SettingsGroup::of(current()).title;
  const std::string& status = model_.status.get();
  statusText_->text = status;
  // An empty status hides the whole bar, not just its text.
  statusLine_->hidden = status.empty();
}

// Gathers a burst of model changes into one update: three signals in the same turn queue one task.
// showPage() calls updateChrome() directly and clears the flag too, so a task already queued may
// still run; it only writes the current values again.
void SettingsView::scheduleChrome() {
  if (chromeScheduled_)
    return;
  chromeScheduled_ = true;
  platform::mainQueue().async([weak = std::weak_ptr<SettingsView*>(self_)] {
    if (std::shared_ptr<SettingsView*> self = weak.lock())
      (*self)->updateChrome();
  });
}

void SettingsView::showPage() {
  // A page is built anew only when the tab differs from the one shown. Otherwise the existing page
  // is kept, with its recording state, and is only told whether a search is on, which opens or
  // closes the advanced groups.
  if (current() != pageShown_) {
    pageShown_ = current();
    slot_->show(SettingsPage::forTab(model_, pages_, current()), searching());
  } else if (SectionHost* host = slot_->host()) {
    host->setSearching(searching());
  }
  rebuildSidebar();
  updateChrome();
}

void SettingsView::appear() {
  // Only an empty selection is filled, so appearing again keeps the page the user chose.
  if (!selection_)
    selection_ = tab_;
  showPage();
}

void SettingsView::applicationDidBecomeActive() {
  model_.refresh();
}

// If only the sync page matches while the display page is shown, the selection moves to sync. If
// nothing matches, the selection stays. The page left behind is not remembered, so emptying the
// search does not by itself lead back to it.
void SettingsView::setQuery(std::string query) {
  query_ = std::move(query);
  const std::vector<SettingsGroup> groups = shown();
  bool currentShown = false;
  for (const SettingsGroup& group : groups)
    currentShown = currentShown || group.tab == current();
  if (!currentShown && !groups.empty())
    selection_ = groups.front().tab;
  showPage();
}

// With none, current() falls back to the opening tab, so that page is shown and no entry is
// highlighted.
void SettingsView::select(std::optional<SettingsTab> tab) {
  selection_ = tab;
  showPage();
}

SetupView::SetupView(SettingsModel& model, PageNeighbours& pages, std::function<void()> finish)
    : model_(model), pages_(pages), finish_(std::move(finish)), self_(std::make_shared<SetupView*>(this)) {
  // The frame, heading, slot and navigation row are made once here; build() only refills them for
  // each step.
  owned_ = ui::stack(ui::Axis::vertical, 10, ui::Alignment::fill, ui::uniform(20));
  root_ = owned_.get();
  root_->identifier = "setup";
  root_->width = size.width;
  root_->height = size.height;
  heading_ = root_->add(boldLabel("", ui::TextStyle::title3));
  heading_->identifier = "setupHeading";
  auto holder = ui::stack(ui::Axis::vertical, 0, ui::Alignment::fill);
  holder->grows = true;
  ui::Node* slotNode = root_->add(std::move(holder));
  navigation_ = root_->add(ui::stack(ui::Axis::horizontal, 8, ui::Alignment::center));
  navigation_->identifier = "setupNavigation";
  slot_ = std::make_unique<PageSlot>(model_, *slotNode, size.width);
  build();
}

SetupView::~SetupView() {
  slot_.reset();
}

std::string SetupView::heading() const {
  // Guards the index into the titles only; the number printed still comes from step_. Step 0 gives
  // "1/3" with the first title.
  const int index = step_ >= 0 && step_ <= 2 ? step_ : 2;
  return "가름 시작하기 " + std::to_string(step_ + 1) + "/3 — " + std::string(kStepTitles[index]);
}

// Runs from the constructor and then once per step change, replacing both the page and the
// buttons.
void SetupView::build() {
  heading_->text = heading();
  slot_->show(SettingsPage::forSetupStep(model_, pages_, step_), false);
  navigation_->clear();
  if (step_ >= 1)
    navigation_->add(ui::button("이전", [this] { back(); }));
  navigation_->add(ui::spacer());
  auto next = ui::button(step_ <= 1 ? "다음" : "시작하기", [this] { forward(); });
  next->identifier = "setupForward";
  next->button().keyEquivalent = ui::Key::return_;
  navigation_->add(std::move(next));
}

void SetupView::scheduleBuild() {
  // The buttons that ask for this belong to the navigation row rebuilt then.
  platform::mainQueue().async([weak = std::weak_ptr<SetupView*>(self_), step = step_] {
    std::shared_ptr<SetupView*> self = weak.lock();
    if (self && (*self)->step_ == step)
      (*self)->build();
  });
}

// Unlike forward(), this does not refresh the model.
void SetupView::back() {
  --step_;
  scheduleBuild();
}

void SetupView::forward() {
  // On the last step the number stays and nothing is rebuilt; an empty `finish_` makes the button
  // do nothing.
  if (step_ > 1) {
    if (finish_)
      finish_();
    return;
  }
  ++step_;
  // Asked for before the build is queued, as the last step's page reads the system check while it
  // is drawn.
  model_.refresh();
  scheduleBuild();
}

// The switch-key conflicts are fixed in macOS, outside this window, so coming back to the
// application is the moment to read them again.
void SetupView::applicationDidBecomeActive() {
  model_.refresh();
}

}  // namespace gareum::app
