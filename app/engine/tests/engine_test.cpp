// The front end's engine class over the real engine boundary: every operation, every record and
// enumeration back and forth, and texts as they cross.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/fatal_error_fake.h"
#include "test_support.h"

namespace gareum::app {
namespace {

namespace fs = std::filesystem;
using gareum::test::TempFolder;
using Words = std::vector<std::string>;

// A fresh engine in a temporary home. The fake report turns a stop of the process into a test failure.
class EngineClass : public ::testing::Test {
 protected:
  // The words file sits in a Gareum subfolder of the temporary home, so each home gives an engine
  // its own learned words.
  static std::shared_ptr<Engine> open(const TempFolder& home) {
    return std::make_shared<Engine>(home.path().string(), (home / "Gareum" / "words.json").string());
  }

  // One key: ' ' is Space, '^' the switch key, anything else a text key.
  KeyResult press(Engine& target, char c) {
    if (c == ' ')
      return target.handle(KeyKind::space, " ", " ");
    if (c == '^')
      return target.handle(KeyKind::switch_, "", "");
    std::string key(1, c);
    return target.handle(KeyKind::text, key, key);
  }

  // Gives the result of the last key alone, so commits made by earlier keys are not visible to the
  // caller. With no keys the result is a default KeyResult.
  KeyResult type(Engine& target, std::string_view keys) {
    KeyResult last;
    for (char c : keys)
      last = press(target, c);
    return last;
  }

  // The order of these members matters: the fake report and the folder are built before the engine
  // that needs them, and are destroyed after it.
  platform::FakeFatalErrorReport fatal_;
  TempFolder home_{"gareum-app"};
  std::shared_ptr<Engine> engine_ = open(home_);
};

// The argument each operation gets in the walk over all of them.
template <class T>
T sample(std::string_view name, const TempFolder& home) {
  // Picks a value by type first and then by parameter name. Booleans are true except for "paused",
  // and types without a branch, such as numbers and enumerations, get their zero value.
  if constexpr (std::is_same_v<T, bool>) {
    return name != "paused";
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (name == "folder")
      return (home / "Cloud").string();
    if (name == "home")
      return home.path().string();
    if (name == "device")
      return "0123456789abcdef";
    if (name == "settings")
      return "{}";
    // Names without a special case get a text that mixes Latin keys, Hangul, digits and a currency
    // amount, so multi-byte characters cross in ordinary arguments too.
    return "gksrmf 한글 1,500원";
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return {"gks", "한글"};
  } else {
    return T{};
  }
}

// Each argument arrives as a parenthesized pair (Type, name). Writing SAMPLE_ARGUMENT_ in front of
// the pair turns it into a macro call with two parameters.
#define SAMPLE_ARGUMENT(argument) SAMPLE_ARGUMENT_ argument
#define SAMPLE_ARGUMENT_(Type, name) sample<types::Type>(#name, home_)
// Expands to one call through the front end and relies on engine_, home_ and a local named
// operations, so it works only in a test of this fixture that declares that counter. The trace
// names the operation when a check fails inside the call.
#define CALL_OPERATION(name, front, Result, ...)                     \
  {                                                                  \
    SCOPED_TRACE(#front);                                            \
    engine_->front(GAREUM_EACH_COMMA(SAMPLE_ARGUMENT, __VA_ARGS__)); \
    ++operations;                                                    \
  }

TEST_F(EngineClass, EveryOperationCrossesAndItsResultIsReadToTheEnd) {
  // The results are thrown away, but converting each one still reads its buffer to the end. A
  // decoding defect would therefore show up in the fatal report. The expected count must change
  // whenever an operation is added to or removed from the list.
  int operations = 0;
  GAREUM_ENGINE_OPERATIONS(CALL_OPERATION)
  EXPECT_EQ(operations, 87);
  EXPECT_TRUE(fatal_.reports().empty());
}

TEST_F(EngineClass, KeyResultsOfTypingCommittingAndFailing) {
  KeyResult shown = type(*engine_, "dkssud");
  EXPECT_EQ(shown.commit, "");
  EXPECT_EQ(shown.marked, "안녕");
  EXPECT_TRUE(shown.handled);
  EXPECT_EQ(shown.alternative, "dkssud");
  EXPECT_TRUE(shown.korean);
  EXPECT_FALSE(shown.confidence.empty());
  // The flag is compared with the confidence text instead of a fixed value, so the test holds
  // whichever confidence the engine chooses for this word.
  EXPECT_EQ(shown.uncertain, shown.confidence == "Uncertain");
  EXPECT_TRUE(engine_->isComposing());
  EXPECT_EQ(press(*engine_, ' ').commit, "안녕 ");

  // A decision-free result: every decision field is empty.
  engine_->setMode(InputMode::korean);
  // In Korean mode r gives ㄱ and k adds ㅏ, so the marked text is 가 with nothing committed yet.
  EXPECT_EQ(type(*engine_, "rk"),
            (KeyResult{"", "가", true, "", false, "", "", "", false, false, false, "", ""}));
  // The failure is armed for one call. The d that follows is not handled, and the pending syllable
  // comes back as its raw keys "rk", so what was typed is not lost.
  engine_->failNextCallForTesting();
  EXPECT_EQ(press(*engine_, 'd'),
            (KeyResult{"rk", "", false, "", false, "", "", "", false, false, true, "", ""}));
  // The process goes on and so does typing.
  EXPECT_EQ(engine_->commitPending(), KeyResult{});
  // Typing the same two keys gives 가 again, which shows that neither "rk" nor the failed d was
  // left in the composition.
  EXPECT_EQ(type(*engine_, "rk").marked, "가");
}

TEST_F(EngineClass, OptionalRecordsAreAbsentOrWhole) {
  EXPECT_EQ(engine_->reconversion(), std::nullopt);
  // The trailing space commits the word, and it belongs to the record: both the text and its keys
  // end in a space.
  type(*engine_, "dkssud ");
  EXPECT_EQ(engine_->reconversion(), (Reconversion{"안녕 ", "dkssud "}));
  EXPECT_TRUE(engine_->reconvert().learned);

  // The one learned word comes from the reconversion just above, so these checks depend on that
  // call having run first.
  ASSERT_EQ(engine_->learnedWords().size(), 1u);
  EXPECT_EQ(engine_->learnedWords()[0], (LearnedItem{"dkssud", "dkssud", "안녕", false, 0}));
  EXPECT_EQ(engine_->learnedCount(), 1u);

  EXPECT_EQ(engine_->usageFix("안녕하세요", true), std::nullopt);
  // The two texts differ only in their first character. Comparing the offsets with each other
  // shows the unit they count in without fixing where the match starts.
  std::optional<UsageFix> plain = engine_->usageFix("a 그건 정말 안되", false);
  std::optional<UsageFix> astral = engine_->usageFix("😀 그건 정말 안되", false);
  ASSERT_TRUE(plain && astral);
  EXPECT_EQ(astral->start, plain->start + 1);  // U+1F600 counts two UTF-16 units
  EXPECT_EQ(astral->end, plain->end + 1);
  EXPECT_EQ(plain->replacement, "안 돼");
  EXPECT_FALSE(plain->label.empty());

  // The value is absent before the hybrid switch kind is chosen and present after it, which covers
  // both forms of an optional Boolean.
  EXPECT_EQ(engine_->hybridKorean(), std::nullopt);
  engine_->setSwitchKind(SwitchKind::hybrid);
  EXPECT_EQ(engine_->hybridKorean(), true);
  engine_->setSwitchKind(SwitchKind::toggle);
  EXPECT_EQ(engine_->reserved(), std::nullopt);
}

TEST_F(EngineClass, CountsOfText) {
  EXPECT_EQ(engine_->countText(""), (TextCountInfo{0, 0, 0, 0, 0, 0, 0}));
  // The string has four bytes, yet the first number is 3, because \r\n counts as one character
  // there.
  EXPECT_EQ(engine_->countText("a\r\nb"), (TextCountInfo{3, 2, 2, 2, 3, 4, 0}));
  // Seven characters including the space, six without it. The fifth number equals the UTF-8
  // length: two syllables of 3 bytes plus 5 ASCII bytes make 11.
  EXPECT_EQ(engine_->countText("한글 abcd"), (TextCountInfo{7, 6, 2, 1, 11, 9, 2}));
}

TEST_F(EngineClass, SyncOutcomesWithPeersBundlesAndDictionaries) {
  TempFolder cloud{"gareum-cloud"};
  TempFolder other_home{"gareum-app-other"};
  std::shared_ptr<Engine> other = open(other_home);

  // Typing, switching and then pressing space teaches the first engine one word. That word is what
  // the second engine later imports, so this must come before the first sync.
  type(*engine_, "gksrmf");
  press(*engine_, '^');
  ASSERT_TRUE(press(*engine_, ' ').learned);
  SyncOutcome first = engine_->sync(cloud.path().string(), "00000000000000aa", "Laptop", "macOS", {"iPhone"},
                                    {}, R"({"a":1})");
  EXPECT_EQ(first.error, "");
  EXPECT_TRUE(first.exported);
  EXPECT_EQ(first.keep, Words{"iPhone"});

  // The second engine has its own home and device name and shares only the cloud folder, so
  // whatever it imports must have come through the files of the first.
  SyncOutcome second = other->sync(cloud.path().string(), "00000000000000bb", "Desk", "macOS", {"qwer"},
                                   {"hello"}, R"({"b":2})");
  EXPECT_EQ(second.error, "");
  EXPECT_EQ(second.importedWords, 1u);
  EXPECT_EQ(second.importedKeep, 1u);
  EXPECT_EQ(second.importedSettings, 1u);
  ASSERT_EQ(second.peers.size(), 1u);
  EXPECT_EQ(second.peers[0].device, "00000000000000aa");
  EXPECT_EQ(second.peers[0].label, "Laptop");
  EXPECT_EQ(second.peers[0].platform, "macOS");
  // The time differs on every run, so it is checked against a lower bound only.
  EXPECT_GT(second.peers[0].written, 1'600'000'000u);
  // The device's own word stays first and the peer's is added after it. The settings below are
  // merged key by key in the same way, so neither side's entry is dropped.
  EXPECT_EQ(second.keep, (Words{"qwer", "iPhone"}));
  EXPECT_EQ(second.convert, Words{"hello"});
  EXPECT_EQ(second.settings, R"({"a":1,"b":2})");

  // A folder name made of spaces is reported in the error field of an ordinary outcome and does
  // not stop the process. The rest of the record stays at its empty values.
  SyncOutcome blank = engine_->sync("   ", "00000000000000aa", "Laptop", "macOS", {}, {}, "{}");
  EXPECT_EQ(blank, (SyncOutcome{false, 0, 0, 0, 0, 0, 0, {}, {}, {}, "", "folder missing"}));

  std::string bundle = engine_->exportBundle(R"({"mode":"auto"})");
  ImportResult imported = other->importBundle(bundle);
  EXPECT_EQ(imported.error, "");
  EXPECT_EQ(imported.settings, R"({"mode":"auto"})");
  // Text that is no bundle imports nothing and sets an error, and the engine remains usable for
  // the calls below.
  EXPECT_EQ(other->importBundle("not a bundle").words, 0u);
  EXPECT_NE(other->importBundle("not a bundle").error, "");

  // The text holds one line of each form and a last one that fits none. The arrow line is the
  // replacement that the user count reports next.
  DictionaryInfo info =
      engine_->loadUserDictionary("keep\tiPhone\nconvert\tqwer\n가나다라 → 마바사\nnothing here\n");
  EXPECT_EQ(info, (DictionaryInfo{{"iPhone"}, {"qwer"}, 1, 0, 1}));
  EXPECT_EQ(engine_->autocorrectCounts().user, 1u);
  EXPECT_EQ(engine_->loadUserDictionary(""), DictionaryInfo{});

  // The folder has to exist before the search, since the candidates are looked up under the given
  // home.
  fs::create_directories(home_ / "Dropbox");
  EXPECT_EQ(engine_->syncCandidates(home_.path().string()),
            std::vector<SyncCandidate>{(SyncCandidate{"Dropbox", (home_ / "Dropbox").string()})});
  EXPECT_EQ(engine_->syncSubfolder(), "Gareum/sync");
}

TEST_F(EngineClass, EnumerationsCrossBothWays) {
  for (InputMode mode : {InputMode::korean, InputMode::english, InputMode::auto_}) {
    // Each value is set and read back, so it crosses once as an argument and once as a result.
    engine_->setMode(mode);
    EXPECT_EQ(engine_->mode(), mode);
  }
  for (KeyboardKind keyboard :
       {KeyboardKind::sebeolsik390, KeyboardKind::sebeolsikFinal, KeyboardKind::dubeolsik}) {
    engine_->setKeyboard(keyboard);
    EXPECT_EQ(engine_->keyboard(), keyboard);
  }
  for (SwitchKind kind :
       {SwitchKind::singleShot, SwitchKind::cycle, SwitchKind::toggle, SwitchKind::hybrid}) {
    engine_->setSwitchKind(kind);
    EXPECT_EQ(engine_->switchKind(), kind);
  }
  for (KeyKind kind : {KeyKind::text, KeyKind::space, KeyKind::switch_, KeyKind::candidate,
                       KeyKind::backspace, KeyKind::escape, KeyKind::enter, KeyKind::tab, KeyKind::navigation,
                       KeyKind::shortcut, KeyKind::other}) {
    // Only a text key carries characters here. The other kinds must be accepted with empty
    // strings.
    std::string key = kind == KeyKind::text ? "r" : "";
    EXPECT_FALSE(engine_->handle(kind, key, key).failed);
  }
  EXPECT_TRUE(fatal_.reports().empty());
}

TEST_F(EngineClass, TextsCrossWholeAndIllFormedUtf8IsRepairedFirst) {
  EXPECT_EQ(engine_->autocorrect(""), "");
  // The length is given because the constructor from a plain literal would stop at the null byte
  // and leave just "a".
  const std::string with_null("a\0b", 3);
  EXPECT_EQ(engine_->autocorrect(with_null), with_null);
  // FF can never begin a UTF-8 sequence, so that single byte becomes the three bytes of U+FFFD and
  // its neighbours stay.
  EXPECT_EQ(engine_->autocorrect("x\xFFy"), "x\xEF\xBF\xBDy");
  EXPECT_EQ(engine_->parseList("one\n# comment\n\ntwo\n"), (Words{"one", "two"}));

  // A list element that is not UTF-8 would be refused by the engine: the front end repairs it.
  engine_->setExceptions({"a\xFF", with_null}, {"\xE2\x82"});
  // The second element keeps its embedded null byte, because list elements cross with a length and
  // not a terminator.
  EXPECT_EQ(engine_->keepList(), (Words{"a\xEF\xBF\xBD", with_null}));
  // E2 82 is the start of a three-byte sequence cut short. Both bytes together become one U+FFFD,
  // not two.
  EXPECT_EQ(engine_->convertList(), Words{"\xEF\xBF\xBD"});
  EXPECT_TRUE(fatal_.reports().empty());
}

TEST_F(EngineClass, KeyboardPreviewLabelsLabelEveryPrintableKey) {
  std::vector<std::string> labels = keyboardPreviewLabels(KeyboardKind::dubeolsik);
  // The printable ASCII characters run from space (32) to tilde (126), which makes 95. A label's
  // index is the character minus the space, so r (114) is at 82.
  ASSERT_EQ(labels.size(), 95u);
  EXPECT_EQ(labels['r' - ' '], "ㄱ");
  EXPECT_EQ(labels['k' - ' '], "ㅏ");
  EXPECT_NE(keyboardPreviewLabels(KeyboardKind::sebeolsik390), labels);
}

}  // namespace
}  // namespace gareum::app
