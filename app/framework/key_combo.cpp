// Key labels, validation, key equivalents, Carbon bits and the JSON form of key combinations.
#include "framework/key_combo.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/characters.h"

namespace gareum::app {

namespace {

// Turns a key code and its modifier bits into a label, a validity message, a menu key equivalent,
// Carbon bits and JSON. The tables below drive this: labels serve both display() and
// keyEquivalent(), and the list of non-printing keys serves validationError(). The public
// constructors drop modifier bits outside the mask, while raw() and fromJSON() keep them so that
// validationError() can refuse them. A decoded combination should therefore be validated before it
// is used.
constexpr std::uint16_t kReturn = 36, kTab = 48, kSpace = 49, kDelete = 51, kEscape = 53, kEnter = 76,
                        kForwardDelete = 117, kLeft = 123, kRight = 124, kDown = 125, kUp = 126;

// The function keys F1 … F15, by number.
constexpr std::array<std::uint16_t, 15> kFunctionKeys = {122, 120, 99,  118, 96,  97,  98, 100,
                                                         101, 109, 103, 111, 105, 107, 113};

// Every code not listed here counts as printable, even one without a label. A new function or
// navigation key therefore needs an entry, or validationError() will treat it as typing.
constexpr std::array<std::uint16_t, 30> kNonPrintable = {
    kReturn, kTab, kSpace, kDelete, kEscape, kEnter, 96,  97,  98,  99,  100, 101, 103, 105, 107,
    109,     111,  113,    118,     120,     122,    115, 116, 117, 119, 121, 123, 124, 125, 126};

struct Label {
  std::uint16_t keyCode;
  std::string_view label;
};

// Keypad digits carry the combining keycap U+20E3, which tells code 83 apart from the plain "1" of
// code 18. The order of the rows does not matter, as lookup goes by code.
constexpr Label kLabels[] = {
    {0, "A"},        {1, "S"},        {2, "D"},        {3, "F"},        {4, "H"},        {5, "G"},
    {6, "Z"},        {7, "X"},        {8, "C"},        {9, "V"},        {11, "B"},       {12, "Q"},
    {13, "W"},       {14, "E"},       {15, "R"},       {16, "Y"},       {17, "T"},       {18, "1"},
    {19, "2"},       {20, "3"},       {21, "4"},       {22, "6"},       {23, "5"},       {24, "="},
    {25, "9"},       {26, "7"},       {27, "-"},       {28, "8"},       {29, "0"},       {30, "]"},
    {31, "O"},       {32, "U"},       {33, "["},       {34, "I"},       {35, "P"},       {37, "L"},
    {38, "J"},       {39, "'"},       {40, "K"},       {41, ";"},       {42, "\\"},      {43, ","},
    {44, "/"},       {45, "N"},       {46, "M"},       {47, "."},       {50, "`"},       {36, "↩"},
    {48, "⇥"},       {49, "Space"},   {51, "⌫"},       {53, "Esc"},     {76, "⌅"},       {82, "0\u20E3"},
    {83, "1\u20E3"}, {84, "2\u20E3"}, {85, "3\u20E3"}, {86, "4\u20E3"}, {87, "5\u20E3"}, {88, "6\u20E3"},
    {89, "7\u20E3"}, {91, "8\u20E3"}, {92, "9\u20E3"}, {122, "F1"},     {120, "F2"},     {99, "F3"},
    {118, "F4"},     {96, "F5"},      {97, "F6"},      {98, "F7"},      {100, "F8"},     {101, "F9"},
    {109, "F10"},    {103, "F11"},    {111, "F12"},    {105, "F13"},    {107, "F14"},    {113, "F15"},
    {115, "↖"},      {116, "⇞"},      {117, "⌦"},      {119, "↘"},      {121, "⇟"},      {123, "←"},
    {124, "→"},      {125, "↓"},      {126, "↑"},
};

// UTF-8 of one code point.
std::string utf8(char32_t code) {
  std::string text;
  icu::UnicodeString(static_cast<UChar32>(code)).toUTF8String(text);
  return text;
}

}  // namespace

OlgaeKeyCombo::OlgaeKeyCombo(std::uint16_t keyCode, std::uint64_t modifiers)
    : keyCode(keyCode), modifiers(modifiers & mask) {}

// The Boolean parameters hide the constants of the same names, so the constants have to be written
// with the class name.
OlgaeKeyCombo::OlgaeKeyCombo(std::uint16_t keyCode, bool control, bool option, bool shift, bool command)
    : keyCode(keyCode),
      modifiers((control ? OlgaeKeyCombo::control : 0) | (option ? OlgaeKeyCombo::option : 0) |
                (shift ? OlgaeKeyCombo::shift : 0) | (command ? OlgaeKeyCombo::command : 0)) {}

// Assigns the fields after default construction to bypass the masking of the public constructor.
// Stray bits thus survive for validationError() to report.
OlgaeKeyCombo OlgaeKeyCombo::raw(std::uint16_t keyCode, std::uint64_t modifiers) {
  OlgaeKeyCombo combo;
  combo.keyCode = keyCode;
  combo.modifiers = modifiers;
  return combo;
}

// Shift alone does not count, since ⇧ with a letter is still ordinary typing.
bool OlgaeKeyCombo::hasActionModifier() const {
  return (modifiers & (control | option | command)) != 0;
}

std::string OlgaeKeyCombo::display() const {
  return modifierSymbols(modifiers) + keyLabel(keyCode);
}

// The fixed order is control, option, shift, command, so key 6 with shift and command is displayed
// as "⇧⌘Z".
std::string OlgaeKeyCombo::modifierSymbols(std::uint64_t modifiers) {
  std::string symbols;
  if (modifiers & control)
    symbols += "⌃";
  if (modifiers & option)
    symbols += "⌥";
  if (modifiers & shift)
    symbols += "⇧";
  if (modifiers & command)
    symbols += "⌘";
  return symbols;
}

// A code without a row still gets a readable text: 10 becomes "키 10".
std::string OlgaeKeyCombo::keyLabel(std::uint16_t keyCode) {
  for (const Label& entry : kLabels)
    if (entry.keyCode == keyCode)
      return std::string(entry.label);
  return "키 " + std::to_string(keyCode);
}

// Each text is only the start of a sentence, which validationError() completes. An entry blocks
// its exact modifiers and no more, so ⌘Z and ⇧⌘Z need separate rows and ⌥⌘Z stays free.
const std::vector<std::pair<OlgaeKeyCombo, std::string>>& OlgaeKeyCombo::reserved() {
  static const std::vector<std::pair<OlgaeKeyCombo, std::string>> shortcuts = {
      {{6, command}, "⌘Z는 실행 취소"},
      {{6, shift | command}, "⇧⌘Z는 다시 실행"},
      {{8, command}, "⌘C는 복사"},
      {{9, command}, "⌘V는 붙여넣기"},
      {{7, command}, "⌘X는 잘라내기"},
      {{0, command}, "⌘A는 전체 선택"},
      {{3, command}, "⌘F는 검색"},
      {{12, command}, "⌘Q는 종료"},
      {{13, command}, "⌘W는 창 닫기"},
      {{43, command}, "⌘,는 설정 열기"},
      {{4, command}, "⌘H는 앱 가리기"},
      {{47, command}, "⌘.는 취소"},
      {{kSpace, command}, "⌘Space는 Spotlight"},
      {{kTab, command}, "⌘Tab은 앱 전환"},
      {{kSpace, control}, "⌃Space는 입력 소스 전환"},
      {{kSpace, control | option}, "⌃⌥Space는 입력 소스 전환"},
      {{kEscape, option | command}, "⌥⌘Esc는 강제 종료"},
  };
  return shortcuts;
}

std::optional<std::string> OlgaeKeyCombo::validationError(Scope scope) const {
  // Codes from 127 up lie beyond the last one in the tables, 126. The second test catches bits
  // that only raw() and fromJSON() let through.
  if (keyCode >= 127 || (modifiers & ~mask) != 0)
    return "지원하지 않는 키 조합입니다.";
  // The arrow codes 123 to 126 are contiguous, so a range test covers all four. As shift is no
  // action modifier, ⇧Tab is refused as well.
  bool navigation = keyCode == kTab || keyCode == kEscape || (keyCode >= kLeft && keyCode <= kUp);
  if (navigation && !hasActionModifier())
    return "Esc·Tab·방향키는 기본 탐색용으로 유지합니다.";
  // Has to come before the next test, which accepts every combination with an action modifier and
  // would let ⌘C through.
  for (const auto& [combo, text] : reserved())
    if (combo == *this)
      return text + "의 표준 단축키입니다.";
  if (hasActionModifier())
    return std::nullopt;
  // From here on the combination has shift at most. F5 alone (code 96) is refused for the global
  // scope but accepted elsewhere, whereas a plain "A" is refused in both.
  if (scope == Scope::global)
    return "전역 단축키에는 ⌘·⌃·⌥ 중 하나가 필요합니다.";
  if (isPrintable(keyCode))
    return "글자·숫자는 검색 입력에 사용합니다. ⌘·⌃·⌥과 함께 지정하세요.";
  return std::nullopt;
}

bool OlgaeKeyCombo::isPrintable(std::uint16_t keyCode) {
  return std::find(kNonPrintable.begin(), kNonPrintable.end(), keyCode) == kNonPrintable.end();
}

bool OlgaeKeyCombo::matches(const KeyPress& event) const {
  // Event flags outside the mask are ignored. The combination's own bits are not masked, so one
  // holding stray bits matches no event.
  return event.keyCode == keyCode && (event.modifierFlags & mask) == modifiers;
}

// Carbon uses its own bit values, so the stored modifiers are translated one by one. Shift with
// command gives 0x200 | 0x100 = 0x300.
std::uint32_t OlgaeKeyCombo::carbonModifiers() const {
  std::uint32_t bits = 0;
  if (modifiers & command)
    bits |= 0x100;
  if (modifiers & shift)
    bits |= 0x200;
  if (modifiers & option)
    bits |= 0x800;
  if (modifiers & control)
    bits |= 0x1000;
  return bits;
}

OlgaeKeyCombo::KeyEquivalent OlgaeKeyCombo::keyEquivalent() const {
  auto equivalent = [this](std::string key) { return KeyEquivalent{std::move(key), modifiers}; };
  // These keys are handled before the labels because their labels are symbols or names for
  // display, such as "↩" or "Esc", not the character a menu expects.
  switch (keyCode) {
    case kReturn:
    case kEnter:
      return equivalent("\r");
    case kTab:
      return equivalent("\t");
    case kSpace:
      return equivalent(" ");
    case kDelete:
      return equivalent("\b");
    case kEscape:
      return equivalent("\x1B");
    case kForwardDelete:
      return equivalent("\x7F");
    case kUp:
      // AppKit represents arrow and function keys by private-use characters, with the arrows at
      // 0xF700 to 0xF703 and F1 at 0xF704.
      return equivalent(utf8(0xF700));
    case kDown:
      return equivalent(utf8(0xF701));
    case kLeft:
      return equivalent(utf8(0xF702));
    case kRight:
      return equivalent(utf8(0xF703));
    default:
      break;
  }
  // F5 (code 96) stands at index 4 and gives 0xF704 + 4 = 0xF708.
  for (std::size_t index = 0; index < kFunctionKeys.size(); ++index)
    if (kFunctionKeys[index] == keyCode)
      return equivalent(utf8(0xF704 + static_cast<char32_t>(index)));
  const std::string text = keyLabel(keyCode);
  // A label of several characters, such as the fallback "키 10", cannot be a key equivalent, so the
  // key is left empty.
  if (platform::characters::characterCount(text) != 1)
    return equivalent("");
  icu::UnicodeString label = icu::UnicodeString::fromUTF8(text);
  std::string lower;
  // AppKit reads an upper-case equivalent as including shift, so "Z" has to become "z". The root
  // locale keeps "I" from turning into a dotless ı under Turkish settings.
  label.toLower(icu::Locale::getRoot()).toUTF8String(lower);
  return equivalent(std::move(lower));
}

std::string OlgaeKeyCombo::json() const {
  return nlohmann::json{{"keyCode", keyCode}, {"modifiers", modifiers}}.dump();
}

std::optional<OlgaeKeyCombo> OlgaeKeyCombo::fromJSON(std::string_view text, std::string* error) {
  // The error pointer may be null when the caller wants no reason.
  auto fail = [error](std::string reason) -> std::optional<OlgaeKeyCombo> {
    if (error)
      *error = std::move(reason);
    return std::nullopt;
  };
  // With exceptions turned off, nlohmann reports malformed text as a discarded value, which is
  // tested next.
  nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded())
    return fail("the data is not valid JSON");
  if (!document.is_object())
    return fail("expected an object");
  // Gives nothing for a negative number, a fraction, a text or null, and even 1.0 is refused
  // because it parses as floating point.
  auto unsignedMember = [&document](const char* key) -> std::optional<std::uint64_t> {
    auto found = document.find(key);
    if (found == document.end())
      return std::nullopt;
    if (found->is_number_unsigned())
      return found->get<std::uint64_t>();
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
      return static_cast<std::uint64_t>(found->get<std::int64_t>());
    return std::nullopt;
  };
  // Tested apart from the types, so a missing key gets a different message from a wrong value.
  for (const char* key : {"keyCode", "modifiers"})
    if (!document.contains(key))
      return fail(std::string("no value for the key \"") + key + "\"");
  std::optional<std::uint64_t> keyCode = unsignedMember("keyCode");
  // The range test has to precede the narrowing cast below, which would otherwise turn 65542 into
  // key code 6.
  if (!keyCode || *keyCode > 0xFFFF)
    return fail("\"keyCode\" is not an unsigned 16-bit integer");
  std::optional<std::uint64_t> modifiers = unsignedMember("modifiers");
  if (!modifiers)
    return fail("\"modifiers\" is not an unsigned integer");
  // Success means only that the JSON was well formed; whether the combination is allowed is for
  // validationError() to say.
  return raw(static_cast<std::uint16_t>(*keyCode), *modifiers);
}

std::size_t OlgaeKeyComboHash::operator()(const OlgaeKeyCombo& combo) const {
  // std::hash may return an integer unchanged, and key codes are small, so the constant and the
  // shifted seed spread the bits before the two fields are combined.
  std::size_t seed = std::hash<std::uint16_t>()(combo.keyCode);
  return seed ^
         (std::hash<std::uint64_t>()(combo.modifiers) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

}  // namespace gareum::app
