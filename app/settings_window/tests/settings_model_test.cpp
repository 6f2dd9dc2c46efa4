// The settings model: every property's initial source, the key it writes and its follow-up, the
// repeated assignment, refresh, and the results that arrive later.
#include "settings_window/settings_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings_model_fixture.h"

namespace gareum::app::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tests the settings model over a fake store and fake neighbours. One table holds a row per
// published property, and a single parameterised test runs every row: prepare the source, build
// the model, check the initial value, assign twice, and compare store writes, logged calls and
// change signals each time. The single tests after it cover what a row cannot express, such as
// equal live state, refresh, and results delivered by callbacks the fakes keep. Sources have to be
// set before model() is first called, because the model reads them while it is built. take() hands
// over the calls logged since the last take(), so tests call it to drop earlier noise.
struct Row {
  std::string name;
  std::function<void(FakeNeighbours&)> prepare;  // a source that differs from the default
  std::function<void(SettingsModel&)> initial;   // expects the prepared value
  std::function<void(SettingsModel&)> assign;
  // Stays 0 for properties that reach the store in another way or not at all.
  int writes = 0;                // store writes of one assignment
  // Must be set in each row, even to an empty lambda: the test calls it unconditionally, and an
  // empty std::function throws.
  std::function<void()> stored;  // expects what the store holds then
  // Compared as a whole, so an extra call, a missing one or another order fails the row.
  Calls followUp;                // calls of one assignment
  // One assignment normally announces itself once; capsLock is the exception, with 7.
  int signals = 1;               // will-change signals of one assignment
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the row instead of its name.
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.name;
}

// A Boolean setting stored under its own name: prepared as the opposite of its default, then assigned
// the default.
Row boolean(std::string name,
            Published<bool> SettingsModel::*member,
            bool fallback,
            Calls followUp = {},
            int writes = 1,
            int signals = 1) {
  Row row;
  row.name = name;
  // The closures run long after this function has returned, so they capture by value. For
  // shiftSpace, whose default is true, this stores false.
  row.prepare = [name, fallback](FakeNeighbours&) {
    Settings::defaults()->set(name, PropertyValue(!fallback));
  };
  row.initial = [member, fallback](SettingsModel& model) { EXPECT_EQ((model.*member).get(), !fallback); };
  // Assigning the default must still write: a setter that skipped values equal to the default
  // would fail the write count.
  row.assign = [member, fallback](SettingsModel& model) { model.*member = fallback; };
  row.writes = writes;
  // The store has held the opposite since prepare, so an assignment that never reached this key
  // fails here.
  row.stored = [name, fallback] { EXPECT_EQ(Settings::defaults()->object(name), PropertyValue(fallback)); };
  row.followUp = std::move(followUp);
  row.signals = signals;
  return row;
}

// A setting stored as a text under its own name.
template <class T>
Row text(std::string name,
         Published<T> SettingsModel::*member,
         std::string prepared,
         T expected,
         T assigned,
         std::string stored,
         Calls followUp = {}) {
  Row row;
  row.name = name;
  // The raw stored text goes in and the typed value comes out: for keyboard, "390" is stored and
  // the model must start with sebeolsik390.
  row.prepare = [name, prepared](FakeNeighbours&) {
    Settings::defaults()->set(name, PropertyValue(prepared));
  };
  row.initial = [member, expected](SettingsModel& model) { EXPECT_EQ((model.*member).get(), expected); };
  row.assign = [member, assigned](SettingsModel& model) { model.*member = assigned; };
  row.writes = 1;
  // The stored text is given separately because it may differ from the assigned one. The aiModel
  // row assigns an ideographic space, a space, "m2" and a tab, and expects "m2". The aiBaseURL row
  // loses its leading tab but keeps the trailing space and newline, so a line break is not trimmed
  // and shields the space before it.
  row.stored = [name, stored] { EXPECT_EQ(Settings::defaults()->string(name), stored); };
  row.followUp = std::move(followUp);
  return row;
}

// A property that only stores what is assigned: a mirror, a status line or a working value.
template <class T>
Row storeOnly(std::string name,
              Published<T> SettingsModel::*member,
              std::function<void(FakeNeighbours&)> prepare,
              T expected,
              T assigned) {
  // The writes, follow-up and signals keep their defaults, so such a row asserts that an
  // assignment stores nothing, calls nobody and still signals once.
  Row row;
  row.name = name;
  row.prepare = std::move(prepare);
  row.initial = [member, expected](SettingsModel& model) { EXPECT_EQ((model.*member).get(), expected); };
  row.assign = [member, assigned](SettingsModel& model) { model.*member = assigned; };
  // Nothing to check in the store, but the test calls this for every row.
  row.stored = [] {};
  return row;
}

// A setting with a structured value, prepared and checked through its typed accessors instead of
// the raw key. The prepared value is also the expected initial one, so the row checks the round
// trip and not the stored form.
template <class T>
Row collection(std::string name,
               Published<T> SettingsModel::*member,
               void (*set)(const T&),
               T (*get)(),
               T prepared,
               T assigned,
               Calls followUp = {}) {
  Row row;
  row.name = name;
  // This write happens before the test notes the store's counter, so it does not count towards the
  // row's writes.
  row.prepare = [set, prepared](FakeNeighbours&) { set(prepared); };
  row.initial = [member, prepared](SettingsModel& model) { EXPECT_EQ((model.*member).get(), prepared); };
  row.assign = [member, assigned](SettingsModel& model) { model.*member = assigned; };
  row.writes = 1;
  row.stored = [get, assigned] { EXPECT_EQ(get(), assigned); };
  row.followUp = std::move(followUp);
  return row;
}

// The follow-up shared by shiftSpace, pairedBrackets and bindings.
const Calls kSwitchTap = {"shell.updateSwitchTap"};
// Expected from the loanword, optional, English and lookback switches, while the autocorrect
// switch itself expects no call.
const Calls kCorrection = {"shell.applyCorrection"};

// Builds the rows without touching the store or the fakes; that happens only when a row's closures
// run. It can therefore be called freely, as the instantiation and the count test both do.
// Properties with an unusual source or effect are filled in by hand, the others through the
// helpers above.
std::vector<Row> rows() {
  using M = SettingsModel;
  using TextList = Settings::TextList;
  // For rows that start from the model's own empty value and have no source to prepare.
  auto none = [](FakeNeighbours&) {};
  std::vector<Row> table = {
      boolean("shiftSpace", &M::shiftSpace, true, kSwitchTap),
      boolean("capsLock", &M::capsLock, true, {"shell.updateCapsMonitor"}, 1, 7),
      boolean("rightCommand", &M::rightCommand, true),
      collection<std::set<std::uint16_t>>("extraTaps", &M::extraTaps, Settings::setExtraTaps,
                                          Settings::extraTaps, {56}, {60, 63}),
      boolean("pauseKey", &M::pauseKey, true),
  };
  // The mode comes from the engine's live state, not from the store, so the assignment goes to the
  // input side and leaves no "mode" key behind.
  Row mode;
  mode.name = "mode";
  mode.prepare = [](FakeNeighbours& fake) { fake.fakeEngine.currentMode = InputMode::korean; };
  mode.initial = [](SettingsModel& model) { EXPECT_EQ(model.mode.get(), InputMode::korean); };
  mode.assign = [](SettingsModel& model) { model.mode = InputMode::english; };
  mode.stored = [] { EXPECT_EQ(Settings::defaults()->object("mode"), std::nullopt); };
  // Assigning the live mode makes no call, as a later test shows. The repeated assignment is
  // expected to call again, so the fake's live mode has to stay korean after the first one.
  mode.followUp = {"input.setMode english"};
  table.push_back(mode);
  table.push_back(text<KeyboardKind>("keyboard", &M::keyboard, "390", KeyboardKind::sebeolsik390,
                                     KeyboardKind::sebeolsikFinal, "final", {"input.setKeyboard 2"}));
  Row sensitivity;
  sensitivity.name = "sensitivity";
  sensitivity.prepare = [](FakeNeighbours& fake) {
    fake.fakeEngine.preset = "aggressive";
    Settings::setSensitivity("conservative");  // the engine's preset wins over the stored one
  };
  sensitivity.initial = [](SettingsModel& model) { EXPECT_EQ(model.sensitivity.get(), "aggressive"); };
  // Mixed case and outer spaces show who normalises: the setting reads back as "conservative",
  // while the engine receives the text as typed.
  sensitivity.assign = [](SettingsModel& model) { model.sensitivity = " Conservative "; };
  sensitivity.writes = 1;
  sensitivity.stored = [] { EXPECT_EQ(Settings::sensitivity(), "conservative"); };
  // The two spaces are intended: one separates the call from its argument, the other is the first
  // character of " Conservative ".
  sensitivity.followUp = {"engine.setSensitivity  Conservative "};
  table.push_back(sensitivity);
  table.push_back(boolean("semicolon", &M::semicolon, true, {"engine.setSemicolonShortcut true"}));
  table.push_back(
      text<std::string>("candidateWindow", &M::candidateWindow, "never", "never", "always", "always"));
  // The elements of a braced list are const, so each row is copied out. The dictionaryStatus row
  // prepares an empty status and expects "교정 0", so the model puts its own line in place of an
  // empty one.
  for (Row row : {
           boolean("autoSpacing", &M::autoSpacing, true),
           boolean("pairedBrackets", &M::pairedBrackets, false, kSwitchTap),
           boolean("autocorrect", &M::autocorrect, true),
           boolean("autocorrectLoanwords", &M::autocorrectLoanwords, true, kCorrection),
           boolean("autocorrectOptional", &M::autocorrectOptional, false, kCorrection),
           boolean("autocorrectEnglish", &M::autocorrectEnglish, true, kCorrection),
           boolean("usageFix", &M::usageFix, true),
           boolean("textReplacement", &M::textReplacement, true),
           boolean("correctionPreview", &M::correctionPreview, false),
           boolean("lookback", &M::lookback, true, kCorrection),
           text<std::string>("dictionaryURL", &M::dictionaryURL, "https://a.example", "https://a.example",
                             " \thttps://b.example\t ", "https://b.example"),
           boolean("dictionaryDaily", &M::dictionaryDaily, false),
           storeOnly<std::string>(
               "dictionaryStatus", &M::dictionaryStatus,
               [](FakeNeighbours& fake) { fake.dictionaryStatus = ""; }, "교정 0", "받는 중…"),
       })
    table.push_back(row);
  // The style has no key of its own. It is derived from two settings: the toggle switch together
  // with automatic mode off reads as manual.
  Row style;
  style.name = "style";
  style.prepare = [](FakeNeighbours&) {
    Settings::setSwitchKind(SwitchKind::toggle);
    Settings::setAutoLock(false);
  };
  style.initial = [](SettingsModel& model) { EXPECT_EQ(model.style.get(), InputStyle::manual); };
  style.assign = [](SettingsModel& model) { model.style = InputStyle::automatic; };
  // The assignment only asks the shell to apply the style. The model writes nothing itself, so the
  // switch kind is still the prepared one and the repeated assignment again differs from the live
  // style.
  style.stored = [] { EXPECT_EQ(Settings::switchKind(), SwitchKind::toggle); };
  style.followUp = {"shell.applyInputStyle 자동 한/영 판별"};
  table.push_back(style);
  Row interval;
  interval.name = "keepAwakeInterval";
  interval.prepare = [](FakeNeighbours&) { Settings::setKeepAwakeInterval(120); };
  interval.initial = [](SettingsModel& model) { EXPECT_EQ(model.keepAwakeInterval.get(), 120); };
  // Below the lower bound: 10 is stored as 30. The upper bound, where 900 becomes 600, has its own
  // check further down.
  interval.assign = [](SettingsModel& model) { model.keepAwakeInterval = 10; };
  interval.writes = 1;
  // Reads the raw key instead of the typed getter, so the limit is proven on the written value and
  // not merely applied on reading.
  interval.stored = [] { EXPECT_EQ(Settings::defaults()->object("keepAwakeInterval"), PropertyValue(30)); };
  table.push_back(interval);
  // Several rows assign false or leave sync off on purpose, so that nothing starts: keepAwakeInput
  // then asks for no access and syncFolder begins no sync. Their active sides have tests of their
  // own. The aiAPIKey row expects no write because typing a key does not save it; saveAPIKey does.
  // The keepText row shows the list form, one entry per line: "vim" and "git" become "vim\ngit".
  for (Row row : {
           boolean("keepAwakeInput", &M::keepAwakeInput, false),
           boolean("keepAwakeStopOnKey", &M::keepAwakeStopOnKey, true),
           boolean("adaptive", &M::adaptive, true, {"engine.setAdaptiveEnabled true"}),
           storeOnly<std::uint32_t>(
               "adaptiveApps", &M::adaptiveApps,
               [](FakeNeighbours& fake) { fake.fakeEngine.adaptiveApps = 7; }, 7u, 2u),
           boolean("syncEnabled", &M::syncEnabled, false),
           text<std::string>("syncFolder", &M::syncFolder, "/a", "/a", "/b", "/b"),
           text<std::string>("syncLabel", &M::syncLabel, "Laptop", "Laptop", "Desk", "Desk"),
           storeOnly<std::string>(
               "syncStatus", &M::syncStatus, [](FakeNeighbours&) { Settings::setSyncStatus("old"); }, "old",
               "new"),
           storeOnly<std::vector<SyncCandidate>>(
               "syncCandidates", &M::syncCandidates,
               [](FakeNeighbours& fake) {
                 // Has to be on the fake before the model exists, since the model asks the engine
                 // for sync candidates while it is built.
                 fake.fakeEngine.candidates = {{"iCloud Drive", "/home/user/iCloud"}};
               },
               {{"iCloud Drive", "/home/user/iCloud"}}, {}),
           boolean("aiEnabled", &M::aiEnabled, false),
           boolean("tabCompletion", &M::tabCompletion, false),
           storeOnly<TextList>("tabCompletionApps", &M::tabCompletionApps,
                               [](FakeNeighbours&) { Settings::setTabCompletionApps({"a.app"}); }, {"a.app"},
                               {"b.app"}),
           storeOnly<Settings::TextMap>("tabCompletionHalted", &M::tabCompletionHalted,
                                        [](FakeNeighbours&) {
                                          Settings::setTabCompletionHalted({{"a.app", "slow"}});
                                        },
                                        {{"a.app", "slow"}}, {}),
           text<std::string>("aiProvider", &M::aiProvider, "claude", "claude", "auto", "auto"),
           text<std::string>("aiModel", &M::aiModel, "m1", "m1", "\u3000 m2\t", "m2"),
           text<std::string>("aiBaseURL", &M::aiBaseURL, "http://a", "http://a", "\thttp://b \n",
                             "http://b \n"),
           boolean("aiProbeLocal", &M::aiProbeLocal, true),
           storeOnly<platform::Secret>(
               "aiAPIKey", &M::aiAPIKey,
               [](FakeNeighbours& fake) { fake.storedKey = platform::Secret("sk-1"); },
               platform::Secret("sk-1"), platform::Secret("sk-2")),
           storeOnly<std::vector<AIProviderClient::Provider>>("aiProviders", &M::aiProviders, none, {},
                                                              {{"ollama", "Ollama"}}),
           storeOnly<std::string>("aiStatus", &M::aiStatus, none, "", "x"),
           boolean("deleteSyllable", &M::deleteSyllable, false, {"engine.setDeleteSyllable false"}),
           boolean("msClusters", &M::msClusters, false, {"engine.setMsClusters false"}),
           boolean("caretContext", &M::caretContext, false),
           text<std::string>("inlineComposition", &M::inlineComposition, "all", "all", "off", "off"),
           text<KeyMap::OptionKey>("optionKey", &M::optionKey, "english", KeyMap::OptionKey::english,
                                   KeyMap::OptionKey::ignore, "ignore"),
           boolean("wonSign", &M::wonSign, false),
           collection<TextList>("excluded", &M::excluded, Settings::setExcludedApps, Settings::excludedApps,
                                {"x.app"}, {"y.app", "z.app"}),
           boolean("perAppMode", &M::perAppMode, true),
           boolean("builtInProfiles", &M::builtInProfiles, true),
           collection<AppProfiles>("profiles", &M::profiles, Settings::setProfiles, Settings::profiles,
                                   {{"a.app", AppProfile{"korean", std::nullopt, false}}},
                                   {{"b.app", AppProfile{std::nullopt, "aggressive", true}}}),
           text<std::string>("escVi", &M::escVi, "all", "all", "apps", "apps"),
           collection<TextList>("viApps", &M::viApps, Settings::setViApps, Settings::viApps, {"t.app"},
                                {"u.app"}),
           boolean("lockSource", &M::lockSource, true, {"shell.updateSourceLock"}),
           // Keeping automatic mode stores it as the start mode too.
           boolean("autoLock", &M::autoLock, true, {"engine.setAutoLock true"}, 2),
           boolean("modeNotice", &M::modeNotice, true),
           text<std::string>("candidateSize", &M::candidateSize, "large", "large", "small", "small"),
           text<std::string>("candidateTheme", &M::candidateTheme, "dark", "dark", "light", "light"),
           boolean("hanjaExtended", &M::hanjaExtended, false),
           // Turning the check off forgets the newest version seen.
           boolean("updateCheck", &M::updateCheck, false, {}, 2),
           collection<Settings::Bindings>("bindings", &M::bindings, Settings::setBindings, Settings::bindings,
                                          {{Command::switchKey, std::nullopt}},
                                          {{Command::candidate, KeyBinding(120, 1)}}, kSwitchTap),
           storeOnly<std::string>(
               "keepText", &M::keepText, [](FakeNeighbours& fake) { fake.lists.keepList = {"vim", "git"}; },
               "vim\ngit", "ls"),
           storeOnly<std::string>(
               "convertText", &M::convertText,
               [](FakeNeighbours& fake) { fake.lists.convertList = {"dkssud"}; }, "dkssud", ""),
           storeOnly<std::vector<LearnedItem>>("learned", &M::learned,
                                               [](FakeNeighbours& fake) {
                                                 fake.fakeEngine.words = {{"rk", "rk", "가", true, 1}};
                                               },
                                               {{"rk", "rk", "가", true, 1}}, {}),
           storeOnly<InputSide::SystemCheck>("system", &M::system,
                                             [](FakeNeighbours& fake) {
                                               fake.check = {true, false, {InputMode::korean}};
                                             },
                                             {true, false, {InputMode::korean}}, {}),
           storeOnly<InputSide::CapsAccess>(
               "capsAccess", &M::capsAccess,
               [](FakeNeighbours& fake) { fake.access = InputSide::CapsAccess::denied; },
               InputSide::CapsAccess::denied, InputSide::CapsAccess::granted),
           storeOnly<bool>(
               "capsMonitored", &M::capsMonitored, [](FakeNeighbours& fake) { fake.monitored = true; }, true,
               false),
           storeOnly<std::string>("status", &M::status, none, "", "done"),
       })
    table.push_back(row);
  return table;
}

// GoogleTest makes a new fixture object for each row, so no row sees the model or the call log of
// another.
class SettingsModelProperty : public SettingsModelTest, public ::testing::WithParamInterface<Row> {};

// Runs one row from its source to a second, identical assignment.
TEST_P(SettingsModelProperty, StartsFromItsSourceWritesItsKeyAndRunsItsFollowUpOnEveryAssignment) {
  const Row& row = GetParam();
  // Must come before model(), which reads the source once at the start; a later change would go
  // unseen.
  row.prepare(fake);
  SettingsModel& settings = model();
  row.initial(settings);
  // Drops the calls made while the model was built, such as the request for sync candidates, so
  // that only the assignment's calls are compared.
  take();
  int signals = 0;
  // The token is kept to the end so that both assignments are counted. It is declared after the
  // counter and is therefore destroyed first, which means the callback cannot outlive the variable
  // it refers to.
  ChangeSignal::Token token = settings.objectWillChange.subscribe([&] { ++signals; });
  // A starting point, not zero, because prepare may have written already.
  int writes = store_->ownWrites();

  row.assign(settings);
  EXPECT_EQ(store_->ownWrites() - writes, row.writes);
  row.stored();
  // Also empties the log, so the second comparison sees only the calls of the second assignment.
  EXPECT_EQ(take(), row.followUp);
  EXPECT_EQ(signals, row.signals);

  // The same value again: no comparison with the old one, so everything happens again.
  row.assign(settings);
  // Writes and signals are counted from before the first assignment, hence the factor 2: autoLock
  // with 2 writes reaches 4 here, and capsLock with 7 signals reaches 14. The calls are compared
  // singly because take() cleared them.
  EXPECT_EQ(store_->ownWrites() - writes, 2 * row.writes);
  EXPECT_EQ(take(), row.followUp);
  EXPECT_EQ(signals, 2 * row.signals);
}

// The row's name becomes the last part of the test's name. GoogleTest accepts only letters, digits
// and underscores there and wants each name once, so a new row needs a unique name of that form.
INSTANTIATE_TEST_SUITE_P(EveryProperty,
                         SettingsModelProperty,
                         ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// The number is kept by hand: a new published property needs a row above and one more here.
TEST_F(SettingsModelTest, TheTableCoversEveryPublishedProperty) {
  EXPECT_EQ(rows().size(), 72u);
}

TEST_F(SettingsModelTest, StartsWritingNothingAndAsksTheEngineFirst) {
  // A status that is not empty is shown unchanged, unlike the empty one in the table.
  fake.dictionaryStatus = "다운로드했습니다";
  int writes = store_->ownWrites();
  SettingsModel& settings = model();
  // Initial values must not pass through the assignment hooks, or merely opening the window would
  // write every setting back.
  EXPECT_EQ(store_->ownWrites(), writes);
  EXPECT_EQ(settings.dictionaryStatus.get(), "다운로드했습니다");
  // The whole log is compared, so any other follow-up run during construction would fail here too.
  EXPECT_EQ(take(), (Calls{"engine.syncCandidates /home/user"}));
}

TEST_F(SettingsModelTest, ModeAndStyleActOnlyWhenTheyDifferFromTheLiveState) {
  SettingsModel& settings = model();
  take();
  int signals = 0;
  ChangeSignal::Token token = settings.objectWillChange.subscribe([&] { ++signals; });
  // Both values equal what the fakes and the default settings already report, so the properties
  // announce a change but nothing is applied.
  settings.mode = InputMode::auto_;
  settings.style = InputStyle::automatic;
  // Signals come from the assignment itself, whether or not it leads to a call.
  EXPECT_EQ(signals, 2);
  EXPECT_THAT(take(), IsEmpty());
  settings.style = InputStyle::manual;
  EXPECT_EQ(take(), (Calls{"shell.applyInputStyle 수동 한/영 전환"}));
}

TEST_F(SettingsModelTest, TrimmedSettingsKeepTheTypedTextAndAnEmptiedAddressReloadsTheDictionary) {
  SettingsModel& settings = model();
  take();
  // Only blanks, so the trimmed text is empty. The field keeps what was typed; replacing it would
  // disturb the user in the middle of an edit.
  settings.dictionaryURL = "  \t ";
  EXPECT_EQ(Settings::dictionaryURL(), "");
  EXPECT_EQ(settings.dictionaryURL.get(), "  \t ");
  settings.dictionaryURL = "https://a.example/d.txt\n";
  // The final newline survives, as trimming covers spaces and tabs but not line breaks.
  EXPECT_EQ(Settings::dictionaryURL(), "https://a.example/d.txt\n");
  // One load for two assignments: it belongs to the emptied address, since assigning a real
  // address makes no call, as the table row shows.
  EXPECT_EQ(take(), (Calls{"dictionary.load"}));
  settings.aiModel = " m ";
  EXPECT_EQ(settings.aiModel.get(), " m ");
  settings.keepAwakeInterval = 900;
  EXPECT_EQ(Settings::keepAwakeInterval(), 600);
  // The property keeps 900 although 600 was stored, so the two may differ until a model is built
  // again.
  EXPECT_EQ(settings.keepAwakeInterval.get(), 900);
}

TEST_F(SettingsModelTest, PostingAccessIsAskedForOnlyWhenTurnedOnWithoutIt) {
  SettingsModel& settings = model();
  take();
  // Access is not yet permitted, so this assignment causes the only request; the one after it
  // finds the permission and stays silent.
  settings.keepAwakeInput = true;
  fake.permitted = true;
  settings.keepAwakeInput = true;
  EXPECT_EQ(take(), (Calls{"shell.requestPostEventAccess"}));
}

TEST_F(SettingsModelTest, AutoLockOffLeavesTheStartModeAlone) {
  Settings::setMode(InputMode::korean);
  fake.fakeEngine.currentMode = InputMode::korean;
  SettingsModel& settings = model();
  // Turning it off must not overwrite the stored start mode; only turning it on stores auto_.
  settings.autoLock = false;
  EXPECT_EQ(Settings::mode(), InputMode::korean);
  settings.autoLock = true;
  EXPECT_EQ(Settings::mode(), InputMode::auto_);
  // Only the start mode for later changed. The mode shown follows the engine, which is still
  // korean.
  EXPECT_EQ(settings.mode.get(), InputMode::korean);
  settings.updateCheck = true;
  Settings::setLatestVersion("2.0");
  // Assigning true again must keep the version; only turning the check off forgets it, which is
  // the second write in the table row.
  settings.updateCheck = true;
  EXPECT_EQ(Settings::latestVersion(), "2.0");
}

TEST_F(SettingsModelTest, RefreshRereadsStateAndTabCompletionOnlyWhenItDiffers) {
  SettingsModel& settings = model();
  take();
  // From here the sources change behind the model's back, as they can while the window is open.
  // The model shows none of it until refresh().
  fake.check.shiftSpaceTaken = true;
  fake.access = InputSide::CapsAccess::granted;
  fake.monitored = true;
  fake.fakeEngine.words = {{"dkssud", "dkssud", "안녕", true, 0}};
  store_->externalSet("tabCompletion", PropertyValue(true));
  store_->externalSet("tabCompletionApps", PropertyValue(PropertyArray{PropertyValue("b.app")}));
  int writes = store_->ownWrites();

  settings.refresh();
  EXPECT_EQ(take(), (Calls{"shell.updateCapsMonitor"}));
  EXPECT_TRUE(settings.system.get().shiftSpaceTaken);
  EXPECT_EQ(settings.capsAccess.get(), InputSide::CapsAccess::granted);
  EXPECT_TRUE(settings.capsMonitored.get());
  EXPECT_EQ(settings.learned.get().size(), 1u);
  EXPECT_TRUE(settings.tabCompletion.get());
  EXPECT_THAT(settings.tabCompletionApps.get(), ElementsAre("b.app"));
  EXPECT_EQ(store_->ownWrites() - writes, 1);  // the hook wrote the same value back

  settings.refresh();
  // The second refresh finds equal values and assigns nothing. Without that comparison each
  // refresh would write tabCompletion again, because an assignment never compares.
  EXPECT_EQ(store_->ownWrites() - writes, 1);
}

TEST_F(SettingsModelTest, SyncStartsOnlyWithSyncOnAndAFolderAndReportsToALiveModel) {
  SettingsModel& settings = model();
  // An explicit request explains why nothing happens, whereas the property changes below leave the
  // status alone.
  settings.syncNow();
  EXPECT_EQ(settings.syncStatus.get(), "동기화가 꺼져 있거나 폴더가 없습니다.");

  // A marker text: if it is still there afterwards, no sync touched the status.
  settings.syncStatus = "이전";
  settings.syncEnabled = true;  // no folder stored: nothing starts
  EXPECT_EQ(settings.syncStatus.get(), "이전");
  settings.syncEnabled = false;
  take();
  settings.syncFolder = "/cloud";  // sync off: nothing starts
  EXPECT_THAT(take(), IsEmpty());
  // Now both conditions hold, sync on and a folder stored, so the last one to become true starts
  // the sync.
  settings.syncEnabled = true;
  EXPECT_EQ(settings.syncStatus.get(), "동기화 중…");
  ASSERT_EQ(fake.syncs.size(), 1u);
  // The fake keeps each completion callback, and the test decides when the sync ends by calling
  // it.
  fake.syncs[0]("동기화했습니다");
  EXPECT_EQ(settings.syncStatus.get(), "동기화했습니다");

  settings.syncNow();
  // The reference above is dead from here on; only the pending callback is left.
  model_.reset();  // a newer showing replaced the model
  // The late callback must neither reach the destroyed model nor leave its text for the next one,
  // which therefore starts with an empty status.
  fake.syncs[1]("늦은 결과");
  SettingsModel& newer = model();
  EXPECT_EQ(newer.syncStatus.get(), "");
}

TEST_F(SettingsModelTest, ChoosingAFolderWritesItAndStartsASyncWhenOn) {
  SettingsModel& settings = model();
  settings.chooseSyncFolder();
  ASSERT_EQ(fake.panels.size(), 1u);
  EXPECT_TRUE(fake.panels[0].chooseDirectories);
  EXPECT_FALSE(fake.panels[0].chooseFiles);
  EXPECT_EQ(fake.panels[0].prompt, "이 폴더로 동기화");
  // The fake panel has no answer yet, which acts like a cancelled panel: the folder stays unset.
  EXPECT_EQ(Settings::syncFolder(), "");
  fake.panelAnswer = "/cloud/Gareum";
  settings.syncEnabled = true;
  settings.chooseSyncFolder();
  EXPECT_EQ(Settings::syncFolder(), "/cloud/Gareum");
  // Exactly one: switching sync on without a folder started nothing, and choosing the folder did.
  EXPECT_EQ(fake.syncs.size(), 1u);
}

TEST_F(SettingsModelTest, DictionaryDownloadReportsOnceAndAcrossASecondCall) {
  SettingsModel& settings = model();
  settings.fetchDictionary();
  settings.fetchDictionary();
  EXPECT_EQ(settings.dictionaryStatus.get(), "받는 중…");
  // The second call came while the first download was still pending, so it must not start another.
  ASSERT_EQ(fake.downloads.size(), 1u);
  fake.downloads[0]("단어 10개를 받았습니다");
  EXPECT_EQ(settings.dictionaryStatus.get(), "단어 10개를 받았습니다");
}

TEST_F(SettingsModelTest, ClearingAdaptationSavesAndLeavesNoApplications) {
  SettingsModel& settings = model();
  take();
  settings.clearAdaptive();
  // The order matters: saving is requested after the engine has cleared its data.
  EXPECT_EQ(take(), (Calls{"engine.clearAdaptive", "shell.saveSoon"}));
  EXPECT_EQ(settings.adaptiveApps.get(), 0u);
}

TEST_F(SettingsModelTest, TabCompletionForOneApplicationReloadsBothMirrors) {
  Settings::setTabCompletionHalted({{"a.app", "slow"}});
  SettingsModel& settings = model();
  // Adds the application to the default list, which already holds TextEdit, and lifts its halt.
  // Both mirrors are read again, since the change is made in the settings and not through the
  // properties.
  settings.setTabCompletion(true, "a.app");
  EXPECT_THAT(settings.tabCompletionApps.get(), ElementsAre("com.apple.TextEdit", "a.app"));
  EXPECT_THAT(settings.tabCompletionHalted.get(), IsEmpty());
  int signals = 0;
  ChangeSignal::Token token = settings.objectWillChange.subscribe([&] { ++signals; });
  int writes = store_->ownWrites();
  settings.setTabCompletion(false, "");
  EXPECT_EQ(store_->ownWrites(), writes);
  // An empty application name writes nothing, yet both mirrors are still assigned, which gives two
  // signals.
  EXPECT_EQ(signals, 2);
}

// A successful reply: accepted, without an error code, carrying the given providers.
AIProviderClient::Reply listing(std::vector<AIProviderClient::Provider> providers) {
  return {true, "", std::move(providers)};
}

TEST_F(SettingsModelTest, ProviderListingShowsTheAvailableAndFallsBackToAuto) {
  Settings::setAiProvider("codex");
  SettingsModel& settings = model();
  take();
  settings.reloadAIProviders();
  EXPECT_EQ(settings.aiStatus.get(), "제공자를 찾는 중…");
  EXPECT_EQ(take(), (Calls{"ai.send providers 20"}));
  // The flag marks who is available: A and B are, Codex is not. The status names only A and B, but
  // the list keeps all three.
  fake.listings[0](listing({{"a", "A", "", "", "", true, ""},
                            {"codex", "Codex", "", "", "", false, ""},
                            {"b", "B", "", "", "", true, ""}}));
  EXPECT_EQ(settings.aiStatus.get(), "사용 가능: A · B");
  EXPECT_EQ(settings.aiProviders.get().size(), 3u);
  // The chosen provider was listed as unavailable, so the choice falls back to auto, in the store
  // as well.
  EXPECT_EQ(settings.aiProvider.get(), "auto");
  EXPECT_EQ(Settings::aiProvider(), "auto");

  settings.aiProvider = "a";
  settings.reloadAIProviders();
  // The second request has its own callback, and this time the newly chosen provider is the one
  // that is unavailable.
  fake.listings[1](listing({{"a", "A", "", "", "", false, ""}}));
  EXPECT_EQ(settings.aiStatus.get(), "사용 가능한 제공자가 없습니다.");
  EXPECT_EQ(settings.aiProvider.get(), "auto");
}

TEST_F(SettingsModelTest, FailedListingsKeepTheProvidersAndShowTheClientsText) {
  SettingsModel& settings = model();
  settings.aiProviders = {{"a", "A", "", "", "", true, ""}};
  settings.aiProvider = "a";
  // Two requests may be pending at once, each with its own callback, so both kinds of failure can
  // be delivered in turn.
  settings.reloadAIProviders();
  settings.reloadAIProviders();
  fake.listings[0](AIProviderClient::Failure::timeout);
  EXPECT_EQ(settings.aiStatus.get(), "failure 3");
  // The request got through but was refused. As with the timeout, the list and the choice stay,
  // since a failure says nothing about which providers exist.
  fake.listings[1](AIProviderClient::Reply{false, "no_consent", {}});
  EXPECT_EQ(settings.aiStatus.get(), "code no_consent");
  EXPECT_EQ(settings.aiProviders.get().size(), 1u);
  EXPECT_EQ(settings.aiProvider.get(), "a");

  settings.reloadAIProviders();
  model_.reset();
  fake.listings[2](listing({}));  // dropped: the model is gone
}

TEST_F(SettingsModelTest, SavingTheKeyListsAgainButAFailedSaveStaysOnScreen) {
  SettingsModel& settings = model();
  // The key is trimmed of line breaks too, unlike the address fields, because pasted keys often
  // end in one.
  settings.aiAPIKey = platform::Secret(" sk-secret\n");
  settings.saveAPIKey();
  EXPECT_EQ(fake.storedKey, platform::Secret("sk-secret"));
  EXPECT_EQ(settings.aiStatus.get(), "제공자를 찾는 중…");
  EXPECT_EQ(fake.listings.size(), 1u);

  // Nothing is left after trimming, so saving removes the stored key instead of storing an empty
  // one. The field keeps its text.
  settings.aiAPIKey = platform::Secret(" \n");
  settings.saveAPIKey();
  EXPECT_EQ(fake.storedKey, std::nullopt);
  EXPECT_EQ(settings.aiAPIKey.get(), platform::Secret(" \n"));

  fake.keychainOK = false;
  settings.saveAPIKey();
  EXPECT_EQ(settings.aiStatus.get(), "키체인에 저장하지 못했습니다.");
  // Still the two listings from the successful saves. A third would have replaced the error with
  // the searching text.
  EXPECT_EQ(fake.listings.size(), 2u);
  // The key belongs in the keychain only, so no text in the settings store may contain it.
  for (const auto& [key, value] : Settings::defaults()->persistentDomain())
    if (const auto* stored = value.get<std::string>()) {
      EXPECT_EQ(stored->find("sk-secret"), std::string::npos) << key;
    }
}

}  // namespace
}  // namespace gareum::app::test
