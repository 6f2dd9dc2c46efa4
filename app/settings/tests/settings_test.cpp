// Every setting's key, default and reading rules, and the structured settings.
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "settings_fixture.h"

namespace gareum::app {
namespace {

using namespace test;

// Every value a getter returns, as text, so that one table can hold them all.
std::string show(bool value) {
  return value ? "true" : "false";
}
std::string show(const std::string& value) {
  return value;
}
std::string show(int value) {
  return std::to_string(value);
}
std::string show(double value) {
  // A stream drops trailing zeros, so 0.0 shows as "0" and 1.5 as "1.5". std::to_string would give
  // "0.000000" and miss the "0" that the syncLast row expects.
  std::ostringstream text;
  text << value;
  return text.str();
}
std::string show(const std::optional<Date>& value) {
  return value ? show(value->secondsSince1970) : "none";
}
std::string show(InputMode value) {
  return AppProfile::nameOf(value);
}
std::string show(SwitchKind value) {
  // The last branch gathers the remaining kinds, such as hybrid and cycle, under one text. A
  // getter that let one of them through would therefore fail against "singleShot" or "toggle".
  return value == SwitchKind::toggle ? "toggle" : value == SwitchKind::singleShot ? "singleShot" : "other";
}
std::string show(KeyboardKind value) {
  // The enumerator's number stands in for a name, so an expected value has to be built with this
  // same function, as in show(KeyboardKind::dubeolsik), and not typed as a stored text such as
  // "390".
  return std::to_string(static_cast<int>(value));
}
std::string show(KeyMap::OptionKey value) {
  return std::string(value.rawValue());
}
std::string show(const Settings::TextList& value) {
  std::string text = "[";
  // A comma follows each element, the last one too: {"a", "b"} gives "[a,b,]". An empty list gives
  // "[]" while a list holding one empty text gives "[,]", so the two cannot be confused.
  for (const std::string& element : value)
    text += element + ",";
  return text + "]";
}
std::string show(const Settings::TextMap& value) {
  std::string text = "{";
  for (const auto& [key, element] : value)
    text += key + "=" + element + ",";
  return text + "}";
}
std::string show(const std::set<std::uint16_t>& value) {
  std::string text = "[";
  for (std::uint16_t code : value)
    text += std::to_string(code) + ",";
  return text + "]";
}
std::string show(const Settings::Bindings& value) {
  std::string text = "{";
  // A command with no binding is printed as "none" and not skipped, because a disabled command is
  // a different setting from a command that is absent and keeps its default.
  for (const auto& [command, binding] : value)
    text += std::string(command.rawValue()) + "=" + (binding ? binding->stored() : "none") + ",";
  return text + "}";
}
std::string show(const AppProfiles& value) {
  std::string text = "{";
  for (const auto& [bundle, profile] : value)
    text += bundle + "=" + profile.toJson().dump() + ",";
  return text + "}";
}

// One row of the table. The closures hide the type of the setting, so that one loop can check
// booleans, texts, lists and dates alike. The fallback is compared as text, but what a write
// leaves behind is compared as a PropertyValue, so a number stored as text would still fail.
struct KeyCase {
  std::string key;
  std::function<std::string()> read;
  std::string fallback;
  PropertyValue wrong;  // a stored value of a kind the getter does not take
  // Takes no argument because the row has already chosen the value. It runs against whichever
  // store is installed at the time of the call.
  std::function<void()> write;
  std::string written;  // the key the write stores under
  PropertyValue stored;
};

// Turns a getter of any return type into one that returns text, with the show overload picked at
// compile time. Overloads for built-in and standard library types have to be declared above this
// template, since argument-dependent lookup at instantiation would not find later ones.
template <class Getter>
std::function<std::string()> reader(Getter getter) {
  // The getter itself is captured, not its result, so each call reads the current store again. The
  // table can thus be built once and used while stores are swapped underneath it.
  return [getter] { return show(getter()); };
}

// The exact pointer types also select an overload: setTabCompletion has a second form that takes
// an application, and void (*)(bool) picks the one that takes the switch alone. The wrong kind is
// a text because a number would be accepted: a stored 0 reads as false and a stored 2 as true.
KeyCase boolean(std::string key, bool (*getter)(), void (*setter)(bool), bool fallback) {
  // Assigning the default stores it all the same.
  return {key,
          reader(getter),
          show(fallback),
          PropertyValue("true"),
          [setter, fallback] { setter(fallback); },
          key,
          PropertyValue(fallback)};
}

// The wrong kind is a boolean because a number is not wrong here: a stored 7 reads as "7". Writing
// "x" to settings such as escVi, for which it is no known choice, also shows that these setters
// store the text without checking it.
KeyCase text(std::string key,
             std::string (*getter)(),
             void (*setter)(std::string_view),
             std::string fallback) {
  return {key, reader(getter),    fallback, PropertyValue(true), [setter] { setter("x"); },
          key, PropertyValue("x")};
}

// The wrong value is an array in which just one element is not a text. The expected result is the
// default list and not {"a"}, so a single bad element discards the whole array.
KeyCase list(std::string key,
             Settings::TextList (*getter)(),
             void (*setter)(const Settings::TextList&),
             Settings::TextList fallback) {
  return {key,
          reader(getter),
          show(fallback),
          PropertyValue(PropertyArray{"a", 1}),
          [setter] { setter({"x"}); },
          key,
          PropertyValue(platform::propertyArray({"x"}))};
}

// As with lists, one value that is not a text spoils the whole dictionary: {"a": "korean", "b": 1}
// reads as "{}" and not as the one good entry.
KeyCase map(std::string key, Settings::TextMap (*getter)(), void (*setter)(const Settings::TextMap&)) {
  return {key,
          reader(getter),
          "{}",
          PropertyValue(PropertyDictionary{{"a", "korean"}, {"b", 1}}),
          [setter] {
            setter({{"a", "korean"}});
          },
          key,
          PropertyValue(PropertyDictionary{{"a", "korean"}})};
}

// Builds the table that the loop below walks. The helpers cover settings that follow a common
// pattern. Rows are spelled out where the write changes the value or the key: learning is given
// true and stores false, and candidateAlways stores "always" under candidateWindow.
std::vector<KeyCase> everyKey() {
  const Settings::TextList textEdit = {"com.apple.TextEdit"};
  return {
      boolean("shiftSpace", Settings::shiftSpace, Settings::setShiftSpace, true),
      boolean("capsLock", Settings::capsLock, Settings::setCapsLock, true),
      boolean("rightCommand", Settings::rightCommand, Settings::setRightCommand, true),
      boolean("autoLock", Settings::autoLock, Settings::setAutoLock, true),
      boolean("pauseKey", Settings::pauseKey, Settings::setPauseKey, true),
      boolean("semicolon", Settings::semicolon, Settings::setSemicolon, true),
      boolean("autoSpacing", Settings::autoSpacing, Settings::setAutoSpacing, true),
      boolean("autocorrect", Settings::autocorrect, Settings::setAutocorrect, true),
      boolean("autocorrectLoanwords", Settings::autocorrectLoanwords, Settings::setAutocorrectLoanwords,
              true),
      boolean("autocorrectOptional", Settings::autocorrectOptional, Settings::setAutocorrectOptional, false),
      boolean("autocorrectEnglish", Settings::autocorrectEnglish, Settings::setAutocorrectEnglish, true),
      boolean("usageFix", Settings::usageFix, Settings::setUsageFix, true),
      boolean("textReplacement", Settings::textReplacement, Settings::setTextReplacement, true),
      boolean("correctionPreview", Settings::correctionPreview, Settings::setCorrectionPreview, false),
      boolean("lookback", Settings::lookback, Settings::setLookback, true),
      boolean("dictionaryDaily", Settings::dictionaryDaily, Settings::setDictionaryDaily, false),
      boolean("keepAwakeInput", Settings::keepAwakeInput, Settings::setKeepAwakeInput, false),
      boolean("keepAwakeStopOnKey", Settings::keepAwakeStopOnKey, Settings::setKeepAwakeStopOnKey, true),
      boolean("learningPaused", Settings::learningPaused, Settings::setLearningPaused, false),
      boolean("deleteSyllable", Settings::deleteSyllable, Settings::setDeleteSyllable, false),
      boolean("msClusters", Settings::msClusters, Settings::setMsClusters, false),
      boolean("caretContext", Settings::caretContext, Settings::setCaretContext, false),
      boolean("tabCompletion", Settings::tabCompletion, Settings::setTabCompletion, false),
      boolean("pairedBrackets", Settings::pairedBrackets, Settings::setPairedBrackets, false),
      boolean("perAppMode", Settings::perAppMode, Settings::setPerAppMode, true),
      boolean("builtInProfiles", Settings::builtInProfiles, Settings::setBuiltInProfiles, true),
      boolean("modeNotice", Settings::modeNotice, Settings::setModeNotice, true),
      boolean("wonSign", Settings::wonSign, Settings::setWonSign, false),
      boolean("lockSource", Settings::lockSource, Settings::setLockSource, true),
      boolean("hanjaExtended", Settings::hanjaExtended, Settings::setHanjaExtended, false),
      boolean("updateCheck", Settings::updateCheck, Settings::setUpdateCheck, false),
      boolean("adaptive", Settings::adaptive, Settings::setAdaptive, true),
      boolean("syncEnabled", Settings::syncEnabled, Settings::setSyncEnabled, false),
      boolean("aiEnabled", Settings::aiEnabled, Settings::setAiEnabled, false),
      boolean("aiProbeLocal", Settings::aiProbeLocal, Settings::setAiProbeLocal, true),
      boolean("setupDone", Settings::setupDone, Settings::setSetupDone, false),
      text("sensitivity", Settings::sensitivity, Settings::setSensitivity, "balanced"),
      text("dictionaryURL", Settings::dictionaryURL, Settings::setDictionaryURL, ""),
      text("escVi", Settings::escVi, Settings::setEscVi, "off"),
      text("candidateSize", Settings::candidateSize, Settings::setCandidateSize, "medium"),
      text("candidateTheme", Settings::candidateTheme, Settings::setCandidateTheme, "system"),
      text("latestVersion", Settings::latestVersion, Settings::setLatestVersion, ""),
      text("syncFolder", Settings::syncFolder, Settings::setSyncFolder, ""),
      text("syncStatus", Settings::syncStatus, Settings::setSyncStatus, ""),
      text("aiProvider", Settings::aiProvider, Settings::setAiProvider, "auto"),
      text("aiModel", Settings::aiModel, Settings::setAiModel, ""),
      text("aiBaseURL", Settings::aiBaseURL, Settings::setAiBaseURL, ""),
      text("aiAction", Settings::aiAction, Settings::setAiAction, "polish"),
      text("candidateWindow", Settings::candidateWindow, Settings::setCandidateWindow, "uncertain"),
      text("inlineComposition", Settings::inlineComposition, Settings::setInlineComposition, "search"),
      text("syncLabel", Settings::syncLabel, Settings::setSyncLabel, "Test Mac"),
      {"mode", reader(Settings::mode), "auto", PropertyValue(true),
       [] { Settings::setMode(InputMode::korean); }, "mode", PropertyValue("korean")},
      {"switchKind", reader(Settings::switchKind), "singleShot", PropertyValue(true),
       [] { Settings::setSwitchKind(SwitchKind::toggle); }, "switchKind", PropertyValue("toggle")},
      {"keyboard", reader(Settings::keyboard), show(KeyboardKind::dubeolsik), PropertyValue(true),
       [] { Settings::setKeyboard(KeyboardKind::sebeolsikFinal); }, "keyboard", PropertyValue("final")},
      {"optionKey", reader(Settings::optionKey), "special", PropertyValue(true),
       [] { Settings::setOptionKey(KeyMap::OptionKey::english); }, "optionKey", PropertyValue("english")},
      {"learning", reader(Settings::learning), "false", PropertyValue(true),
       [] { Settings::setLearning(true); }, "learning", PropertyValue(false)},
      {"candidateAlways", reader(Settings::candidateAlways), "false", PropertyValue("true"),
       [] { Settings::setCandidateAlways(true); }, "candidateWindow", PropertyValue("always")},
      {"keepAwakeInterval", reader(Settings::keepAwakeInterval), "60", PropertyValue("120"),
       [] { Settings::setKeepAwakeInterval(120); }, "keepAwakeInterval", PropertyValue(120)},
      {"syncLast", reader(Settings::syncLast), "0", PropertyValue("5"), [] { Settings::setSyncLast(1.5); },
       "syncLast", PropertyValue(1.5)},
      {"lastDictionaryFetch", reader(Settings::lastDictionaryFetch), "none", PropertyValue(5.0),
       [] { Settings::setLastDictionaryFetch(Date{7}); }, "lastDictionaryFetch", PropertyValue(Date{7})},
      {"lastUpdateCheck", reader(Settings::lastUpdateCheck), "none", PropertyValue("2025-01-31"),
       [] { Settings::setLastUpdateCheck(Date{7}); }, "lastUpdateCheck", PropertyValue(Date{7})},
      list("excludedApps", Settings::excludedApps, Settings::setExcludedApps, {}),
      list("pairedBracketApps", Settings::pairedBracketApps, Settings::setPairedBracketApps, textEdit),
      list("tabCompletionApps", Settings::tabCompletionApps, Settings::setTabCompletionApps, textEdit),
      list("viApps", Settings::viApps, Settings::setViApps, AppProfile::terminals()),
      list("aiConsentedProviders", Settings::aiConsentedProviders, Settings::setAiConsentedProviders, {}),
      map("appModes", Settings::appModes, Settings::setAppModes),
      map("tabCompletionHalted", Settings::tabCompletionHalted, Settings::setTabCompletionHalted),
      {"extraTaps", reader(Settings::extraTaps), "[]", PropertyValue(PropertyArray{56, "61"}),
       [] {
         // The codes are given out of order on purpose, as the row expects 56 before 61 in the
         // stored array.
         Settings::setExtraTaps({61, 56});
       },
       "extraTaps", PropertyValue(PropertyArray{56, 61})},
      {"bindings", reader(Settings::bindings), "{}", PropertyValue(PropertyDictionary{{"candidate", 1}}),
       [] {
         // A binding is stored as one text, the key code and the modifiers joined by a colon. Key
         // 111 with command, whose value is 8, becomes "111:8".
         Settings::setBindings({{Command::pause, KeyBinding(111, KeyBinding::command)}});
       },
       "bindings", PropertyValue(PropertyDictionary{{"pause", "111:8"}})},
      {"profiles", reader(Settings::profiles), "{}",
       PropertyValue(PropertyDictionary{{"a", PropertyDictionary{{"strict", true}}}}),
       [] {
         // Profiles are stored as JSON bytes, not as a dictionary, and the expected value is
         // compared byte for byte, so key order and spacing matter. The empty second member leaves
         // no key behind, while strict is written even when it is false.
         Settings::setProfiles({{"a", AppProfile{"english", std::nullopt, false}}});
       },
       "profiles", PropertyValue(Data{R"({"a":{"mode":"english","strict":false}})"})},
  };
}

class SettingsKeys : public SettingsTest {
 protected:
  // A store of its own for one case.
  std::shared_ptr<FakeDefaults> freshStore() {
    // Each call starts from an empty store, so nothing from an earlier row can leak into the next.
    // The fixture's store_ is not updated and still points at the former store, which is why the
    // test works with the returned pointer.
    auto store = std::make_shared<FakeDefaults>();
    Settings::replaceDefaults(store);
    return store;
  }
};

TEST_F(SettingsKeys, EveryKeyReadsItsDefaultIgnoresAWrongKindAndWritesItsKey) {
  std::vector<KeyCase> cases = everyKey();
  // The rows are 36 booleans, 15 texts, 5 lists, 2 maps and 13 spelled out, which makes 71. A new
  // setting needs both a row and a higher count here.
  ASSERT_EQ(cases.size(), 71u);  // with the device id, tested on its own: every setting
  for (const KeyCase& row : cases) {
    SCOPED_TRACE(row.key);
    std::shared_ptr<FakeDefaults> store = freshStore();
    EXPECT_EQ(row.read(), row.fallback);
    EXPECT_TRUE(store->persistentDomain().empty()) << "reading stored the default";

    // The value is planted from outside, past the setters, as another program could do it. The
    // getter has to fall back without repairing or deleting what it found.
    store->externalSet(row.key, row.wrong);
    EXPECT_EQ(row.read(), row.fallback);
    EXPECT_EQ(store->persistentDomain(), (PropertyDictionary{{row.key, row.wrong}})) << "the value stays";

    // A second empty store is needed because the wrong value is still in the first. Comparing the
    // whole domain then shows that the write made exactly one entry, with the right key, kind and
    // value.
    store = freshStore();
    row.write();
    EXPECT_EQ(store->persistentDomain(), (PropertyDictionary{{row.written, row.stored}}));
  }
}

TEST_F(SettingsTest, StoredTextsReadByExactComparison) {
  struct Case {
    std::string key;
    PropertyValue stored;
    std::function<std::string()> read;
    std::string expected;
  };
  // Choices have to match to the letter: "Korean" gives the default auto, and "sebeolsik390" is
  // the enumerator's name, not its stored text "390". Intervals are held between 30 and 600, so 5
  // reads as 30 and 10000 as 600. Free texts such as escVi pass through unchanged, and an empty
  // syncLabel counts as unset.
  const std::vector<Case> cases = {
      {"mode", "Korean", reader(Settings::mode), "auto"},
      {"mode", "1", reader(Settings::mode), "auto"},
      {"mode", 1, reader(Settings::mode), "auto"},
      {"mode", "english", reader(Settings::mode), "english"},
      {"switchKind", "cycle", reader(Settings::switchKind), "singleShot"},
      {"switchKind", "toggle", reader(Settings::switchKind), "toggle"},
      {"keyboard", "390", reader(Settings::keyboard), show(KeyboardKind::sebeolsik390)},
      {"keyboard", "sebeolsik390", reader(Settings::keyboard), show(KeyboardKind::dubeolsik)},
      {"optionKey", "ignore", reader(Settings::optionKey), "ignore"},
      {"optionKey", "Ignore", reader(Settings::optionKey), "special"},
      {"keepAwakeInterval", 5, reader(Settings::keepAwakeInterval), "30"},
      {"keepAwakeInterval", 10000, reader(Settings::keepAwakeInterval), "600"},
      {"keepAwakeInterval", 90.0, reader(Settings::keepAwakeInterval), "90"},
      {"shiftSpace", 0, reader(Settings::shiftSpace), "false"},
      {"shiftSpace", 2, reader(Settings::shiftSpace), "true"},
      {"sensitivity", 7, reader(Settings::sensitivity), "7"},
      {"escVi", "All", reader(Settings::escVi), "All"},
      {"syncLabel", "", reader(Settings::syncLabel), "Test Mac"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.key + " " + row.expected);
    store_->externalSet(row.key, row.stored);
    EXPECT_EQ(row.read(), row.expected);
    // Several rows share a key, so each one clears its value before the next row stores its own.
    store_->externalRemove(row.key);
  }
}

TEST_F(SettingsTest, EnumerationsStoreTheirTexts) {
  // Two kinds do not survive a round trip under their own names: hybrid is stored as "single", and
  // cycle reads back as singleShot.
  Settings::setSwitchKind(SwitchKind::hybrid);
  EXPECT_EQ(store_->object("switchKind"), PropertyValue("single"));
  Settings::setSwitchKind(SwitchKind::cycle);
  EXPECT_EQ(Settings::switchKind(), SwitchKind::singleShot);
  Settings::setKeyboard(KeyboardKind::sebeolsik390);
  EXPECT_EQ(store_->object("keyboard"), PropertyValue("390"));
  Settings::setMode(InputMode::auto_);
  EXPECT_EQ(store_->object("mode"), PropertyValue("auto"));
  // The setter applies the upper limit as well, so 1000 is already cut to 600 in the store and not
  // just when it is read.
  Settings::setKeepAwakeInterval(1000);
  EXPECT_EQ(store_->object("keepAwakeInterval"), PropertyValue(600));
}

TEST_F(SettingsTest, OlderKeysAreFallbacksOnly) {
  // "sometimes" is no known choice, so it is passed over and the older boolean decides, giving
  // "always". Once that key is gone too, the default "uncertain" remains.
  store_->externalSet("candidateWindow", "sometimes");
  store_->externalSet("candidateAlways", true);
  EXPECT_EQ(Settings::candidateWindow(), "always");
  EXPECT_TRUE(Settings::candidateAlways());
  store_->externalRemove("candidateAlways");
  EXPECT_EQ(Settings::candidateWindow(), "uncertain");
  EXPECT_FALSE(Settings::candidateAlways());

  store_->externalSet("searchInline", false);
  EXPECT_EQ(Settings::inlineComposition(), "off");
  // The older key counts only as a boolean. The text "NO" is not taken for false, so the default
  // "search" returns in place of "off".
  store_->externalSet("searchInline", "NO");
  EXPECT_EQ(Settings::inlineComposition(), "search");
  store_->externalSet("inlineComposition", "all");
  EXPECT_EQ(Settings::inlineComposition(), "all");

  // The setter writes the newer key alone and does not bring the older one back.
  Settings::setCandidateAlways(false);
  EXPECT_EQ(store_->object("candidateWindow"), PropertyValue("uncertain"));
  EXPECT_EQ(store_->persistentDomain().count("candidateAlways"), 0u);
}

TEST_F(SettingsTest, LearningStaysOff) {
  // Neither side lets learning be switched on: the getter disregards a stored true, and the setter
  // stores false whatever it is given.
  store_->externalSet("learning", true);
  EXPECT_FALSE(Settings::learning());
  Settings::setLearning(true);
  EXPECT_EQ(store_->object("learning"), PropertyValue(false));
}

TEST_F(SettingsTest, AssigningNoDateRemovesTheKey) {
  Settings::setLastDictionaryFetch(Date{1700000000});
  EXPECT_EQ(Settings::lastDictionaryFetch(), Date{1700000000});
  Settings::setLastDictionaryFetch(std::nullopt);
  EXPECT_TRUE(store_->persistentDomain().empty());
}

TEST_F(SettingsTest, TheDeviceIdIsMadeOnceAndOnlyAsSixteenLowercaseHexDigits) {
  // The fake's first UUID is 00000000-0000-4000-8000-000000000001.
  EXPECT_EQ(Settings::syncDeviceID(), "0000000000004000");
  // This getter stores what it makes, unlike those in the table, because the identifier has to
  // stay the same between readings. It is the first sixteen digits of the UUID without hyphens:
  // 00000000, 0000 and 4000 join to 0000000000004000.
  EXPECT_EQ(store_->persistentDomain(), (PropertyDictionary{{"syncDeviceID", "0000000000004000"}}));
  EXPECT_EQ(Settings::syncDeviceID(), "0000000000004000");

  store_->externalSet("syncDeviceID", "0f1e2d3c4b5a6978");
  EXPECT_EQ(Settings::syncDeviceID(), "0f1e2d3c4b5a6978");

  // Anything else the engine's sync would refuse, or that would name another file, is replaced.
  for (const char* stored :
       {"", "abc", "0F1E2D3C4B5A6978", "0f1e2d3c4b5a697g", "../../0f1e2d3c4b", "0f1e2d3c4b5a69781"}) {
    SCOPED_TRACE(stored);
    // The samples fail in different ways: empty, too short, upper case, a letter past f, path
    // characters and one digit too many. The path sample is exactly sixteen characters long, so
    // checking the length alone would let it through.
    store_->externalSet("syncDeviceID", stored);
    std::string id = Settings::syncDeviceID();
    EXPECT_NE(id, stored);
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(store_->object("syncDeviceID"), PropertyValue(id));
  }
}

TEST_F(SettingsTest, TheLabelFallsBackOnTheComputerNameThenMac) {
  process_.computer_name_ = std::nullopt;
  EXPECT_EQ(Settings::syncLabel(), "Mac");
  process_.computer_name_ = "";
  EXPECT_EQ(Settings::syncLabel(), "Mac");
  // The fallback name is not stored, so a later reading follows the computer's current name.
  EXPECT_TRUE(store_->persistentDomain().empty());
}

TEST_F(SettingsTest, RetiredSwitchStylesBecomeTheAutomaticStyle) {
  store_->externalSet("switchKind", "cycle");
  store_->externalSet("autoLock", false);
  store_->externalSet("mode", "korean");
  // The three values change together: the retired "cycle" becomes "single", automatic locking is
  // switched on and the fixed mode returns to "auto".
  Settings::migrateInputStyle();
  EXPECT_EQ(store_->persistentDomain(),
            (PropertyDictionary{{"switchKind", "single"}, {"autoLock", true}, {"mode", "auto"}}));

  store_->externalSet("switchKind", "toggle");
  store_->externalSet("autoLock", false);
  // The count is taken after the outside changes, so it covers the migration alone. Comparing
  // contents would miss a migration that rewrote the same values.
  int writes = store_->ownWrites();
  Settings::migrateInputStyle();
  EXPECT_EQ(store_->ownWrites(), writes);
}

TEST_F(SettingsTest, ExtraTapsAreASetStoredAscending) {
  store_->externalSet("extraTaps", PropertyArray{61, 56, 56});
  EXPECT_EQ(Settings::extraTaps(), (std::set<std::uint16_t>{56, 61}));
  Settings::setExtraTaps(Settings::extraTaps());
  EXPECT_EQ(store_->object("extraTaps"), PropertyValue(PropertyArray{56, 61}));
  // A number no key code can be names no key and is passed over.
  store_->externalSet("extraTaps", PropertyArray{-1, 60, 65536, 63.0});
  // Key codes are 16-bit, so -1 and 65536 drop out while the others stay. 63.0 is kept because it
  // is a whole number.
  EXPECT_EQ(Settings::extraTaps(), (std::set<std::uint16_t>{60, 63}));
  // A fraction is treated more harshly than a number out of range: 61.5 discards the whole list,
  // the valid 56 included.
  store_->externalSet("extraTaps", PropertyArray{56, 61.5});
  EXPECT_TRUE(Settings::extraTaps().empty());
}

TEST_F(SettingsTest, BindingsOverrideDefaultsAndMalformedTextDisables) {
  EXPECT_EQ(Settings::binding(Command::candidate), KeyBinding(120, 0));
  EXPECT_EQ(Settings::binding(Command::switchKey), std::nullopt);
  EXPECT_EQ(Settings::binding(Command::undoTyping), KeyBinding(6, 12));

  // Each text is refused for its own reason: nothing at all, no modifiers, a key code above 65535,
  // modifiers too large, and modifiers that are no number. The result is no binding, not the
  // default of key 120, so a damaged entry leaves the command without a key.
  for (const char* text : {"", "120", "70000:0", "120:256", "120:x"}) {
    SCOPED_TRACE(text);
    store_->externalSet("bindings", PropertyDictionary{{"candidate", text}});
    EXPECT_EQ(Settings::binding(Command::candidate), std::nullopt);
  }
  // An empty part between two colons does no harm: the text still reads as key 120 with option.
  store_->externalSet("bindings", PropertyDictionary{{"candidate", "120::4"}});
  EXPECT_EQ(Settings::binding(Command::candidate), KeyBinding(120, KeyBinding::option));

  // An unknown command name is skipped by itself and its neighbours are kept. The edit below
  // writes back only what was read, so "nothing" then vanishes from the store.
  store_->externalSet("bindings", PropertyDictionary{{"nothing", "1:1"}, {"pause", "111:8"}});
  EXPECT_EQ(Settings::bindings(), (Settings::Bindings{{Command::pause, KeyBinding(111, 8)}}));
  // A disabled command is stored as an empty text. Leaving the entry out would bring the command's
  // default binding back at the next reading.
  Settings::modifyBindings([](Settings::Bindings& bindings) { bindings[Command::flip] = std::nullopt; });
  EXPECT_EQ(store_->object("bindings"), PropertyValue(PropertyDictionary{{"flip", ""}, {"pause", "111:8"}}));
  EXPECT_EQ(Settings::binding(Command::flip), std::nullopt);

  // A value that is not a text voids the whole dictionary, the valid pause entry included, whereas
  // a malformed text affects just its own command.
  store_->externalSet("bindings", PropertyDictionary{{"pause", "111:8"}, {"flip", 3}});
  EXPECT_TRUE(Settings::bindings().empty());
}

TEST_F(SettingsTest, AUserProfileWinsOverTheBuiltInOne) {
  const AppProfile screenSharing{"english", std::nullopt, false};
  EXPECT_EQ(Settings::profile("com.apple.ScreenSharing"), screenSharing);
  EXPECT_EQ(Settings::profile("com.example.none"), std::nullopt);

  const AppProfile mine{"korean", "aggressive", true};
  Settings::modifyProfiles([&](AppProfiles& profiles) { profiles["com.apple.ScreenSharing"] = mine; });
  // Switching the built-in profiles off leaves the user's own in force.
  Settings::setBuiltInProfiles(false);
  EXPECT_EQ(Settings::profile("com.apple.ScreenSharing"), mine);
  EXPECT_EQ(Settings::profile("com.apple.Terminal"), std::nullopt);

  // Data that is no JSON, or a dictionary instead of data, reads as no user profiles.
  Settings::setBuiltInProfiles(true);
  // The third value is valid JSON but lacks strict, which is enough to reject it. Each stored
  // value also replaces the user's profile from above, so the lookup falls through to the built-in
  // one.
  for (const PropertyValue& stored : {PropertyValue(Data{"{not json"}), PropertyValue(PropertyDictionary{}),
                                      PropertyValue(Data{R"({"a":{"mode":"english"}})"})}) {
    store_->externalSet("profiles", stored);
    EXPECT_TRUE(Settings::profiles().empty());
    EXPECT_EQ(Settings::profile("com.apple.ScreenSharing"), screenSharing);
  }
}

TEST_F(SettingsTest, TabCompletionPerApplication) {
  Settings::setTabCompletion(true, "com.example.notes");
  EXPECT_EQ(Settings::tabCompletionApps(), (Settings::TextList{"com.apple.TextEdit", "com.example.notes"}));
  store_->externalSet("tabCompletionHalted", PropertyDictionary{{"com.example.notes", "느림"}, {"b", "x"}});
  // Switching on an application that is already listed does not add it twice, but it does clear
  // its halted entry. The entry for "b" is left alone.
  Settings::setTabCompletion(true, "com.example.notes");
  EXPECT_EQ(Settings::tabCompletionApps(), (Settings::TextList{"com.apple.TextEdit", "com.example.notes"}));
  EXPECT_EQ(Settings::tabCompletionHalted(), (Settings::TextMap{{"b", "x"}}));

  // The fixture's pointer is replaced in the same step, so that the checks below look at the store
  // the settings now use.
  Settings::replaceDefaults(store_ = std::make_shared<FakeDefaults>());
  // Removing the last application stores an empty list. With the key absent, the default would
  // return and TextEdit would be switched on again.
  Settings::setTabCompletion(false, "com.apple.TextEdit");
  EXPECT_EQ(store_->persistentDomain(), (PropertyDictionary{{"tabCompletionApps", PropertyArray{}},
                                                            {"tabCompletionHalted", PropertyDictionary{}}}));
  int writes = store_->ownWrites();
  // An empty application name is ignored without a single write.
  Settings::setTabCompletion(true, "");
  EXPECT_EQ(store_->ownWrites(), writes);
}

TEST_F(SettingsTest, ModifyingAnAbsentListStartsFromItsDefault) {
  Settings::modifyPairedBracketApps([](Settings::TextList& apps) { apps.push_back("com.example.code"); });
  EXPECT_EQ(store_->object("pairedBracketApps"),
            PropertyValue(platform::propertyArray({"com.apple.TextEdit", "com.example.code"})));
  // The change is stored in one write: the default list is not saved first and then extended.
  EXPECT_EQ(store_->ownWrites(), 1);
}

TEST_F(SettingsTest, TheArgumentLayerOutranksTheStoredValue) {
  Settings::setSensitivity("conservative");
  // Arguments form a layer above the stored values. They win when read, yet the user's own choice
  // stays as it was in the persistent domain.
  store_->setVolatileArguments({{"sensitivity", "aggressive"}});
  EXPECT_EQ(Settings::sensitivity(), "aggressive");
  EXPECT_EQ(store_->persistentDomain(), (PropertyDictionary{{"sensitivity", "conservative"}}));
}

}  // namespace
}  // namespace gareum::app
