// The four target closures over a text client, for tests that drive the writing panel over a simulated
// document; the application builds its own guarded target in the input controller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "input/text_client.h"
#include "writing/ai_writing.h"

namespace gareum::app::fixtures {

namespace target_detail {

constexpr std::int64_t kLongestSelection = 65536;  // UTF-16 units

inline Range clientRange(TextRange range) {
  return {static_cast<std::int64_t>(range.location), static_cast<std::int64_t>(range.length)};
}

inline std::optional<std::u16string> textIn(TextClient& client, TextRange range) {
  return client.text(clientRange(range));
}

inline std::optional<AISelection> selectionOf(TextClient& client, const std::string& document) {
  std::optional<Range> shown = client.selectedRange();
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

}  // namespace target_detail

// `client` gives the client while it is still the one the panel opened on, else nothing; `document`
// names that client. A selection is read only when it is 1 to 65,536 UTF-16 units long and read whole;
// writes go in with a replacement range, only while the field still holds the expected text there.
inline AIWritingTarget textClientTarget(std::function<std::shared_ptr<TextClient>()> client,
                                        std::string document) {
  using namespace target_detail;
  AIWritingTarget target;
  target.read = [client, document]() -> std::optional<AISelection> {
    std::shared_ptr<TextClient> focused = client();
    return focused ? selectionOf(*focused, document) : std::nullopt;
  };
  target.replace = [client, document](const AISelection& shown, std::u16string_view text) {
    std::shared_ptr<TextClient> focused = client();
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
    if (!held || *held != expected)
      return false;
    focused->insert(std::u16string(text), clientRange(range));
    return true;
  };
  return target;
}

}  // namespace gareum::app::fixtures
