// Paired brackets in chosen editors, verified at every step, and the terminal's pass-through of words
// that begin with "/", "@" or "$".
#include "input/input_core.h"
#include "input/input_core_support.h"
#include "settings/settings.h"

namespace gareum::app {

using namespace support;

namespace {

constexpr std::size_t kMostPairs = 16;

// The closing bracket of an opening one; none for any other character.
std::optional<char16_t> closingOf(char16_t open) {
  switch (open) {
    case u'(':
      return u')';
    case u'[':
      return u']';
    case u'{':
      return u'}';
    default:
      return std::nullopt;
  }
}

}  // namespace

GAREUM_KEY_PATH std::optional<bool> InputCore::pairedKey(const KeyAction& action,
                                                         bool isRepeat,
                                                         const Client& client) {
  const std::string& app = client->bundleIdentifier();
  if (!Settings::pairedBrackets() || !listed(Settings::pairedBracketApps(), app) ||
      pairingHalted == client->identity() || CompletionRules::excluded(app) ||
      Settings::keyboard() != KeyboardKind::dubeolsik || privateInput() || isExcluded(client) ||
      engine.paused() || isRepeat)
    return std::nullopt;
  char16_t typed = 0;
  if (action.kind == KeyAction::Kind::text)
    typed = static_cast<char16_t>(action.raw);
  else if (action.kind == KeyAction::Kind::backspace && !engine.isComposing())
    typed = u'\x7F';
  else
    return std::nullopt;
  const PairAnchor* last = paired.empty() ? nullptr : &paired.back();
  const std::u16string character(1, typed);
  if (!closingOf(typed) && typed != u'\x7F' && !(last && utf16(last->close) == character))
    return std::nullopt;

  if (engine.isComposing())
    commitPending(client);
  const std::uint64_t serial = keySerial, focus = focusEpoch;
  auto unchanged = [&] { return keySerial == serial && focusEpoch == focus; };
  std::optional<Range> selection = client->selectedRange();
  if (!selection || !selection->found() || selection->length != 0 ||
      selection->location > static_cast<std::int64_t>(TypingEdit::maxUnits))
    return std::nullopt;
  const std::int64_t location = selection->location;
  SelectionWriter writer = client->selectionWriter();
  if (!writer)
    return std::nullopt;
  std::optional<std::u16string> prefix =
      location == 0 ? std::optional<std::u16string>(u"") : client->text(Range{0, location});
  if (!prefix || length(*prefix) != location)
    return std::nullopt;
  const std::u16string next = client->text(Range{location, 1}).value_or(u"");
  if (!unchanged() || !isActive(client) || privateInput() || client->selectedRange() != Range{location, 0} ||
      !unchanged())
    return std::nullopt;

  auto halt = [&] {
    paired.clear();
    pairingHalted = client->identity();
  };
  last = paired.empty() ? nullptr : &paired.back();
  if (last && prefix->starts_with(utf16(last->prefix) + utf16(last->open)) && next == utf16(last->close)) {
    if (character == utf16(last->close)) {
      bool moved = writer(Range{location + 1, 0});
      if (!unchanged())
        return true;
      if (moved) {
        paired.pop_back();
        diagnostics.event("pairClosed", app);
      } else {
        halt();
        notice("괄호 위치를 확인하지 못했습니다 · 자동 닫기를 멈췄습니다", client);
      }
      return true;
    }
    if (typed == u'\x7F' && location == last->location + 1) {
      bool selected = writer(Range{last->location, 2});
      if (!unchanged())
        return true;
      if (selected) {
        paired.pop_back();
        diagnostics.event("pairDeleteSelected", app);
        return false;
      }
      halt();
      diagnostics.event("pairDeleteSelectionUnverified", app);
      return true;
    }
  }

  std::optional<char16_t> closing = closingOf(typed);
  if (!closing)
    return std::nullopt;
  bool room = next.empty() || isWhitespaceUnit(next[0]) || next == u"]" || next == u"}" || next == u")";
  if (!room || paired.size() >= kMostPairs)
    return std::nullopt;
  const std::u16string pair{typed, *closing};
  const ClientIdentity identity = client->identity();
  const bool privateBefore = privateInput();
  client->insert(pair, Range{location, 0});
  bool verified = false;
  if (client->text(Range{location, 2}) != pair) {
    diagnostics.event("pairReadbackUnverified", app);
  } else if (unchanged() && isActive(client) && client->identity() == identity &&
             privateInput() == privateBefore && writer(Range{location + 1, 0}) && unchanged()) {
    verified = true;
  }
  if (verified) {
    paired.push_back(PairAnchor{location, utf8(pair.substr(0, 1)), utf8(pair.substr(1)), utf8(*prefix)});
    diagnostics.event("pairInserted", app);
    return true;
  }
  halt();
  diagnostics.event("pairUnverified", app);
  notice("괄호 위치를 확인하지 못했습니다 · 이 입력 칸에서는 자동 닫기를 멈췄습니다", client);
  return true;
}

GAREUM_KEY_PATH bool InputCore::passesTerminalKey(const KeyAction& action, const Client& client) {
  const std::string& app = client->bundleIdentifier();
  bool terminal = isKeyTerminal(client) || (hostLists(app).terminalHost && !fieldKnown);
  if (!terminal || engine.keyboard() != KeyboardKind::dubeolsik || engine.reserved() ||
      engine.isComposing() || hasMarked || inline_) {
    terminalCommand.reset();
    return false;
  }
  switch (action.kind) {
    case KeyAction::Kind::text:
      if (engine.mode() != InputMode::auto_)
        return false;
      if (terminalCommand) {
        terminalCommand = TerminalCommand{client->identity(), terminalCommand->length + 1};
        return true;
      }
      if (action.raw != '/' && action.raw != '@' && action.raw != '$')
        return false;
      commitPending(client);
      terminalCommand = TerminalCommand{client->identity(), 1};
      return true;
    case KeyAction::Kind::backspace:
      if (!terminalCommand)
        return false;
      if (terminalCommand->length >= 2)
        terminalCommand = TerminalCommand{client->identity(), terminalCommand->length - 1};
      else
        terminalCommand.reset();
      return true;
    default:
      terminalCommand.reset();
      return false;
  }
}

}  // namespace gareum::app
