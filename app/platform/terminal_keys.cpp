// Decoding of terminal input into key presses.
#include "platform/terminal_keys.h"

#include <algorithm>
#include <optional>

#include "platform/events.h"
#include "platform/key_codes.h"
#include "platform/key_path.h"
#include "platform/keyboard_layout.h"
#include "platform/utf16.h"

namespace gareum::platform {
namespace {

using Kind = TerminalInput::Kind;

constexpr char kEscape = 0x1B;
// The marks a terminal puts around a paste once asked to (bracketed paste).
constexpr int kPasteBegins = 200;
constexpr std::string_view kPasteEnds = "\x1b[201~";

TerminalInput press(std::uint16_t keyCode, std::uint64_t flags = 0) {
  return {Kind::key, keyCode, flags, {}};
}

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Control, 8 Meta).
std::uint64_t modifierParameter(int value) {
  if (value < 2)
    return 0;
  int bits = value - 1;
  std::uint64_t flags = 0;
  if (bits & 1)
    flags |= modifier::shift;
  if (bits & 2)
    flags |= modifier::option;
  if (bits & 4)
    flags |= modifier::control;
  if (bits & 8)
    flags |= modifier::command;
  return flags;
}

struct StandIn {
  unsigned char byte;
  Kind kind;
  std::uint16_t keyCode;
  std::string_view name;  // the keys pressed
};
// Control bytes that stand for what a terminal cannot send, and Ctrl+C.
constexpr StandIn kStandIns[] = {
    {0x03, Kind::interrupt, 0, "Ctrl+C"},
    {0x00, Kind::tap, key::rightCommand, "Ctrl+Space"},
    {0x1C, Kind::tap, key::shift, "Ctrl+\\"},
    {0x1E, Kind::tap, key::rightShift, "Ctrl+^"},
    {0x1F, Kind::tap, key::rightOption, "Ctrl+_"},
    {0x1D, Kind::capsLock, key::capsLock, capsLockStandIn},
    {0x07, Kind::menu, 0, menuStandIn},
};

struct Tilde {
  int number;
  std::uint16_t keyCode;
};
constexpr Tilde kTildeKeys[] = {
    {1, key::home},     {2, key::help}, {3, key::forwardDelete}, {4, key::end},  {5, key::pageUp},
    {6, key::pageDown}, {7, key::home}, {8, key::end},           {11, key::f1},  {12, key::f2},
    {13, key::f3},      {14, key::f4},  {15, key::f5},           {17, key::f6},  {18, key::f7},
    {19, key::f8},      {20, key::f9},  {21, key::f10},          {23, key::f11}, {24, key::f12},
};

struct Letter {
  char final;
  std::uint16_t keyCode;
};
// Final letters of CSI and SS3 sequences.
constexpr Letter kLetterKeys[] = {
    {'A', key::upArrow}, {'B', key::downArrow}, {'C', key::rightArrow},  {'D', key::leftArrow},
    {'H', key::home},    {'F', key::end},       {'P', key::f1},          {'Q', key::f2},
    {'R', key::f3},      {'S', key::f4},        {'M', key::keypadEnter},
};

std::optional<std::uint16_t> letterKey(char final) {
  for (const Letter& entry : kLetterKeys)
    if (entry.final == final)
      return entry.keyCode;
  return std::nullopt;
}

// The key that types the printable ASCII byte `byte`, with Shift where it needs it.
GAREUM_KEY_PATH std::optional<TerminalInput> printableKey(unsigned char byte) {
  std::optional<KeyboardLayout::Stroke> stroke = KeyboardLayout::usANSI().strokeFor(byte);
  if (!stroke)
    return std::nullopt;
  return press(stroke->keyCode, stroke->shift ? modifier::shift : 0);
}

bool printable(char byte) {
  return byte >= 0x20 && byte < 0x7F;
}

// The length of the UTF-8 sequence that begins with `lead`; 0 for a byte that begins none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 0;
}

// The text of pasted bytes: each line break (CR, CRLF or LF) one '\n'.
std::u16string pastedText(std::string_view bytes) {
  std::string lines;
  lines.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] != '\r') {
      lines += bytes[at];
      continue;
    }
    lines += '\n';
    if (at + 1 < bytes.size() && bytes[at + 1] == '\n')
      ++at;
  }
  return toUTF16(lines);
}

class Decoder {
 public:
  // With `pasting`, the state a paste leaves between reads: an open paste comes in pieces as it
  // arrives. Without it, a paste is taken only whole.
  Decoder(std::string_view bytes, bool final, std::vector<TerminalInput> out = {}, bool* pasting = nullptr)
      : bytes_(bytes), final_(final), out_(std::move(out)), pasting_(pasting) {
    paste_ = pasting_ != nullptr && *pasting_;
  }

  GAREUM_KEY_PATH std::vector<TerminalInput> run(std::size_t& used) {
    while (at_ < bytes_.size()) {
      if (paste_) {
        if (!pasted())
          break;
        continue;
      }
      begun_ = at_;
      if (!one(0)) {
        at_ = begun_;
        break;
      }
    }
    if (pasting_ != nullptr) {
      *pasting_ = paste_;
    } else if (paste_ && !final_) {
      // Taken only whole: the paste waits for its end mark from its begin mark on.
      at_ = paste_begun_;
    }
    used = at_;
    return std::move(out_);
  }

 private:
  // The open paste from at_: whole up to its end mark; else, read by read, what came of it but a tail
  // that may begin the end mark, a character or a CRLF; else, taken only whole, all of it when `final`
  // and nothing yet otherwise. False when it has to wait for more.
  bool pasted() {
    std::size_t end = bytes_.find(kPasteEnds, at_);
    if (end != std::string_view::npos) {
      emitPaste(bytes_.substr(at_, end - at_));
      at_ = end + kPasteEnds.size();
      paste_ = false;
      return true;
    }
    if (pasting_ == nullptr) {
      if (!final_)
        return false;
      emitPaste(bytes_.substr(at_));
      at_ = bytes_.size();
      paste_ = false;
      return true;
    }
    std::size_t cut = bytes_.size() - heldTail();
    emitPaste(bytes_.substr(at_, cut - at_));
    at_ = cut;
    return false;
  }

  // How many bytes at the end of an open paste (after at_) wait for the next read.
  std::size_t heldTail() const {
    std::string_view rest = bytes_.substr(at_);
    for (std::size_t length = std::min(rest.size(), kPasteEnds.size() - 1); length > 0; --length)
      if (rest.substr(rest.size() - length) == kPasteEnds.substr(0, length))
        return length;
    for (std::size_t back = 1; back <= std::min<std::size_t>(rest.size(), 3); ++back) {
      auto byte = static_cast<unsigned char>(rest[rest.size() - back]);
      if ((byte & 0xC0) == 0x80)
        continue;
      if (sequenceLength(byte) > back)
        return back;
      break;
    }
    return !rest.empty() && rest.back() == '\r' ? 1 : 0;
  }

  void emitPaste(std::string_view bytes) {
    if (!bytes.empty())
      out_.push_back({Kind::paste, 0, 0, pastedText(bytes)});
  }

  bool more(std::size_t count) const { return at_ + count <= bytes_.size(); }

  GAREUM_KEY_PATH void emit(TerminalInput input, std::uint64_t extra) {
    input.flags |= extra;
    // Text arriving in pieces stays one text.
    if (input.kind == Kind::text && !out_.empty() && out_.back().kind == Kind::text && extra == 0) {
      out_.back().text += input.text;
      return;
    }
    out_.push_back(std::move(input));
  }

  // Decodes one key at at_ with the modifiers `extra`; false when it is cut off.
  GAREUM_KEY_PATH bool one(std::uint64_t extra) {
    // An ESC that begins no sequence is the Alt or Meta prefix: the next key with Option. A loop,
    // not a call per ESC, so that a long run of them cannot exhaust the stack.
    while (bytes_[at_] == kEscape) {
      if (!more(2)) {
        if (!final_)
          return false;
        ++at_;
        emit(press(key::escape), extra);
        return true;
      }
      char next = bytes_[at_ + 1];
      if (next == '[')
        return csi(extra);
      if (next == 'O')
        return ss3(extra);
      ++at_;
      if (next == ' ') {
        ++at_;
        emit(press(key::space, modifier::shift), extra);
        return true;
      }
      extra |= modifier::option;
    }
    auto byte = static_cast<unsigned char>(bytes_[at_]);
    ++at_;
    for (const StandIn& entry : kStandIns)
      if (entry.byte == byte) {
        emit({entry.kind, entry.keyCode, 0, {}}, 0);
        return true;
      }
    switch (byte) {
      case '\t':
        emit(press(key::tab), extra);
        return true;
      case '\r':
      case '\n':
        emit(press(key::return_), extra);
        return true;
      case 0x7F:
      case 0x08:
        emit(press(key::delete_), extra);
        return true;
      default:
        break;
    }
    if (byte < 0x20) {
      std::optional<KeyboardLayout::Stroke> stroke =
          KeyboardLayout::usANSI().strokeFor(static_cast<char16_t>('a' + byte - 1));
      if (stroke)
        emit(press(stroke->keyCode, modifier::control), extra);
      return true;
    }
    if (byte < 0x80) {
      if (std::optional<TerminalInput> key = printableKey(byte))
        emit(std::move(*key), extra);
      return true;
    }
    std::size_t length = sequenceLength(byte);
    if (length == 0) {
      emit({Kind::text, 0, 0, u"\uFFFD"}, 0);
      return true;
    }
    if (!more(length - 1)) {
      if (!final_)
        return false;
      at_ = bytes_.size();
      emit({Kind::text, 0, 0, u"\uFFFD"}, 0);
      return true;
    }
    emit({Kind::text, 0, 0, toUTF16(bytes_.substr(at_ - 1, length))}, 0);
    at_ += length - 1;
    return true;
  }

  bool ss3(std::uint64_t extra) {
    if (!more(3))
      return cutOff(extra);
    char final = bytes_[at_ + 2];
    at_ += 3;
    if (std::optional<std::uint16_t> keyCode = letterKey(final))
      emit(press(*keyCode), extra);
    return true;
  }

  bool csi(std::uint64_t extra) {
    std::size_t end = at_ + 2;
    while (end < bytes_.size() && static_cast<unsigned char>(bytes_[end]) >= 0x20 &&
           static_cast<unsigned char>(bytes_[end]) < 0x40)
      ++end;
    if (end >= bytes_.size())
      return cutOff(extra);
    char final = bytes_[end];
    std::vector<int> parameters{0};
    for (std::size_t index = at_ + 2; index < end; ++index) {
      char c = bytes_[index];
      if (c == ';')
        parameters.push_back(0);
      else if (c >= '0' && c <= '9' && parameters.back() < 1000)
        parameters.back() = parameters.back() * 10 + (c - '0');
    }
    at_ = end + 1;
    if (final == '~' && parameters.size() == 1 && parameters[0] == kPasteBegins) {
      paste_ = true;
      paste_begun_ = begun_;
      return true;
    }
    std::uint64_t flags = extra | (parameters.size() > 1 ? modifierParameter(parameters[1]) : 0);
    if (final == '~') {
      for (const Tilde& entry : kTildeKeys)
        if (entry.number == parameters[0])
          emit(press(entry.keyCode), flags);
      return true;
    }
    if (final == 'Z') {
      emit(press(key::tab, modifier::shift), flags);
      return true;
    }
    if (std::optional<std::uint16_t> keyCode = letterKey(final); keyCode && final != 'M')
      emit(press(*keyCode), flags);
    return true;
  }

  // A sequence cut off at the end: wait for more, or (final) take the ESC as Escape and go on.
  bool cutOff(std::uint64_t extra) {
    if (!final_)
      return false;
    ++at_;
    emit(press(key::escape), extra);
    return true;
  }

  std::string_view bytes_;
  bool final_;
  std::size_t at_ = 0;
  std::vector<TerminalInput> out_;
  bool* pasting_;
  bool paste_ = false;
  // Where the key being decoded began, and where the open paste's begin mark did.
  std::size_t begun_ = 0;
  std::size_t paste_begun_ = 0;
};

}  // namespace

std::vector<TerminalInput> decodeTerminalInput(std::string_view bytes, bool final, std::size_t& used) {
  return Decoder(bytes, final).run(used);
}

GAREUM_KEY_PATH void TerminalDecoder::decode(std::string_view bytes,
                                             bool final,
                                             std::vector<TerminalInput>& inputs) {
  inputs.clear();
  // Typing as it comes, printable ASCII with nothing kept from before, is a key a byte.
  if (kept_.empty() && !pasting_ && std::all_of(bytes.begin(), bytes.end(), printable)) {
    for (char byte : bytes)
      if (std::optional<TerminalInput> key = printableKey(static_cast<unsigned char>(byte)))
        inputs.push_back(std::move(*key));
    return;
  }
  kept_.append(bytes);
  std::size_t used = 0;
  inputs = Decoder(kept_, final, std::move(inputs), &pasting_).run(used);
  kept_.erase(0, used);
}

void TerminalDecoder::endPaste(std::vector<TerminalInput>& inputs) {
  inputs.clear();
  if (!pasting_)
    return;
  pasting_ = false;
  if (!kept_.empty())
    inputs.push_back({Kind::paste, 0, 0, pastedText(kept_)});
  kept_.clear();
}

std::optional<std::string_view> tapStandIn(std::uint16_t keyCode) {
  for (const StandIn& entry : kStandIns)
    if (entry.kind == Kind::tap && entry.keyCode == keyCode)
      return entry.name;
  return std::nullopt;
}

}  // namespace gareum::platform
