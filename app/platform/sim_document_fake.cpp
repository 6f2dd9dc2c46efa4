// The simulated client document.
#include "platform/sim_document_fake.h"

#include <algorithm>
#include <utility>

#include "platform/fake_log.h"
#include "platform/key_codes.h"
#include "platform/main_queue_fake.h"
#include "platform/utf16.h"

namespace gareum::platform {
namespace {

std::string quoted(std::u16string_view text) {
  return "\"" + toUTF8(text) + "\"";
}

std::string describeRect(const ScreenRect& rect) {
  // std::to_string gives six decimals; cutting the trailing zeros turns 12.500000 into 12.5 and
  // 3.000000 into "3.", whose dot then goes too. The dot stops the cut, so 100.000000 becomes 100
  // and not 1.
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

// Leaves the call's selection and underline at their defaults; setMarkedText fills them in
// afterwards.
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
  // Compared first, so Range::none() prints as "none"; another range without a location still
  // shows its length, as in {NotFound,0}.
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

// Opens each simulated client call, before it touches the buffer. The count rises and the cost
// passes first, so a closure run here, and the delay checks in visible(), already see this call's
// number and time.
void SimDocument::enter(const std::string& method) {
  ++call_count_;
  if (cost_ > 0 && clock_ != nullptr)
    clock_->passTime(cost_);
  // An empty method name matches whichever call comes first. The exchange empties reentry_ before
  // the closure runs, so calls the closure makes on this document do not start it again.
  if (reentry_ && reentry_when_ == Reentry::before && (reentry_method_.empty() || reentry_method_ == method))
    std::exchange(reentry_, nullptr)();
}

// Closes each simulated client call, once its answer is settled: a closure run here can change the
// document but not what the outer call returns. The call is recorded first, so calls made by an
// "after" closure are logged behind it, while those of a "before" closure are logged ahead of it.
void SimDocument::leave(HostCall call) {
  std::string method = call.method;
  record(calls_, std::move(call));
  if (reentry_ && reentry_when_ == Reentry::after && (reentry_method_.empty() || reentry_method_ == method))
    std::exchange(reentry_, nullptr)();
}

// Must follow a change to buffer_. Without a delay, visible() reads buffer_ itself and no snapshot
// is needed; otherwise the whole new state is queued with the call count and time at which it
// arose.
void SimDocument::changed() {
  if (late_calls_ == 0 && late_seconds_ == 0) {
    pending_.clear();
    return;
  }
  pending_.push_back({buffer_, call_count_, uptime()});
}

// The state that reads get to see. Snapshots are queued oldest first, so the loop stops at the
// first that is not due, and the last due one stays in shown_.
const TextBuffer& SimDocument::visible() {
  if (late_calls_ == 0 && late_seconds_ == 0)
    return buffer_;
  while (!pending_.empty()) {
    const Change& change = pending_.front();
    // Either delay is enough to release a change. With late_calls_ at 2, a write made as call 5
    // stays hidden from call 6 and shows from call 7.
    bool byCalls = late_calls_ > 0 && call_count_ >= change.call + static_cast<std::uint64_t>(late_calls_);
    // Within a nanosecond, as the clock counts.
    bool bySeconds = late_seconds_ > 0 && uptime() - change.time >= late_seconds_ - 1e-9;
    if (!byCalls && !bySeconds)
      break;
    // Copied before the pop, since `change` refers to the queue's front element.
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
  // In append-only mode the requested range is ignored, but the log below still records it as it
  // was asked for.
  buffer_.insert(text, append_only_ ? Range::none() : replacementRange, terminal_);
  changed();
  leave(hostCall("insertText", quoted(text) + ", " + describeRange(replacementRange), "", text,
                 replacementRange));
}

void SimDocument::setMarkedText(const AttributedString& text, Range selectionRange, Range replacementRange) {
  enter("setMarkedText");
  buffer_.setMarked(text, selectionRange, append_only_ ? Range::none() : replacementRange);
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
  Range answer = terminal_ || unreadable_ ? Range{notFound, 0} : visible().selection();
  leave(hostCall("selectedRange", "", describeRange(answer), {}, answer));
  return answer;
}

Range SimDocument::markedRange() {
  enter("markedRange");
  Range answer{notFound, 0};
  if (!terminal_ && report_marked_)
    answer = visible().marked().value_or(Range{notFound, 0});
  leave(hostCall("markedRange", "", describeRange(answer), {}, answer));
  return answer;
}

std::optional<AttributedString> SimDocument::attributedSubstring(Range range) {
  enter("attributedSubstring");
  std::optional<AttributedString> answer;
  if (!terminal_ && !unreadable_)
    if (std::optional<std::u16string> part = visible().substring(range))
      answer = AttributedString{*part, std::nullopt};
  leave(hostCall("attributedSubstring", describeRange(range), answer ? quoted(answer->string) : "none",
                 answer ? answer->string : std::u16string(), range));
  return answer;
}

std::int64_t SimDocument::length() {
  enter("length");
  // Counts UTF-16 units, so a character outside the basic plane counts as two.
  std::int64_t answer = terminal_ || unreadable_ ? 0 : static_cast<std::int64_t>(visible().text().size());
  leave(hostCall("length", "", std::to_string(answer)));
  return answer;
}

PropertyDictionary SimDocument::attributes(std::int64_t characterIndex, ScreenRect* lineHeightRectangle) {
  enter("attributes");
  ScreenRect rect;
  if (!unreadable_) {
    const TextBuffer& state = visible();
    // characterIndex counts from the start of the marked text, or from the selection when nothing
    // is marked: with marked text at 10, index 2 asks for position 12. Negative indexes count as
    // 0.
    std::int64_t start = state.marked() ? state.marked()->location : state.selection().location;
    rect = rectAt(start + std::max<std::int64_t>(characterIndex, 0));
  }
  if (lineHeightRectangle != nullptr)
    *lineHeightRectangle = rect;
  leave(hostCall("attributes", std::to_string(characterIndex), describeRect(rect)));
  return {};
}

// Measures buffer_ directly, so the delays set by readLate do not apply here.
ScreenRect SimDocument::firstRect(Range range, Range* actualRange) {
  enter("firstRect");
  ScreenRect rect;
  Range actual{notFound, 0};
  if (!unreadable_ && range.found()) {
    Range clamped = buffer_.clamp(range);
    rect = rectAt(clamped.location);
    // The answer covers only the range's first line: for location 3 and length 10 on a line ending
    // at 8, the actual range is {3,5} and the width five glyphs. An empty range still gets one
    // glyph's width.
    actual = {clamped.location,
              std::min(clamped.length, buffer_.lineEnd(clamped.location) - clamped.location)};
    rect.width = std::max<double>(1, static_cast<double>(actual.length)) * glyphWidth;
  }
  if (actualRange != nullptr)
    *actualRange = actual;
  leave(hostCall("firstRect", describeRange(range), describeRect(rect), {}, range));
  return rect;
}

void SimDocument::selectInputMode(const std::string& modeID) {
  enter("selectInputMode");
  // A refused mode leaves input_mode_ as it was, yet the call is logged like an accepted one.
  if (!refuse_modes_)
    input_mode_ = modeID;
  leave(hostCall("selectInputMode", "\"" + modeID + "\"", ""));
}

// A key the host handles itself is no client call: it is neither counted, charged nor logged. Its
// change still goes through changed(), so reads may see it late.
bool SimDocument::hostKey(const Event& event) {
  if (!buffer_.applyKey(event))
    return false;
  changed();
  return true;
}

std::string SimDocument::textUTF8() const {
  return toUTF8(buffer_.text());
}

// Unlike setSelection, takes effect for reads at once, even with a delay set: the shown state is
// replaced and queued snapshots are dropped, which would otherwise bring older text back.
void SimDocument::setText(std::u16string text, std::optional<Range> selection) {
  buffer_.setText(std::move(text), selection);
  shown_ = buffer_;
  pending_.clear();
}

void SimDocument::setTextUTF8(std::string_view text, std::optional<Range> selection) {
  setText(toUTF16(text), selection);
}

void SimDocument::setSelection(Range selection) {
  buffer_.setSelection(selection);
  changed();
}

void SimDocument::setBundleIdentifier(std::optional<std::string> bundleIdentifier) {
  bundle_identifier_ = std::move(bundleIdentifier);
}

void SimDocument::reportMarkedRange(bool report) {
  report_marked_ = report;
}

// Negative delays count as 0, and two zeros turn lateness off. Reads start from the present
// buffer; without that copy they would return an outdated state until the next change fell due.
void SimDocument::readLate(int calls, double seconds) {
  late_calls_ = std::max(calls, 0);
  late_seconds_ = std::max(seconds, 0.0);
  shown_ = buffer_;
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
  // Has an effect only when the document was given a clock.
  cost_ = std::max(seconds, 0.0);
}

// Holds one closure at a time: a new one replaces one that has not run yet, and an empty one
// cancels it.
void SimDocument::reenter(std::function<void()> closure, std::string method, Reentry when) {
  reentry_ = std::move(closure);
  reentry_method_ = std::move(method);
  reentry_when_ = when;
}

void SimDocument::setOrigin(ScreenPoint topLeft) {
  origin_ = topLeft;
}

ScreenRect SimDocument::rectAt(std::int64_t index) const {
  index = buffer_.clamp({index, 0}).location;
  auto line = static_cast<double>(buffer_.lineOf(index));
  auto column = static_cast<double>(index - buffer_.lineStart(index));
  return {origin_.x + column * glyphWidth, origin_.y - (line + 1) * lineHeight, glyphWidth, lineHeight};
}

std::vector<std::string> SimDocument::describedCalls() const {
  std::vector<std::string> lines;
  for (const HostCall& call : calls_)
    lines.push_back(call.describe());
  return lines;
}

// Selecting an input mode counts as a write here, beside the two text calls; the log's order is
// kept.
std::vector<std::string> SimDocument::describedWrites() const {
  std::vector<std::string> lines;
  for (const HostCall& call : calls_)
    if (call.method == "insertText" || call.method == "setMarkedText" || call.method == "selectInputMode")
      lines.push_back(call.describe());
  return lines;
}

}  // namespace gareum::platform
