// The proofreading demonstration: an editor with a sample text whose selection the review panel checks.
#include <algorithm>

#include "platform/application.h"
#include "platform/characters.h"
#include "platform/main_queue.h"
#include "platform/pasteboard.h"
#include "ui/window.h"
#include "unicode.h"
#include "writing/proofreading_panel.h"

namespace gareum::app {
namespace {

constexpr ui::Size kContent{710, 310};
constexpr ui::Point kOrigin{100, 100};
constexpr ui::Size kText{670, 210};
constexpr ui::Size kButton{200, 34};
// The text view 20 points from the sides and 30 from the top, the button 20 from the bottom.
constexpr ui::Insets kInsets{30, 20, 20, 20};
// The gap takes whatever height is left over: 310 - 30 - 210 - 34 - 20 = 16. Changing one of these
// sizes changes the spacing, and a much taller text would turn it negative.
constexpr double kGap = kContent.height - kInsets.top - kText.height - kButton.height - kInsets.bottom;

std::shared_ptr<platform::MenuItem> item(std::string title, std::string key, std::function<void()> action) {
  return std::make_shared<platform::MenuItem>(std::move(title), std::move(action), std::move(key));
}

std::shared_ptr<platform::MenuItem> submenuItem(std::string title, std::shared_ptr<platform::Menu> submenu) {
  // The holder has neither action nor key of its own; the terminal's key search goes into its
  // submenu instead.
  auto holder = std::make_shared<platform::MenuItem>(std::move(title), nullptr, "");
  holder->submenu = std::move(submenu);
  return holder;
}

}  // namespace

// self_ holds a pointer to the demo without owning it. The panel's hooks keep weak references to
// it, which expire once the demo is gone.
ProofreadingDemo::ProofreadingDemo() : self_(std::make_shared<ProofreadingDemo*>(this)) {
  window_ = ui::window("가름 · 맞춤법 검증용 편집기", kContent);
  ui::Window& state = window_->window();
  state.origin = kOrigin;
  state.closable = true;
  state.resizable = true;
  ui::Node* content = window_->add(ui::stack(ui::Axis::vertical, kGap, ui::Alignment::leading, kInsets));
  text_ = content->add(ui::textView(std::string(sampleText), true));
  text_->width = kText.width;
  text_->height = kText.height;
  text_->font = {20};
  text_->label = "편집기";
  text_->field().changed = [this] { textDidChange(); };
  // The sample counts as already shown, so the first edit puts it on the undo stack as the text to
  // return to.
  shown_ = text_->text;
  ui::Node* inspectButton = content->add(ui::button("선택한 글 검사", [this] { inspect(); }));
  inspectButton->width = kButton.width;
  inspectButton->height = kButton.height;
}

ProofreadingDemo::~ProofreadingDemo() = default;

void ProofreadingDemo::run() {
  present();
  platform::mainQueue().run();
}

void ProofreadingDemo::present() {
  platform::application().setActivationPolicy(platform::ActivationPolicy::regular);
  buildMenu();
  ui::show(*window_);
  // selection() gives nothing for an empty range, so selecting the whole text lets the button
  // start a check at once.
  select({0, unicode::utf16_length(text_->text)});
  platform::application().activate(true);
}

void ProofreadingDemo::buildMenu() {
  // menu_ is null until this runs, and mainMenu() dereferences it, so present() has to come before
  // any menu lookup.
  menu_ = std::make_shared<platform::Menu>();
  auto application = std::make_shared<platform::Menu>();
  application->addItem(item("종료", "q", [] { platform::application().terminate(); }));
  auto editing = std::make_shared<platform::Menu>("편집");
  editing->addItem(item("실행 취소", "z", [this] { undo(); }));
  editing->addItem(item("복사", "c", [this] { copy(); }));
  editing->addItem(item("붙여넣기", "v", [this] { paste(); }));
  editing->addItem(item("모두 선택", "a", [this] { select({0, unicode::utf16_length(text_->text)}); }));
  menu_->addItem(submenuItem("가름", std::move(application)));
  menu_->addItem(submenuItem("편집", std::move(editing)));
}

// Clamps the range to the text, location first and then length. In a text of 10 units {8, 5}
// becomes {8, 2} and {15, 3} becomes {10, 0}. Character boundaries are not enforced here;
// selection() tests them.
void ProofreadingDemo::select(TextRange range) {
  const std::size_t length = unicode::utf16_length(text_->text);
  const std::size_t location = std::min(range.location, length);
  selected_ = {location, std::min(range.length, length - location)};
}

void ProofreadingDemo::textDidChange() {
  ++revision_;
  // shown_ still holds the text before the change, and selected_ the selection that went with it,
  // so both must be saved before either is updated.
  undo_.emplace_back(std::move(shown_), selected_);
  shown_ = text_->text;
  // The new text may be shorter, so the old selection is clamped again.
  select(selected_);
}

void ProofreadingDemo::edit(std::string text, TextRange selected) {
  text_->text = std::move(text);
  textDidChange();
  // The new selection is set after the change notice; set earlier, it would be saved in the undo
  // entry in place of the old one.
  select(selected);
}

void ProofreadingDemo::undo() {
  if (undo_.empty())
    return;
  auto [text, selected] = std::move(undo_.back());
  undo_.pop_back();
  // shown_ is set along with the view and textDidChange() is bypassed, so undoing adds no undo
  // entry of its own.
  text_->text = shown_ = std::move(text);
  // The revision goes up, not back, so the restored text does not share a number with its earlier
  // showing.
  ++revision_;
  select(selected);
}

void ProofreadingDemo::copy() {
  // The selection counts UTF-16 units while the text is a byte string: a precomposed Hangul
  // syllable is one unit but three bytes in UTF-8. Cutting by these offsets therefore needs the
  // converted text.
  std::u16string units = unicode::to_utf16(text_->text);
  // Returning before clearContents() keeps what the pasteboard held when nothing is selected.
  if (selected_.length == 0)
    return;
  platform::Pasteboard& pasteboard = platform::generalPasteboard();
  pasteboard.clearContents();
  pasteboard.setString(
      unicode::string(std::u16string_view(units).substr(selected_.location, selected_.length)));
}

// Pasting goes through typeText(), so it replaces the selection and is undone as one step. A
// pasteboard without a string changes nothing.
void ProofreadingDemo::paste() {
  if (std::optional<std::string> pasted = platform::generalPasteboard().string())
    typeText(*pasted);
}

void ProofreadingDemo::typeText(std::string_view text) {
  std::u16string units = unicode::to_utf16(text_->text);
  std::u16string inserted = unicode::to_utf16(text);
  // With a length of 0 this is a plain insertion at the caret. Typing "XY" over {1, 1} in "abc"
  // gives "aXYc" with the caret at 1 + 2 = 3. The location must lie within the text, or replace()
  // throws; select() sees to that.
  units.replace(selected_.location, selected_.length, inserted);
  edit(unicode::string(units), {selected_.location + inserted.size(), 0});
}

void ProofreadingDemo::deleteBackward() {
  std::u16string units = unicode::to_utf16(text_->text);
  TextRange gone = selected_;
  if (gone.length == 0) {
    std::vector<std::size_t> boundaries = platform::characters::boundaries(units);
    // Finds the last character boundary before the caret. With boundaries 0, 1, 3 and the caret at
    // 3, the range becomes {1, 2}, so both units of a surrogate pair go together.
    auto before = std::lower_bound(boundaries.begin(), boundaries.end(), gone.location);
    // No boundary lies before the caret, so there is nothing to delete, and neither the revision
    // nor the undo stack changes.
    if (before == boundaries.begin())
      return;
    gone = {*std::prev(before), gone.location - *std::prev(before)};
  }
  units.erase(gone.location, gone.length);
  edit(unicode::string(units), {gone.location, 0});
}

void ProofreadingDemo::moveCaret(int step, bool extend) {
  std::vector<std::size_t> boundaries = platform::characters::boundaries(unicode::to_utf16(text_->text));
  // The character boundary `step` characters away from a boundary.
  auto neighbour = [&](std::size_t offset) {
    const auto at = std::lower_bound(boundaries.begin(), boundaries.end(), offset) - boundaries.begin();
    const auto last = static_cast<std::ptrdiff_t>(boundaries.size()) - 1;
    // The index is clamped to the list's ends. With boundaries 0 to 3, offset 2 and step 2 give
    // index 4, which is held at 3.
    return boundaries[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(at + step, 0, last))];
  };
  if (extend) {
    // The start stays fixed and the end stops at it. From {2, 1}, a step of -1 gives {2, 0}, and
    // another leaves it there.
    const std::size_t end = std::max(neighbour(selected_.end()), selected_.location);
    select({selected_.location, end - selected_.location});
  } else if (selected_.length > 0) {
    // A plain arrow collapses the selection to its edge on that side without moving further: {2,
    // 3} becomes 2 going left and 5 going right.
    select({step < 0 ? selected_.location : selected_.end(), 0});
  } else {
    select({neighbour(selected_.location), 0});
  }
}

// Gives the selection for checking, or none while the editor is not the key window, text is marked
// or nothing is selected. Since the review panel cannot become key, having it open does not stop
// this read.
std::optional<ProofreadingSelection> ProofreadingDemo::selection() const {
  if (ui::keyWindow() != window_.get() || marked_ || selected_.length == 0)
    return std::nullopt;
  std::u16string units = unicode::to_utf16(text_->text);
  if (selected_.end() > units.size())
    return std::nullopt;
  std::vector<std::size_t> boundaries = platform::characters::boundaries(units);
  auto onBoundary = [&](std::size_t offset) {
    return std::binary_search(boundaries.begin(), boundaries.end(), offset);
  };
  // Both ends must fall between characters, so that a replacement cannot split one.
  if (!onBoundary(selected_.location) || !onBoundary(selected_.end()))
    return std::nullopt;
  // The revision makes an edit elsewhere in the text visible even when the selected words and
  // their range stay the same.
  return ProofreadingSelection{
      unicode::string(std::u16string_view(units).substr(selected_.location, selected_.length)), "demo",
      std::to_string(revision_), selected_};
}

void ProofreadingDemo::inspect() {
  // The panel is held by a static slot and may outlive this editor, so its hooks take a weak
  // reference and give none or false once the editor is gone.
  std::weak_ptr<ProofreadingDemo*> demo = self_;
  ProofreadingTarget target;
  target.read = [demo]() -> std::optional<ProofreadingSelection> {
    auto held = demo.lock();
    return held ? (*held)->selection() : std::nullopt;
  };
  target.replace = [demo](const ProofreadingSelection& shown, const std::string& text) {
    auto held = demo.lock();
    if (!held)
      return false;
    ProofreadingDemo& editor = **held;
    // The selection is read afresh just before writing, so a changed text, selection or key window
    // refuses the replacement instead of overwriting other words.
    if (editor.selection() != shown || !editor.text_->field().editable)
      return false;
    std::u16string units = unicode::to_utf16(editor.text_->text);
    std::u16string replacement = unicode::to_utf16(text);
    // The whole checked range is replaced, so the given text must stand for the full selection and
    // not just for the corrected word.
    units.replace(shown.range.location, shown.range.length, replacement);
    // The replacement stays selected, ready for another check, and the edit can be undone like
    // typing.
    editor.edit(unicode::string(units), {shown.range.location, replacement.size()});
    return true;
  };
  ProofreadingPanel::show(std::move(target));
}

}  // namespace gareum::app
