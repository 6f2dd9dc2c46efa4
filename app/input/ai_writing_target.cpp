// The guarded target the writing review reads and writes the focused document through: reads only
// while the same document, field and application are in front, writes only over the range last read or
// written, and every write read back.
#include <cstdio>

#include "input/input_core_support.h"
#include "input/input_menu.h"

namespace gareum::app {

using namespace support;

namespace {

constexpr std::int64_t kLongestSelection = 65'536;
constexpr std::int64_t kEdgeUnits = 16;

// Up to 16 units before the location, U+0001, then up to 16 units after the range; missing text
// counts as empty.
std::u16string edges(TextClient& client, std::int64_t location, std::int64_t count) {
  std::int64_t before = std::min(location, kEdgeUnits);
  std::u16string text =
      client.text(Range{std::max<std::int64_t>(location - kEdgeUnits, 0), before}).value_or(u"");
  text += u'\x01';
  std::optional<std::u16string> after = client.text(Range{location + count, kEdgeUnits});
  if (!after)
    after = client.text(Range{location + count, 1});
  return text + after.value_or(u"");
}

struct WriteRecord {
  std::int64_t location = 0;
  std::int64_t length = 0;
  std::u16string edges;
};

// What the four functions share for the life of the target.
struct TargetState {
  ClientIdentity sender = nullptr;
  std::optional<std::int32_t> front;
  std::uint64_t focusEpoch = 0;
  std::string document;
  Range allowed{platform::notFound, 0};
  std::optional<WriteRecord> record;
  bool verified = true;
};

}  // namespace

std::optional<MenuWritingTarget> InputMenu::writingTarget(const Client& client) {
  if (!client || !core_->proofreadingAllowed() || core_->isExcluded(client))
    return std::nullopt;
  auto shared = std::make_shared<TargetState>();
  shared->sender = client->identity();
  shared->front = services_.frontProcess();
  shared->focusEpoch = core_->focusEpoch;
  char name[32];
  std::snprintf(name, sizeof name, "%p", shared->sender);
  shared->document = name;
  // The menu stands for the controller: its client getter answers none once the connection is gone.
  std::shared_ptr<InputMenu> self = shared_from_this();

  // The current client while the same document and application are in front and may be read.
  auto reading = [self, shared]() -> Client {
    Client now = self->client_ ? self->client_() : nullptr;
    if (!now || now->identity() != shared->sender || !self->core_->proofreadingAllowed() ||
        self->core_->isExcluded(now) || self->services_.frontProcess() != shared->front)
      return nullptr;
    return now;
  };
  // Besides: the same field, the selection still the allowed range and the edges of the last write as
  // they were.
  auto writing = [self, shared, reading]() -> Client {
    Client now = reading();
    if (!now || self->core_->focusEpoch != shared->focusEpoch)
      return nullptr;
    std::optional<Range> selection = now->selectedRange();
    if (!selection || *selection != shared->allowed)
      return nullptr;
    if (shared->record &&
        edges(*now, shared->record->location, shared->record->length) != shared->record->edges)
      return nullptr;
    return now;
  };
  auto written = [shared](TextClient& now, std::int64_t location, const std::u16string& text) {
    std::optional<Range> selection = now.selectedRange();
    shared->verified = now.text(Range{location, length(text)}) == text && selection.has_value();
    if (shared->verified) {
      shared->allowed = *selection;
      shared->record = WriteRecord{location, length(text), edges(now, location, length(text))};
    } else {
      // A write that cannot be read back blocks every later one.
      shared->allowed = Range{platform::notFound, 0};
    }
  };

  MenuWritingTarget target;
  target.read = [shared, reading]() -> std::optional<MenuSelection> {
    Client now = reading();
    if (!now)
      return std::nullopt;
    std::optional<Range> selection = now->selectedRange();
    if (!selection || !selection->found() || selection->length < 1 || selection->length > kLongestSelection)
      return std::nullopt;
    std::optional<std::u16string> text = now->text(*selection);
    if (!text || length(*text) != selection->length)
      return std::nullopt;
    // Until the first write; a write that could not be read back keeps every later one blocked.
    if (!shared->record && shared->verified)
      shared->allowed = *selection;
    return MenuSelection{utf8(*text), shared->document, *selection};
  };
  target.replace = [read = target.read, writing, written](const MenuSelection& selection,
                                                          const std::string& text) {
    std::optional<MenuSelection> now = read();
    if (!now || *now != selection)
      return false;
    Client client = writing();
    if (!client)
      return false;
    std::u16string replacement = utf16(text);
    client->insert(replacement, selection.range);
    written(*client, selection.range.location, replacement);
    return true;
  };
  target.readRange = [writing](Range range) -> std::optional<std::string> {
    Client client = writing();
    if (!client)
      return std::nullopt;
    std::optional<std::u16string> text = client->text(range);
    if (!text)
      return std::nullopt;
    return utf8(*text);
  };
  target.replaceRange = [writing, written](Range range, const std::string& expected,
                                           const std::string& text) {
    Client client = writing();
    if (!client || client->text(range) != utf16(expected))
      return false;
    std::u16string replacement = utf16(text);
    client->insert(replacement, range);
    written(*client, range.location, replacement);
    return true;
  };
  target.verified = [shared] { return shared->verified; };

  if (!target.read())
    shared->allowed = Range{platform::notFound, 0};
  return target;
}

void InputMenu::openWriting(const Client& client, bool basicOnly) {
  if (std::optional<MenuWritingTarget> target = writingTarget(client))
    services_.showWriting(*target, basicOnly);
}

}  // namespace gareum::app
