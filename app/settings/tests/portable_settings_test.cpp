// The portable settings: export, import, fingerprints, and sync between two devices through the engine.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "engine/engine.h"
#include "platform/fatal_error_fake.h"
#include "settings/portable_settings.h"
#include "settings_fixture.h"
#include "test_support.h"

namespace gareum::app {
namespace {

using namespace test;
using Change = Settings::Change;

// Drives the static Settings functions over an in-memory store, from plain export and import up to
// two devices that sync through one folder. A sync takes an export as its snapshot, lets the
// engine run, asks syncedChanges which incoming values may be taken and hands those to
// applySynced. The snapshot has to be taken before the engine runs, because comparing it with the
// store afterwards shows what was changed here in the meantime. The store in force is shared by
// all of Settings, so code that plays several devices must switch it first.
class PortableSettings : public SettingsTest {};

TEST_F(PortableSettings, ThereAreFortySixPortableKeysAndNoDeviceOnlyOne) {
  const std::vector<std::string>& keys = Settings::portable();
  // Adding or removing a portable key has to change this number; the two checks below pin the ends
  // of the list, whose order other results follow.
  EXPECT_EQ(keys.size(), 46u);
  EXPECT_EQ(keys.front(), "mode");
  EXPECT_EQ(keys.back(), "keepAwakeStopOnKey");
  // "profiles" is absent from the list although it is exported and synced: it is stored as JSON
  // bytes and handled apart from the plain keys.
  for (const char* local : {"syncFolder", "syncDeviceID", "aiProvider", "learning", "setupDone", "profiles"})
    EXPECT_EQ(std::count(keys.begin(), keys.end(), local), 0) << local;
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "candidateAlways"), 1);
}

TEST_F(PortableSettings, ExportHoldsTheStoredPortableValuesSorted) {
  EXPECT_EQ(Settings::exported(), "{}");

  store_->externalSet("shiftSpace", true);
  store_->externalSet("sensitivity", "balanced");
  store_->externalSet("syncFolder", "/cloud");  // stays on the device
  store_->externalSet("viApps", PropertyArray{"a", "b"});
  store_->externalSet("appModes", PropertyDictionary{{"z", "korean"}, {"b", "auto"}});
  store_->externalSet("profiles", Data{R"({"com.apple.Terminal":{"strict":true,"mode":"english"}})"});
  // The argument layer is not exported: lookback is missing from the text below, as is syncFolder.
  // The profiles bytes come out as a nested object with sorted keys, "mode" before "strict".
  store_->setVolatileArguments({{"lookback", false}});
  EXPECT_EQ(Settings::exported(),
            R"({"appModes":{"b":"auto","z":"korean"},"profiles":{"com.apple.Terminal":{"mode":"english",)"
            R"("strict":true}},"sensitivity":"balanced","shiftSpace":true,"viApps":["a","b"]})");

  // Profiles data that is no JSON is left out; the rest stands.
  store_->externalSet("profiles", Data{"{"});
  EXPECT_EQ(
      Settings::exported(),
      R"({"appModes":{"b":"auto","z":"korean"},"sensitivity":"balanced","shiftSpace":true,"viApps":["a","b"]})");

  // A value with no JSON form spoils the whole object.
  store_->externalSet("dictionaryURL", Date{1});
  EXPECT_EQ(Settings::exported(), "{}");
}

TEST_F(PortableSettings, ExportCarriesTheUpgradedSwitchStyle) {
  // One stored key gives three exported ones: the old style "hybrid" becomes "single" together
  // with autoLock and mode, so a receiving device never sees the old name.
  store_->externalSet("switchKind", "hybrid");
  EXPECT_EQ(Settings::exported(), R"({"autoLock":true,"mode":"auto","switchKind":"single"})");
}

TEST_F(PortableSettings, ImportStoresPortableKeysAndProfilesThatRead) {
  // Text that does not parse and JSON that is not an object both import nothing and leave the
  // store untouched.
  for (const char* text : {"", "not json", "[1,2]", "\"mode\"", "{\"mode\":"}) {
    EXPECT_EQ(Settings::imported(text), 0) << text;
  }
  EXPECT_TRUE(store_->persistentDomain().empty());

  // Only mode counts. syncFolder is not portable, and the Terminal profile lacks "strict", without
  // which the profiles do not read; the next import adds it and counts 2.
  EXPECT_EQ(
      Settings::imported(
          R"({"mode":"korean","syncFolder":"/x","profiles":{"com.apple.Terminal":{"mode":"english"}}})"),
      1);
  EXPECT_EQ(store_->persistentDomain(), (PropertyDictionary{{"mode", "korean"}}));

  EXPECT_EQ(Settings::imported(
                R"({"mode":"korean","profiles":{"com.apple.Terminal":{"mode":"english","strict":false}}})"),
            2);
  // Profiles go into the store as bytes of compact JSON, not as a dictionary, so the comparison
  // needs Data.
  EXPECT_EQ(store_->object("profiles"),
            PropertyValue(Data{R"({"com.apple.Terminal":{"mode":"english","strict":false}})"}));

  // No type test on import; a null has no stored form and is passed over; the migration runs last.
  EXPECT_EQ(
      Settings::imported(R"({"shiftSpace":"yes","lookback":null,"viApps":["a",null],"switchKind":"cycle"})"),
      2);
  // Two values were stored, shiftSpace and switchKind. The text "yes" is kept as it came, while
  // the getter still answers with a bool. One null inside viApps keeps the whole list out.
  EXPECT_EQ(store_->object("shiftSpace"), PropertyValue("yes"));
  EXPECT_TRUE(Settings::shiftSpace());
  EXPECT_EQ(store_->object("lookback"), std::nullopt);
  EXPECT_EQ(store_->object("viApps"), std::nullopt);
  EXPECT_EQ(store_->object("switchKind"), PropertyValue("single"));
  EXPECT_EQ(store_->object("autoLock"), PropertyValue(true));
  // The migration of "cycle" also overwrites the mode "korean" left by the imports above.
  EXPECT_EQ(store_->object("mode"), PropertyValue("auto"));
}

TEST_F(PortableSettings, FingerprintsAreCompactSortedJson) {
  // An absent value has no fingerprint at all, which keeps it distinct from a JSON null, whose
  // fingerprint is the text "null".
  EXPECT_EQ(Settings::fingerprint(std::nullopt), std::nullopt);
  EXPECT_EQ(Settings::fingerprint(nlohmann::json("abc")), "\"abc\"");
  EXPECT_EQ(Settings::fingerprint(nlohmann::json(true)), "true");
  nlohmann::json map = nlohmann::json::object();
  map["b"] = 1;
  map["a"] = nlohmann::json::array({"x", 2.5});
  EXPECT_EQ(Settings::fingerprint(map), R"({"a":["x",2.5],"b":1})");
  EXPECT_EQ(Settings::fingerprint(nlohmann::json("한글")), "\"한글\"");

  // The stored bytes are parsed and written anew, so spacing and key order in them cannot make
  // equal profiles look different.
  store_->externalSet("profiles", Data{R"({ "b" : {"strict":false}, "a":{"strict":true} })"});
  EXPECT_EQ(Settings::fingerprint(Settings::storedValue("profiles")),
            R"({"a":{"strict":true},"b":{"strict":false}})");
  EXPECT_EQ(Settings::storedValue("lookback"), std::nullopt);
}

// An incoming value is taken when the store still matches the snapshot and the value differs from
// the store. With "balanced" in both and "aggressive" arriving, the change is reported; with
// "conservative" stored over a "balanced" snapshot, the local value wins. Absence counts as a
// state too: absent in both is unchanged, absent in only one is a local change.
TEST_F(PortableSettings, IncomingValuesAreTakenOnlyWhereNothingChangedHere) {
  struct Case {
    std::string name;
    std::optional<PropertyValue> stored;  // "sensitivity" here
    // The export as it stood when the sync began.
    std::string snapshot;
    std::string incoming;
    std::vector<Change> expected;
  };
  // A snapshot that is no object acts as an empty one: the stored "balanced" then looks newly set
  // and is kept, while mode, absent on both sides, is taken. A null is reported as a change here
  // and dropped only when applied.
  const std::vector<Case> cases = {
      {"taken",
       PropertyValue("balanced"),
       R"({"sensitivity":"balanced"})",
       R"({"sensitivity":"aggressive"})",
       {{"sensitivity", "\"balanced\"", "\"aggressive\""}}},
      {"changed here",
       PropertyValue("conservative"),
       R"({"sensitivity":"balanced"})",
       R"({"sensitivity":"aggressive"})",
       {}},
      {"set here since", PropertyValue("conservative"), "{}", R"({"sensitivity":"aggressive"})", {}},
      {"removed here since",
       std::nullopt,
       R"({"sensitivity":"balanced"})",
       R"({"sensitivity":"aggressive"})",
       {}},
      {"absent both",
       std::nullopt,
       "{}",
       R"({"sensitivity":"aggressive","lookback":false})",
       {{"sensitivity", std::nullopt, "\"aggressive\""}, {"lookback", std::nullopt, "false"}}},
      {"equal",
       PropertyValue("aggressive"),
       R"({"sensitivity":"balanced"})",
       R"({"sensitivity":"aggressive"})",
       {}},
      {"snapshot no object",
       PropertyValue("balanced"),
       "[]",
       R"({"sensitivity":"aggressive","mode":"korean"})",
       {{"mode", std::nullopt, "\"korean\""}}},
      {"incoming no object", std::nullopt, "{}", "[]", {}},
      {"null arrives",
       std::nullopt,
       "{}",
       R"({"sensitivity":null})",
       {{"sensitivity", std::nullopt, "null"}}},
      {"not tracked", std::nullopt, "{}", R"({"syncFolder":"/x","aiProvider":"claude"})", {}},
      {"profiles that do not read", std::nullopt, "{}", R"({"profiles":{"a":{"mode":"korean"}}})", {}},
      {"profiles",
       std::nullopt,
       "{}",
       R"({"profiles":{"a":{"strict":true}}})",
       {{"profiles", std::nullopt, R"({"a":{"strict":true}})"}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The fixture's pointer and the store in force are replaced together; otherwise the write
    // below would go to a store that Settings no longer reads.
    Settings::replaceDefaults(store_ = std::make_shared<FakeDefaults>());
    if (row.stored)
      store_->externalSet("sensitivity", *row.stored);
    EXPECT_EQ(Settings::syncedChanges(row.incoming, row.snapshot), row.expected);
  }
}

TEST_F(PortableSettings, ChangesInTheirKeyOrder) {
  // The expected order is neither that of this text nor alphabetical: it is the portable list's,
  // with profiles last. An empty profiles object reads and counts as a change.
  std::vector<Change> changes = Settings::syncedChanges(
      R"({"profiles":{},"lookback":false,"mode":"english","shiftSpace":false})", "{}");
  std::vector<std::string> keys;
  for (const Change& change : changes)
    keys.push_back(change.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"mode", "shiftSpace", "lookback", "profiles"}));
}

TEST_F(PortableSettings, AppliedValuesOfTheWrongKindAreDroppedAndCounted) {
  // One bad element drops a whole list or map: the 1 in excludedApps, the 2 in appModes, the 70000
  // in extraTaps. extraTaps2 is not among the changes and is never looked at.
  const std::string incoming =
      R"({"lookback":false,"shiftSpace":"yes","keepAwakeInterval":"60","excludedApps":["a",1],)"
      R"("appModes":{"a":"korean","b":2},"bindings":{"pause":"111:8"},"extraTaps":[56,70000],)"
      R"("mode":1,"sensitivity":null,"syncFolder":"/elsewhere","viApps":["x"],"keepAwakeInput":1,)"
      R"("profiles":{"a":{"mode":"korean","strict":true}},"extraTaps2":[1]})";
  // The changes only name the keys. Their new value is left empty, and what gets stored comes from
  // the incoming text.
  std::vector<Change> changes;
  for (const char* key :
       {"lookback", "shiftSpace", "keepAwakeInterval", "excludedApps", "appModes", "bindings", "extraTaps",
        "mode", "sensitivity", "syncFolder", "viApps", "keepAwakeInput", "profiles", "absent"})
    changes.push_back(Change{key, std::nullopt, ""});
  // Of the fourteen keys named, four are stored and nine counted as dropped, so one is passed over
  // without being counted.
  EXPECT_EQ(Settings::applySynced(incoming, changes), 9);
  EXPECT_EQ(store_->persistentDomain(),
            (PropertyDictionary{{"lookback", false},
                                {"bindings", PropertyDictionary{{"pause", "111:8"}}},
                                {"viApps", PropertyArray{"x"}},
                                {"profiles", Data{R"({"a":{"mode":"korean","strict":true}})"}}}));

  // Another device's profiles that do not read are dropped too.
  EXPECT_EQ(Settings::applySynced(R"({"profiles":{"a":{}}})", {{"profiles", std::nullopt, ""}}), 1);
  // A dropped value does not clear the old one: the profile stored by the first call is still
  // there.
  EXPECT_EQ(Settings::profiles().at("a"), (AppProfile{"korean", std::nullopt, true}));
}

TEST_F(PortableSettings, ApplyingRunsTheMigrationOnlyWhenThereAreChanges) {
  store_->externalSet("switchKind", "cycle");
  EXPECT_EQ(Settings::applySynced(R"({"lookback":false})", {}), 0);
  EXPECT_EQ(store_->object("switchKind"), PropertyValue("cycle"));
  // The result counts dropped values, not stored ones, so it is 0 although lookback is stored and
  // the migration has run.
  EXPECT_EQ(Settings::applySynced(R"({"lookback":false})", {{"lookback", std::nullopt, "false"}}), 0);
  EXPECT_EQ(store_->object("switchKind"), PropertyValue("single"));
  EXPECT_EQ(store_->object("lookback"), PropertyValue(false));
}

// One installation: a home with its engine, and its own settings store.
class Device {
 public:
  // The id is written straight into this device's store, so no other store needs to be in force
  // while a device is built.
  explicit Device(const char* id)
      : engine_(home_.path().string(), (home_ / "Library/Application Support/Gareum/words.json").string()) {
    store_->externalSet("syncDeviceID", id);
  }

  // Makes this device's store the one in force.
  void use() { Settings::replaceDefaults(store_); }

  // What the shell's sync driver sends: the export, this device's id and label and its lists.
  SyncOutcome sync(const std::filesystem::path& cloud, const std::string& snapshot) {
    // The id and label below are read from the store in force; without this switch a device could
    // sync under the other one's id.
    use();
    return engine_.sync(cloud.string(), Settings::syncDeviceID(), Settings::syncLabel(), "macOS", {}, {},
                        snapshot);
  }

  FakeDefaults& store() { return *store_; }

 private:
  // Declared before the engine, which takes its paths from this folder while being constructed;
  // the folder is also destroyed after it.
  gareum::test::TempFolder home_{"gareum-device"};
  std::shared_ptr<FakeDefaults> store_ = std::make_shared<FakeDefaults>();
  Engine engine_;
};

TEST_F(PortableSettings, TwoDevicesShareSettingsThroughOneSyncFolder) {
  platform::FakeFatalErrorReport fatal;
  gareum::test::TempFolder cloud("gareum-cloud");
  Device a("aaaaaaaaaaaaaaaa"), b("bbbbbbbbbbbbbbbb");

  // A changes two settings; a forged value of the wrong kind sits in its store as well.
  a.use();
  Settings::setLookback(false);
  Settings::setSensitivity("aggressive");
  a.store().externalSet("shiftSpace", "yes");
  SyncOutcome first = a.sync(cloud.path(), Settings::exported());
  ASSERT_EQ(first.error, "");
  EXPECT_TRUE(first.exported);

  // B has a setting of its own, and changes the sensitivity while its sync runs.
  b.use();
  Settings::setCandidateSize("large");
  const std::string snapshot = Settings::exported();
  SyncOutcome second = b.sync(cloud.path(), snapshot);
  ASSERT_EQ(second.error, "");
  // The engine passes on all three of A's settings, the forged shiftSpace included; sorting them
  // out is left to the steps below.
  EXPECT_EQ(second.importedSettings, 3u);
  Settings::setSensitivity("conservative");

  std::vector<Change> changes = Settings::syncedChanges(second.settings, snapshot);
  // Sensitivity is missing: it was absent from the snapshot and is "conservative" now, so it was
  // set here since and stays.
  EXPECT_EQ(changes, (std::vector<Change>{{"shiftSpace", std::nullopt, "\"yes\""},
                                          {"lookback", std::nullopt, "false"}}));
  // The one dropped value is shiftSpace, a text where a flag belongs.
  EXPECT_EQ(Settings::applySynced(second.settings, changes), 1);
  EXPECT_EQ(b.store().persistentDomain(), (PropertyDictionary{{"candidateSize", "large"},
                                                              {"lookback", false},
                                                              {"sensitivity", "conservative"},
                                                              {"syncDeviceID", "bbbbbbbbbbbbbbbb"}}));

  // A's next run takes B's own setting.
  a.use();
  const std::string back = Settings::exported();
  SyncOutcome third = a.sync(cloud.path(), back);
  ASSERT_EQ(third.error, "");
  changes = Settings::syncedChanges(third.settings, back);
  // Looks for the one key that matters here, without fixing what else the run may bring.
  auto size = std::find_if(changes.begin(), changes.end(),
                           [](const Change& change) { return change.key == "candidateSize"; });
  ASSERT_NE(size, changes.end());
  EXPECT_EQ(Settings::applySynced(third.settings, changes), 0);
  EXPECT_EQ(Settings::candidateSize(), "large");
  EXPECT_FALSE(Settings::lookback());
}

}  // namespace
}  // namespace gareum::app
