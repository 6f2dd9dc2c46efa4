// Bundles: the built bundle's Info.plist and layout, typed lookups, resources, tools and localizations.
#include "platform/bundle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/bundle_fake.h"
#include "platform/process_info_fake.h"
#include "platform/property_list_file.h"
#include "test_support.h"

namespace gareum::platform {
namespace {

// Opens bundle folders and compares what Bundle reports with what lies on disk. Some tests read
// the built bundle at GAREUM_BUNDLE_DIR, others fill a TemporaryBundle with just the files a case
// needs and open it afterwards. The last test works on the process-wide main bundle, which it has
// to put back when it is done.
const std::string kIdentifier = GAREUM_BUNDLE_ID;

// Gives an empty dictionary when the key is missing or holds another type, so lookups can be
// chained and fail at an expectation instead of a null pointer. The empty one is static because a
// reference to it is returned; otherwise the reference points into the argument, which must
// outlive it.
const PropertyDictionary& dictionaryAt(const PropertyDictionary& dictionary, const std::string& key) {
  static const PropertyDictionary empty;
  auto found = dictionary.find(key);
  const PropertyDictionary* inner =
      found == dictionary.end() ? nullptr : found->second.get<PropertyDictionary>();
  return inner ? *inner : empty;
}

// A bundle folder under a temporary folder, with the given Info.plist bytes when there are any.
class TemporaryBundle {
 public:
  // Makes the folders in either case; with no value there is no Info.plist at all, which differs
  // from one with unreadable bytes.
  explicit TemporaryBundle(std::optional<std::string> info_plist) {
    std::filesystem::create_directories(folder() / "Contents/MacOS");
    std::filesystem::create_directories(folder() / "Contents/Resources");
    if (info_plist)
      test::write_file(folder() / "Contents/Info.plist", *info_plist);
  }
  std::filesystem::path folder() const { return temporary_ / "Gareum.app"; }
  // The default mode has no execute bit, so a file meant to count as a tool must be given 0755.
  void add(const std::string& relative, std::filesystem::perms permissions = std::filesystem::perms(0644)) {
    test::write_file(folder() / "Contents" / relative, "x", permissions);
  }

 private:
  test::TempFolder temporary_{"gareum-bundle"};
};

TEST(Bundle, BuiltInfoPlistDeclaresWhatTheApplicationReads) {
  std::unique_ptr<Bundle> bundle = openBundle(GAREUM_BUNDLE_DIR);
  ASSERT_TRUE(bundle->infoDictionary()) << bundle->infoPlistPath();
  EXPECT_EQ(bundle->identifier(), kIdentifier);
  EXPECT_EQ(bundle->string("InputMethodConnectionName"), kIdentifier + "_Connection");
  EXPECT_EQ(bundle->string("InputMethodServerControllerClass"), "GareumInputController");
  for (const char* key : {"CFBundleShortVersionString", "CFBundleVersion", "SourceCommit"})
    EXPECT_TRUE(bundle->string(key)) << key;
  EXPECT_FALSE(bundle->string("CFBundleShortVersionString")->empty());
  EXPECT_EQ(bundle->string("LSMinimumSystemVersion"), "14.0");
  // Compared with false rather than tested for truth, because a missing key gives no value and
  // would not equal false.
  EXPECT_EQ(bundle->boolean("GareumProofreadingDemo"), false);
  EXPECT_EQ(bundle->developmentLocalization(), "ko");

  const PropertyValue* component = bundle->object("ComponentInputModeDict");
  ASSERT_TRUE(component && component->is<PropertyDictionary>());
  const PropertyDictionary& modes = dictionaryAt(*component->get<PropertyDictionary>(), "tsInputModeListKey");
  // The order matters here: the list is compared further down, element by element, with the
  // ordered array of visible modes.
  std::vector<std::string> identifiers{kIdentifier, kIdentifier + ".Korean", kIdentifier + ".English"};
  for (const std::string& identifier : identifiers) {
    const PropertyDictionary& mode = dictionaryAt(modes, identifier);
    ASSERT_TRUE(mode.contains("TISInputSourceID")) << identifier;
    EXPECT_EQ(mode.at("TISInputSourceID"), PropertyValue(identifier));
  }
  // The loop shows that the three identifiers are there; the size shows that there are no others.
  EXPECT_EQ(modes.size(), 3u);
  EXPECT_EQ(component->get<PropertyDictionary>()->at("tsVisibleInputModeOrderedArrayKey"),
            PropertyValue(propertyArray(identifiers)));
}

TEST(Bundle, BuiltBundleHoldsTheProgramAndItsTools) {
  std::unique_ptr<Bundle> bundle = openBundle(GAREUM_BUNDLE_DIR);
  EXPECT_TRUE(bundle->hasExecutableTool("Gareum"));
  struct stat status {};
  ASSERT_EQ(::stat(bundle->proofreadingTool().c_str(), &status), 0) << bundle->proofreadingTool();
  EXPECT_TRUE(S_ISREG(status.st_mode) && (status.st_mode & S_IXUSR));
  EXPECT_TRUE(std::filesystem::is_directory(bundle->proofreadingData()));
  EXPECT_TRUE(bundle->resourcePath("Gareum", "svg"));
}

TEST(Bundle, LookupsTakeOnlyTheStoredType) {
  PropertyDictionary info{
      {"CFBundleVersion", 7}, {"text", "7"}, {"flag", true}, {"real", 1.5}, {"empty", ""},
  };
  // Binary here; the built bundle's Info.plist is XML.
  TemporaryBundle temporary(*serializePropertyList(PropertyValue(info), PropertyListFormat::binary));
  std::unique_ptr<Bundle> bundle = openBundle(temporary.folder());
  struct Case {
    const char* key;
    std::optional<std::string> text;
    std::optional<bool> flag;
    std::optional<std::int64_t> integer;
    std::optional<double> number;
  };
  // The one conversion is from integer to number: 7 also reads as 7.0. The text "7" gives no
  // integer, the flag gives no 1, and 1.5 is not cut to an integer. An empty string counts as
  // present, unlike the missing key.
  const Case cases[] = {
      {"CFBundleVersion", std::nullopt, std::nullopt, 7, 7.0},
      {"text", "7", std::nullopt, std::nullopt, std::nullopt},
      {"flag", std::nullopt, true, std::nullopt, std::nullopt},
      {"real", std::nullopt, std::nullopt, std::nullopt, 1.5},
      {"empty", "", std::nullopt, std::nullopt, std::nullopt},
      {"missing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bundle->string(c.key), c.text) << c.key;
    EXPECT_EQ(bundle->boolean(c.key), c.flag) << c.key;
    EXPECT_EQ(bundle->integer(c.key), c.integer) << c.key;
    EXPECT_EQ(bundle->number(c.key), c.number) << c.key;
  }
  EXPECT_FALSE(bundle->identifier());
}

TEST(Bundle, InfoPlistThatIsMissingOrNoDictionaryGivesNone) {
  // Three ways to end up without a dictionary: no file, bytes that do not parse, and a valid
  // property list whose root is an array. The array contains the identifier key as an element,
  // which must not be taken for an entry.
  const std::optional<std::string> contents[] = {
      std::nullopt,
      "not a property list",
      serializePropertyList(PropertyValue(propertyArray({"CFBundleIdentifier"})), PropertyListFormat::xml),
  };
  for (const std::optional<std::string>& content : contents) {
    TemporaryBundle temporary(content);
    std::unique_ptr<Bundle> bundle = openBundle(temporary.folder());
    EXPECT_FALSE(bundle->infoDictionary()) << content.value_or("(none)");
    EXPECT_FALSE(bundle->identifier());
    EXPECT_FALSE(bundle->object("CFBundleIdentifier"));
  }
}

TEST(Bundle, ResourcesAndToolsAreFoundWhereTheyLie) {
  TemporaryBundle temporary(std::nullopt);
  temporary.add("Resources/Gareum.icns");
  temporary.add("Resources/README");
  std::filesystem::create_directories(temporary.folder() / "Contents/Resources/proofreading");
  temporary.add("MacOS/gareum-assist", std::filesystem::perms(0755));
  temporary.add("MacOS/gareum-ai");
  std::unique_ptr<Bundle> bundle = openBundle(temporary.folder());
  std::filesystem::path contents = temporary.folder() / "Contents";

  EXPECT_EQ(bundle->resourcePath("Gareum", "icns"), contents / "Resources/Gareum.icns");
  // An empty extension adds no dot to the name.
  EXPECT_EQ(bundle->resourcePath("README", ""), contents / "Resources/README");
  EXPECT_FALSE(bundle->resourcePath("Gareum", "svg"));
  // This name exists in Resources but is a folder, and resourcePath gives none for it.
  EXPECT_FALSE(bundle->resourcePath("proofreading", ""));

  // toolPath only composes the path, as gareum-learn was not created. Whether a tool can be run is
  // what hasExecutableTool answers: it is false both for this missing file and for gareum-ai,
  // which exists without an execute bit.
  EXPECT_EQ(bundle->toolPath("gareum-learn"), contents / "MacOS/gareum-learn");
  EXPECT_TRUE(bundle->hasExecutableTool("gareum-assist"));
  EXPECT_FALSE(bundle->hasExecutableTool("gareum-ai"));
  EXPECT_FALSE(bundle->hasExecutableTool("gareum-learn"));
  EXPECT_EQ(bundle->proofreadingTool(), contents / "Resources/proofreading/gareum-proofread");
  EXPECT_EQ(bundle->proofreadingData(), contents / "Resources/proofreading/data");
}

TEST(Bundle, PreferredLocalizationsFollowTheUserLanguages) {
  std::string info = *serializePropertyList(
      PropertyValue(PropertyDictionary{{"CFBundleDevelopmentRegion", "ko"}}), PropertyListFormat::xml);
  TemporaryBundle temporary(info);
  for (const char* name : {"en", "ko", "zh-Hans"})
    std::filesystem::create_directories(temporary.folder() / "Contents/Resources" /
                                        (std::string(name) + ".lproj"));
  std::unique_ptr<Bundle> bundle = openBundle(temporary.folder());
  EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"en", "ko", "zh-Hans"}));

  struct Case {
    std::map<std::string, std::string, std::less<>> environment;
    std::vector<std::string> preferred;
  };
  // LANGUAGE goes before LANG and may list several languages, and LC_ALL also goes before LANG.
  // Region and encoding are dropped to find a match, so en_US gives en, and zh_Hans.UTF-8 gives
  // zh-Hans. With no match, as for fr_FR.UTF-8 or C, the development region ko is the answer.
  const Case cases[] = {
      {{{"LANGUAGE", "en_US:ko"}, {"LANG", "ko_KR.UTF-8"}}, {"en", "ko"}},
      {{{"LC_ALL", "zh_Hans.UTF-8"}, {"LANG", "en_US.UTF-8"}}, {"zh-Hans"}},
      {{{"LANG", "ko_KR.UTF-8"}}, {"ko"}},
      {{{"LANG", "fr_FR.UTF-8"}}, {"ko"}},
      {{{"LANG", "C"}}, {"ko"}},
  };
  for (const Case& c : cases) {
    // A new fake for each case, so no variable is carried over from the case before.
    FakeProcessInfo process;
    process.environment_ = c.environment;
    EXPECT_EQ(bundle->preferredLocalizations(), c.preferred) << c.environment.begin()->second;
  }

  // Without localization folders and a development region there is nothing to fall back on, so the
  // list is empty.
  TemporaryBundle bare(std::nullopt);
  EXPECT_TRUE(openBundle(bare.folder())->preferredLocalizations().empty());
}

TEST(Bundle, MainBundleIsFoundFromTheProgramAndCanBeReplaced) {
  // Only a program in Contents/MacOS belongs to the folder above them. The last path has MacOS
  // without Contents, so its own folder is the answer, as for a plain tool.
  const struct {
    const char* executable;
    const char* folder;
  } layouts[] = {
      {"/Library/Input Methods/Gareum.app/Contents/MacOS/Gareum", "/Library/Input Methods/Gareum.app"},
      {"/usr/local/bin/gareum-tool", "/usr/local/bin"},
      {"/work/MacOS/Gareum", "/work/MacOS"},
  };
  for (const auto& layout : layouts)
    EXPECT_EQ(bundleFolderOfExecutable(layout.executable), layout.folder) << layout.executable;

  // This test program lies outside any bundle: its folder is its bundle, without an Info.plist.
  const Bundle& own = mainBundle();
  EXPECT_EQ(own.folder(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
  EXPECT_FALSE(own.identifier());

  setMainBundleFolder(GAREUM_BUNDLE_DIR);
  EXPECT_EQ(mainBundle().identifier(), kIdentifier);
  EXPECT_EQ(mainBundle().folder(), std::filesystem::path(GAREUM_BUNDLE_DIR));
  EXPECT_FALSE(own.identifier());  // still valid

  {
    // The fake stands in front of the folder set above for this scope; afterwards that folder's
    // bundle is the main one again.
    FakeBundle fake;
    fake.info_.reset();
    EXPECT_EQ(&mainBundle(), &fake);
    EXPECT_FALSE(mainBundle().identifier());
  }
  EXPECT_EQ(mainBundle().identifier(), kIdentifier);
  // The main bundle is shared by the whole process, so later tests would otherwise see the built
  // one.
  setMainBundleFolder(own.folder());
}

}  // namespace
}  // namespace gareum::platform
