// Terminal input decoding: plain keys, control keys, escape sequences with modifiers, the Option
// prefix, stand-ins, text beyond ASCII, sequences cut off at the end and marked pastes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/events.h"
#include "platform/key_codes.h"
#include "platform/terminal_keys.h"

namespace gareum::platform {
namespace {

using Kind = TerminalInput::Kind;

// Flags default to none and the text stays empty, so comparing against this also demands that a
// key press carries no text.
TerminalInput press(std::uint16_t keyCode, std::uint64_t flags = 0) {
  return {Kind::key, keyCode, flags, {}};
}

// Decodes in one call and also checks that every byte was used, so a case that expects no inputs
// still proves its bytes were consumed and not left waiting. With `final` true by default, a
// cut-off sequence at the end is resolved at once.
std::vector<TerminalInput> decoded(std::string_view bytes, bool final = true) {
  std::size_t used = 0;
  std::vector<TerminalInput> inputs = decodeTerminalInput(bytes, final, used);
  EXPECT_EQ(used, bytes.size()) << bytes;
  return inputs;
}

// In sequences with a modifier parameter, the number after the semicolon is one more than a bit
// set of shift 1, option 2 and control 4: `1;5C` gives 5 - 1 = 4, control with the right arrow,
// and `1;3A` gives 2, option with the up arrow. Sequences with an unknown number or final letter
// are swallowed without pressing anything.
TEST(TerminalKeys, BytesBecomeKeysWithTheirModifiers) {
  struct Case {
    std::string bytes;
    std::vector<TerminalInput> expected;
  };
  const std::uint64_t shift = modifier::shift, option = modifier::option, control = modifier::control;
  // Strings holding a NUL need an explicit length, or they would end at it. The literals after
  // some `\x1b` are split because a hex escape takes in every hex digit that follows, such as the
  // "a" or "B" meant as a key.
  const Case cases[] = {
      {"aZ1!", {press(key::a), press(key::z, shift), press(key::one), press(key::one, shift)}},
      {" \t\r\n", {press(key::space), press(key::tab), press(key::return_), press(key::return_)}},
      {"\x7f\x08", {press(key::delete_), press(key::delete_)}},
      {std::string("\x01\x1a", 2), {press(key::a, control), press(key::z, control)}},
      {"\x1b", {press(key::escape)}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D",
       {press(key::upArrow), press(key::downArrow), press(key::rightArrow), press(key::leftArrow)}},
      {"\x1b[1;2D\x1b[1;5C\x1b[1;3A",
       {press(key::leftArrow, shift), press(key::rightArrow, control), press(key::upArrow, option)}},
      {"\x1b[H\x1b[F\x1bOH\x1b[4~", {press(key::home), press(key::end), press(key::home), press(key::end)}},
      {"\x1b[3~\x1b[5~\x1b[6~\x1b[2~",
       {press(key::forwardDelete), press(key::pageUp), press(key::pageDown), press(key::help)}},
      {"\x1bOP\x1bOQ\x1b[12~\x1b[15~\x1b[24~",
       {press(key::f1), press(key::f2), press(key::f2), press(key::f5), press(key::f12)}},
      {"\x1b[24;2~\x1b[1;2Q", {press(key::f12, shift), press(key::f2, shift)}},
      {"\x1b[Z", {press(key::tab, shift)}},
      {"\x1b"
       "a\x1b"
       "B",
       {press(key::a, option), press(key::b, shift | option)}},
      {"\x1b\x1b[A", {press(key::upArrow, option)}},
      {"\x1b ", {press(key::space, shift)}},
      {std::string("\0\x1c\x1e\x1f\x1d", 5),
       {{Kind::tap, key::rightCommand, 0, {}},
        {Kind::tap, key::shift, 0, {}},
        {Kind::tap, key::rightShift, 0, {}},
        {Kind::tap, key::rightOption, 0, {}},
        {Kind::capsLock, key::capsLock, 0, {}}}},
      {"\x03", {{Kind::interrupt, 0, 0, {}}}},
      {"\x07g", {{Kind::menu, 0, 0, {}}, press(key::g)}},
      {"한글a", {{Kind::text, 0, 0, u"한글"}, press(key::a)}},
      {"\x1b[99~\x1b[1;2X", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decoded(c.bytes), c.expected) << c.bytes;
}

TEST(TerminalKeys, CutOffSequencesWaitForMoreUnlessFinal) {
  struct Case {
    std::string bytes;
    // Bytes taken by the call. The rest has to be offered again with what comes next, so a cut-off
    // sequence counts from its ESC: "a\x1b[1;" uses 1 of its 5 bytes.
    std::size_t used;
    std::size_t keys;
  };
  const Case cases[] = {
      {"a\x1b", 1, 1},
      {"a\x1b[1;", 1, 1},
      {"\x1bO", 0, 0},
      {"x\xed\x95", 1, 1},
  };
  for (const Case& c : cases) {
    std::size_t used = 0;
    EXPECT_EQ(decodeTerminalInput(c.bytes, false, used).size(), c.keys) << c.bytes;
    EXPECT_EQ(used, c.used) << c.bytes;
  }
  // Nothing more came: the ESC is the Escape key and what follows is read as it is.
  EXPECT_EQ(decoded("\x1b[1;", true), (std::vector<TerminalInput>{press(key::escape), press(key::leftBracket),
                                                                  press(key::one), press(key::semicolon)}));
  // The two bytes begin one three-byte character, so together they become a single U+FFFD and not
  // one for each byte.
  EXPECT_EQ(decoded("\xed\x95", true), (std::vector<TerminalInput>{{Kind::text, 0, 0, u"\uFFFD"}}));
}

TEST(TerminalKeys, StandInsAreNamedByTheKeysThatSendThem) {
  struct Case {
    std::uint16_t tapped;
    // Empty for a key that `tapStandIn` has no name for. Caps Lock is among these, though a byte
    // does stand for it: its name is the separate constant checked below.
    std::optional<std::string_view> name;
  };
  const Case cases[] = {{key::rightCommand, "Ctrl+Space"}, {key::shift, "Ctrl+\\"},
                        {key::rightShift, "Ctrl+^"},       {key::rightOption, "Ctrl+_"},
                        {key::command, std::nullopt},      {key::capsLock, std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(tapStandIn(c.tapped), c.name) << c.tapped;
  // Each name is the byte it stands for: Ctrl plus the key that sends it.
  for (auto [name, byte] : {std::pair{capsLockStandIn, '\x1d'}, std::pair{menuStandIn, '\x07'}}) {
    ASSERT_EQ(name.substr(0, 5), "Ctrl+");
    // Ctrl keeps the low five bits of a character: ']' is 0x5D, and 0x5D & 0x1F is 0x1D. The
    // prefix check before this makes index 5 the character after "Ctrl+".
    EXPECT_EQ(name[5] & 0x1f, byte) << name;
  }
  // Space is the exception to ESC as the Option prefix: the pair comes out with shift, not option.
  EXPECT_EQ(decoded("\x1b "), std::vector<TerminalInput>{press(key::space, modifier::shift)});
  EXPECT_EQ(shiftSpaceStandIn, "Alt+Space");
}

// While more may come, the whole run waits and no byte is used, since the next one decides what it
// modifies. At the end of input the last ESC is the Escape key and those before it collapse into
// one option flag. A million of them would also show up a decoder that recurses for each ESC.
TEST(TerminalKeys, ALongRunOfEscapesIsOneOptionPrefix) {
  std::string bytes(1'000'000, '\x1b');
  std::size_t used = 0;
  EXPECT_TRUE(decodeTerminalInput(bytes, false, used).empty());
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(decoded(bytes + "a"), std::vector<TerminalInput>{press(key::a, modifier::option)});
  EXPECT_EQ(decoded(bytes), std::vector<TerminalInput>{press(key::escape, modifier::option)});
}

TerminalInput pasted(std::u16string text) {
  return {Kind::paste, 0, 0, std::move(text)};
}

// Inside the marks CR and CR LF both become a single LF. An empty paste gives no input at all, and
// an end mark with no paste open is swallowed.
TEST(TerminalKeys, AMarkedPasteIsItsTextAndTheKeysAroundItStayKeys) {
  struct Case {
    std::string bytes;
    std::vector<TerminalInput> expected;
  };
  const Case cases[] = {
      {"a\x1b[200~rm -rf build && ls qwerty fjrmdls gksrmf\x1b[201~b",
       {press(key::a), pasted(u"rm -rf build && ls qwerty fjrmdls gksrmf"), press(key::b)}},
      {"\x1b[200~one\rtwo\r\nthree\nfour\r\x1b[201~", {pasted(u"one\ntwo\nthree\nfour\n")}},
      // Control bytes and sequences inside a paste are text: they press nothing.
      {"\x1b[200~\x03\x07\x1b[A\t한\x1b[201~", {pasted(u"\x03\x07\x1b[A\t한")}},
      {"\x1b[200~\x1b[201~\x1b[201~x", {press(key::x)}},
      {"\x1b[200~a\x1b[201~\x1b[200~b\x1b[201~", {pasted(u"a"), pasted(u"b")}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decoded(c.bytes), c.expected) << c.bytes;

  // Decoded one call at a time, a paste is taken only whole: without its end mark it waits from its
  // begin mark on, unless nothing more comes.
  for (std::string_view open : {"x\x1b[200~ab", "x\x1b[200~"}) {
    std::size_t used = 0;
    EXPECT_EQ(decodeTerminalInput(open, false, used), std::vector<TerminalInput>{press(key::x)}) << open;
    EXPECT_EQ(used, 1u) << open;
  }
  // With nothing more to come, the unfinished end mark can't be completed, so its bytes become
  // part of the pasted text.
  EXPECT_EQ(decoded("\x1b[200~ab\x1b[20"), std::vector<TerminalInput>{pasted(u"ab\x1b[20")});
  EXPECT_EQ(decoded("\x1b[200~"), std::vector<TerminalInput>{});
}

// Read by read, a paste comes in pieces that join into its text wherever the reads split it: in its
// marks, in a character, between CR and LF.
TEST(TerminalKeys, APasteReadInPiecesJoinsWhereverTheReadsSplitIt) {
  // The bytes put a three-byte character, a CR LF pair and both marks inside reach of a split, and
  // end in F1's sequence so that a split key after the paste is covered too.
  const std::string bytes = "k\x1b[200~가\r\nb\x1b[201~\x1bOP";
  // Both ends are included, so one of the two reads is empty at the first and last split.
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    TerminalDecoder decoder;
    std::vector<TerminalInput> inputs;
    std::vector<TerminalInput> all;
    decoder.decode(std::string_view(bytes).substr(0, split), false, inputs);
    // Kept aside because each `decode` replaces what `inputs` held.
    all = inputs;
    decoder.decode(std::string_view(bytes).substr(split), false, inputs);
    all.insert(all.end(), inputs.begin(), inputs.end());
    // How many pieces the paste comes in depends on the split, so only their joined text is
    // compared.
    std::u16string text;
    std::vector<TerminalInput> keys;
    for (const TerminalInput& input : all)
      if (input.kind == Kind::paste)
        text += input.text;
      else
        keys.push_back(input);
    EXPECT_EQ(text, u"가\nb") << split;
    EXPECT_EQ(keys, (std::vector<TerminalInput>{press(key::k), press(key::f1)})) << split;
    EXPECT_FALSE(decoder.pasting()) << split;
    // Nothing may be held back once all the bytes are in, or it would leak into a later read.
    EXPECT_FALSE(decoder.keeps()) << split;
  }
}

// Unlike `decodeTerminalInput`, a final decoding here does not close the paste: it hands over
// "ab", holds back "\x1b[2" and stays in the paste. Only `endPaste` gives up on the end mark,
// releasing the held bytes as pasted text.
TEST(TerminalKeys, APasteEndedWithoutItsEndMarkLeavesTheNextBytesKeys) {
  TerminalDecoder decoder;
  std::vector<TerminalInput> inputs;
  decoder.decode("\x1b[200~ab\x1b[2", true, inputs);
  EXPECT_EQ(inputs, std::vector<TerminalInput>{pasted(u"ab")});
  EXPECT_TRUE(decoder.pasting());
  // A final decoding keeps the tail that may begin the end mark.
  decoder.decode("", true, inputs);
  EXPECT_TRUE(inputs.empty());
  EXPECT_TRUE(decoder.keeps());
  decoder.endPaste(inputs);
  EXPECT_EQ(inputs, std::vector<TerminalInput>{pasted(u"\x1b[2")});
  EXPECT_FALSE(decoder.pasting());
  // The interrupt byte shows the paste is really over: inside one it would have been text.
  decoder.decode("x\x03", false, inputs);
  EXPECT_EQ(inputs, (std::vector<TerminalInput>{press(key::x), {Kind::interrupt, 0, 0, {}}}));
  // With no paste open this adds nothing, and it still clears the inputs of the call before.
  decoder.endPaste(inputs);
  EXPECT_TRUE(inputs.empty());
}

}  // namespace
}  // namespace gareum::platform
