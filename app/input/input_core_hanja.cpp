// The hanja choice: opening it over one syllable, the keys while it is open, its page in the panel and
// the pick that replaces the syllable.
#include "input/input_core.h"
#include "input/input_core_support.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;

namespace {

constexpr int kPage = 9;

// The digit of a number-row key, 1 to 9; none for any other key.
std::optional<int> digitOf(std::uint16_t keyCode) {
  const std::pair<char, char>* characters = KeyMap::printableKey(keyCode);
  if (!characters || characters->first < '1' || characters->first > '9')
    return std::nullopt;
  return characters->first - '0';
}

bool isSyllable(char32_t scalar) {
  return scalar >= 0xAC00 && scalar <= 0xD7A3;
}

}  // namespace

bool InputCore::startHanja(const Client& client) {
  if (engine.isComposing())
    apply(engine.commitPending(), client, "hanja", true);
  std::optional<Range> selection = client->selectedRange();
  if (!selection || !selection->found())
    return false;
  Range target = selection->length == 0 ? Range{selection->location - 1, 1} : *selection;
  if (target.location < 0 || target.length != 1)
    return false;
  std::optional<std::u16string> text = client->text(target);
  if (!text || text->empty() || !isSyllable((*text)[0]))
    return false;
  std::string syllable = utf8(*text);
  std::vector<std::string> items = engine.hanja(syllable, Settings::hanjaExtended());
  if (items.empty()) {
    notice("‘" + syllable + "’에 해당하는 한자가 없습니다", client);
    return true;
  }
  choice = Choice{target, syllable, std::move(items), 0};
  showChoice(client);
  return true;
}

std::optional<bool> InputCore::choose(std::uint16_t keyCode, Modifiers modifiers, const Client& client) {
  if (!choice)
    return std::nullopt;
  auto close = [this] {
    choice.reset();
    hidePanel();
  };
  auto show = [&](int index) {
    choice->index = index;
    showChoice(client);
    return true;
  };
  const int count = static_cast<int>(choice->items.size());
  const int pageStart = choice->index / kPage * kPage;
  if (modifiers.intersects(kThreeModifiers)) {
    close();
    return std::nullopt;
  }
  switch (keyCode) {
    case 36:
    case 49:
    case 76:
      pickChoice(choice->index, client);
      return true;
    case 51:
    case 53:
      close();
      return true;
    case 125:
    case 121:
      return show(std::min(count - 1, pageStart + kPage));
    case 126:
    case 116:
      return show(std::max(0, pageStart - kPage));
    case 123:
      return show(std::max(0, choice->index - 1));
    case 124:
      return show(std::min(count - 1, choice->index + 1));
    default:
      break;
  }
  if (std::optional<int> digit = digitOf(keyCode); digit && pageStart + *digit - 1 < count) {
    pickChoice(pageStart + *digit - 1, client);
    return true;
  }
  close();
  return std::nullopt;
}

void InputCore::showChoice(const Client& client) {
  if (!choice)
    return;
  const std::size_t count = choice->items.size();
  const std::size_t start = choice->index / kPage * kPage;
  const std::size_t end = std::min(start + kPage, count);
  std::vector<std::string> page(choice->items.begin() + start, choice->items.begin() + end);
  std::string title = choice->syllable + " → 한자 · 숫자·↩ 고르기 · ←→ 이동 · Esc 취소";
  if (count > kPage)
    title +=
        " · " + std::to_string(start / kPage + 1) + "/" + std::to_string((count + kPage - 1) / kPage) + "쪽";
  if (std::shared_ptr<Feedback> panel = feedback.lock())
    panel->showChoices(page, choice->index - static_cast<int>(start), title, caretOf(client));
}

void InputCore::pickChoice(std::size_t index, const Client& client) {
  Choice taken = *choice;
  choice.reset();
  hidePanel();
  client->insert(utf16(taken.items[index]), taken.range);
  engine.forgetReconversion();
  diagnostics.correction("hanja");
}

}  // namespace gareum::app
