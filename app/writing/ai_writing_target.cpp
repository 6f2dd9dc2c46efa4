// The AI writing panel's hold on the focused field: reading its selection and writing over it through
// the text client.
#include "input/text_client.h"
#include "writing/ai_writing.h"

namespace gareum::app {
namespace {

// Builds the callbacks by which the panel reads the focused field and writes over it. Each
// callback asks for the focused client anew, so focus may move between calls, and the shared
// pointer keeps the client alive during one. Both writing callbacks first read the text again and
// return false without inserting when it is not what the caller expects.
constexpr std::int64_t kLongestSelection = 65536;  // UTF-16 units

Range clientRange(TextRange range) {
  return {static_cast<std::int64_t>(range.location), static_cast<std::int64_t>(range.length)};
}

std::optional<std::u16string> textIn(TextClient& client, TextRange range) {
  return client.text(clientRange(range));
}

std::optional<AISelection> selectionOf(TextClient& client, const std::string& document) {
  std::optional<Range> shown = client.selectedRange();
  // A bare caret (length 0) gives nothing, as does a selection of 65537 units. Refusing negative
  // numbers here also keeps the casts below from wrapping to huge sizes.
  if (!shown || !shown->found() || shown->location < 0 || shown->length <= 0 ||
      shown->length > kLongestSelection)
    return std::nullopt;
  const TextRange range{static_cast<std::size_t>(shown->location), static_cast<std::size_t>(shown->length)};
  std::optional<std::u16string> text = textIn(client, range);
  // A host that gives less or more than it selected is not read at all.
  if (!text || text->size() != range.length)
    return std::nullopt;
  return AISelection{std::move(*text), document, range};
}

}  // namespace

AIWritingTarget textClientTarget(std::function<std::shared_ptr<TextClient>()> client, std::string document) {
  AIWritingTarget target;
  target.read = [client, document]() -> std::optional<AISelection> {
    std::shared_ptr<TextClient> focused = client();
    return focused ? selectionOf(*focused, document) : std::nullopt;
  };
  target.replace = [client, document](const AISelection& shown, std::u16string_view text) {
    std::shared_ptr<TextClient> focused = client();
    // A lost selection reads as nullopt, which differs from any shown selection, so it stops the
    // write too.
    if (!focused || selectionOf(*focused, document) != shown)
      return false;
    focused->insert(std::u16string(text), clientRange(shown.range));
    return true;
  };
  target.readRange = [client](TextRange range) -> std::optional<std::u16string> {
    std::shared_ptr<TextClient> focused = client();
    return focused ? textIn(*focused, range) : std::nullopt;
  };
  target.replaceRange = [client](TextRange range, std::u16string_view expected, std::u16string_view text) {
    std::shared_ptr<TextClient> focused = client();
    if (!focused)
      return false;
    std::optional<std::u16string> held = textIn(*focused, range);
    // Works on a range without needing it selected, so the held text itself is the check.
    if (!held || *held != expected)
      return false;
    focused->insert(std::u16string(text), clientRange(range));
    return true;
  };
  return target;
}

}  // namespace gareum::app
