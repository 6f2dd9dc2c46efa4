// The caret-side panel: deferred drawing, sizes and themes, placement in the visible frame of the
// caret's screen, fading and announcements.
#include "input/candidate_panel.h"

#include <algorithm>
#include <limits>

#include "platform/accessibility.h"
#include "platform/key_path.h"
#include "platform/panels.h"
#include "platform/workspace.h"
#include "settings/settings.h"
#include "ui/layout.h"
#include "ui/window.h"

namespace gareum::app {

namespace {

using platform::ScreenRect;

// Draws short texts in a small two-line window beside the caret. The public show calls only queue
// a job through later(), which keeps one pending job; when that job runs it asks for the caret's
// place and calls show(), which styles, measures, places and optionally fades the window. hide()
// cancels the queued job and the fade as well as the window. Completion tokens tie a request to
// what is on screen: the number is recorded only after its own drawing and cleared by the next
// show or hide.
constexpr double kCandidateSize = 15;
constexpr double kNoticeSize = 12;
constexpr double kModeSize = 13;
constexpr double kChoiceSize = 17;
constexpr double kDetailSize = 11;
constexpr double kNoticeFade = 2.0;
constexpr double kModeFade = 1.0;
constexpr double kCaretGap = 4;
constexpr double kLeftShift = 8;
constexpr int kPopUpMenuLevel = 101;

// Read again at each drawing, so a changed setting applies from the next show. A value other than
// small or large counts as 1.0; with large, a choice font of 17 becomes 22.1.
double scale() {
  std::string size = Settings::candidateSize();
  if (size == "small")
    return 0.85;
  if (size == "large")
    return 1.3;
  return 1.0;
}

ui::Appearance appearance() {
  std::string theme = Settings::candidateTheme();
  if (theme == "light")
    return ui::Appearance::light;
  if (theme == "dark")
    return ui::Appearance::dark;
  return ui::Appearance::system;
}

// An unset function and one that returns nothing both mean that there is no caret.
std::optional<ScreenRect> place(const CaretPlace& near) {
  return near ? near() : std::nullopt;
}

// A point-sized stand-in for the caret at the mouse pointer.
ScreenRect atMouse() {
  platform::ScreenPoint mouse = platform::workspace().mouseLocation();
  return {mouse.x, mouse.y, 1, 16};
}

std::optional<ScreenRect> placeOrMouse(const CaretPlace& near) {
  std::optional<ScreenRect> caret = place(near);
  return caret ? caret : atMouse();
}

// There is no upper bound because the panel is only checked against the bottom and the two sides.
struct Area {
  double minX, minY, maxX;
};

// The visible frame of the first screen the caret touches, else of the main screen.
Area screenArea(const ScreenRect& caret) {
  auto& workspace = platform::workspace();
  std::optional<platform::Screen> chosen;
  for (const platform::Screen& screen : workspace.screens()) {
    if (screen.frame.intersects(caret)) {
      chosen = screen;
      break;
    }
  }
  if (!chosen)
    chosen = workspace.mainScreen();
  if (!chosen) {
    // Without a screen the infinite bounds turn the later clamps into no-ops: the panel stays
    // below the caret and is only shifted left.
    constexpr double infinity = std::numeric_limits<double>::infinity();
    return {-infinity, -infinity, infinity};
  }
  const ScreenRect& visible = chosen->visibleFrame;
  return {visible.minX(), visible.minY(), visible.maxX()};
}

void announce(const std::string& text) {
  if (platform::workspace().voiceOverEnabled())
    platform::accessibility().announce(text, platform::announcement_priority::high);
}

}  // namespace

std::shared_ptr<CandidatePanel> CandidatePanel::shared() {
  // Kept to the end of the process, past the destruction of the panel list it is shown in.
  static auto* one = new std::shared_ptr<CandidatePanel>(make());
  return *one;
}

// Key is private, so outside code has to come through here. Shared ownership is required: the
// queued jobs and the fade reach the panel through weak_from_this().
std::shared_ptr<CandidatePanel> CandidatePanel::make() {
  return std::make_shared<CandidatePanel>(Key{});
}

CandidatePanel::CandidatePanel(Key) : panel_(ui::panel({0, 0})) {
  ui::Window& window = panel_->window();
  window.level = kPopUpMenuLevel;
  window.opaque = false;
  window.shadow = true;
  // Clicks pass through to the window beneath the panel.
  window.ignoresMouse = true;
  window.hidesOnDeactivate = false;
  panel_->label = "가름 후보";

  auto content = ui::stack(ui::Axis::vertical, 1, ui::Alignment::leading, ui::Insets{4, 8, 5, 8});
  content->background = ui::Colour::popover;
  content->cornerRadius = 6;
  // title_ and detail_ point into the tree that panel_ owns once content is moved in, so these two
  // nodes must not be removed while the panel lives.
  title_ = content->add(ui::label(""));
  detail_ = content->add(ui::label("", {}, ui::Colour::secondary));
  panel_->add(std::move(content));
}

CandidatePanel::~CandidatePanel() {
  fade_.cancel();
  pending_.cancel();
  if (visible())
    platform::panels().hide(*panel_);
}

// Cancelling the previous item first is what makes the last request win: after showMode and
// showCandidate in one turn, the first job finds its item cancelled and draws nothing.
void CandidatePanel::later(std::function<void(CandidatePanel&)> job) {
  pending_.cancel();
  platform::WorkItem item = platform::WorkItem::make();
  pending_ = item;
  // The weak pointer keeps a queued job from prolonging the panel's life or touching it after
  // destruction.
  platform::mainQueue().async([weak = weak_from_this(), item, job = std::move(job)] {
    std::shared_ptr<CandidatePanel> self = weak.lock();
    if (!self || item.cancelled())
      return;
    job(*self);
  });
}

void CandidatePanel::showCandidate(const std::string& candidate, const std::string& hint, CaretPlace near) {
  // The caret is looked up when the job runs, not when the call is made, so the place belongs to
  // the moment of drawing.
  later([candidate, hint, near = std::move(near)](CandidatePanel& self) {
    self.show({candidate, {}, hint, kCandidateSize}, place(near), std::nullopt);
    announce(candidate + ", " + hint);
  });
}

void CandidatePanel::showNotice(const std::string& text, CaretPlace near, bool sticky) {
  later([text, sticky, near = std::move(near)](CandidatePanel& self) {
    // A sticky notice needs a caret and stays until it is replaced or hidden. Any other notice
    // falls back to the mouse pointer and fades after 2 seconds.
    if (sticky)
      self.show({text, {}, std::nullopt, kNoticeSize}, place(near), std::nullopt);
    else
      self.show({text, {}, std::nullopt, kNoticeSize}, placeOrMouse(near), kNoticeFade);
    announce(text);
  });
}

void CandidatePanel::showMode(const std::string& text, CaretPlace near) {
  later([text, near = std::move(near)](CandidatePanel& self) {
    self.show({text, {}, std::nullopt, kModeSize}, placeOrMouse(near), kModeFade);
    announce(text);
  });
}

void CandidatePanel::showChoices(const std::vector<std::string>& choices,
                                 int selected,
                                 const std::string& title,
                                 CaretPlace near) {
  later([choices, selected, title, near = std::move(near)](CandidatePanel& self) {
    Drawing drawing{"", {}, title, kChoiceSize};
    ui::Font font{kChoiceSize * scale(), ui::Weight::regular};
    for (std::size_t index = 0; index < choices.size(); ++index) {
      // Spans are byte offsets into the joined text. Choices "ab" and "c" give " 1 ab " and " 2 c
      // ", so the spans are 0 to 6 and 6 to 11.
      ui::Span span{drawing.text.size(), 0, std::nullopt, std::nullopt, font};
      drawing.text += " " + std::to_string(index + 1) + " " + choices[index] + " ";
      span.end = drawing.text.size();
      if (static_cast<int>(index) == selected) {
        span.colour = ui::Colour::selectedText;
        span.background = ui::Colour::selection;
      }
      drawing.spans.push_back(span);
    }
    self.show(drawing, place(near), std::nullopt);
    // An index outside the list, such as -1, highlights nothing and must not be used to read
    // choices. The spoken number counts from 1, like the drawn one.
    if (selected >= 0 && static_cast<std::size_t>(selected) < choices.size())
      announce(std::to_string(selected + 1) + "번 " + choices[selected]);
  });
}

int CandidatePanel::showCompletion(const std::string& text, const std::string& hint, CaretPlace near) {
  // Counting starts at 1, which leaves 0 free to mean that no completion is drawn.
  int token = ++completionToken_;
  later([token, text, hint, near = std::move(near)](CandidatePanel& self) {
    self.show({"→ " + text, {}, hint, kCandidateSize}, place(near), std::nullopt);
    // Must follow show(), which resets the field to 0. If show() found no caret it hid the panel,
    // and the token is then not recorded.
    self.drawnCompletion_ = self.visible() ? token : 0;
  });
  return token;
}

void CandidatePanel::showStatus(const std::string& text, const std::string& detail, double seconds) {
  later([text, detail, seconds](CandidatePanel& self) {
    self.show({text, {}, detail, kNoticeSize}, atMouse(), seconds);
    announce(text + ". " + detail);
  });
}

// False between showCompletion and its drawing, and again once anything else has been drawn.
bool CandidatePanel::isShowing(int token) {
  return token != 0 && token == drawnCompletion_ && visible();
}

// A show queued earlier in the same turn is dropped too. When show() calls this from a running
// job, cancelling the item no longer matters, because the job has already passed its check.
GAREUM_KEY_PATH void CandidatePanel::hide() {
  drawnCompletion_ = 0;
  pending_.cancel();
  pending_ = {};
  fade_.cancel();
  fade_ = {};
  if (visible())
    platform::panels().hide(*panel_);
}

bool CandidatePanel::visible() const {
  return platform::panels().isVisible(*panel_);
}

void CandidatePanel::show(const Drawing& drawing,
                          std::optional<ScreenRect> caret,
                          std::optional<double> seconds) {
  drawnCompletion_ = 0;
  // Otherwise the timer of an earlier notice could hide the new text.
  fade_.cancel();
  fade_ = {};
  if (!caret) {
    hide();
    return;
  }
  panel_->window().appearance = appearance();
  double factor = scale();

  title_->font = {drawing.size * factor, ui::Weight::medium};
  title_->text = drawing.text;
  // Replaced at each drawing, so plain text does not inherit the highlight of an earlier list.
  title_->labelStyle().spans = drawing.spans;
  detail_->font = {kDetailSize * factor, ui::Weight::regular};
  detail_->text = drawing.detail.value_or("");
  detail_->hidden = !drawing.detail.has_value();

  if (!platform::panels().drawsFrames()) {
    // Only the text is shown: no text is measured, so a new word costs no shaping.
    platform::panels().show(*panel_, {caret->minX(), caret->maxY() + kCaretGap, 0, 0});
    scheduleFade(seconds);
    return;
  }
  // Measured only now, because the size depends on the texts, fonts and hidden state set above.
  ui::Size size = panel_->children.empty() ? ui::Size{} : ui::fittingSize(*panel_->children.front());
  Area area = screenArea(*caret);
  // The y axis points up, so below the caret means a smaller y. With a caret from 100 to 116 and a
  // height of 30, y is 66; if the visible frame starts at 70, the panel goes above the caret, to
  // 120.
  double y = caret->minY() - size.height - kCaretGap;
  if (area.minY > y)
    y = caret->maxY() + kCaretGap;
  double x = std::max(caret->minX() - kLeftShift, area.minX);
  // The right edge is applied last and wins when the panel is wider than the frame. In a frame
  // from 0 to 1000, a panel 200 wide at caret 950 moves from 942 to 800.
  x = std::min(x, area.maxX - size.width);

  platform::panels().show(*panel_, {x, y, size.width, size.height});
  ui::layout(*panel_);
  scheduleFade(seconds);
}

void CandidatePanel::scheduleFade(std::optional<double> seconds) {
  if (!seconds)
    return;
  fade_ = platform::mainQueue().after(*seconds, [weak = weak_from_this()] {
    if (std::shared_ptr<CandidatePanel> self = weak.lock())
      self->hide();
  });
}

}  // namespace gareum::app
