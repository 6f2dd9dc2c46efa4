// The platform client wrapper: each host call timed into IMKClient::waited, the bundle identifier read
// once per sender, unknown ranges and rectangles as none.
#include "input/text_client.h"

#include "input/focused_field.h"
#include "input/input_sources.h"
#include "platform/key_path.h"
#include "platform/main_queue.h"

namespace gareum::app {

// Wraps the platform's text client so that its calls are timed and its answers turned into
// optional values. Host calls go through timed(), which adds their duration to the shared `waited`
// total, so the key path can tell its own time from the host's. The bundle identifier is cached in
// `lastBundle` for one sender at a time, and `bundleReads` tells each wrapper when its own copy is
// out of date.
std::uint64_t IMKClient::waited = 0;
std::optional<std::pair<ClientIdentity, std::string>> IMKClient::lastBundle;
std::uint64_t IMKClient::bundleReads = 0;

namespace {

// Runs one host call and adds its duration to IMKClient::waited.
template <class Call>
auto timed(Call&& call) {
  std::uint64_t start = uptimeNanoseconds();
  // The destructor adds the time after the call's result is made, so the same code serves calls
  // with and without a result, and a call that throws is counted too.
  struct Stop {
    std::uint64_t start;
    ~Stop() { IMKClient::waited += uptimeNanoseconds() - start; }
  } stop{start};
  return call();
}

std::optional<Range> known(Range range) {
  if (!range.found())
    return std::nullopt;
  return range;
}

}  // namespace

GAREUM_KEY_PATH std::uint64_t uptimeNanoseconds() {
  // Zero or negative uptime gives 0, because converting a negative double to an unsigned integer
  // is undefined. 1.5 seconds gives 1500000000.
  double seconds = platform::uptime();
  return seconds <= 0 ? 0 : static_cast<std::uint64_t>(seconds * 1e9);
}

GAREUM_KEY_PATH std::shared_ptr<IMKClient> IMKClient::make(const std::shared_ptr<platform::Sender>& sender) {
  auto input = std::dynamic_pointer_cast<platform::TextInputClient>(sender);
  if (!input)
    return nullptr;
  return std::make_shared<IMKClient>(std::move(input));
}

IMKClient::IMKClient(std::shared_ptr<platform::TextInputClient> input) : input_(std::move(input)) {}

GAREUM_KEY_PATH const std::string& IMKClient::bundleIdentifier() {
  if (!lastBundle || lastBundle->first != identity()) {
    std::optional<std::string> answer = timed([&] { return input_->bundleIdentifier(); });
    // A missing answer is stored as "", so a host that reports none is not asked again at each
    // call.
    lastBundle.emplace(identity(), answer.value_or(""));
    ++bundleReads;
  }
  // The copy keeps references given earlier valid when another sender's read replaces
  // `lastBundle`. `bundleRead_` starts at 0 and a read has raised the counter by now, so the first
  // call copies.
  if (bundleRead_ != bundleReads) {
    bundle_ = lastBundle->second;
    bundleRead_ = bundleReads;
  }
  return bundle_;
}

void IMKClient::insert(const std::u16string& text, std::optional<Range> range) {
  timed([&] { input_->insertText(text, range.value_or(Range::none())); });
}

GAREUM_KEY_PATH void IMKClient::setMarked(const std::u16string& text, bool uncertain) {
  platform::AttributedString marked{text, std::nullopt};
  if (!text.empty())
    marked.underlineStyle = uncertain ? platform::underline::single | platform::underline::patternDot
                                      : platform::underline::single;
  // The caret goes behind the last UTF-16 unit: {3,0} for "abc", {0,0} for an empty text.
  Range selection{static_cast<std::int64_t>(text.size()), 0};
  timed([&] { input_->setMarkedText(marked, selection, Range::none()); });
}

GAREUM_KEY_PATH std::optional<Range> IMKClient::selectedRange() {
  return known(timed([&] { return input_->selectedRange(); }));
}

GAREUM_KEY_PATH std::optional<Range> IMKClient::markedRange() {
  return known(timed([&] { return input_->markedRange(); }));
}

std::optional<std::u16string> IMKClient::text(Range range) {
  std::optional<platform::AttributedString> answer =
      timed([&] { return input_->attributedSubstring(range); });
  if (!answer)
    return std::nullopt;
  return std::move(answer->string);
}

std::optional<ScreenRect> IMKClient::caretRect() {
  ScreenRect rectangle;
  timed([&] { return input_->attributes(0, &rectangle); });
  // The host's answer is taken from the rectangle itself; one left at zero means the position is
  // unknown.
  if (rectangle.isZero())
    return std::nullopt;
  return rectangle;
}

bool IMKClient::selectMode(const std::string& modeID) {
  if (!InputSources::isEnabled(modeID))
    return false;
  timed([&] { input_->selectInputMode(modeID); });
  return true;
}

SelectionWriter IMKClient::selectionWriter() {
  // A copy, since the returned reference points to a text that a later read may change in place.
  std::string app = bundleIdentifier();
  if (app != "com.apple.TextEdit")
    return nullptr;
  std::optional<Range> selection = selectedRange();
  if (!selection)
    return nullptr;
  // The writer may outlive this wrapper, so its reading function holds a wrapper of its own on the
  // same sender instead of `this`.
  std::shared_ptr<IMKClient> self = std::make_shared<IMKClient>(input_);
  return FieldInspector::selectionWriter(app, *selection, [self](Range range) { return self->text(range); })
      .value_or(nullptr);
}

}  // namespace gareum::app
