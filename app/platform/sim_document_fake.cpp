// The simulated client document.
#include "platform/sim_document_fake.h"

#include <algorithm>
#include <utility>

#include "platform/key_codes.h"
#include "platform/main_queue_fake.h"
#include "platform/utf16.h"

namespace gareum::platform {
namespace {

std::string quoted(std::u16string_view text) {
  return "\"" + toUTF8(text) + "\"";
}

std::string describeRect(const ScreenRect& rect) {
  auto number = [](double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
      text.pop_back();
    return text;
  };
  return "{" + number(rect.x) + "," + number(rect.y) + "," + number(rect.width) + "," + number(rect.height) +
         "}";
}

bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit < 0xE000;
}

// Characters a key types: printable, and not the platform's function-key characters.
std::u16string typed(const std::u16string& characters) {
  std::u16string out;
  for (char16_t unit : characters)
    if (unit >= 0x20 && unit != 0x7F && !(unit >= 0xF700 && unit <= 0xF8FF))
      out.push_back(unit);
  return out;
}

HostCall hostCall(std::string method,
                  std::string arguments,
                  std::string answer,
                  std::u16string text = {},
                  Range range = {}) {
  HostCall call;
  call.method = std::move(method);
  call.arguments = std::move(arguments);
  call.answer = std::move(answer);
  call.text = std::move(text);
  call.range = range;
  return call;
}

}  // namespace

std::string describeRange(Range range) {
  if (range == Range::none())
    return "none";
  std::string location = range.found() ? std::to_string(range.location) : "NotFound";
  return "{" + location + "," + std::to_string(range.length) + "}";
}

std::string HostCall::describe() const {
  std::string line = method + "(" + arguments + ")";
  if (!answer.empty())
    line += " -> " + answer;
  return line;
}

SimDocument::SimDocument(std::optional<std::string> bundleIdentifier, FakeMainQueue* clock)
    : bundle_identifier_(std::move(bundleIdentifier)), clock_(clock) {}

void SimDocument::enter(const std::string& method) {
  ++call_count_;
  if (cost_ > 0 && clock_ != nullptr)
    clock_->passTime(cost_);
  if (reentry_ && reentry_when_ == Reentry::before && (reentry_method_.empty() || reentry_method_ == method))
    std::exchange(reentry_, nullptr)();
}

void SimDocument::leave(HostCall call) {
  std::string method = call.method;
  calls_.push_back(std::move(call));
  if (reentry_ && reentry_when_ == Reentry::after && (reentry_method_.empty() || reentry_method_ == method))
    std::exchange(reentry_, nullptr)();
}

SimDocument::State SimDocument::current() const {
  return State{text_, selection_, marked_};
}

void SimDocument::changed() {
  if (late_calls_ == 0 && late_seconds_ == 0) {
    shown_ = current();
    pending_.clear();
    return;
  }
  pending_.push_back({current(), call_count_, uptime()});
}

SimDocument::State SimDocument::visible() {
  if (late_calls_ == 0 && late_seconds_ == 0)
    return current();
  while (!pending_.empty()) {
    const Change& change = pending_.front();
    bool byCalls = late_calls_ > 0 && call_count_ >= change.call + static_cast<std::uint64_t>(late_calls_);
    // Within a nanosecond, as the clock counts.
    bool bySeconds = late_seconds_ > 0 && uptime() - change.time >= late_seconds_ - 1e-9;
    if (!byCalls && !bySeconds)
      break;
    shown_ = change.state;
    pending_.pop_front();
  }
  return shown_;
}

std::optional<std::string> SimDocument::bundleIdentifier() {
  enter("bundleIdentifier");
  std::optional<std::string> answer = bundle_identifier_;
  leave(hostCall("bundleIdentifier", "", answer ? "\"" + *answer + "\"" : "none"));
  return answer;
}

void SimDocument::insertText(const std::u16string& text, Range replacementRange) {
  enter("insertText");
  Range target = replacementRange.found() && !append_only_ ? clamp(replacementRange)
                 : marked_                                 ? *marked_
                                                           : selection_;
  if (terminal_) {
    replace(target, u"");
    for (char16_t unit : text) {
      if (unit == 0x7F)
        deleteBackward();
      else
        replace(selection_, std::u16string(1, unit));
    }
  } else {
    replace(target, text);
  }
  marked_.reset();
  marked_underline_.reset();
  changed();
  leave(hostCall("insertText", quoted(text) + ", " + describeRange(replacementRange), "", text,
                 replacementRange));
}

void SimDocument::setMarkedText(const AttributedString& text, Range selectionRange, Range replacementRange) {
  enter("setMarkedText");
  Range target = replacementRange.found() && !append_only_ ? clamp(replacementRange)
                 : marked_                                 ? *marked_
                                                           : selection_;
  replace(target, text.string);
  auto size = static_cast<std::int64_t>(text.string.size());
  if (size == 0) {
    marked_.reset();
    marked_underline_.reset();
  } else {
    marked_ = Range{target.location, size};
    marked_underline_ = text.underlineStyle;
    std::int64_t caret =
        selectionRange.found() ? std::clamp<std::int64_t>(selectionRange.location, 0, size) : size;
    std::int64_t span =
        selectionRange.found() ? std::clamp<std::int64_t>(selectionRange.length, 0, size - caret) : 0;
    selection_ = {target.location + caret, span};
  }
  changed();
  std::string arguments = quoted(text.string);
  if (text.underlineStyle)
    arguments += " underline " + std::to_string(*text.underlineStyle);
  arguments += ", " + describeRange(selectionRange) + ", " + describeRange(replacementRange);
  HostCall call = hostCall("setMarkedText", arguments, "", text.string, replacementRange);
  call.selection = selectionRange;
  call.underline = text.underlineStyle;
  leave(std::move(call));
}

Range SimDocument::selectedRange() {
  enter("selectedRange");
  Range answer = terminal_ || unreadable_ ? Range{notFound, 0} : visible().selection;
  leave(hostCall("selectedRange", "", describeRange(answer), {}, answer));
  return answer;
}

Range SimDocument::markedRange() {
  enter("markedRange");
  Range answer{notFound, 0};
  if (!terminal_ && report_marked_)
    answer = visible().marked.value_or(Range{notFound, 0});
  leave(hostCall("markedRange", "", describeRange(answer), {}, answer));
  return answer;
}

std::optional<AttributedString> SimDocument::attributedSubstring(Range range) {
  enter("attributedSubstring");
  std::optional<AttributedString> answer;
  if (!terminal_ && !unreadable_ && range.found() && range.location >= 0 && range.length >= 0) {
    State state = visible();
    auto size = static_cast<std::int64_t>(state.text.size());
    if (range.location <= size)
      answer = AttributedString{
          state.text.substr(static_cast<std::size_t>(range.location),
                            static_cast<std::size_t>(std::min(range.length, size - range.location))),
          std::nullopt};
  }
  leave(hostCall("attributedSubstring", describeRange(range), answer ? quoted(answer->string) : "none",
                 answer ? answer->string : std::u16string(), range));
  return answer;
}

std::int64_t SimDocument::length() {
  enter("length");
  std::int64_t answer = terminal_ || unreadable_ ? 0 : static_cast<std::int64_t>(visible().text.size());
  leave(hostCall("length", "", std::to_string(answer)));
  return answer;
}

PropertyDictionary SimDocument::attributes(std::int64_t characterIndex, ScreenRect* lineHeightRectangle) {
  enter("attributes");
  ScreenRect rect;
  if (!unreadable_) {
    State state = visible();
    std::int64_t start = state.marked ? state.marked->location : state.selection.location;
    rect = rectAt(start + std::max<std::int64_t>(characterIndex, 0));
  }
  if (lineHeightRectangle != nullptr)
    *lineHeightRectangle = rect;
  leave(hostCall("attributes", std::to_string(characterIndex), describeRect(rect)));
  return {};
}

ScreenRect SimDocument::firstRect(Range range, Range* actualRange) {
  enter("firstRect");
  ScreenRect rect;
  Range actual{notFound, 0};
  if (!unreadable_ && range.found()) {
    Range clamped = clamp(range);
    rect = rectAt(clamped.location);
    actual = {clamped.location, std::min(clamped.length, lineEnd(clamped.location) - clamped.location)};
    rect.width = std::max<double>(1, static_cast<double>(actual.length)) * glyphWidth;
  }
  if (actualRange != nullptr)
    *actualRange = actual;
  leave(hostCall("firstRect", describeRange(range), describeRect(rect), {}, range));
  return rect;
}

void SimDocument::selectInputMode(const std::string& modeID) {
  enter("selectInputMode");
  if (!refuse_modes_)
    input_mode_ = modeID;
  leave(hostCall("selectInputMode", "\"" + modeID + "\"", ""));
}

bool SimDocument::hostKey(const Event& event) {
  if (event.type != EventType::keyDown ||
      (event.modifierFlags & (modifier::command | modifier::control)) != 0)
    return false;
  auto size = static_cast<std::int64_t>(text_.size());
  std::int64_t caret = selection_.location;
  switch (event.keyCode) {
    case key::delete_:
      unmark();
      if (selection_.length > 0)
        replace(selection_, u"");
      else if (caret > 0)
        deleteBackward();
      else
        return false;
      break;
    case key::forwardDelete: {
      unmark();
      if (selection_.length == 0 && caret >= size)
        return false;
      std::int64_t span = selection_.length;
      if (span == 0)
        span = caret + 1 < size && isHighSurrogate(text_[caret]) && isLowSurrogate(text_[caret + 1]) ? 2 : 1;
      replace({caret, span}, u"");
      break;
    }
    case key::leftArrow:
      unmark();
      if (selection_.length == 0 && caret > 0)
        caret -= caret > 1 && isLowSurrogate(text_[caret - 1]) && isHighSurrogate(text_[caret - 2]) ? 2 : 1;
      selection_ = {caret, 0};
      break;
    case key::rightArrow:
      unmark();
      caret = selection_.end();
      if (selection_.length == 0 && caret < size)
        caret += caret + 1 < size && isHighSurrogate(text_[caret]) ? 2 : 1;
      selection_ = {caret, 0};
      break;
    case key::upArrow:
    case key::downArrow: {
      unmark();
      std::int64_t column = caret - lineStart(caret);
      std::int64_t target;
      if (event.keyCode == key::upArrow) {
        std::int64_t start = lineStart(caret);
        target = start == 0 ? 0 : std::min(lineStart(start - 1) + column, start - 1);
      } else {
        std::int64_t end = lineEnd(caret);
        target = end >= size ? size : std::min(end + 1 + column, lineEnd(end + 1));
      }
      selection_ = {target, 0};
      break;
    }
    case key::home:
      unmark();
      selection_ = {lineStart(caret), 0};
      break;
    case key::end:
      unmark();
      selection_ = {lineEnd(selection_.end()), 0};
      break;
    case key::return_:
    case key::keypadEnter:
      unmark();
      replace(selection_, u"\n");
      break;
    case key::tab:
      unmark();
      replace(selection_, u"\t");
      break;
    default: {
      std::u16string characters = typed(event.characters);
      if (characters.empty() || (event.modifierFlags & modifier::option) != 0)
        return false;
      unmark();
      replace(selection_, characters);
      break;
    }
  }
  changed();
  return true;
}

std::string SimDocument::textUTF8() const {
  return toUTF8(text_);
}

std::u16string SimDocument::markedText() const {
  if (!marked_)
    return {};
  return text_.substr(static_cast<std::size_t>(marked_->location), static_cast<std::size_t>(marked_->length));
}

void SimDocument::setText(std::u16string text, std::optional<Range> selection) {
  text_ = std::move(text);
  marked_.reset();
  marked_underline_.reset();
  auto size = static_cast<std::int64_t>(text_.size());
  selection_ = selection ? clamp(*selection) : Range{size, 0};
  shown_ = current();
  pending_.clear();
}

void SimDocument::setTextUTF8(std::string_view text, std::optional<Range> selection) {
  setText(toUTF16(text), selection);
}

void SimDocument::setSelection(Range selection) {
  unmark();
  selection_ = clamp(selection);
  changed();
}

void SimDocument::setBundleIdentifier(std::optional<std::string> bundleIdentifier) {
  bundle_identifier_ = std::move(bundleIdentifier);
}

void SimDocument::reportMarkedRange(bool report) {
  report_marked_ = report;
}

void SimDocument::readLate(int calls, double seconds) {
  late_calls_ = std::max(calls, 0);
  late_seconds_ = std::max(seconds, 0.0);
  shown_ = current();
  pending_.clear();
}

void SimDocument::appendOnly(bool appendOnly) {
  append_only_ = appendOnly;
}

void SimDocument::terminal(bool terminal) {
  terminal_ = terminal;
}

void SimDocument::unreadable(bool unreadable) {
  unreadable_ = unreadable;
}

void SimDocument::refuseInputModes(bool refuse) {
  refuse_modes_ = refuse;
}

void SimDocument::costPerCall(double seconds) {
  cost_ = std::max(seconds, 0.0);
}

void SimDocument::reenter(std::function<void()> closure, std::string method, Reentry when) {
  reentry_ = std::move(closure);
  reentry_method_ = std::move(method);
  reentry_when_ = when;
}

void SimDocument::setOrigin(ScreenPoint topLeft) {
  origin_ = topLeft;
}

ScreenRect SimDocument::rectAt(std::int64_t index) const {
  index = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(text_.size()));
  auto line = static_cast<double>(std::count(text_.begin(), text_.begin() + index, u'\n'));
  auto column = static_cast<double>(index - lineStart(index));
  return {origin_.x + column * glyphWidth, origin_.y - (line + 1) * lineHeight, glyphWidth, lineHeight};
}

std::vector<std::string> SimDocument::describedCalls() const {
  std::vector<std::string> lines;
  for (const HostCall& call : calls_)
    lines.push_back(call.describe());
  return lines;
}

std::vector<std::string> SimDocument::describedWrites() const {
  std::vector<std::string> lines;
  for (const HostCall& call : calls_)
    if (call.method == "insertText" || call.method == "setMarkedText" || call.method == "selectInputMode")
      lines.push_back(call.describe());
  return lines;
}

void SimDocument::replace(Range range, const std::u16string& text) {
  range = clamp(range);
  text_.replace(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length), text);
  selection_ = {range.location + static_cast<std::int64_t>(text.size()), 0};
}

void SimDocument::unmark() {
  marked_.reset();
  marked_underline_.reset();
}

void SimDocument::deleteBackward() {
  std::int64_t caret = selection_.location;
  if (caret <= 0)
    return;
  std::int64_t span =
      caret > 1 && isLowSurrogate(text_[caret - 1]) && isHighSurrogate(text_[caret - 2]) ? 2 : 1;
  replace({caret - span, span}, u"");
}

Range SimDocument::clamp(Range range) const {
  auto size = static_cast<std::int64_t>(text_.size());
  std::int64_t location = range.found() ? std::clamp<std::int64_t>(range.location, 0, size) : size;
  std::int64_t length = std::clamp<std::int64_t>(range.length, 0, size - location);
  return {location, length};
}

std::int64_t SimDocument::lineStart(std::int64_t index) const {
  while (index > 0 && text_[static_cast<std::size_t>(index - 1)] != u'\n')
    --index;
  return index;
}

std::int64_t SimDocument::lineEnd(std::int64_t index) const {
  auto size = static_cast<std::int64_t>(text_.size());
  while (index < size && text_[static_cast<std::size_t>(index)] != u'\n')
    ++index;
  return index;
}

}  // namespace gareum::platform
